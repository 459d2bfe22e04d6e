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
