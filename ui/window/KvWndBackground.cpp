#include "ui/window/KvWndBackground.h"

#include "system/IKvImage.h"
#include "system/IKvSkinning.h"
#include "system/KvSharedTools.h"
#include "ui/window/CGDIBuffer.h"
#include "ui/window/KvDrawWnd.h"

namespace {

// The kinds at full opacity. rect is where the background goes in the
// buffer, area that cut to the clip, windowRect rect in the window's client
// coordinates (they differ in a temporary buffer).
bool PaintOpaque(const KvWndBackground& background, KvWnd* window, CGDIBuffer* buffer, const KvRect& rect,
                 const KvRect& area, const KvRect& windowRect)
{
    switch (background.GetKind())
    {
    case KvWndBackground::KindNone:
        return true;
    case KvWndBackground::KindColor:
        if (!area.IsEmpty())
            buffer->FillSolidRect(area, background.GetColor());
        return true;
    case KvWndBackground::KindImage:
        return background.GetImage() &&
               background.GetImage()->StretchTo(buffer->GetImage(), buffer->ToImage(rect), nullptr);
    case KvWndBackground::KindSkinItem:
    {
        IKvSkinning* skin = GetSkinning(false);
        IKvSkinningItem* item = skin ? skin->GetItem(background.GetName().GetString(),
                                                     background.GetSubName().GetString(), false)
                                     : nullptr;
        if (!item || !item->IsLoaded())
            return false;
        item->Draw(buffer->GetImage(), buffer->ToImage(rect), background.GetState());
        return true;
    }
    case KvWndBackground::KindParent:
        if (!window)
            return false;
        // A windowless control's parent has painted behind it already.
        if (window->IsKindOf("KvControlWnd"))
            return true;
        if (!window->IsKindOf("KvSystemWnd"))
            return false;
        if (KvHasChildStyle(window) &&
            KvPaintFromAncestors(window, buffer, windowRect, buffer->ToImage(rect).TopLeft()))
            return true;
        return PaintDialogBackgroundInto(buffer, rect);
    case KvWndBackground::KindDialog:
        return PaintDialogBackgroundInto(buffer, rect);
    default:
        return false;
    }
}

}  // namespace

KvWndBackground::~KvWndBackground()
{
    Reset();
}

void KvWndBackground::Reset()
{
    m_kind = KindNone;
    m_colour = 0;
    m_name.Empty();
    m_subName.Empty();
    m_state = 0;
    if (m_imageOwned)
        delete m_image;
    m_image = nullptr;
    m_imageOwned = true;
}

void KvWndBackground::SetColor(uint32_t colour)
{
    Reset();
    m_kind = KindColor;
    m_colour = colour;
}

void KvWndBackground::SetImage(IKvImage* image, bool owned)
{
    Reset();
    m_kind = KindImage;
    m_image = image;
    m_imageOwned = owned;
}

void KvWndBackground::SetSkinItem(const KvString& name, const KvString& subName, int state)
{
    Reset();
    m_kind = KindSkinItem;
    m_name = name;
    m_subName = subName;
    m_state = state;
}

void KvWndBackground::SetDialogBackground()
{
    Reset();
    m_kind = KindDialog;
}

void KvWndBackground::SetParentBackground()
{
    Reset();
    m_kind = KindParent;
}

bool DrawWindowBackground(const KvWndBackground& background, KvWnd* window, CGDIBuffer* buffer, const KvRect& rect,
                          int opacity, const KvRect* clip)
{
    if (!buffer || !buffer->GetImage())
        return false;
    const KvRect cut = clip && !clip->IsEmpty() ? *clip : rect;
    KvRect area;
    area.Intersect(rect, cut);
    if (opacity >= 255)
        return PaintOpaque(background, window, buffer, rect, area, rect);
    if (background.GetKind() == KvWndBackground::KindNone)
        return true;
    // Painted whole into a layer of rect's size, then laid over at the opacity.
    const KvNativeTarget target = buffer->GetDrawableInfo();
    CGDIBuffer layer;
    if (!layer.CreateForRect(rect, target.display, target.drawable, target.gc, false, false))
        return false;
    const KvRect whole(0, 0, rect.Width(), rect.Height());
    const bool painted = PaintOpaque(background, window, &layer, whole, whole, rect);
    layer.GetImage()->SetOpacity(opacity < 0 ? 0 : opacity);
    const KvPoint at = buffer->ToImage(rect).TopLeft();
    layer.GetImage()->CopyTo(buffer->GetImage(), at.x, at.y, nullptr);
    return painted;
}

IKvSkinningItem* GetDialogBackItem()
{
    IKvSkinning* skin = GetSkinning(false);
    if (!skin || !skin->HasItem(L"Frame", L"DialogBack"))
        return nullptr;
    return skin->GetItem(L"Frame", L"DialogBack", false);
}

bool PaintDialogBackgroundInto(CGDIBuffer* buffer, const KvRect& rect)
{
    if (!buffer || !buffer->GetImage())
        return true;
    if (IKvSkinningItem* item = GetDialogBackItem())
        item->Draw(buffer->GetImage(), buffer->ToImage(rect), 0);
    else
        buffer->FillSolidRect(rect, uint32_t(GetSkinColor(4)));
    return true;
}
