/*
 * Works out control sizes and group box borders by taking the larger of a built-in floor, what the
 * installed skin hooks report and the text extent from the font manager.
 */
#include "ui/window/KvControlMetrics.h"

#include "system/IKvImage.h"
#include "system/KvSharedTools.h"

#include <algorithm>

namespace {
KvControlSkinHooks g_skinHooks;
}  // namespace

void KvSetControlSkinHooks(const KvControlSkinHooks& hooks)
{
    g_skinHooks = hooks;
}

const KvControlSkinHooks& KvGetControlSkinHooks()
{
    return g_skinHooks;
}

KvSize MeasureDefaultText(const KvString& text, int flags, int maxWidth)
{
    IKvFontManager* fonts = GetFontManager();
    return fonts ? fonts->MeasureText(text.GetString(), nullptr, flags, maxWidth) : KvSize();
}

KvSize GetSkinnedControlSize(const KvString& text, bool useMinimum, const wchar_t* element, const wchar_t* section)
{
    KvSize size = useMinimum ? KvSize(KV_CONTROL_MIN_WIDTH, KV_CONTROL_MIN_HEIGHT) : KvSize(0, 0);
    KvSize skinned;
    if (g_skinHooks.getElementSize && g_skinHooks.getElementSize(section, element, &skinned))
    {
        size.cx = std::max(size.cx, skinned.cx);
        size.cy = std::max(size.cy, skinned.cy);
    }
    if (useMinimum || !text.IsEmpty())
    {
        // Without a skin and with the minimum asked, an extent of 60 x 16 gives 80 x 24, while one
        // of 40 x 14 gives 60 x 22 and so leaves 75 x 23.
        const KvSize extent = MeasureDefaultText(Translate(text.GetString()), 0, KV_TEXT_NO_LIMIT);
        size.cx = std::max(size.cx, extent.cx + KV_CONTROL_TEXT_PAD_X);
        size.cy = std::max(size.cy, extent.cy + KV_CONTROL_TEXT_PAD_Y);
    }
    return size;
}

KvRect GetGroupboxBorders()
{
    KvRect borders;
    // The reset also discards whatever a hook wrote into the borders before it answered false.
    if (!g_skinHooks.getGroupboxBorders || !g_skinHooks.getGroupboxBorders(&borders))
        borders = KvRect();
    // The caption sits in the top border, so it is never lower than a line.
    borders.top = std::max(borders.top, MeasureDefaultText(KvString(), 0, KV_TEXT_NO_LIMIT).cy + 2);
    return borders;
}
