/*
 * Paints row backgrounds and closed edit or combo fields into the caller's image or buffer. Both
 * drawing functions take the same path: they answer 0 without a skin manager, reduce the state
 * flags to one image index, then draw the skin item or fill with a plain colour. The field drawing
 * gets its colours and state from GetEditFrameColors and its metrics from GetDropArrowWidth and
 * GetEditTextPadding. Background, arrow and text are drawn in that order, because later drawing
 * covers earlier.
 */
#include "ui/controls/KvSkinnedFrames.h"

#include "system/IKvImage.h"
#include "system/IKvSkinning.h"
#include "system/KvSharedTools.h"
#include "ui/controls/KvControlSkin.h"
#include "ui/window/CGDIBuffer.h"
#include "ui/window/KvWndFunctions.h"

#include <algorithm>

namespace {

// Colour indices of the product colour table.
enum
{
    // Positions in the table that GetSkinColor reads, so they cannot be renumbered here alone.
    BackColour = 5,
    SelectedBackColour = 7,
    OverBackColour = 9,
    DisabledBackColour = 10,
    ComboTextColour = 38,
    ComboDisabledTextColour = 39,
    ComboOverTextColour = 40,
    ComboOpenTextColour = 41,
    ComboDisabledBackColour = 42,
    ComboBackColour = 43,
    HeaderTextColour = 54,
    HeaderBackColour = 60,
};

const int kArrowWidth = 16;
const int kArrowBorder = 2;      // the skin's "ComboBox::ArrowBorder" when it has none
// A closed field shows its value on one line, ended with "…" when it does
// not fit: wrapped, the middle of two lines would show.
const int kPlainTextFlags = KV_TEXT_VCENTER | KV_TEXT_SINGLE_LINE | KV_TEXT_END_ELLIPSIS;
const int kFieldTextFlags = KV_TEXT_VCENTER | KV_TEXT_SINGLE_LINE | KV_TEXT_END_ELLIPSIS | 0x200;

int ColourOr(int colour, int index, const wchar_t* element)
{
    return colour == -1 ? GetSkinColor(index, element) : colour;
}

// a moved 127/256 of the way to b, channel by channel, opaque.
int MixTowards(int a, int b)
{
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const int from = a >> shift & 0xFF, to = b >> shift & 0xFF;
        // The division drops the fraction toward zero: from 0 to 255 gives 32385 / 256 = 126, and
        // from 255 to 0 gives 255 - 126 = 129.
        const int channel = std::min(255, std::max(0, from + (to - from) * 127 / 256));
        out |= uint32_t(channel) << shift;
    }
    return int(out);
}

}  // namespace

int DrawSkinnedSelection(IKvImage* image, int left, int top, int right, int bottom, bool selected, bool focused,
                         bool hot, bool disabled, int backColour, int selectedColour, int inactiveSelectedColour,
                         int hotColour, int disabledColour, const wchar_t* element, const wchar_t* item,
                         bool eraseBackground)
{
    IKvSkinning* skin = GetSkinning(false);
    if (!image || !skin)
        return 0;
    const KvRect rect(left, top, right, bottom);
    IKvSkinningItem* skinItem = skin->GetItem(element, item, true);
    if (skinItem && skinItem->IsLoaded())
    {
        // Filled first so that it lies under the item; it also stands alone when the item has no
        // image for the state.
        if (eraseBackground)
            image->FillRect(rect, uint32_t(ColourOr(backColour, BackColour, element)), 255);
        // One state wins when several flags are set: disabled, then selected, then hot. A selected
        // row under the pointer therefore keeps its selected image.
        const int state = disabled   ? KV_SELECTION_DISABLED
                          : selected ? (focused ? KV_SELECTION_FOCUSED : KV_SELECTION_UNFOCUSED)
                          : hot      ? KV_SELECTION_HOT
                                     : KV_SELECTION_NORMAL;
        // An item with three images has none for NORMAL (3) or DISABLED (4). Such a row gets no
        // image, yet the answer is still 1 and the plain colours below are not used.
        if (state < skinItem->GetNumberImages())
            skinItem->Draw(image, rect, state);
        return 1;
    }
    backColour = ColourOr(backColour, BackColour, element);
    selectedColour = ColourOr(selectedColour, SelectedBackColour, element);
    hotColour = ColourOr(hotColour, OverBackColour, element);
    disabledColour = ColourOr(disabledColour, DisabledBackColour, element);
    // Has to follow the lines above: the mix needs real colours where the caller passed -1.
    if (inactiveSelectedColour == -1)
        inactiveSelectedColour = MixTowards(backColour, selectedColour);
    // Same precedence as the image states. A plain row without eraseBackground returns early and
    // leaves what is already in the image.
    int colour = -1;
    if (disabled)
        colour = disabledColour;
    else if (selected)
        colour = focused ? selectedColour : inactiveSelectedColour;
    else if (hot)
        colour = hotColour;
    else if (eraseBackground)
        colour = backColour;
    else
        return 1;
    if (colour != -1)
        image->FillRect(rect, uint32_t(colour), 255);
    return 1;
}

