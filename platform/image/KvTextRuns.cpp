/*
 * Turns wide text with optional font tags into UTF-8 and a list of coloured byte ranges.
 * ParseTextRuns keeps a stack of open tags and gathers characters while their colours stay the
 * same, converting each piece when the colours change. ParseTextRunsWithMnemonic first resolves
 * the ampersands, puts a marker character before the mnemonic, lets ParseTextRuns do its work,
 * then finds the marker in the UTF-8 and removes it. Malformed tags are not errors: they stay in
 * the text as ordinary characters.
 */
#include "platform/image/KvTextRuns.h"

#include "core/KvTextConvert.h"
#include "system/KvSysUtf8.h"

#include <cwctype>

namespace kvimage {

namespace {

struct RunColours
{
    bool hasForeground = false;
    uint32_t foreground = 0;
    bool hasBackground = false;
    uint32_t background = 0;

    // A colour whose flag is off is ignored, so leftover values cannot split a run.
    bool operator==(const RunColours& o) const
    {
        return hasForeground == o.hasForeground && hasBackground == o.hasBackground &&
               (!hasForeground || foreground == o.foreground) && (!hasBackground || background == o.background);
    }
    bool Coloured() const { return hasForeground || hasBackground; }
};

// Only text is folded, so word must be given in lower case. The check for the end of text keeps
// the loop from reading past its terminator.
bool StartsWithNoCase(const wchar_t* text, const wchar_t* word)
{
    for (; *word; ++text, ++word)
    {
        if (!*text || wchar_t(std::towlower(wint_t(*text))) != *word)
            return false;
    }
    return true;
}

void SkipSpaces(const wchar_t*& p)
{
    while (*p == L' ' || *p == L'\t')
        ++p;
}

// "#" and one to six hex digits (the number 0xRRGGBB) in double quotes.
bool ReadColourValue(const wchar_t*& p, uint32_t& colour)
{
    if (p[0] != L'"' || p[1] != L'#')
        return false;
    const wchar_t* q = p + 2;
    uint32_t value = 0;
    int digits = 0;
    for (int d; (d = KvHexDigitValue(*q)) >= 0; ++q)
    {
        // A seventh digit refuses the value. Short forms are not widened: "#F" is simply the
        // number 0xF.
        if (++digits > 6)
            return false;
        value = value << 4 | uint32_t(d);
    }
    if (digits == 0 || *q != L'"')
        return false;
    // Both references are written only on success, so a refused value leaves the caller's position
    // where it was.
    colour = value;
    p = q + 1;
    return true;
}

// An opening tag at p: its colours over those of the enclosing run, and the
// characters it takes; 0 when p holds no such tag.
size_t ReadOpeningTag(const wchar_t* p, const RunColours& outer, RunColours& colours)
{
    const wchar_t* start = p;
    if (!StartsWithNoCase(p, L"<font"))
        return 0;
    p += 5;
    // Starting from the enclosing colours lets a tag that sets only bgcolor keep the outer
    // foreground. On failure colours may be half filled, so the caller must look at the returned
    // length first.
    colours = outer;
    bool any = false;
    for (;;)
    {
        const wchar_t* beforeSpace = p;
        SkipSpaces(p);
        // Tested before the space rule, so the bracket may follow the last value directly. A font
        // tag without any attribute is no tag and remains text.
        if (*p == L'>')
            return any ? size_t(p + 1 - start) : 0;
        if (p == beforeSpace)
            return 0;  // attributes are set apart by spaces
        uint32_t value = 0;
        if (StartsWithNoCase(p, L"bgcolor="))
        {
            p += 8;
            if (!ReadColourValue(p, value))
                return 0;
            colours.hasBackground = true;
            colours.background = value;
        }
        else if (StartsWithNoCase(p, L"color="))
        {
            p += 6;
            if (!ReadColourValue(p, value))
                return 0;
            colours.hasForeground = true;
            colours.foreground = value;
        }
        else
        {
            return 0;
        }
        any = true;
    }
}

} // namespace

TextWithRuns ParseTextRuns(const wchar_t* text, bool markup, bool singleLine)
{
    TextWithRuns out;
    if (!text)
        return out;
    std::vector<RunColours> open;  // the runs open at the current character
    std::wstring piece;            // characters of the current colours not yet converted
    RunColours pieceColours;
    auto flush = [&]() {
        // Run offsets are bytes of the UTF-8 output, so they are taken before and after appending.
        // Uncoloured pieces add text but no run.
        if (piece.empty())
            return;
        const size_t start = out.utf8.size();
        out.utf8 += KvSysToUtf8(piece.c_str(), int(piece.size()));
        if (pieceColours.Coloured())
        {
            TextRun run;
            run.start = start;
            run.end = out.utf8.size();
            run.hasForeground = pieceColours.hasForeground;
            run.foreground = pieceColours.foreground;
            run.hasBackground = pieceColours.hasBackground;
            run.background = pieceColours.background;
            out.runs.push_back(run);
        }
        piece.clear();
    };
    for (const wchar_t* p = text; *p;)
    {
        if (markup && *p == L'<')
        {
            RunColours colours;
            const RunColours outer = open.empty() ? RunColours() : open.back();
            if (const size_t length = ReadOpeningTag(p, outer, colours))
            {
                open.push_back(colours);
                p += length;
                continue;
            }
            // A closing tag with nothing open falls through and is copied as text. A tag never
            // closed colours everything to the end.
            if (!open.empty() && StartsWithNoCase(p, L"</font>"))
            {
                open.pop_back();
                p += 7;
                continue;
            }
        }
        const RunColours now = open.empty() ? RunColours() : open.back();
        // Colours are compared per character and not per tag, so an empty tag pair leaves no run
        // and neighbouring tags of equal colour share one. With b alone inside a red tag, abc
        // yields a single run from 1 to 2.
        if (!(now == pieceColours))
        {
            flush();
            pieceColours = now;
        }
        const wchar_t c = *p++;
        // Each line break character is replaced separately, so a carriage return and line feed
        // become two spaces.
        piece += singleLine && (c == L'\n' || c == L'\r') ? L' ' : c;
    }
    // The last piece has no colour change after it to trigger its conversion.
    flush();
    return out;
}

namespace {
// A private-use character marks the mnemonic through the markup parse.
const wchar_t kMnemonicMark = 0xE000;
const char kMnemonicMarkUTF8[] = "\xEE\x80\x80";
}

TextWithRuns ParseTextRunsWithMnemonic(const wchar_t* text, bool markup, bool singleLine)
{
    std::wstring plain;
    bool marked = false;
    for (const wchar_t* p = text ? text : L""; *p; ++p)
    {
        // An ampersand at the very end is kept as a character. Doubled ones give one literal
        // ampersand, and only the first single one sets the mark: "Save && E&xit" becomes "Save &
        // Exit" with the x at byte 8 underlined.
        if (*p == L'&' && p[1])
        {
            ++p;
            if (*p != L'&' && !marked)
            {
                plain += kMnemonicMark;
                marked = true;
            }
        }
        // A mark character already in the input is dropped, so that the search below can find only
        // the one placed here.
        if (*p == kMnemonicMark)
            continue;
        plain += *p;
    }
    TextWithRuns parsed = ParseTextRuns(plain.c_str(), markup, singleLine);
    const size_t at = parsed.utf8.find(kMnemonicMarkUTF8);
    if (at == std::string::npos)
        return parsed;
    parsed.utf8.erase(at, 3);
    for (TextRun& run : parsed.runs)
    {
        // The mark took three bytes, so offsets beyond it move back by three. A run starting
        // exactly at the mark keeps its start, as the next character moves into that place.
        if (run.start > at)
            run.start -= 3;
        if (run.end > at)
            run.end -= 3;
    }
    // Nothing is underlined when no character follows the mark, for instance when only tags came
    // after it.
    if (at < parsed.utf8.size())
    {
        size_t end = at + 1;
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so the underline covers a
        // multi-byte letter whole.
        while (end < parsed.utf8.size() && (static_cast<unsigned char>(parsed.utf8[end]) & 0xC0) == 0x80)
            ++end;
        parsed.underlineStart = at;
        parsed.underlineEnd = end;
    }
    return parsed;
}

} // namespace kvimage
