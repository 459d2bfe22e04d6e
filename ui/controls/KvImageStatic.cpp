/*
 * Shows one picture, either held in m_image or found in the skin by two names whenever it is
 * needed. GetImage chooses between them and the held picture wins. LoadImageByName and
 * LoadImageFileAnyType both go through LoadImageFile, which hands a loaded picture to SetImage, so
 * ownership and failure are handled in one place. The setters only store and invalidate; OnDraw
 * fetches the picture when it paints.
 */
#include "ui/controls/KvImageStatic.h"

#include "system/IKvSkinning.h"
#include "system/KvSharedTools.h"
#include "ui/window/CGDIBuffer.h"
#include "ui/window/KvControlFactory.h"

#include <cmath>
#include <memory>

namespace {

// Art first, then the resource folders (GetResourceFilename's kinds).
const int kArtFolders = 3;
const int kResourceFolders = 0;

uint32_t SkinColour(int index)
{
    return uint32_t(GetSkinColor(index));
}

}  // namespace

KvImageStatic::KvImageStatic() : backgroundColor(SkinColour(FaceColourIndex)) {}

KvImageStatic::~KvImageStatic() = default;

KvControlWnd* KvImageStatic::Make(KvCompositeWnd* parent, const KvControlSpec& spec)
{
    auto* control = new KvImageStatic();
    if (!control->Create(KvWndPtr(parent)))
    {
        delete control;
        return nullptr;
    }
    // For the plain image kind -1 asks for the skin colour, so 0 is a real colour, black. The
    // other kinds ignore the value.
    const bool ownColour = spec.kind == KV_CONTROL_IMAGE_STATIC && spec.value != -1;
    control->backgroundColor = ownColour ? uint32_t(spec.value) : SkinColour(FaceColourIndex);
    switch (spec.kind)
    {
    case KV_CONTROL_IMAGE_STATIC:
        if (spec.image)
            control->SetImage(spec.image, spec.ownImage);
        break;
    case KV_CONTROL_IMAGE_STATIC_FILE:
        control->LoadImageFile(spec.text);
        break;
    case KV_CONTROL_IMAGE_STATIC_NAME:
        control->LoadImageByName(spec.text);
        break;
    case KV_CONTROL_IMAGE_STATIC_SKIN:
        control->SetSkinImage(spec.section, spec.element);
        break;
    default:
        break;
    }
    return control;
}

bool KvImageStatic::SetImage(IKvImage* image, bool owned)
{
    // The same picture again only takes the new ownership.
    m_image.Set(image, owned ? KvOwnedPtr<IKvImage>::Owned : 0);
    // A null image is allowed and leaves no picture held, hence the test.
    if (image)
        image->Finish(KV_IMAGE_FINISH_ALPHA);
    InvalidateRect(false, nullptr, 0);
    return true;
}

bool KvImageStatic::SetSkinImage(const KvString& element, const KvString& item)
{
    // The held picture has to go first: GetImage prefers it and would never reach the skin names.
    m_image.Reset();
    m_skinElement = element;
    m_skinItem = item;
    InvalidateRect(false, nullptr, 0);
    return true;
}

void KvImageStatic::ClearImage()
{
    m_image.Reset();
    m_skinElement.Empty();
    m_skinItem.Empty();
    InvalidateRect(false, nullptr, 0);
}

IKvImage* KvImageStatic::GetImage()
{
    if (m_image)
        return m_image.Get();
    if (m_skinElement.IsEmpty() || m_skinItem.IsEmpty())
        return nullptr;
    // Looked up on each call, so a change of skin is followed and no pointer into the skin is
    // stored here. The caller must not delete the result.
    IKvSkinning* skin = GetSkinning(false);
    IKvSkinningItem* item = skin ? skin->GetItem(m_skinElement.GetString(), m_skinItem.GetString(), false) : nullptr;
    return item && item->IsLoaded() ? item->GetImage() : nullptr;
}

KvSize KvImageStatic::GetImageSize()
{
    IKvImage* image = GetImage();
    return image ? KvSize(image->GetWidth(), image->GetHeight()) : KvSize(0, 0);
}

double KvImageStatic::GetAspectRatio() const
{
    IKvImage* image = m_image.Get();
    // The height test keeps the division below from dividing by zero. GetIdealSize reads 0 as
    // having no ratio to work with.
    if (!image || image->GetHeight() <= 0)
        return 0.0;
    return double(image->GetWidth()) / image->GetHeight();
}

