// The frames that lists, edit fields and combo boxes share: a row's
// selection background, the closed field of an edit or combo box with its
// text and drop-down arrow, and their metrics. Each takes its look from the
// skin and falls back to the skin colour table where the skin has no item.
// None keeps state; all run on the painting thread.
#pragma once

#include "core/KvRect.h"
#include "core/KvString.h"

#include <cstdint>

class CGDIBuffer;
class IKvImage;

// Field states: the image index of the frame items.
enum
{
    KV_FIELD_NORMAL = 0,
    KV_FIELD_HOT = 1,
    KV_FIELD_OPEN = 2,
    KV_FIELD_DISABLED = 3,
};

// Selection states: the image index of the selection item.
enum
{
    KV_SELECTION_FOCUSED = 0,
    KV_SELECTION_UNFOCUSED = 1,
    KV_SELECTION_HOT = 2,
    KV_SELECTION_NORMAL = 3,
    KV_SELECTION_DISABLED = 4,
};

// The background of a list or tree row in its state, from the skin item
// element::item (report controls pass "List" or "Tree" and "Selection");
// without the item from the colours, each -1 taken from the colour table
// for the element. 0 (nothing drawn) for a null image or without a skin
// manager, else 1.
int DrawSkinnedSelection(IKvImage* image, int left, int top, int right, int bottom, bool selected, bool focused,
                         bool hot, bool disabled, int backColour, int selectedColour, int inactiveSelectedColour,
                         int hotColour, int disabledColour, const wchar_t* element, const wchar_t* item,
                         bool eraseBackground);
// An edit or combo field that is not being edited: its background
// ("Frame::ComboBox::Background" with the combo look when the skin has it,
// else "Frame::Edit::Background"), the drop-down arrow ("Frame::ComboBox")
// and the text in the default font. 0 without a skin manager, else 1.
int DrawSkinnedEditFrame(CGDIBuffer* buffer, int left, int top, int right, int bottom, const KvString& text,
                         bool comboLook, bool enabled, bool open, bool hot, bool drawArrow, bool plainText,
                         bool headerLook);
// The text and background colours (skin colours) and the frame state of a field.
void GetEditFrameColors(bool enabled, bool open, bool hot, uint32_t* textColour, uint32_t* backColour,
                        int* state);
// 16, scaled.
int GetDropArrowWidth();
// The text's insets in a field: 5, 3, arrow width + 5, 3.
KvRect GetEditTextPadding();
