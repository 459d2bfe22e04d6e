// How the download list draws its cells, apart from the list control: the
// status cell's text and progress from its column text, and the logo laid
// faintly over the list.
#pragma once

#include "core/KvRect.h"
#include "core/KvString.h"

class IKvFont;
class IKvImage;

enum
{
    // The logo's opacity over the rows (of 255).
    KvDownloadListLogoOpacity = 30,
    // The text format of every cell but the status cell: vertically centred.
    KvDownloadListTextFlags = 4,
    // A text that may not fit its cell: one line, vertically centred.
    KvDownloadListLineFlags = 0x104
};

// The status cell of a column text: a parameter bag gives its "Text" (empty
// when missing) and its "ProgressPercentage" (-1 when missing); any other
// text stays as it is, without progress.
void KvReadDownloadStatusCell(const KvString& columnText, KvString& cellText, int& progressPercentage);

// The text as it fits width pixels on one line in the font (null: the
// default font): whole when it fits, else cut and ending in "…".
KvString KvFitDownloadCellText(const KvString& text, IKvFont* font, int width);

// Where the logo goes in the rectangle: as large as fits with its own
// aspect, centred.
KvRect KvDownloadListLogoRect(int logoWidth, int logoHeight, const KvRect& rect);
// Draws the logo into the rectangle of the target (KvDownloadListLogoRect)
// at the logo opacity; the logo's own opacity is restored whatever happens.
// Whether anything was drawn.
bool KvDrawDownloadListLogo(IKvImage* logo, IKvImage* target, const KvRect& rect);
