// The named icon sets of the skin art and the system icons.
#include "system/IKvImage.h"
#include "system/IKvSkinning.h"
#include "system/KvSharedTools.h"
#include "ui/skin/KvSkinSupport.h"
#include "ui/skin/KvSmallIconHelper.h"
#include "ui/window/KvWndFunctions.h"

#include <cmath>

namespace {

struct IconSet
{
    int id;
    const wchar_t* picture;  // the art name; null: the small-icon strip
    const wchar_t* fallback; // tried when the first picture is not there
    int cellWidth;           // 0: the set reports no cell size
    int cellHeight;
    bool scaled;   // the reported size goes through the UI scaler
    bool inactive; // the inactive blend is applied
};

const IconSet kIconSets[] = {
    {0, nullptr, nullptr, 0, 0, false, false},
    {1, nullptr, nullptr, 0, 0, false, true},
    {2, L"Options", nullptr, 20, 20, false, false},
    {3, L"ActionWindowNavigation", L"ActionBarNavigation", 20, 20, true, false},
    {4, L"CDRip", nullptr, 0, 0, false, false},
    {5, L"Recorder", nullptr, 0, 0, false, false},
    {6, L"PartyMode", nullptr, 0, 0, false, false},
    {7, L"Converter", nullptr, 0, 0, false, false},
    {8, L"MediaModes", nullptr, 24, 24, false, false},
    {9, L"MediaModes", nullptr, 24, 24, false, true},
    {10, L"PluginManager", nullptr, 16, 16, false, false},
    {11, L"OptionsTree", nullptr, 16, 16, true, false},
    {12, L"SmartlistImages", nullptr, 64, 64, false, false},
    {13, L"ViewHeader", nullptr, 22, 18, false, false},
    {14, L"ImageEditorToolbar", nullptr, 23, 20, false, false},
    {15, L"CDDB_RURA", nullptr, 0, 0, false, false},
    {16, L"Transceiver", nullptr, 0, 0, false, false},
    {17, L"RemoteControl", nullptr, 0, 0, false, false},
    {18, L"IRAmpEmitter", nullptr, 0, 0, false, false},
    {19, L"IRTVEmitter", nullptr, 0, 0, false, false},
    {20, L"TaskbarButtons", nullptr, 32, 32, false, false},
    {21, L"LastfmLogo", nullptr, 0, 0, false, false},
    {22, L"SystemIcons", nullptr, 48, 48, false, false},
};

const int kSystemIconSide = 48;
const uint32_t kInactiveBlendDefault = 8421504; // grey 0x808080

// A copy of source's rectangle (null: all of it) in a new image.
IKvImage* CopyOf(const IKvImage* source, const KvRect* part)
{
    const KvRect area = part ? *part : source->GetRect();
    IKvImage* copy = NewSkinImage(area.Width(), area.Height(), true);
    if (!copy)
        return nullptr;
    IKvImage* from = const_cast<IKvImage*>(source);
    const int mode = from->GetDrawMode();
    from->SetDrawMode(KV_IMAGE_DRAW_COPY);
    from->CopyTo(copy, 0, 0, &area);
    from->SetDrawMode(mode);
    return copy;
}

// A copy of the small-icon strip; its cells are squares of its height.
IKvImage* LoadStripCopy(KvSize& cell)
{
    IKvSmallIconHelper* icons = GetSmallIconHelper(true);
    IKvImage* strip = icons ? icons->GetIconStrip() : nullptr;
    if (!strip || !strip->IsReady())
        return nullptr;
    cell = KvSize(strip->GetHeight(), strip->GetHeight());
    return CopyOf(strip, nullptr);
}

IKvImage* LoadArt(const IconSet& set)
{
    IKvImage* image = LoadImage((KvString(L"image:") + set.picture).GetString());
    if (!image && set.fallback)
        image = LoadImage((KvString(L"image:") + set.fallback).GetString());
    return image;
}

// The image rebuilt at the cell height, cell by cell: cells keep their own
// pixels when the width is not a multiple of the cell width (the last cell
// takes what is left).
IKvImage* RebuildAtCellHeight(IKvImage* image, const KvSize& cell)
{
    const int64_t width = image->GetWidth();
    const int64_t height = image->GetHeight();
    const int64_t newWidth = width * cell.cy / height;
    if (newWidth < 1 || newWidth > KV_IMAGE_MAX_SIDE || cell.cx < 1)
        return image;
    IKvImage* rebuilt = NewSkinImage(int(newWidth), cell.cy, true);
    if (!rebuilt)
        return image;
    const int64_t cells = newWidth / cell.cx > 0 ? newWidth / cell.cx : 1;
    for (int64_t i = 0; i < cells; ++i)
    {
        const KvRect from(int(i * width / cells), 0, int((i + 1) * width / cells), int(height));
        const int right = i + 1 == cells ? int(newWidth) : int((i + 1) * cell.cx);
        image->StretchTo(rebuilt, KvRect(int(i * cell.cx), 0, right, cell.cy), &from);
    }
    delete image;
    return rebuilt;
}

} // namespace

IKvImage* LoadIconSet(int id, KvSize* cellSize)
{
    const IconSet* set = nullptr;
    for (const IconSet& candidate : kIconSets)
    {
        if (candidate.id == id)
            set = &candidate;
    }
    if (!set)
        return nullptr;

    KvSize cell;
    bool hasCell = false;
    IKvImage* image = nullptr;
    if (!set->picture)
    {
        image = LoadStripCopy(cell);
        hasCell = image != nullptr;
    }
    else if (set->cellWidth > 0)
    {
        cell = KvSize(set->cellWidth, set->cellHeight);
        if (set->scaled)
            ScaleSize(cell);
        hasCell = true;
    }
    if (hasCell && cellSize)
        *cellSize = cell;
    if (set->picture)
        image = LoadArt(*set);
    if (!image)
        return nullptr;

    if (set->inactive)
    {
        IKvSkinning* skin = GetSkinning(false);
        const int colour = skin ? skin->GetValue(L"Toolbars", L"InactiveBlendColor", int(kInactiveBlendDefault), false,
                                                 false)
                                : int(kInactiveBlendDefault);
        image->BlendInactive(uint32_t(colour));
    }
    // The strip is made at the scaled size already; skin art is drawn at 1.0.
    const double scale = GetSkinUIScale();
    if (set->picture && std::fabs(scale - 1.0) > 1e-9)
        image->Resize(scale);
    if (hasCell && image->IsReady() && image->GetHeight() > 0 && image->GetHeight() != cell.cy)
        image = RebuildAtCellHeight(image, cell);
    return image;
}

IKvImage* GetSystemIcon(int index)
{
    if (index < 0 || index > 3)
        return nullptr;
    KvSize cell;
    IKvImage* set = LoadIconSet(KV_ICON_SET_SYSTEM_ICONS, &cell);
    IKvImage* icon = nullptr;
    if (set && set->IsReady() && set->GetHeight() == kSystemIconSide &&
        (index + 1) * kSystemIconSide <= set->GetWidth())
    {
        const KvRect part(index * kSystemIconSide, 0, (index + 1) * kSystemIconSide, kSystemIconSide);
        icon = CopyOf(set, &part);
    }
    delete set;
    return icon;
}
