// KvDrawWnd: the dialog background with its cache, the parent's background
// through paint requests up the ancestor chain, and skin-item backgrounds.
#include "ui/window/KvDrawWnd.h"

#include "system/IKvImage.h"
#include "system/IKvSkinning.h"
#include "system/KvSharedTools.h"
#include "ui/window/CGDIBuffer.h"
#include "ui/window/KvWndBackground.h"

#include <memory>

// Null answers false. The style bit decides first, and the creation kind counts only for native
// windows.
bool KvHasChildStyle(KvWnd* window)
{
    // Native windows keep no style bits; creation made them children or not.
    return window && ((window->GetStyle() & KV_WS_CHILD) || (window->IsNativeWindow() && window->IsChildWindow()));
}

bool KvPaintFromAncestors(KvWnd* window, CGDIBuffer* buffer, const KvRect& rect, const KvPoint& at)
{
    if (!window || !buffer || !buffer->GetImage())
        return false;
    // Screen coordinates are the common ground: converted once here, then into each ancestor's
    // client area. For a window at (100,50) in its parent, a rect starting at (10,5) is requested
    // from (110,55), while the destination stays at the given point.
    KvRect screen = rect;
    window->ClientToScreen(&screen);
    KvWndDeleteProbe probe(window);
    KvWndPtr ancestor = window->GetParent();
    while (ancestor.IsValid())
    {
        KvRect inAncestor = screen;
        ancestor->ScreenToClient(&inAncestor);
        KvPaintRequest request;
        request.left = inAncestor.left;
        request.top = inAncestor.top;
        request.right = inAncestor.right;
        request.bottom = inAncestor.bottom;
        request.target = buffer->GetImage();
        request.destinationX = at.x;
        request.destinationY = at.y;
        // 0 means this ancestor could not paint, and the search moves one level up.
        if (ancestor->SendMessage(KV_WM_PAINT_INTO_EX, reinterpret_cast<intptr_t>(&request), 0))
            return true;
        // The message may have run handlers that deleted either window. The ancestor is needed for
        // the next GetParent, and without the starting window there is nothing left to paint for.
        if (probe.IsDeleted() || !ancestor.IsValid())
            return false;
        ancestor = ancestor->GetParent();
    }
    return false;
}

void KvDrawWnd::PaintDialogBackground(CGDIBuffer* buffer, const KvRect* rect)
{
    if (!buffer || !buffer->GetImage() || !rect)
        return;
    if (IKvSkinningItem* item = GetDialogBackItem())
    {
        const KvSize size = rect->Size();
        // Size is the only key of the cache: a rect of equal size reuses the picture wherever it
        // lies, and another size replaces it.
        if (!m_backgroundCache || m_backgroundCache->GetWidth() != size.cx || m_backgroundCache->GetHeight() != size.cy)
        {
            std::unique_ptr<IKvImage> made(CreateImage());
            // The new image takes the cache's place only once it has been created. After a failure
            // the old one stays, and the size test below rejects it, so the colour fill takes
            // over.
            if (made && made->Create(size.cx, size.cy, nullptr, 0, nullptr, item->HasAlpha()))
            {
                item->Draw(made.get(), made->GetRect(), 0);
                m_backgroundCache = std::move(made);
            }
        }
        if (m_backgroundCache && m_backgroundCache->GetWidth() == size.cx &&
            m_backgroundCache->GetHeight() == size.cy)
        {
            // The cached picture starts at its own corner, so only the target position has to be
            // translated into the image's coordinates.
            const KvPoint at = buffer->ToImage(*rect).TopLeft();
            m_backgroundCache->CopyTo(buffer->GetImage(), at.x, at.y, nullptr);
            return;
        }
    }
    buffer->FillSolidRect(*rect, uint32_t(GetSkinColor(4)));
}

// The result tells only whether an ancestor painted. It stays false after the fallback has filled
// the rect, so false does not mean that the area is untouched.
bool KvDrawWnd::PaintParentBackground(CGDIBuffer* buffer, const KvRect* rect, bool fallBack)
{
    if (!buffer || !rect)
        return false;
    if (KvHasChildStyle(this) && KvPaintFromAncestors(this, buffer, *rect, buffer->ToImage(*rect).TopLeft()))
        return true;
    if (fallBack)
        PaintDialogBackground(buffer, rect);
    return false;
}

bool KvDrawWnd::PaintSkinBackground(CGDIBuffer* buffer, const KvRect* rect, const KvString* name,
                                    const KvString* subName, int state)
{
    if (!buffer || !buffer->GetImage() || !rect)
        return false;
    IKvSkinning* skin = GetSkinning(false);
    IKvSkinningItem* item = nullptr;
    // HasItem is asked before GetItem, and a missing skin, name or item all end in the same parent
    // background.
    if (skin && name && subName && skin->HasItem(name->GetString(), subName->GetString()))
        item = skin->GetItem(name->GetString(), subName->GetString(), false);
    if (!item)
        return PaintParentBackground(buffer, rect, true);
    // What shows through the item's transparent parts.
    if (item->HasAlpha())
        PaintParentBackground(buffer, rect, true);
    return item->Draw(buffer->GetImage(), buffer->ToImage(*rect), state);
}
