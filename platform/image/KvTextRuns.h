// A text as the drawing and the measuring lay it out: UTF-8 for Pango, with
// the colour runs of the <font color="#RRGGBB" bgcolor="#RRGGBB"> markup
// taken out of it. Only that one tag is markup; anything else, a "<" or "&"
// included, stays text, and so does a tag that does not read exactly so.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvimage {

struct TextRun
{
    size_t start = 0;         // byte offsets into the UTF-8 text, end exclusive
    size_t end = 0;
    bool hasForeground = false;
    uint32_t foreground = 0;  // image colour 0x00RRGGBB
    bool hasBackground = false;
    uint32_t background = 0;
};

struct TextWithRuns
{
    std::string utf8;
    std::vector<TextRun> runs;  // in order, never overlapping, only coloured stretches
    // One underlined stretch (the mnemonic character), byte offsets; none
    // when they are equal.
    size_t underlineStart = 0;
    size_t underlineEnd = 0;
};

// With markup the tags become runs; with singleLine line breaks read as spaces.
TextWithRuns ParseTextRuns(const wchar_t* text, bool markup, bool singleLine);
// The same with mnemonic ampersands read: "&&" is one "&", a single "&" is
// dropped and the character after it underlined, a final "&" stays.
TextWithRuns ParseTextRunsWithMnemonic(const wchar_t* text, bool markup, bool singleLine);

} // namespace kvimage
