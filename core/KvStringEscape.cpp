// Escapes of KvString: XML, backslash-style, URL percent forms, HTML entities.
#include "core/KvString.h"

#include <cstring>
#include <cwchar>
#include <string>

namespace
{

const wchar_t kHexUpper[] = L"0123456789ABCDEF";
const wchar_t kHexLower[] = L"0123456789abcdef";


// Built from the length and not up to a terminator, so embedded NULs survive. The result is a
// separate copy, which lets callers read the old text while they build the new one.
std::wstring TextOf(const KvString& s)
{
    return std::wstring(static_cast<const wchar_t*>(s), static_cast<size_t>(s.GetLength()));
}

// Passes the length explicitly, so a NUL produced by unescaping stays part of the text instead of
// ending it.
void SetText(KvString& s, const std::wstring& text)
{
    s.AssignChars(text.c_str(), static_cast<int>(text.size()));
}

// The characters that URLs may carry without escaping. The ranges are plain ASCII comparisons, so
// the locale has no influence and accented letters are not included.
bool IsUnreserved(uint32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '.' || c == '_' || c == '~';
}

// Surrogates D800 to DFFF are code units of UTF-16, not characters, and UTF-8 has no valid form
// for them.
bool IsScalarValue(uint32_t c)
{
    return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

// UTF-8 bytes of one code point; anything that is no scalar value is U+FFFD.
int EncodeUTF8(uint32_t c, unsigned char* out)
{
    // The replacement comes before the size tests, so it is encoded as an ordinary three-byte
    // character. The caller must provide room for four bytes.
    if (!IsScalarValue(c))
        c = 0xFFFD;
    if (c < 0x80)
    {
        out[0] = static_cast<unsigned char>(c);
        return 1;
    }
    if (c < 0x800)
    {
        // The lead byte takes the upper bits and the trail byte the lower six. For U+00E9 that is
        // C0 | 3 = C3, then 80 | 29 = A9, in hex.
        out[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000)
    {
        // Four, six and six bits: U+20AC becomes E2 82 AC.
        out[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 4;
}

// Decodes bytes as UTF-8; every invalid or cut sequence gives one U+FFFD.
void DecodeUTF8(const std::string& bytes, std::wstring& out)
{
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n)
    {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80)
        {
            out += static_cast<wchar_t>(b);
            ++i;
            continue;
        }
        int extra = 0;
        uint32_t c = 0;
        uint32_t min = 0;
        // C0 and C1 are left out because they could only begin overlong forms of ASCII. F5 and
        // above, which would lie beyond U+10FFFF, and stray trail bytes likewise end in the last
        // branch, which consumes one byte.
        if (b >= 0xC2 && b <= 0xDF)
        {
            extra = 1;
            c = b & 0x1F;
            min = 0x80;
        }
        else if (b >= 0xE0 && b <= 0xEF)
        {
            extra = 2;
            c = b & 0x0F;
            min = 0x800;
        }
        else if (b >= 0xF0 && b <= 0xF4)
        {
            extra = 3;
            c = b & 0x07;
            min = 0x10000;
        }
        else
        {
            out += static_cast<wchar_t>(0xFFFD);
            ++i;
            continue;
        }
        size_t j = i + 1;
        int got = 0;
        // Stops at the first byte that is no trail byte and leaves it for the next round. The
        // bytes C3 41 therefore give U+FFFD followed by "A", and the "A" is not lost.
        while (got < extra && j < n && (static_cast<unsigned char>(bytes[j]) & 0xC0) == 0x80)
        {
            c = (c << 6) | (static_cast<unsigned char>(bytes[j]) & 0x3F);
            ++j;
            ++got;
        }
        // min rejects overlong forms such as E0 80 80, which would decode to 0. The scalar test
        // rejects ED A0 80, a surrogate, and F4 90 80 80, which is 110000 in hex.
        if (got < extra || c < min || !IsScalarValue(c))
            out += static_cast<wchar_t>(0xFFFD);
        else
            out += static_cast<wchar_t>(c);
        i = j;
    }
}

// Characters below 256 are read as bytes of UTF-8; wider ones stay as they are.
std::wstring RedecodeBytes(const std::wstring& text)
{
    std::wstring out;
    std::string run;
    for (wchar_t c : text)
    {
        if (static_cast<uint32_t>(c) < 256)
        {
            run += static_cast<char>(c);
            continue;
        }
        // The collected bytes must be decoded before the wide character is appended, or the order
        // would change. It also ends any unfinished sequence, so bytes on the two sides of a wide
        // character are not joined.
        DecodeUTF8(run, out);
        run.clear();
        out += c;
    }
    // Text that ends in narrow characters still has a run waiting here; an empty run adds nothing.
    DecodeUTF8(run, out);
    return out;
}

// One named character. The name is stored without the ampersand and semicolon, and its case
// matters: "Dagger" and "dagger" are different entries. No entry may have code 0, which the lookup
// returns for an unknown name.
struct Entity
{
    const wchar_t* name;
    uint32_t code;
};

// Sorted by name for the binary search.
const Entity kEntities[] = {
    {L"AElig", 0xC6}, {L"Aacute", 0xC1}, {L"Acirc", 0xC2}, {L"Agrave", 0xC0}, {L"Alpha", 0x391},
    {L"Aring", 0xC5}, {L"Atilde", 0xC3}, {L"Auml", 0xC4}, {L"Beta", 0x392}, {L"Ccedil", 0xC7},
    {L"Chi", 0x3A7}, {L"Dagger", 0x2021}, {L"Delta", 0x394}, {L"ETH", 0xD0}, {L"Eacute", 0xC9},
    {L"Ecirc", 0xCA}, {L"Egrave", 0xC8}, {L"Epsilon", 0x395}, {L"Eta", 0x397}, {L"Euml", 0xCB},
    {L"Gamma", 0x393}, {L"Iacute", 0xCD}, {L"Icirc", 0xCE}, {L"Igrave", 0xCC}, {L"Iota", 0x399},
    {L"Iuml", 0xCF}, {L"Kappa", 0x39A}, {L"Lambda", 0x39B}, {L"Mu", 0x39C}, {L"Ntilde", 0xD1},
    {L"Nu", 0x39D}, {L"OElig", 0x152}, {L"Oacute", 0xD3}, {L"Ocirc", 0xD4}, {L"Ograve", 0xD2},
    {L"Omega", 0x3A9}, {L"Omicron", 0x39F}, {L"Oslash", 0xD8}, {L"Otilde", 0xD5}, {L"Ouml", 0xD6},
    {L"Phi", 0x3A6}, {L"Pi", 0x3A0}, {L"Prime", 0x2033}, {L"Psi", 0x3A8}, {L"Rho", 0x3A1},
    {L"Scaron", 0x160}, {L"Sigma", 0x3A3}, {L"THORN", 0xDE}, {L"Tau", 0x3A4}, {L"Theta", 0x398},
    {L"Uacute", 0xDA}, {L"Ucirc", 0xDB}, {L"Ugrave", 0xD9}, {L"Upsilon", 0x3A5}, {L"Uuml", 0xDC},
    {L"Xi", 0x39E}, {L"Yacute", 0xDD}, {L"Yuml", 0x178}, {L"Zeta", 0x396}, {L"aacute", 0xE1},
    {L"acirc", 0xE2}, {L"acute", 0xB4}, {L"aelig", 0xE6}, {L"agrave", 0xE0}, {L"alefsym", 0x2135},
    {L"alpha", 0x3B1}, {L"amp", 0x26}, {L"and", 0x2227}, {L"ang", 0x2220}, {L"apos", 0x27},
    {L"aring", 0xE5}, {L"asymp", 0x2248}, {L"atilde", 0xE3}, {L"auml", 0xE4}, {L"bdquo", 0x201E},
    {L"beta", 0x3B2}, {L"brvbar", 0xA6}, {L"bull", 0x2022}, {L"cap", 0x2229}, {L"ccedil", 0xE7},
    {L"cedil", 0xB8}, {L"cent", 0xA2}, {L"chi", 0x3C7}, {L"circ", 0x2C6}, {L"clubs", 0x2663},
    {L"cong", 0x2245}, {L"copy", 0xA9}, {L"crarr", 0x21B5}, {L"cup", 0x222A}, {L"curren", 0xA4},
    {L"dArr", 0x21D3}, {L"dagger", 0x2020}, {L"darr", 0x2193}, {L"deg", 0xB0}, {L"delta", 0x3B4},
    {L"diams", 0x2666}, {L"divide", 0xF7}, {L"eacute", 0xE9}, {L"ecirc", 0xEA}, {L"egrave", 0xE8},
    {L"empty", 0x2205}, {L"emsp", 0x2003}, {L"ensp", 0x2002}, {L"epsilon", 0x3B5},
    {L"equiv", 0x2261}, {L"eta", 0x3B7}, {L"eth", 0xF0}, {L"euml", 0xEB}, {L"euro", 0x20AC},
    {L"exist", 0x2203}, {L"fnof", 0x192}, {L"forall", 0x2200}, {L"frac12", 0xBD},
    {L"frac14", 0xBC}, {L"frac34", 0xBE}, {L"frasl", 0x2044}, {L"gamma", 0x3B3}, {L"ge", 0x2265},
    {L"gt", 0x3E}, {L"hArr", 0x21D4}, {L"harr", 0x2194}, {L"hearts", 0x2665}, {L"hellip", 0x2026},
    {L"iacute", 0xED}, {L"icirc", 0xEE}, {L"iexcl", 0xA1}, {L"igrave", 0xEC}, {L"image", 0x2111},
    {L"infin", 0x221E}, {L"int", 0x222B}, {L"iota", 0x3B9}, {L"iquest", 0xBF}, {L"isin", 0x2208},
    {L"iuml", 0xEF}, {L"kappa", 0x3BA}, {L"lArr", 0x21D0}, {L"lambda", 0x3BB}, {L"lang", 0x2329},
    {L"laquo", 0xAB}, {L"larr", 0x2190}, {L"lceil", 0x2308}, {L"ldquo", 0x201C}, {L"le", 0x2264},
    {L"lfloor", 0x230A}, {L"lowast", 0x2217}, {L"loz", 0x25CA}, {L"lrm", 0x200E},
    {L"lsaquo", 0x2039}, {L"lsquo", 0x2018}, {L"lt", 0x3C}, {L"macr", 0xAF}, {L"mdash", 0x2014},
    {L"micro", 0xB5}, {L"middot", 0xB7}, {L"minus", 0x2212}, {L"mu", 0x3BC}, {L"nabla", 0x2207},
    {L"nbsp", 0xA0}, {L"ndash", 0x2013}, {L"ne", 0x2260}, {L"ni", 0x220B}, {L"not", 0xAC},
    {L"notin", 0x2209}, {L"nsub", 0x2284}, {L"ntilde", 0xF1}, {L"nu", 0x3BD}, {L"oacute", 0xF3},
    {L"ocirc", 0xF4}, {L"oelig", 0x153}, {L"ograve", 0xF2}, {L"oline", 0x203E}, {L"omega", 0x3C9},
    {L"omicron", 0x3BF}, {L"oplus", 0x2295}, {L"or", 0x2228}, {L"ordf", 0xAA}, {L"ordm", 0xBA},
    {L"oslash", 0xF8}, {L"otilde", 0xF5}, {L"otimes", 0x2297}, {L"ouml", 0xF6}, {L"para", 0xB6},
    {L"part", 0x2202}, {L"permil", 0x2030}, {L"perp", 0x22A5}, {L"phi", 0x3C6}, {L"pi", 0x3C0},
    {L"piv", 0x3D6}, {L"plusmn", 0xB1}, {L"pound", 0xA3}, {L"prime", 0x2032}, {L"prod", 0x220F},
    {L"prop", 0x221D}, {L"psi", 0x3C8}, {L"quot", 0x22}, {L"rArr", 0x21D2}, {L"radic", 0x221A},
    {L"rang", 0x232A}, {L"raquo", 0xBB}, {L"rarr", 0x2192}, {L"rceil", 0x2309}, {L"rdquo", 0x201D},
    {L"real", 0x211C}, {L"reg", 0xAE}, {L"rfloor", 0x230B}, {L"rho", 0x3C1}, {L"rlm", 0x200F},
    {L"rsaquo", 0x203A}, {L"rsquo", 0x2019}, {L"sbquo", 0x201A}, {L"scaron", 0x161},
    {L"sdot", 0x22C5}, {L"sect", 0xA7}, {L"shy", 0xAD}, {L"sigma", 0x3C3}, {L"sigmaf", 0x3C2},
    {L"sim", 0x223C}, {L"spades", 0x2660}, {L"sub", 0x2282}, {L"sube", 0x2286}, {L"sum", 0x2211},
    {L"sup", 0x2283}, {L"sup1", 0xB9}, {L"sup2", 0xB2}, {L"sup3", 0xB3}, {L"supe", 0x2287},
    {L"szlig", 0xDF}, {L"tau", 0x3C4}, {L"there4", 0x2234}, {L"theta", 0x3B8},
    {L"thetasym", 0x3D1}, {L"thinsp", 0x2009}, {L"thorn", 0xFE}, {L"tilde", 0x2DC},
    {L"times", 0xD7}, {L"trade", 0x2122}, {L"uArr", 0x21D1}, {L"uacute", 0xFA}, {L"uarr", 0x2191},
    {L"ucirc", 0xFB}, {L"ugrave", 0xF9}, {L"uml", 0xA8}, {L"upsih", 0x3D2}, {L"upsilon", 0x3C5},
    {L"uuml", 0xFC}, {L"weierp", 0x2118}, {L"xi", 0x3BE}, {L"yacute", 0xFD}, {L"yen", 0xA5},
    {L"yuml", 0xFF}, {L"zeta", 0x3B6}, {L"zwj", 0x200D}, {L"zwnj", 0x200C},
};

// Binary search by character value, so a new entry must go in its sorted place, with capitals
// before small letters. The name is given by its length because it lies in the middle of a text
// and has no terminator of its own.
uint32_t LookupEntity(const wchar_t* name, size_t length)
{
    size_t lo = 0;
    size_t hi = sizeof(kEntities) / sizeof(kEntities[0]);
    while (lo < hi)
    {
        const size_t mid = (lo + hi) / 2;
        const wchar_t* e = kEntities[mid].name;
        int cmp = std::wcsncmp(e, name, length);
        // Equality over the given length may be just a common beginning. Looking for "su" at the
        // entry "sup", the comparison gives 0 but a "p" follows, so the entry counts as greater
        // and the search moves to the lower half.
        if (cmp == 0 && e[length] != 0)
            cmp = 1;
        if (cmp == 0)
            return kEntities[mid].code;
        if (cmp < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return 0;
}

// The character of "#123" or "#x7B"; U+FFFD outside Unicode, for surrogates
// and 0; 0 when the text is no numeric reference.
uint32_t NumericReference(const wchar_t* p, size_t length)
{
    if (length < 2 || p[0] != L'#')
        return 0;
    size_t i = 1;
    unsigned base = 10;
    if (p[1] == L'x' || p[1] == L'X')
    {
        base = 16;
        i = 2;
    }
    // "#x" without digits is no reference, so the caller keeps it as text.
    if (i >= length)
        return 0;
    uint64_t value = 0;
    for (; i < length; ++i)
    {
        const int d = KvHexDigitValue(p[i]);
        // The digit helper knows hexadecimal digits, so the base test is what rejects the "a" in
        // "#1a".
        if (d < 0 || static_cast<unsigned>(d) >= base)
            return 0;
        // The value stops growing once it is beyond Unicode, so a long run of digits cannot wrap
        // round to a valid character. The loop still checks the remaining digits, since a bad one
        // makes the text no reference at all.
        if (value <= 0x10FFFF)
            value = value * base + static_cast<unsigned>(d);
    }
    // These are well-formed references to something that is no character, so they give U+FFFD and
    // not 0, which would leave the text as it stands. "#x7B" passes as 7 * 16 + 11 = 123.
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0xFFFD;
    return static_cast<uint32_t>(value);
}

}  // namespace

void KvString::EscapeXML(int mode)
{
    // The input is read from a copy and is not searched for existing escapes. A second call
    // therefore escapes again: "&lt;" becomes "&amp;lt;".
    const std::wstring text = TextOf(*this);
    std::wstring out;
    bool changed = false;
    for (wchar_t c : text)
    {
        switch (c)
        {
        // Inside the switch, continue goes on to the next character of the text, while break falls
        // through to the control test and the plain copy after it.
        case L'&': out += L"&amp;"; changed = true; continue;
        case L'<': out += L"&lt;"; changed = true; continue;
        case L'>': out += L"&gt;"; changed = true; continue;
        case L'\'':
            if (mode & XmlApostrophe)
            {
                out += L"&apos;";
                changed = true;
                continue;
            }
            break;
        case L'"':
            if (mode & XmlQuote)
            {
                out += L"&quot;";
                changed = true;
                continue;
            }
            break;
        default:
            break;
        }
        // Tab, line feed and carriage return stay raw. The test for c >= 0 matters where wchar_t
        // is signed, since a negative value would otherwise pass as a control.
        if ((mode & XmlControls) && c >= 0 && c < 32 && c != L'\t' && c != L'\n' && c != L'\r')
        {
            changed = true;
            // The query option has no effect without XmlControls, and character 1 is written as a
            // reference even with it.
            if ((mode & XmlControlsAsQuery) && c != 1)
            {
                out += L'?';
            }
            else
            {
                out += L"&#x";
                // A leading zero is left out: character 31 becomes "&#x1f;" and character 1
                // becomes "&#x1;". Values stay below 32 here, so two digits are enough.
                if (c >= 16)
                    out += kHexLower[c >> 4];
                out += kHexLower[c & 15];
                out += L';';
            }
            continue;
        }
        out += c;
    }
    if (changed)
        SetText(*this, out);
}

void KvString::EscapeChars(const wchar_t* set, wchar_t esc)
{
    // A null set still leaves two kinds of character to treat: the escape character itself and
    // NUL.
    const std::wstring text = TextOf(*this);
    std::wstring out;
    bool changed = false;
    for (wchar_t c : text)
    {
        // A NUL never belongs to a set given as zero-terminated text, but it
        // must not stay raw either.
        const bool member = c == 0 || (set && c != esc && std::wcschr(set, c));
        // Tested before membership, so the escape character is doubled whether or not the set
        // contains it. Left single, it would be read together with the next character when
        // unescaping.
        if (c == esc)
        {
            out += esc;
            out += esc;
            changed = true;
        }
        else if (member)
        {
            out += esc;
            switch (c)
            {
            // Control characters get a letter in place of the raw character. With a set holding
            // ";" and a line feed, and a backslash as esc, a semicolon becomes "\;" and the line
            // feed becomes a backslash and "n".
            case L'\r': out += L'r'; break;
            case L'\n': out += L'n'; break;
            case L'\t': out += L't'; break;
            case 0: out += L'0'; break;
            default: out += c; break;
            }
            changed = true;
        }
        else
        {
            out += c;
        }
    }
    if (changed)
        SetText(*this, out);
}

void KvString::UnescapeChars(wchar_t esc)
{
    const std::wstring text = TextOf(*this);
    if (text.find(esc) == std::wstring::npos)
        return;
    std::wstring out;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i)
    {
        const wchar_t c = text[i];
        // An escape character at the very end has nothing to act on and is kept.
        if (c != esc || i + 1 >= n)
        {
            out += c;
            continue;
        }
        // Both characters of the pair are consumed together. Two escape characters followed by "n"
        // thus give one escape character and a plain "n", not a line feed.
        const wchar_t next = text[++i];
        switch (next)
        {
        case L'r': out += L'\r'; break;
        case L'n': out += L'\n'; break;
        case L't': out += L'\t'; break;
        case L'0': out += L'\0'; break;
        // Covers the doubled escape character and escaped members of a set; an unknown pair simply
        // loses its escape character.
        default: out += next; break;
        }
    }
    SetText(*this, out);
}

int KvString::FindUnescapedChar(wchar_t ch, wchar_t esc, int start) const
{
    const wchar_t* text = static_cast<const wchar_t*>(*this);
    const int n = GetLength();
    if (start < 0)
        start = 0;
    // The last character is never considered.
    for (int i = start; i < n - 1; ++i)
    {
        // The look-back may reach before start: a search from 3 still treats the character at 3 as
        // escaped when index 2 holds esc. At index 0 there is nothing to look back to.
        if (text[i] == ch && (i == 0 || text[i - 1] != esc))
            return i;
    }
    return -1;
}

int KvString::FindUnescapedChar(const wchar_t* text, wchar_t ch, wchar_t esc, int start)
{
    // Null behaves like empty text and gives -1. The result is an index from the beginning of
    // text, not from start.
    return KvString(text ? text : L"").FindUnescapedChar(ch, esc, start);
}

void KvString::EncodeURL(wchar_t esc)
{
    const std::wstring text = TextOf(*this);
    size_t first = 0;
    // Finds the first character that needs encoding, so a text without one is left untouched and
    // nothing is built.
    while (first < text.size() && IsUnreserved(static_cast<uint32_t>(text[first])))
        ++first;
    if (first == text.size())
        return;
    std::wstring out = text.substr(0, first);
    for (size_t i = first; i < text.size(); ++i)
    {
        const uint32_t c = static_cast<uint32_t>(text[i]);
        // The escape character "%" is not in the unreserved set, so it is encoded too, and
        // encoding twice turns "%20" into "%2520".
        if (IsUnreserved(c))
        {
            out += static_cast<wchar_t>(c);
            continue;
        }
        unsigned char bytes[4];
        // One escape is written per UTF-8 byte, not per character: with "%" as esc, U+00E9 becomes
        // "%C3%A9" and a blank becomes "%20".
        const int n = EncodeUTF8(c, bytes);
        for (int k = 0; k < n; ++k)
        {
            out += esc;
            out += kHexUpper[bytes[k] >> 4];
            out += kHexUpper[bytes[k] & 15];
        }
    }
    SetText(*this, out);
}

void KvString::DecodeURL(wchar_t esc, bool protect, bool plusAsBlank)
{
    const std::wstring text = TextOf(*this);
    const size_t n = text.size();
    // Reads two hex digits at a position and gives 0 to 255, or -1 when the text ends too soon or
    // one of them is no digit. Callers take -1 as "no escape here" and keep the characters.
    auto hexPair = [&](size_t at) -> int {
        if (at + 1 >= n)
            return -1;
        const int hi = KvHexDigitValue(text[at]);
        const int lo = KvHexDigitValue(text[at + 1]);
        return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
    };
    std::wstring out;
    bool high = false;
    bool changed = false;
    size_t i = 0;
    while (i < n)
    {
        const wchar_t c = text[i];
        // Looks at raw characters of the input only, so a plus written as "%2B" is decoded to "+"
        // and does not become a blank.
        if (plusAsBlank && c == L'+')
        {
            out += L' ';
            changed = true;
            ++i;
            continue;
        }
        int v = c == esc ? hexPair(i + 1) : -1;
        if (v < 0)
        {
            out += c;
            ++i;
            continue;
        }
        changed = true;
        i += 3;
        // Remembers that a decoded byte may belong to a longer UTF-8 sequence; pure ASCII results
        // need no second decoding.
        if (v >= 0x80)
            high = true;
        if (static_cast<wchar_t>(v) == esc)
        {
            // With "%" as esc, "%2541" gives "%41" when protected. Otherwise the chain below runs:
            // 25 is the escape character, the digits 41 follow, and the result is "A".
            if (protect)
            {
                // The digits after a decoded escape character are kept as text.
                out += esc;
                for (int k = 0; k < 3 && i < n && KvHexDigitValue(text[i]) >= 0; ++k)
                    out += text[i++];
                continue;
            }
            // The decoded escape character may start a further escape.
            while (static_cast<wchar_t>(v) == esc)
            {
                // After a decoded escape character the two digits follow directly, so the step is
                // 2 and not 3. The loop repeats while the value is again the escape character:
                // "%252541" also ends as "A". Without digits the escape character itself is
                // output.
                const int w = hexPair(i);
                if (w < 0)
                    break;
                i += 2;
                v = w;
                if (v >= 0x80)
                    high = true;
            }
        }
        out += static_cast<wchar_t>(v);
    }
    if (!changed)
        return;
    // Until now each decoded byte stands as a character of its own: "%C3%A9" is U+00C3 and U+00A9.
    // This pass joins them to U+00E9, and it must wait for the complete text because a sequence
    // spans several escapes.
    if (high)
        out = RedecodeBytes(out);
    SetText(*this, out);
}

void KvString::DecodeHTMLEntities()
{
    const std::wstring text = TextOf(*this);
    // Text without an ampersand is left untouched.
    if (text.find(L'&') == std::wstring::npos)
        return;
    std::wstring out;
    const size_t n = text.size();
    size_t i = 0;
    while (i < n)
    {
        if (text[i] != L'&')
        {
            out += text[i++];
            continue;
        }
        // Names and references are short; look for ';' close by.
        size_t semi = i + 1;
        // Stopping at another "&" lets a lone ampersand pass without swallowing a real entity
        // after it, as in "a & b &lt; c". The limit allows up to 32 characters between "&" and ";"
        // and keeps texts with many ampersands cheap to scan.
        while (semi < n && semi - i <= 32 && text[semi] != L';' && text[semi] != L'&')
            ++semi;
        uint32_t code = 0;
        // Requires the closing semicolon and at least one character before it, so "&;" and "&lt"
        // without its end stay as text.
        if (semi < n && text[semi] == L';' && semi > i + 1)
        {
            const wchar_t* name = text.c_str() + i + 1;
            const size_t length = semi - i - 1;
            code = name[0] == L'#' ? NumericReference(name, length) : LookupEntity(name, length);
        }
        // Only the ampersand is copied for something unknown; what follows is scanned again as
        // ordinary text.
        if (code == 0)
        {
            out += text[i++];
            continue;
        }
        out += static_cast<wchar_t>(code);
        // Continuing behind the semicolon means the output is not decoded again: "&amp;lt;"
        // becomes "&lt;" and not "<".
        i = semi + 1;
    }
    SetText(*this, out);
}
