/*
 * Passes each request on to CKvImage, the decoder's header readers or the font manager, and
 * reports a failed load or query as plain null or false, without the decoder's result code.
 */
#include "platform/image/KvImageApp.h"

#include "platform/image/CKvImage.h"
#include "platform/image/KvFontManager.h"
#include "platform/image/KvImageDecoder.h"

#include "core/KvBuffer.h"

#include <memory>
#include <mutex>
#include <new>

namespace kvimage {

KvImageApp& KvImageApp::Instance()
{
    static KvImageApp app;
    return app;
}

IKvImage* KvImageApp::CreateImage()
{
    return new (std::nothrow) CKvImage();
}

IKvImage* KvImageApp::LoadImageFile(const wchar_t* path, uint32_t transparentColour)
{
    // The unique_ptr frees the image when loading fails; release gives it to the caller only after
    // success.
    std::unique_ptr<CKvImage> image(new (std::nothrow) CKvImage());
    if (!image || !image->LoadFile(path, transparentColour))
        return nullptr;
    return image.release();
}

IKvImage* KvImageApp::LoadImageData(const void* bytes, size_t count, uint32_t transparentColour)
{
    std::unique_ptr<CKvImage> image(new (std::nothrow) CKvImage());
    if (!image || !image->LoadData(bytes, count, transparentColour))
        return nullptr;
    return image.release();
}

bool KvImageApp::GetImageFileSize(const wchar_t* path, KvSize* size)
{
    KvBuffer bytes;
    int64_t width = 0, height = 0;
    // The whole file is read because a JPEG's frame header can follow other segments. A PNG
    // declaring width 2147483648 passes the header reader but is refused here, before the cast to
    // 32 bits; on failure *size stays untouched.
    if (!size || ReadPictureFile(path, bytes) != KV_IMAGE_LOAD_OK ||
        ReadDeclaredSize(bytes.GetData(), static_cast<size_t>(bytes.GetLength()), width, height, nullptr) !=
            KV_IMAGE_LOAD_OK ||
        width > INT32_MAX || height > INT32_MAX)
        return false;
    *size = KvSize(static_cast<int32_t>(width), static_cast<int32_t>(height));
    return true;
}

IKvFontManager* KvImageApp::GetFontManager()
{
    // Made once and kept for the life of the process: fonts handed out refer
    // to it, and the library is never unloaded.
    static std::once_flag once;
    static KvFontManager* manager = nullptr;
    std::call_once(once, [] { manager = new KvFontManager(); });
    return manager;
}

bool KvImageApp::IsImageFile(const wchar_t* path)
{
    KvBuffer start;
    // The longest signature compared is 8 bytes, so 16 are enough. A damaged picture can pass this
    // test and still fail to load.
    return path && ReadFileStart(path, 16, start) &&
           SniffPictureType(start.GetData(), static_cast<size_t>(start.GetLength())) != PictureType::None;
}

} // namespace kvimage