bool KvImageStatic::LoadImageFile(const KvString& path)
{
    bool loaded = false;
    // An exception from creating or loading the image counts as a failed load, and the unique_ptr
    // frees the half-loaded image. An empty path creates no image at all and ends in the same
    // failure branch.
    try
    {
        std::unique_ptr<IKvImage> image(path.IsEmpty() ? nullptr : CreateImage());
        // Ownership passes from the unique_ptr to m_image here, so the image has one owner at a
        // time.
        if (image && image->LoadFile(path.GetString(), KV_IMAGE_NO_TRANSPARENCY))
            loaded = SetImage(image.release(), true);
    }
    catch (...)
    {
        loaded = false;
    }
    if (!loaded)
    {
        // A failed load leaves nothing of the earlier picture on show.
        m_image.Reset();
        InvalidateRect(false, nullptr, 0);
    }
    return loaded;
}

bool KvImageStatic::LoadImageByName(const KvString& name)
{
    KvString path;
    if (!name.IsEmpty())
    {
        const KvString resource = KvString(L"image:") + name;
        path = GetResourceFilename(resource.GetString(), kArtFolders);
        if (path.IsEmpty())
            path = GetResourceFilename(resource.GetString(), kResourceFolders);
    }
    // When neither lookup found a file the path is empty, which LoadImageFile treats as a failure
    // and so drops the held picture too.
    return LoadImageFile(path);
}

bool KvImageStatic::LoadImageFileAnyType(const KvString& pathWithoutExtension)
{
    bool loaded = false;
    // The order decides when several files exist: a .png that loads hides a .jpg beside it. Each
    // failed try has already dropped the earlier picture.
    for (const wchar_t* extension : {L".png", L".jpg", L".gif", L".bmp"})
    {
        loaded = LoadImageFile(pathWithoutExtension + extension);
        if (loaded)
            break;
    }
    return loaded;
}

int KvImageStatic::GetDrawFlags() const
{
    // The first member works in reverse: true leaves its flag out. With the defaults, both true,
    // only KV_IMAGE_FIT_KEEP_ASPECT remains.
    return (suppressDrawFlagBit1 ? 0 : KV_IMAGE_FIT_NO_ENLARGE) | (drawFlagBit0 ? KV_IMAGE_FIT_KEEP_ASPECT : 0);
}

bool KvImageStatic::OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* /*cursor*/)
{
    KvRect r(left, top, right, bottom);
    if (!transparent)
        buffer->FillSolidRect(r, backgroundColor);
    if (framed)
    {
        buffer->Draw3dRect(r, SkinColour(ShadowColourIndex), SkinColour(HilightColourIndex));
        // Shrinks the area only after the frame is drawn, so the picture cannot paint over it.
        r.Deflate(1, 1);
    }
    IKvImage* image = GetImage();
    if (image && buffer->GetImage())
        image->DrawInto(buffer->GetImage(), buffer->ToImage(r), GetDrawFlags());
    return true;
}

void KvImageStatic::OnLButtonDblClk(KvPoint* point)
{
    KvWndPtr parent = GetParent();
    if (!parent.IsValid())
        return;
    // Converts a copy, leaving the caller's point untouched. Screen coordinates are the common
    // ground between the control and its parent.
    KvPoint at = *point;
    ClientToScreen(&at);
    parent->ScreenToClient(&at);
    parent->OnLButtonDblClk(&at);
}

KvSize KvImageStatic::GetIdealSize(const KvSizeRequest* request)
{
    const int frame = framed ? 2 : 0;
    const double ratio = GetAspectRatio();
    KvSize size;
    // A proposed width of 202 with a frame and a ratio of 2 leaves 200 for the picture, so 100 for
    // its height, and the frame makes that 202 by 102. Without a usable width or ratio, as with a
    // skin picture, the picture's own size is taken.
    if (request && request->width > 0 && request->width != KV_TEXT_NO_LIMIT && ratio > 0)
    {
        size.cx = request->width - frame;
        size.cy = int(std::lround(size.cx / ratio));
    }
    else
    {
        size = GetImageSize();
    }
    size.cx += frame;
    size.cy += frame;
    return size;
}
