#include "ui/controls/KvControlSkin.h"

#include "system/IKvImage.h"
#include "system/IKvSkinning.h"
#include "system/KvSharedTools.h"
#include "ui/window/CGDIBuffer.h"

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
