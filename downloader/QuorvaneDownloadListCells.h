// How the download list draws its cells, apart from the list control: the
// status cell's text and progress from its column text, and the logo laid
// faintly over the list.
#pragma once

#include "core/KvRect.h"
#include "core/KvString.h"

class IKvImage;

enum
{
    // The logo's opacity over the rows (of 255).
    KvDownloadListLogoOpacity = 30,
    // The text format of every cell but the status cell: vertically centred.
    KvDownloadListTextFlags = 4
};

// The status cell of a column text: a parameter bag gives its "Text" (empty
// when missing) and its "ProgressPercentage" (-1 when missing); any other
// text stays as it is, without progress.
void KvReadDownloadStatusCell(const KvString& columnText, KvString& cellText, int& progressPercentage);

// Draws the logo stretched over the rectangle of the target at the logo
// opacity; the logo's own opacity is restored whatever happens. Whether
// anything was drawn.
bool KvDrawDownloadListLogo(IKvImage* logo, IKvImage* target, const KvRect& rect);
