// The sizes the layout window asks of the controls: the skinned size of a
// control for a text, the group box borders, and text measured in the
// default font. The skin lookups are a seam: the skin side fills
// KvControlSkinHooks when it starts; until then (and in headless tests)
// there is no skin, so only the built-in rules apply: at least 75 x 23 when
// the minimum is asked, the text's extent plus 20 x 8, side borders 0.
#pragma once

#include "core/KvRect.h"
#include "core/KvString.h"

struct KvControlSkinHooks
{
    // The size of a skin element (section "Window", element "Frame" for the
    // default control); false when there is no skin or no such element.
    bool (*getElementSize)(const wchar_t* section, const wchar_t* element, KvSize* size) = nullptr;
    // The "Groupbox" element's "LeftBorder", "TopBorder", "RightBorder" and
    // "BottomBorder" as left, top, right and bottom; false without a skin.
    bool (*getGroupboxBorders)(KvRect* borders) = nullptr;
};

// Installs the table (once at start, on the UI thread).
void KvSetControlSkinHooks(const KvControlSkinHooks& hooks);
const KvControlSkinHooks& KvGetControlSkinHooks();

enum
{
    KV_CONTROL_MIN_WIDTH = 75,
    KV_CONTROL_MIN_HEIGHT = 23,
    KV_CONTROL_TEXT_PAD_X = 20,
    KV_CONTROL_TEXT_PAD_Y = 8,
};

// The size of a control showing text: 75 x 23 when the minimum is asked
// (else 0 x 0); at least the skin element's size when the skin has it; when
// the minimum is asked or the text is not empty, at least the translated
// text's extent in the default font plus 20 in width and 8 in height.
KvSize GetSkinnedControlSize(const KvString& text, bool useMinimum, const wchar_t* element, const wchar_t* section);
// The group box borders: the skin's "Groupbox" border items (0 without a
// skin), the top at least one line of the default font and 2 more.
KvRect GetGroupboxBorders();
// The text laid out in the default font (flags and width limit as the font
// service takes them); (0, 0) when the image library cannot be loaded.
KvSize MeasureDefaultText(const KvString& text, int flags, int maxWidth);
