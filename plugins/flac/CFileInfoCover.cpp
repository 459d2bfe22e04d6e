// CFileInfo: the front cover as "Image File". Reading exports the PICTURE
// block to a new file that then belongs to the host; writing turns a picture
// file into the block, through the image library for anything that is not
// a JPEG already.
#include "plugins/flac/CFileInfo.h"

#include "core/KvBuffer.h"
#include "runtime/KvLog.h"
#include "system/IKvImage.h"
#include "system/KvFileSystem.h"
#include "system/KvSharedTools.h"

#include <unistd.h>

namespace flacsource {

namespace {

// The largest picture file taken: what a PICTURE block can hold.
const int64_t kMaxPictureFile = int64_t(16) << 20;
// A block's length field has 24 bits; the picture's fields before its data
// take 32 bytes plus the MIME type and the (empty) description.
const int64_t kMaxBlockLength = (int64_t(1) << 24) - 1;
const char kJpegMime[] = "image/jpeg";
const int64_t kPictureFieldBytes = 32 + sizeof(kJpegMime) - 1;
const int kJpegQuality = 75;
const wchar_t kTemporaryPrefix[] = L"FLAC Image - ";

// The name ends in a JPEG extension and the bytes start like one, so the
// MIME type the block gets is true.
bool IsJpegFile(const KvString& path, const KvBuffer& bytes)
{
    const int slash = path.ReverseFind(L'/');
    const int dot = path.ReverseFind(L'.');
    if (dot < 0 || dot < slash)
        return false;
    const KvString extension = path.MidFrom(dot + 1);
    const KvByte* data = bytes.GetData();
    return (extension.CompareNoCase(L"jpg") == 0 || extension.CompareNoCase(L"jpeg") == 0 ||
            extension.CompareNoCase(L"jpe") == 0) &&
           bytes.GetLength() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

// The image as JPEG bytes, made through a file of our own in the private
// temporary folder that is removed again whatever happens.
bool EncodeJpeg(const IKvImage& image, KvBuffer& jpeg)
{
    KvString temp;
    const int fd = KvFileSystem::CreateTemporaryFile(temp, kTemporaryPrefix, L".jpg");
    if (fd < 0)
        return false;
    ::close(fd);
    const bool ok = image.SaveJPEG(temp, kJpegQuality) && jpeg.LoadRegularFile(temp, kMaxPictureFile);
    KvFileSystem::DeleteFile(temp);
    return ok;
}

// The front-cover block of a JPEG, or null when the bytes do not fit one.
FLAC::Metadata::Picture* NewFrontCover(const KvBuffer& jpeg, int width, int height)
{
    if (jpeg.GetLength() < 1 || jpeg.GetLength() > kMaxBlockLength - kPictureFieldBytes || width < 1 || height < 1)
        return nullptr;
    FLAC::Metadata::Picture* picture = new (std::nothrow) FLAC::Metadata::Picture;
    if (!picture || !picture->is_valid())
    {
        delete picture;
        return nullptr;
    }
    picture->set_type(FLAC__STREAM_METADATA_PICTURE_TYPE_FRONT_COVER);
    picture->set_width(uint32_t(width));
    picture->set_height(uint32_t(height));
    picture->set_depth(24);
    picture->set_colors(0);
    const FLAC__byte noDescription[] = {0};
    if (!picture->set_mime_type(kJpegMime) || !picture->set_description(noDescription) ||
        !picture->set_data(jpeg.GetData(), uint32_t(jpeg.GetLength())))
    {
        delete picture;
        return nullptr;
    }
    return picture;
}

// Moves it to the first front-cover PICTURE block; false when there is none.
bool FindFirstFrontCover(FLAC::Metadata::Iterator& it)
{
    do
    {
        if (it.get_block_type() != FLAC__METADATA_TYPE_PICTURE)
            continue;
        KvOwnedPtr<FLAC::Metadata::Picture> picture(static_cast<FLAC::Metadata::Picture*>(it.get_block()));
        if (picture && picture->get_type() == FLAC__STREAM_METADATA_PICTURE_TYPE_FRONT_COVER)
            return true;
    } while (it.next());
    return false;
}

} // namespace

int CFileInfo::ExportCoverArt(IKvDllString& out)
{
    if (!m_frontCover || !m_frontCover->get_data() || m_frontCover->get_data_length() == 0)
        return 0;
    KvString mime;
    mime.SetNarrow(m_frontCover->get_mime_type());
    mime.MakeLower();
    // After "image".
    const wchar_t* extension = mime.Find(L"jpeg", 5) >= 0   ? L".jpg"
                               : mime.Find(L"png", 5) >= 0  ? L".png"
                               : mime.Find(L"gif", 5) >= 0  ? L".gif"
                                                            : nullptr;
    if (!extension)
        return 0;
    // A new file each time, made for this user alone; the host deletes it.
    KvString name;
    const int fd = KvFileSystem::CreateTemporaryFile(name, kTemporaryPrefix, extension);
    if (fd < 0)
        return 0;
    ::close(fd);
    KvBuffer data;
    if (!data.SetData(m_frontCover->get_data(), m_frontCover->get_data_length()) || !data.SaveFile(name))
    {
        KvFileSystem::DeleteFile(name);
        return 0;
    }
    return KvSetFieldText(out, name);
}

int CFileInfo::ImportCoverArt(const KvString& path)
{
    CLogScope scope(KV_LOG_IMPORT, L"CFileInfo::ImportCoverArt");
    scope.LogFormatA4("filename=%s", path);
    if (!m_chainRead)
        return 0;
    if (path.IsEmpty())
        return RemoveCoverArt();
    KvBuffer file;
    if (!file.LoadRegularFile(path, kMaxPictureFile))
    {
        scope.Log(L"Not a local picture file of a size a block holds");
        return 0;
    }
    KvOwnedPtr<IKvImage> image(CreateImage());
    if (!image || !image->LoadData(file.GetData(), size_t(file.GetLength()), KV_IMAGE_NO_TRANSPARENCY))
    {
        scope.Log(image ? L"The picture does not load" : L"No image library");
        return 0;
    }
    KvBuffer jpeg;
    if (IsJpegFile(path, file))
        jpeg.Swap(file);
    else if (!EncodeJpeg(*image, jpeg))
        return 0;
    FLAC::Metadata::Picture* picture = NewFrontCover(jpeg, image->GetWidth(), image->GetHeight());
    if (!picture)
        return 0;
    FLAC::Metadata::Iterator it;
    if (!it.is_valid())
    {
        delete picture;
        return 0;
    }
    it.init(m_chain);
    // The chain takes the block when the call succeeds; the old cover's view
    // is then stale.
    const bool replace = m_frontCover && FindFirstFrontCover(it);
    if (!replace)
        while (it.next())
        {
        }
    if (!(replace ? it.set_block(picture) : it.insert_block_after(picture)))
    {
        delete picture;
        return 0;
    }
    if (!replace)
        ++m_pictureCount;
    m_frontCover.Set(static_cast<FLAC::Metadata::Picture*>(it.get_block()));
    m_modified = true;
    return 1;
}

int CFileInfo::RemoveCoverArt()
{
    if (!m_frontCover)
        return 1;
    FLAC::Metadata::Iterator it;
    if (!it.is_valid())
        return 0;
    it.init(m_chain);
    // The block keeps its length as padding, so the file need not move.
    if (!FindFirstFrontCover(it) || !it.delete_block(true))
        return 0;
    m_frontCover.Reset();
    --m_pictureCount;
    m_modified = true;
    return 1;
}

} // namespace flacsource
