// Conversions of rich edit markup built on the unit reader: its visible
// characters, the markup of a source range that stands alone, and the
// removal of elements with nothing between their tags.
#pragma once

#include "core/KvArray.h"
#include "core/KvString.h"

class KvEditCtrlData;

// The visible characters of the markup as design view shows them: breaks
// as LF, raw CR and LF as nothing. With a map, the
// map is emptied and then holds, for each character of the result, the
// source index of the unit that produced it, followed by the markup length
// (so entry i is where character i comes from, and the last entry stands
// for the end).
KvString MarkupToPlainText(const KvString& markup, KvNumberArray<int>* map = nullptr);
// The index of the first character of the result whose unit starts at or
// after the source index; the result length for the end and beyond.
int MarkupTextIndexOf(const KvNumberArray<int>& map, int sourcePos);

// Balanced markup of the source range [start, end): the elements open where
// the range begins are opened first, and every element still open where it
// ends is closed. Empty for an empty range.
KvString GetMarkupRange(const KvString& markup, int start, int end);

// One pass that deletes every element whose end tag directly follows its own
// start tag; the model's caret and anchor follow each deletion. An element
// that only becomes empty through a deletion stays until the next pass.
// True when something was deleted.
bool RemoveEmptyElements(KvEditCtrlData* model, KvString& markup);
