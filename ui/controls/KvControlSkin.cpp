/*
 * Looks up skin items and paints single cells of them, and draws plain rings from filled strips to
 * mark focus or a default button. GetValidSkinItem may give null and DrawSkinCell answers false
 * for a null item or buffer, so callers can chain the two without a check between them. The rings
 * use no skin item.
 */
#include "ui/controls/KvControlSkin.h"

#include "system/IKvImage.h"
#include "system/IKvSkinning.h"
#include "system/KvSharedTools.h"
#include "ui/window/CGDIBuffer.h"

#include <algorithm>
#include <memory>

IKvSkinningItem* GetValidSkinItem(const wchar_t* section, const wchar_t* name)
{
    IKvSkinning* skin = GetSkinning(false);
    IKvSkinningItem* item = skin ? skin->GetItem(section, name, true) : nullptr;
    return item && item->IsLoaded() ? item : nullptr;
}

bool DrawSkinCell(IKvSkinningItem* item, CGDIBuffer* buffer, const KvRect& rect, int cell, int opacity)
{
    IKvImage* target = buffer ? buffer->GetImage() : nullptr;
    if (!item || !target || rect.IsEmpty())
        return false;
    const KvRect at = buffer->ToImage(rect);
    if (opacity >= 255)
        return item->Draw(target, at, cell);
    // The item draws from a cache of finished renderings, which keeps no
    // opacity: the cell is rendered on its own and laid over faded.
    std::unique_ptr<IKvImage> cellImage(CreateImage());
    if (!cellImage || !cellImage->Create(rect.Width(), rect.Height(), nullptr, 0, nullptr, true) ||
        !item->Draw(cellImage.get(), KvRect(0, 0, rect.Width(), rect.Height()), cell))
        return false;
    cellImage->SetOpacity(opacity);
    return cellImage->CopyTo(target, at.left, at.top, nullptr);
}

void DrawControlRing(CGDIBuffer* buffer, const KvRect& rect, int thickness, uint32_t colour)
{
    if (!buffer || rect.IsEmpty())
        return;
    // Half the shorter side caps the thickness so that opposite strips do not overlap: 5 in a 10
    // by 6 rect becomes 3. The lower bound of 1 is applied last, so a rect one pixel high, whose
    // half is 0, still shows a line.
    const int t = std::max(1, std::min(thickness, std::min(rect.Width(), rect.Height()) / 2));
    buffer->FillSolidRect(KvRect(rect.left, rect.top, rect.right, rect.top + t), colour);
    buffer->FillSolidRect(KvRect(rect.left, rect.bottom - t, rect.right, rect.bottom), colour);
    // The side strips lie between the top and bottom ones, so no corner is filled twice.
    buffer->FillSolidRect(KvRect(rect.left, rect.top + t, rect.left + t, rect.bottom - t), colour);
    buffer->FillSolidRect(KvRect(rect.right - t, rect.top + t, rect.right, rect.bottom - t), colour);
}

void DrawCaptionFocusRing(CGDIBuffer* buffer, const KvRect& control, const KvRect& box, const KvRect& caption,
                          bool hasCaption, int margin)
{
    KvRect ring = hasCaption ? caption : box;
    ring.Inflate(margin, 0);
    ring.left = std::max(ring.left, control.left);
    ring.right = std::min(ring.right, control.right);
    // The ring covers the taller of caption and box, then is cut to the control: a box at 4 to 17
    // beside a caption at 2 to 18 gives 2 to 18.
    ring.top = std::max(std::min(ring.top, box.top), control.top);
    ring.bottom = std::min(std::max(ring.bottom, box.bottom), control.bottom);
    DrawControlRing(buffer, ring, 1, KV_FOCUS_RING_COLOUR);
}
