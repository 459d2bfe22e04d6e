// The skin lookups and draws the controls share: an item that has an image
// (the skin's default item standing in for a missing one), and one cell of
// it drawn into a drawing buffer, faded when asked.
#pragma once

#include "core/KvRect.h"

class CGDIBuffer;
class IKvSkinningItem;

// The item section::name when it has an image; null without a skin manager
// or an image.
IKvSkinningItem* GetValidSkinItem(const wchar_t* section, const wchar_t* name);

// Cell of the item stretched over rect (in the buffer's coordinates) at the
// opacity (255: as the skin draws it). False when nothing was drawn.
bool DrawSkinCell(IKvSkinningItem* item, CGDIBuffer* buffer, const KvRect& rect, int cell, int opacity = 255);

// The keyboard focus and the default button, drawn over a control in the
// same colours whatever the skin: a hot image alone is too faint a mark.
enum : uint32_t
{
    KV_FOCUS_RING_COLOUR = 0x00D77800,    // 0x00BBGGRR: a clear blue
    KV_DEFAULT_RING_COLOUR = 0x00804000,  // darker: the button Return presses
};
// A frame of the thickness (at least 1) just inside rect.
void DrawControlRing(CGDIBuffer* buffer, const KvRect& rect, int thickness, uint32_t colour);
// The focus ring of a check box or radio button in its control rect: around
// the caption drawn (grown by margin), or around the box when it has none.
void DrawCaptionFocusRing(CGDIBuffer* buffer, const KvRect& control, const KvRect& box, const KvRect& caption,
                          bool hasCaption, int margin);
