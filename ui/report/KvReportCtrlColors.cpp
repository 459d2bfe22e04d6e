/*
 * Fills a report's colour fields from the skin table and picks the text and back colour for one
 * row at a time. The constructor runs Reset and then LoadSkinColors; a tree look comes from
 * calling LoadTreeColors afterwards, which overwrites some of those fields and leaves the rest.
 * The Get methods only read the fields, so they can be called for each row drawn, and any field
 * changed after loading takes effect at the next call.
 */
#include "ui/report/KvReportCtrlColors.h"

#include "settings/CProductInfo.h"
#include "system/KvSharedTools.h"

#include <algorithm>

namespace {

// Indexes of the skin colour table.
enum
{
    // These numbers go to GetSkinColor as they stand, so entries can't be renumbered or closed up;
    // 18 is not read here.
    ListBack = 5,
    ListAlternateBack = 6,
    ListSelectedBack = 7,
    ListHotBack = 8,
    ListOverBack = 9,
    ListDisabledBack = 10,
    ListText = 11,
    ListSelectedText = 12,
    ListHotText = 13,
    ListHotSelectedText = 14,
    ListOverText = 15,
    ListDisabledText = 16,
    ListGridline = 17,
    TreeText = 19,
    TreeOverText = 20,
    TreeSelectedText = 21,
    TreeBack = 22,
    TreeOverBack = 23,
    TreeSelectedBack = 24,
    TreeGridline = 25,
};

uint32_t SkinColour(int index)
{
    return uint32_t(GetSkinColor(index));
}

uint32_t BlendBytes(uint32_t from, uint32_t to, int share, int bytes)
{
    uint32_t out = 0;
    for (int shift = 0; shift < bytes * 8; shift += 8)
    {
        const int a = int(from >> shift & 0xFF), b = int(to >> shift & 0xFF);
        // With share 153, a byte going from 0 to 255 gives 39015 / 256 = 152, and one going from
        // 255 to 0 gives 255 - 152 = 103. The clamp matters only for a share outside 0 to 256.
        const int channel = std::min(255, std::max(0, a + (b - a) * share / 256));
        out |= uint32_t(channel) << shift;
    }
    return out;
}

}  // namespace

uint32_t KvBlendColorChannels(uint32_t from, uint32_t to, int share)
{
    return BlendBytes(from, to, share, 3);
}

KvReportCtrlColors::KvReportCtrlColors()
{
    Reset();
    LoadSkinColors();
}

void KvReportCtrlColors::Reset()
{
    skinning = GetSkinning(false);
    alternateRows = false;
    flagB = false;
    valueC = 0;
    CProductInfo* product = GetProductInfo(false);
    productFlag = product && product->IsFeatureEnabled(kProductFeature);
    textColor = hotTextColor = hotSelectedTextColor = selectedTextColor = overTextColor = disabledTextColor = 0;
    backColor = selectedBackColor = alternateBackColor = overBackColor = hotBackColor = disabledBackColor = 0;
    gridlineColor = 0;
    horizontalScrollMode = ScrollAutomatic;
    verticalScrollMode = ScrollAutomatic;
    skinSection = L"List";
    selectionElement = L"Selection";
    valueD = -1;
    valueE = 0;
}

void KvReportCtrlColors::LoadSkinColors()
{
    textColor = SkinColour(ListText);
    hotTextColor = SkinColour(ListHotText);
    hotSelectedTextColor = SkinColour(ListHotSelectedText);
    selectedTextColor = SkinColour(ListSelectedText);
    overTextColor = SkinColour(ListOverText);
    disabledTextColor = SkinColour(ListDisabledText);
    backColor = SkinColour(ListBack);
    selectedBackColor = SkinColour(ListSelectedBack);
    alternateBackColor = SkinColour(ListAlternateBack);
    overBackColor = SkinColour(ListOverBack);
    hotBackColor = SkinColour(ListHotBack);
    disabledBackColor = SkinColour(ListDisabledBack);
    gridlineColor = SkinColour(ListGridline);
}

void KvReportCtrlColors::LoadTreeColors()
{
    textColor = SkinColour(TreeText);
    overTextColor = SkinColour(TreeOverText);
    selectedTextColor = SkinColour(TreeSelectedText);
    backColor = SkinColour(TreeBack);
    overBackColor = SkinColour(TreeOverBack);
    selectedBackColor = SkinColour(TreeSelectedBack);
    gridlineColor = SkinColour(TreeGridline);
    // Only Reset puts this back: a later LoadSkinColors restores the list colours but leaves the
    // bar off.
    horizontalScrollMode = ScrollNever;
}

uint32_t KvReportCtrlColors::GetTextColor(const KvReportRowState* row, bool selected, bool over, bool dimmed) const
{
    // Dimming wins over hot and selected. The blend leaves the top byte 0, so the opaque alpha is
    // put in afterwards.
    if (dimmed)
        return KvBlendColorChannels(textColor, backColor, 153) | 0xFF000000u;
    if (row && row->hot)
        return selected ? hotSelectedTextColor : hotTextColor;
    if (selected)
        return selectedTextColor;
    return over ? overTextColor : textColor;
}

uint32_t KvReportCtrlColors::GetRowBackColor(int order) const
{
    // With alternateRows set, order 3 takes the alternate shade and order 4 the plain one. A
    // negative order, as GetBackColor passes without a row, takes backColor.
    return alternateRows && order >= 0 && order % 2 == 1 ? alternateBackColor : backColor;
}

uint32_t KvReportCtrlColors::GetBackColor(const KvReportRowState* row, bool selected, bool over, bool dimmed) const
{
    if (dimmed)
        return disabledBackColor;
    // Selection is tested before hot here, so a hot selected row keeps a selection colour, while
    // its text still changes in GetTextColor.
    if (!selected)
    {
        if (row && row->hot)
            return hotBackColor;
        return over ? overBackColor : GetRowBackColor(row ? row->order : -1);
    }
    if (!row || row->fullSelection)
        return selectedBackColor;
    // All four bytes are blended, so the top byte stays 0xFF only if both colours have it.
    return BlendBytes(backColor, selectedBackColor, 127, 4);
}