// Disabled outranks open, and open outranks hot. Open, hot and normal share one background and
// differ in text colour and state. A null out pointer skips that result.
void GetEditFrameColors(bool enabled, bool open, bool hot, uint32_t* textColour, uint32_t* backColour, int* state)
{
    int text, back, s;
    if (!enabled)
    {
        text = ComboDisabledTextColour;
        back = ComboDisabledBackColour;
        s = KV_FIELD_DISABLED;
    }
    else
    {
        text = open ? ComboOpenTextColour : hot ? ComboOverTextColour : ComboTextColour;
        back = ComboBackColour;
        s = open ? KV_FIELD_OPEN : hot ? KV_FIELD_HOT : KV_FIELD_NORMAL;
    }
    if (textColour)
        *textColour = uint32_t(GetSkinColor(text));
    if (backColour)
        *backColour = uint32_t(GetSkinColor(back));
    if (state)
        *state = s;
}

int GetDropArrowWidth()
{
    int width = kArrowWidth;
    return ScaleValue(width);
}

KvRect GetEditTextPadding()
{
    // Four insets, not a rectangle. The right one keeps room for the arrow even when the field is
    // drawn without it: 21 for an arrow width of 16. The 5 and 3 are not scaled here.
    return KvRect(5, 3, GetDropArrowWidth() + 5, 3);
}

int DrawSkinnedEditFrame(CGDIBuffer* buffer, int left, int top, int right, int bottom, const KvString& text,
                         bool comboLook, bool enabled, bool open, bool hot, bool drawArrow, bool plainText,
                         bool headerLook)
{
    IKvSkinning* skin = GetSkinning(false);
    if (!skin)
        return 0;
    uint32_t textColour = 0, backColour = 0;
    int state = KV_FIELD_NORMAL;
    GetEditFrameColors(enabled, open, hot, &textColour, &backColour, &state);
    // Disabled, open and hot fields keep their usual look even with headerLook. State -1 marks the
    // header case below: no skin cell and no arrow, just a fill in the header colour.
    if (headerLook && state == KV_FIELD_NORMAL)
    {
        state = -1;
        backColour = uint32_t(GetSkinColor(HeaderBackColour));
        textColour = uint32_t(GetSkinColor(HeaderTextColour));
    }
    const KvRect rect(left, top, right, bottom);
    IKvSkinningItem* background = comboLook ? GetValidSkinItem(L"Frame::ComboBox", L"Background") : nullptr;
    if (!background)
        background = GetValidSkinItem(L"Frame::Edit", L"Background");
    // The fill serves three cases: no background item, the header look, and a cell that
    // DrawSkinCell reports as not drawn.
    if (!(background && state >= 0 && DrawSkinCell(background, buffer, rect, state)))
        buffer->FillSolidRect(rect, backColour);
    const int arrowWidth = GetDropArrowWidth();
    if (drawArrow && state >= 0)
    {
        const int border = skin->GetValue(L"Frame", L"ComboBox::ArrowBorder", kArrowBorder, false, false);
        // With a border of 2, an arrow width of 16 and right at 200, the cell spans 182 to 198.
        if (IKvSkinningItem* arrow = GetValidSkinItem(L"Frame", L"ComboBox"))
            DrawSkinCell(arrow, buffer, KvRect(right - border - arrowWidth, top + border, right - border, bottom - border),
                         state);
    }
    if (text.IsEmpty())
        return 1;
    const KvRect padding = GetEditTextPadding();
    KvRect area(left + padding.left, top + padding.top, right - padding.right, bottom - padding.bottom);
    if (IKvImage* image = buffer->GetImage())
    {
        KvRect drawn = buffer->ToImage(area);
        image->DrawText(text.GetString(), &drawn, textColour, nullptr, plainText ? kPlainTextFlags : kFieldTextFlags,
                        -1, -1);
        // Covers the whole field, not just the text area, and comes after the text so that the
        // alpha ends at 255 whatever the drawing left there.
        image->SetAlphaChannel(255, buffer->ToImage(rect));
    }
    return 1;
}
