// Node store, tokenizer and the tolerant parser of KvXMLDocument.
#include "web/KvXMLDocument.h"

#include "web/KvXMLScan.h"

#include "core/KvStringGlobals.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

const uint32_t kBlockSize = 65536;

inline bool IsXmlSpace(uint32_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r';
}

inline bool IsPatternEnd(wchar_t c)
{
    return c == 0 || c == L' ' || c == L'=' || c == L'/' || c == L'[' || c == L']';
}

inline wchar_t Fold(wchar_t c)
{
    return KvFoldChar(c);
}

KvString Message2(const wchar_t* format, const KvString& s, int d)
{
    KvString m;
    m.Format(format, s, d);
    return m;
}

// --- characters of names -----------------------------------------------------------------------

// Readers of the two sides of a name match: a count of wide characters, wide
// text up to its NUL, or a range of a document's bytes.
struct WideCount
{
    const wchar_t* p;
    int left;
    bool AtEnd() const { return left == 0; }
    wchar_t Next()
    {
        --left;
        return *p++;
    }
    wchar_t Peek() const { return *p; }
    static const bool Terminated = false;
};

struct WideTerminated
{
    const wchar_t* p;
    bool AtEnd() const { return false; }
    wchar_t Next() { return *p++; }
    wchar_t Peek() const { return *p; }
    static const bool Terminated = true;
};

struct ByteRange
{
    const unsigned char* p;
    const unsigned char* end;
    bool AtEnd() const { return p >= end; }
    wchar_t Next()
    {
        if (*p < 0x80)
            return (wchar_t)*p++;
        int n;
        const wchar_t c = KvXMLText::DecodeOne(p, &n);
        p += n;
        return c;
    }
    wchar_t Peek() const
    {
        int n;
        return KvXMLText::DecodeOne(p, &n);
    }
    static const bool Terminated = false;
};

// The name-match rule: every character of the name equals the pattern's at
// the same place, and the pattern goes on with NUL or one of space = / [ ].
template <class Name, class Pattern>
bool NameMatchesWith(Name name, Pattern pattern, uint32_t flags)
{
    const bool fold = (flags & KvXMLDocument::IgnoreCase) != 0;
    while (!name.AtEnd())
    {
        if (pattern.AtEnd())
            return false;
        const wchar_t p = pattern.Next();
        if (Pattern::Terminated && p == 0)
            return false;
        const wchar_t c = name.Next();
        if (c != p && (!fold || Fold(c) != Fold(p)))
            return false;
    }
    return IsPatternEnd(pattern.AtEnd() ? 0 : pattern.Peek());
}

template <class Name>
bool NameMatchesPattern(Name name, const wchar_t* pattern, int patternLength, uint32_t flags)
{
    if (!pattern)
        return false;
    if (patternLength < 0)
        return NameMatchesWith(name, WideTerminated{pattern}, flags);
    return NameMatchesWith(name, WideCount{pattern, patternLength}, flags);
}

}  // namespace

bool KvXMLNameMatchesBytes(const unsigned char* name, int nameBytes, const wchar_t* pattern, int patternLength,
                           uint32_t flags)
{
    return NameMatchesPattern(ByteRange{name, name + nameBytes}, pattern, patternLength, flags);
}

bool KvXMLNameMatchesBytes(const unsigned char* name, int nameBytes, const unsigned char* pattern, int patternBytes,
                           uint32_t flags)
{
    return NameMatchesWith(ByteRange{name, name + nameBytes}, ByteRange{pattern, pattern + patternBytes}, flags);
}

// --- tokenizer ------------------------------------------------------------------------------------

bool KvXMLTokenizer::NameMatches(const wchar_t* name, int k, const wchar_t* pattern,
                                 int patternLength, uint32_t flags)
{
    if (!pattern)
        return false;
    if (patternLength >= 0 && k > patternLength)
        return false;
    return NameMatchesPattern(WideCount{name, k}, pattern, patternLength, flags);
}

bool KvXMLTokenizer::SkipWhitespace(const wchar_t* text, int& index)
{
    while (IsXmlSpace((uint32_t)text[index]))
        ++index;
    return text[index] != 0;
}

namespace {

// What differs between the tokenizer over wide text and the one over a
// document's bytes: how a name is copied out, the character offset a
// message gives, and how a plain run is skipped.
inline void CopyName(const KvXMLTokenizer& tok, KvString& name, int start, int count)
{
    name.AssignChars(tok.text + start, count);
}

inline void CopyName(const KvXMLTextTokenizer& tok, KvString& name, int start, int count)
{
    name = tok.store.DecodeBytes(start, count);
}

inline int MessageOffset(const KvXMLTokenizer&, int position)
{
    return position;
}

inline int MessageOffset(const KvXMLTextTokenizer& tok, int position)
{
    return tok.store.CharOf(position);
}

// The last index before the next NUL, "<" or ">" after i.
inline int SkipPlain(const KvXMLTokenizer& tok, int i)
{
    const wchar_t* t = tok.text;
    while (t[i + 1] != 0 && t[i + 1] != L'<' && t[i + 1] != L'>')
        ++i;
    return i;
}

inline int SkipPlain(const KvXMLTextTokenizer& tok, int i)
{
    const unsigned char* t = tok.text;
    int j = i + 1;
#if defined(__SSE2__)
    // Sixteen bytes at a time while none can matter; the text ends with a
    // zero byte, so no block reads past the buffer's last byte and a half.
    const int end = tok.store.ByteLength();
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i gt = _mm_set1_epi8('>');
    const __m128i zero = _mm_setzero_si128();
    while (j + 16 <= end)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + j));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, gt)),
                                         _mm_cmpeq_epi8(v, zero));
        const int mask = _mm_movemask_epi8(hit);
        if (mask)
            return j + __builtin_ctz((unsigned)mask) - 1;
        j += 16;
    }
#endif
    while (t[j] != 0 && t[j] != '<' && t[j] != '>')
        ++j;
    return j - 1;
}

inline bool TokenNameMatches(const KvXMLTokenizer& tok, int start, int count, const wchar_t* pattern)
{
    return KvXMLTokenizer::NameMatches(tok.text + start, count, pattern, -1, tok.flags);
}

inline bool TokenNameMatches(const KvXMLTextTokenizer& tok, int start, int count, const wchar_t* pattern)
{
    return KvXMLNameMatchesBytes(tok.text + start, count, pattern, -1, tok.flags);
}

template <class Tok>
bool NextNameOf(Tok& tok)
{
    const auto* text = tok.text;
    int position = tok.position;
    while (IsXmlSpace((uint32_t)text[position]))
        ++position;
    tok.position = position;
    if (text[position] == 0)
    {
        tok.tokenStart = position;
        tok.tokenEnd = position - 1;
        return false;
    }
    tok.tokenStart = position;
    int i = position;
    auto isDelimiter = [](uint32_t c) {
        return IsXmlSpace(c) || c == L'<' || c == L'>' || c == L'=' || c == L'\\' || c == L'/' ||
               c == L'?' || c == L'!';
    };
    if (isDelimiter((uint32_t)text[i]))
        ++i;
    else
        while (text[i] != 0 && !isDelimiter((uint32_t)text[i]))
            ++i;
    tok.tokenEnd = i - 1;
    tok.position = i;
    return true;
}

}  // namespace

bool KvXMLTokenizer::NextName()
{
    return NextNameOf(*this);
}

bool KvXMLTextTokenizer::NextName()
{
    return NextNameOf(*this);
}

KvString KvXMLTokenizer::GetToken() const
{
    if (tokenEnd < tokenStart)
        return KvString();
    return KvString(text + tokenStart, tokenEnd - tokenStart + 1);
}

KvString KvXMLTextTokenizer::GetToken() const
{
    if (tokenEnd < tokenStart)
        return KvString();
    return store.DecodeBytes(tokenStart, tokenEnd - tokenStart + 1);
}

namespace {

enum Mode
{
    ModeNone,
    ModeSpace,
    ModeTagStart,
    ModeBang,
    ModeCommentStart,
    ModeBracket,
    ModeDoctype,
    ModeBody   // an end marker is set
};

enum Marker
{
    MarkerGt,        // '>' of tags and error tokens
    MarkerLt,        // '<' of text
    MarkerComment,   // "-->"
    MarkerCData,     // "]]>"
    MarkerPI         // "?>"
};

// One token's scan: the rules of NextNode applied to the characters from the
// tokenizer's position, one step per rule. Each step either lets the scan go
// on with the next character or ends the token with last set.
template <class Tok>
class TokenScan
{
public:
    TokenScan(Tok& tok, KvXMLTagRecord& record, bool copyName)
        : m_tok(tok), m_record(record), m_text(tok.text), m_copyName(copyName), m_last(tok.position)
    {
    }

    int Run()
    {
        const int p = m_tok.position;
        m_record.offset = p;
        m_record.flags = 0;
        if (m_text[p] == 0)
        {
            m_record.kind = 0;
            m_record.length = 0;
            return KvXMLTokenEndOfText;
        }
        for (int i = p;; ++i)
        {
            const uint32_t c = (uint32_t)m_text[i];
            if (c == 0)
            {
                EndOfText(i);
                break;
            }
            if (m_collecting && NameGoesOn(c, i))
                continue;
            if (m_mode == ModeBody ? InConstruct(c, i) : ByMode(c, i))
                break;
        }
        m_tok.position = m_last + 1;
        m_record.length = m_last + 1 - m_record.offset;
        m_record.kind = m_kind;
        return m_kind;
    }

private:
    // Rule 1: the text ends. Text and white space end normally; anything
    // else is an error token naming the construct left open.
    void EndOfText(int i)
    {
        m_last = i - 1;
        if (m_kind == KvXMLNodeText || m_kind == KvXMLNodeWhitespace)
            return;
        const wchar_t* what;
        if (m_inDoctype || m_kind == KvXMLNodeDocType)
            what = L"Doctype";
        else if (m_kind == KvXMLNodeElement)
            what = L"Element tag";
        else if (m_kind == KvXMLTokenEndTag)
            what = L"Element end tag";
        else if (m_kind == KvXMLNodeCData)
            what = L"CDATA Section";
        else if (m_kind == KvXMLNodeProcessingInstruction)
            what = L"Processing instruction";
        else if (m_kind == KvXMLNodeComment)
            what = L"Comment";
        else
            what = L"tag";
        m_record.name = Message2(L"%s at offset %d unterminated", KvString(what),
                                 MessageOffset(m_tok, m_record.offset));
        m_record.flags |= KvXMLTagHasMessage;
        m_kind = KvXMLTokenError;
    }

    // Rule 2: a name being collected takes every character up to white
    // space, "/" or ">" (i moves to its last one, true); at one of those it
    // ends, and that character goes on to the marker rules (false).
    bool NameGoesOn(uint32_t c, int& i)
    {
        if (!IsNameEnd(c))
        {
            while (m_text[i + 1] != 0 && !IsNameEnd((uint32_t)m_text[i + 1]))
                ++i;
            return true;
        }
        m_collecting = false;
        m_record.nameOffset = m_nameStart;
        m_record.nameLength = i - m_nameStart;
        if (m_kind == KvXMLTokenEndTag)
        {
            m_tok.tokenStart = m_nameStart;
            m_tok.tokenEnd = i - 1;
        }
        else if (m_copyName)
        {
            CopyName(m_tok, m_record.name, m_nameStart, i - m_nameStart);
        }
        return false;
    }

    // Rule 3: inside a construct whose end marker is set. True when the
    // token ends here.
    bool InConstruct(uint32_t c, int& i)
    {
        if (c == L'>')
            return AtGreaterThan(i);
        if (c == L'<')
        {
            // Text and error tokens end before a "<"; in other constructs it
            // is ordinary.
            if (m_kind == KvXMLTokenError || m_kind == KvXMLNodeText)
            {
                m_last = i - 1;
                return true;
            }
            return false;
        }
        if (m_kind == KvXMLNodeElement)
        {
            // A start tag's quotes, up to the next ">" (a "<" is ordinary here).
            uint32_t quote = m_quote;
            for (;;)
            {
                if (c == L'"' && quote != L'\'')
                    quote = quote ? 0 : L'"';
                else if (c == L'\'' && quote != L'"')
                    quote = quote ? 0 : L'\'';
                const uint32_t next = (uint32_t)m_text[i + 1];
                if (next == 0 || next == L'>')
                    break;
                c = next;
                ++i;
            }
            m_quote = quote;
            return false;
        }
        // Plain bodies: run to the next character that can matter.
        i = SkipPlain(m_tok, i);
        return false;
    }

    // A ">" inside a construct: it ends the construct when it completes the
    // marker (and is not inside a quoted value of a start tag). The end of a
    // construct nested in a document type declaration goes back to it.
    bool AtGreaterThan(int i)
    {
        if (m_kind == KvXMLNodeElement && m_quote)
            return false;
        bool ends;
        if (m_marker == MarkerGt || m_marker == MarkerLt)
        {
            ends = true;
            if (m_kind == KvXMLNodeElement && m_text[i - 1] == L'/')
                m_record.flags |= KvXMLTagSelfClosed;
        }
        else if (m_marker == MarkerPI)
        {
            ends = i > 2 && m_text[i - 1] == L'?';
        }
        else
        {
            const uint32_t m = m_marker == MarkerComment ? L'-' : L']';
            ends = i > 3 && (uint32_t)m_text[i - 1] == m && (uint32_t)m_text[i - 2] == m;
        }
        if (!ends)
            return false;
        if (m_inDoctype)
        {
            m_mode = ModeDoctype;
            m_quote = 0;
            return false;
        }
        m_last = i;
        return true;
    }

    // Rules 4 to 10, by the mode the scan is in. True when the token ends.
    bool ByMode(uint32_t c, int i)
    {
        switch (m_mode)
        {
        case ModeNone:
            FirstCharacter(c);
            return false;
        case ModeSpace:
            return InWhitespace(c, i);
        case ModeTagStart:
            AfterLessThan(c, i);
            return false;
        case ModeBang:
            AfterBang(c);
            return false;
        case ModeCommentStart:
            AfterBangDash(c);
            return false;
        case ModeBracket:
            AfterBangBracket(c);
            return false;
        case ModeDoctype:
            return InDoctype(c, i);
        case ModeBody:
            break;
        }
        return false;
    }

    // Rule 4: the first character chooses a tag, white space or text.
    void FirstCharacter(uint32_t c)
    {
        if (c == L'<')
            m_mode = ModeTagStart;
        else if (IsXmlSpace(c))
        {
            m_kind = KvXMLNodeWhitespace;
            m_mode = ModeSpace;
        }
        else
            StartText();
    }

    // Rule 5: white space goes on, "<" ends it, anything else makes it text.
    bool InWhitespace(uint32_t c, int i)
    {
        if (c == L'<')
        {
            m_last = i - 1;
            return true;
        }
        if (!IsXmlSpace(c))
            StartText();
        return false;
    }

    // Rule 6: the character after "<".
    void AfterLessThan(uint32_t c, int i)
    {
        if ((c >= L'A' && c <= L'Z') || c == L':' || c == L'_' || c > (uint32_t)L'`')
            StartConstruct(KvXMLNodeElement, MarkerGt, i);
        else if (c == L'/')
            StartConstruct(KvXMLTokenEndTag, MarkerGt, i + 1);
        else if (c == L'!')
            m_mode = ModeBang;
        else if (c == L'?')
            StartConstruct(KvXMLNodeProcessingInstruction, MarkerPI, i + 1);
        else
            Incorrect(L"tag name character");
    }

    // Rule 7: the character after "<!".
    void AfterBang(uint32_t c)
    {
        if (c == L'-')
            m_mode = ModeCommentStart;
        else if (c == L'[' && !m_inDoctype)
            m_mode = ModeBracket;
        else if (c == L'D' && !m_inDoctype)
        {
            m_kind = KvXMLNodeDocType;
            m_inDoctype = true;
            m_mode = ModeDoctype;
        }
        else if (c == L'E' || c == L'A' || c == L'N')
        {
            // A markup declaration: not well-formed here, but no message.
            m_kind = KvXMLTokenError;
            m_marker = MarkerGt;
            m_mode = ModeBody;
        }
        else
            Incorrect(L"! tag");
    }

    // Rule 8: the character after "<!-".
    void AfterBangDash(uint32_t c)
    {
        if (c == L'-')
        {
            m_kind = KvXMLNodeComment;
            m_marker = MarkerComment;
            m_mode = ModeBody;
        }
        else
            Incorrect(L"comment tag");
    }

    // Rule 9: the character after "<![".
    void AfterBangBracket(uint32_t c)
    {
        if (c == L'C')
        {
            m_kind = KvXMLNodeCData;
            m_marker = MarkerCData;
            m_mode = ModeBody;
        }
        else
            Incorrect(L"tag");
    }

    // Rule 10: inside a document type declaration, between its constructs.
    bool InDoctype(uint32_t c, int i)
    {
        if (c == L'<')
            m_mode = ModeTagStart;
        else if (c == L'>')
        {
            m_kind = KvXMLNodeDocType;
            m_last = i;
            return true;
        }
        return false;
    }

    static bool IsNameEnd(uint32_t c) { return IsXmlSpace(c) || c == L'/' || c == L'>'; }

    void StartText()
    {
        m_kind = KvXMLNodeText;
        m_marker = MarkerLt;
        m_mode = ModeBody;
    }

    // A construct whose name is collected from nameStart.
    void StartConstruct(int kind, Marker marker, int nameStart)
    {
        m_kind = kind;
        m_marker = marker;
        m_mode = ModeBody;
        m_collecting = true;
        m_nameStart = nameStart;
    }

    // An error token with its message; it runs to the next ">" or stops
    // before the next "<".
    void Incorrect(const wchar_t* what)
    {
        m_record.name =
            Message2(L"Incorrect %s at offset %d", KvString(what), MessageOffset(m_tok, m_record.offset));
        m_record.flags |= KvXMLTagHasMessage;
        m_kind = KvXMLTokenError;
        m_marker = MarkerGt;
        m_mode = ModeBody;
    }

    Tok& m_tok;
    KvXMLTagRecord& m_record;
    const decltype(Tok::text) m_text;
    const bool m_copyName;
    int m_kind = KvXMLTokenError;
    Mode m_mode = ModeNone;
    Marker m_marker = MarkerGt;
    bool m_collecting = false;   // a name is being collected
    int m_nameStart = 0;
    bool m_inDoctype = false;
    uint32_t m_quote = 0;        // the open quote of a start tag's value
    int m_last;                  // the token's last character
};

template <class Tok>
int ScanToken(Tok& tok, KvXMLTagRecord& record, bool copyName)
{
    return TokenScan<Tok>(tok, record, copyName).Run();
}

}  // namespace

int KvXMLTokenizer::NextNode(KvXMLTagRecord& record)
{
    return Scan(record, true);
}

int KvXMLTokenizer::NextNodeFast(KvXMLTagRecord& record)
{
    return Scan(record, false);
}

int KvXMLTokenizer::Scan(KvXMLTagRecord& record, bool copyName)
{
    return ScanToken(*this, record, copyName);
}

int KvXMLTextTokenizer::NextNode(KvXMLTagRecord& record)
{
    return ScanToken(*this, record, true);
}

int KvXMLTextTokenizer::NextNodeFast(KvXMLTagRecord& record)
{
    return ScanToken(*this, record, false);
}

// --- attribute search -------------------------------------------------------------------------------

namespace {

template <class Tok>
bool FindAttributeOf(Tok& tok, const wchar_t* name, int index)
{
    const auto* t = tok.text;
    int pos = tok.position;
    bool first = true;        // the tag name or target comes first
    bool afterEquals = false;
    int pendingName = -1;     // start of the attribute name waiting for "=" and value
    int pendingNameEnd = -1;
    int pendingPrevEnd = -1;
    bool pendingMatched = false;
    int attrIndex = 0;
    int prevEnd = pos;        // end of the previous token
    tok.attrNameStart = -1;
    tok.attrPrevEnd = -1;
    tok.valueEnd = -1;
    tok.valueQuoted = false;
    tok.scanEnd = pos;

    auto takeBareName = [&]() {
        // The matched attribute had no "=": its own name is the result.
        tok.tokenStart = pendingName;
        tok.tokenEnd = pendingNameEnd - 1;
        tok.attrNameStart = pendingName;
        tok.attrPrevEnd = pendingPrevEnd;
        tok.valueEnd = pendingNameEnd;
        tok.valueQuoted = false;
        tok.position = pendingNameEnd;
    };

    for (;;)
    {
        while (IsXmlSpace((uint32_t)t[pos]))
            ++pos;
        const uint32_t c = (uint32_t)t[pos];
        if (c == 0)
            break;
        int start = pos;
        int end;   // exclusive, without a closing quote
        int after; // where the next token starts
        bool quoted = false;
        if (c == L'"' || c == L'\'')
        {
            quoted = true;
            int q = pos + 1;
            while (t[q] != 0 && (uint32_t)t[q] != c)
                ++q;
            start = pos + 1;
            end = q;
            after = t[q] ? q + 1 : q;
        }
        else if (afterEquals)
        {
            int q = pos;
            while (t[q] != 0 && !IsXmlSpace((uint32_t)t[q]) && t[q] != L'>')
                ++q;
            end = q;
            after = q;
        }
        else
        {
            int q = pos;
            if (c == L'=' || c == L'>' || c == L'/' || c == L'?')
                ++q;
            else
                while (t[q] != 0 && t[q] != L'=' && !IsXmlSpace((uint32_t)t[q]) && t[q] != L'>' &&
                       t[q] != L'/' && t[q] != L'?')
                    ++q;
            end = q;
            after = q;
            if (c == L'/' || c == L'>' || c == L'?')
            {
                // The tag ends here.
                if (pendingMatched)
                {
                    takeBareName();
                    return true;
                }
                break;
            }
            if (c == L'=')
            {
                afterEquals = true;
                prevEnd = after;
                pos = after;
                continue;
            }
        }
        if (afterEquals)
        {
            // The value of the pending attribute.
            afterEquals = false;
            if (pendingMatched)
            {
                tok.tokenStart = start;
                tok.tokenEnd = end - 1;
                tok.attrNameStart = pendingName;
                tok.attrPrevEnd = pendingPrevEnd;
                tok.valueEnd = after;
                tok.valueQuoted = quoted;
                tok.position = after;
                return true;
            }
            pendingName = -1;
            tok.scanEnd = after;
            prevEnd = after;
            pos = after;
            continue;
        }
        if (quoted)
        {
            // A stray quoted token is no attribute.
            if (pendingMatched)
            {
                takeBareName();
                return true;
            }
            pendingName = -1;
            tok.scanEnd = after;
            prevEnd = after;
            pos = after;
            continue;
        }
        // A name token.
        if (first)
        {
            first = false;
            tok.scanEnd = after;
            prevEnd = after;
            pos = after;
            continue;
        }
        if (pendingMatched)
        {
            takeBareName();
            return true;
        }
        pendingName = start;
        pendingNameEnd = end;
        pendingPrevEnd = prevEnd;
        if (name)
            pendingMatched = TokenNameMatches(tok, start, end - start, name);
        else if (attrIndex == index)
        {
            tok.tokenStart = start;
            tok.tokenEnd = end - 1;
            tok.attrNameStart = start;
            tok.attrPrevEnd = prevEnd;
            tok.valueEnd = end;
            tok.position = after;
            return true;
        }
        ++attrIndex;
        tok.scanEnd = after;
        prevEnd = after;
        pos = after;
    }
    if (pendingMatched)
    {
        takeBareName();
        return true;
    }
    tok.position = pos;
    return false;
}

}  // namespace

bool KvXMLTokenizer::FindAttribute(const wchar_t* name, int index)
{
    return FindAttributeOf(*this, name, index);
}

bool KvXMLTextTokenizer::FindAttribute(const wchar_t* name, int index)
{
    return FindAttributeOf(*this, name, index);
}

// --- construction and copying ------------------------------------------------------------------------

void KvXMLDocument::Init()
{
    m_parent = m_current = m_child = 0;
    m_nextFresh = 0;
    m_freeHead = 0;
    m_kind = 0;
    m_nodeOffset = m_nodeLength = 0;
    m_flags = IgnoreCase;
    m_saved = nullptr;
    m_blocks = nullptr;
    m_capacity = 0;
    m_blockTableCapacity = 0;
}

KvXMLDocument::KvXMLDocument()
{
    Init();
    Parse();
}

KvXMLDocument::KvXMLDocument(const wchar_t* text)
{
    Init();
    SetDocumentText(text);
}

KvXMLDocument::KvXMLDocument(const KvXMLDocument& other)
{
    Init();
    CopyFrom(other);
}

KvXMLDocument& KvXMLDocument::operator=(const KvXMLDocument& other)
{
    CopyFrom(other);
    return *this;
}

KvXMLDocument::~KvXMLDocument()
{
    FreeSavedPositions();
    FreeBlocks();
}

void KvXMLDocument::FreeBlocks()
{
    if (m_blocks)
    {
        uint32_t count = m_capacity ? ((m_capacity - 1) >> 16) + 1 : 0;
        for (uint32_t b = 0; b < count; ++b)
            free(m_blocks[b]);
        free(m_blocks);
    }
    m_blocks = nullptr;
    m_capacity = 0;
    m_blockTableCapacity = 0;
}

void KvXMLDocument::FreeSavedPositions()
{
    if (!m_saved)
        return;
    for (int b = 0; b < SavedPositionBuckets; ++b)
        delete[] m_saved[b].entries;
    delete[] m_saved;
    m_saved = nullptr;
}

void KvXMLDocument::CopyFrom(const KvXMLDocument& other)
{
    if (&other == this)
        return;
    m_text = other.m_text;
    const bool textCopied = m_text.Length() == other.m_text.Length();
    m_errorText = other.m_errorText;
    m_parent = other.m_parent;
    m_current = other.m_current;
    m_child = other.m_child;
    m_nextFresh = other.m_nextFresh;
    m_freeHead = other.m_freeHead;
    m_kind = other.m_kind;
    m_nodeOffset = other.m_nodeOffset;
    m_nodeLength = other.m_nodeLength;
    m_flags = other.m_flags;

    FreeBlocks();
    uint32_t n = other.m_nextFresh < 8 ? 8 : other.m_nextFresh;
    uint32_t blocks = ((n - 1) >> 16) + 1;
    m_blocks = static_cast<KvXMLNode**>(calloc(blocks, sizeof(KvXMLNode*)));
    bool ok = m_blocks != nullptr && textCopied;
    if (ok)
    {
        m_blockTableCapacity = blocks;
        for (uint32_t b = 0; b < blocks; ++b)
        {
            uint32_t size = (b + 1 < blocks) ? kBlockSize : n - b * kBlockSize;
            m_blocks[b] = static_cast<KvXMLNode*>(malloc(size * sizeof(KvXMLNode)));
            if (!m_blocks[b])
            {
                ok = false;
                break;
            }
            m_capacity = b * kBlockSize + size;
            uint32_t copy = other.m_nextFresh > b * kBlockSize ? other.m_nextFresh - b * kBlockSize : 0;
            if (copy > size)
                copy = size;
            if (copy)
                memcpy(m_blocks[b], other.m_blocks[b], copy * sizeof(KvXMLNode));
        }
    }
    if (!ok)
    {
        // Out of memory: keep a usable empty document rather than a broken index.
        FreeBlocks();
        m_text.Clear();
        Parse();
        m_errorText = L"Out of memory";
        return;
    }

    FreeSavedPositions();
    if (other.m_saved)
    {
        m_saved = new (std::nothrow) SavedBucket[SavedPositionBuckets];
        if (m_saved)
        {
            for (int b = 0; b < SavedPositionBuckets; ++b)
            {
                const SavedBucket& from = other.m_saved[b];
                if (!from.entries)
                    continue;
                SavedBucket& to = m_saved[b];
                to.entries = new (std::nothrow) KvXMLSavedPosition[from.count];
                if (!to.entries)
                    continue;
                to.count = from.count;
                for (int e = 0; e < from.count; ++e)
                    to.entries[e] = from.entries[e];
                to.entries[to.count - 1].flags |= KvXMLSavedPosition::Last;
            }
        }
    }
}

// --- node store ---------------------------------------------------------------------------------------

bool KvXMLDocument::ReserveNodes(uint32_t n)
{
    if (n == 0)
    {
        uint64_t grown = (uint64_t)m_nextFresh + (m_nextFresh >> 1);
        if (grown <= m_nextFresh)
            grown = (uint64_t)m_nextFresh + 1;
        if (grown > 0xFFFFFFF0u)
            grown = 0xFFFFFFF0u;
        n = (uint32_t)grown;
    }
    if (m_capacity >= n)
        return true;
    uint32_t b = m_capacity;
    uint32_t L = b ? (b - 1) >> 16 : 0;
    uint32_t E = (n - 1) >> 16;
    if (E > L + 1)
    {
        E = L + 1;
        n = (L + 2) * kBlockSize;
    }
    if (E >= m_blockTableCapacity)
    {
        uint32_t slots = 2 * (E + 2);
        KvXMLNode** table = static_cast<KvXMLNode**>(calloc(slots, sizeof(KvXMLNode*)));
        if (!table)
            return false;
        if (m_blocks)
        {
            memcpy(table, m_blocks, m_blockTableCapacity * sizeof(KvXMLNode*));
            free(m_blocks);
        }
        m_blocks = table;
        m_blockTableCapacity = slots;
    }
    uint32_t lastSize = b ? b - L * kBlockSize : 0;
    // The last block (block 0 of an empty store too) becomes full before a new one follows.
    if (L < E && lastSize < kBlockSize)
    {
        KvXMLNode* full = static_cast<KvXMLNode*>(realloc(m_blocks[L], kBlockSize * sizeof(KvXMLNode)));
        if (!full)
            return false;
        m_blocks[L] = full;
        m_capacity = (L + 1) * kBlockSize;
    }
    uint32_t size = n - E * kBlockSize;
    if (b && L == E)
    {
        KvXMLNode* grown = static_cast<KvXMLNode*>(realloc(m_blocks[E], size * sizeof(KvXMLNode)));
        if (!grown)
            return false;
        m_blocks[E] = grown;
    }
    else
    {
        KvXMLNode* block = static_cast<KvXMLNode*>(malloc(size * sizeof(KvXMLNode)));
        if (!block)
            return false;
        m_blocks[E] = block;
    }
    m_capacity = n;
    return true;
}

uint32_t KvXMLDocument::AllocNode()
{
    if (m_freeHead)
    {
        uint32_t id = m_freeHead;
        m_freeHead = Node(id).next;
        return id;
    }
    if (m_nextFresh >= m_capacity)
    {
        if (!ReserveNodes(0) || m_nextFresh >= m_capacity)
            return 0;
    }
    return m_nextFresh++;
}

// --- parsing -------------------------------------------------------------------------------------------

namespace {

// What the parser needs of its tokenizer's text: names as text and compared,
// and the character offset of a position.
inline KvString NameText(const KvXMLTokenizer& tok, int start, int count)
{
    return KvString(tok.text + start, count);
}

inline KvString NameText(const KvXMLTextTokenizer& tok, int start, int count)
{
    return tok.store.DecodeBytes(start, count);
}

inline bool EndTagMatches(const KvXMLTokenizer& tok, int start, int count, int nameStart, int nameCount,
                          uint32_t flags)
{
    return KvXMLTokenizer::NameMatches(tok.text + start, count, tok.text + nameStart, nameCount, flags);
}

inline bool EndTagMatches(const KvXMLTextTokenizer& tok, int start, int count, int nameStart, int nameCount,
                          uint32_t flags)
{
    return KvXMLNameMatchesBytes(tok.text + start, count, tok.text + nameStart, nameCount, flags);
}

inline int CharOffset(const KvXMLTokenizer&, int position)
{
    return position;
}

inline int CharOffset(const KvXMLTextTokenizer& tok, int position)
{
    return tok.store.CharOf(position);
}

}  // namespace

// The parse of the elements under one node: the open elements on a stack,
// one step per kind of token, and the repairs of elements left open.
template <class Tok>
class KvXMLDocument::ElementParser
{
public:
    ElementParser(KvXMLDocument& doc, uint32_t parent, Tok& tokenizer)
        : m_doc(doc), m_tokenizer(tokenizer), m_top(parent), m_baseDepth(doc.Node(parent).depth), m_open(parent)
    {
        m_stack.reserve(16);
    }

    // The id of the first element made directly under the node, 0 for none.
    uint32_t Run()
    {
        m_doc.m_errorText.Empty();
        for (;;)
        {
            const int kind = m_tokenizer.NextNodeFast(m_record);
            if (kind == KvXMLNodeElement)
            {
                if (!OpenElement())
                    break;
            }
            else if (kind == KvXMLTokenEndTag)
                CloseByEndTag();
            else if (kind == KvXMLTokenError)
                ErrorToken();
            else if (kind == KvXMLTokenEndOfText)
            {
                CloseNotEnded(-1, nullptr);
                break;
            }
            // Text, white space, CDATA, comments, processing instructions and
            // document types are found again by scanning when asked for.
        }
        if (m_moved)
            RedoDepths();
        return m_first;
    }

private:
    struct OpenLevel
    {
        uint32_t node;
        int nameOffset;   // of the start tag's name, in the tokenizer's text
        int nameLength;
    };

    KvXMLNode& Node(uint32_t id) { return m_doc.Node(id); }

    // The node the parse runs under found a problem; the open element holds it.
    void MarkProblem()
    {
        Node(m_top).flags |= KvXMLNodeFlagParseError;
        Node(m_open).flags |= KvXMLNodeFlagErrorInside;
    }

    void SetFirstError(const KvString& message) { m_doc.SetFirstError(message); }

    // A start tag: a new last child of the open element, which it becomes
    // itself unless it is self-closed or too deep. False when no record is
    // left (the parse ends there).
    bool OpenElement()
    {
        const uint32_t n = m_doc.AllocNode();
        if (!n)
        {
            Node(m_top).flags |= KvXMLNodeFlagParseError;
            m_doc.m_errorText.Format(L"Out of memory at offset %d", CharOffset(m_tokenizer, m_record.offset));
            CloseNotEnded(-1, nullptr);
            return false;
        }
        AppendToOpen(n);
        KvXMLNode& N = Node(n);
        const int d = (int)m_stack.size();
        N.depth = m_baseDepth + d;
        N.offset = CharOffset(m_tokenizer, m_record.offset);
        N.startTagLength = CharOffset(m_tokenizer, m_record.offset + m_record.length) - N.offset;
        N.endTagLength = 0;
        N.length = N.startTagLength;
        if (m_open == m_top && !m_first)
            m_first = n;
        if (m_record.flags & KvXMLTagSelfClosed)
            return true;
        if (m_baseDepth + d + 1 >= KvXMLMaxDepth)
        {
            // Too deep to open another level: kept as an element without end.
            N.flags |= KvXMLNodeFlagNotEnded;
            MarkProblem();
            if (m_doc.m_errorText.IsEmpty())
                m_doc.m_errorText = Message2(L"Element '%s' at offset %d nested too deeply",
                                             NameText(m_tokenizer, m_record.nameOffset, m_record.nameLength),
                                             N.offset);
            return true;
        }
        m_stack.push_back(OpenLevel{n, m_record.nameOffset, m_record.nameLength});
        m_open = n;
        return true;
    }

    // Links n as the last child of the open element.
    void AppendToOpen(uint32_t n)
    {
        KvXMLNode& N = Node(n);
        KvXMLNode& O = Node(m_open);
        N.parent = m_open;
        N.next = 0;
        N.firstChild = 0;
        if (O.firstChild)
        {
            KvXMLNode& firstOfOpen = Node(O.firstChild);
            const uint32_t lastChild = firstOfOpen.prev;
            Node(lastChild).next = n;
            N.prev = lastChild;
            firstOfOpen.prev = n;
            N.flags = 0;
        }
        else
        {
            O.firstChild = n;
            N.prev = n;
            N.flags = KvXMLNodeFlagFirstChild;
        }
    }

    // An end tag closes the innermost open element of its name, and the
    // ones inside it as not ended; one that closes none is a lone end tag.
    void CloseByEndTag()
    {
        const int nameStart = m_tokenizer.tokenStart;
        const int nameLength = m_tokenizer.tokenEnd - m_tokenizer.tokenStart + 1;
        const int match = LevelClosedBy(nameStart, nameLength);
        if (match < 0)
        {
            LoneEndTag(nameStart, nameLength);
            return;
        }
        KvXMLNode& E = Node(m_stack[(size_t)match].node);
        const int endTagStart = CharOffset(m_tokenizer, m_record.offset);
        const int endTagEnd = CharOffset(m_tokenizer, m_record.offset + m_record.length);
        E.length = endTagEnd - E.offset;
        E.endTagLength = endTagEnd - endTagStart;
        CloseNotEnded(match, &m_record);
        // CloseNotEnded left E open on the stack; close it properly.
        m_stack.pop_back();
        m_open = E.parent;
    }

    // The stack index of the innermost open element the end tag's name
    // matches (name-match rule, the stored name as the pattern); -1 for none.
    int LevelClosedBy(int nameStart, int nameLength) const
    {
        for (int s = (int)m_stack.size() - 1; s >= 0; --s)
        {
            const OpenLevel& level = m_stack[(size_t)s];
            if (EndTagMatches(m_tokenizer, nameStart, nameLength, level.nameOffset, level.nameLength,
                              m_doc.m_flags))
                return s;
        }
        return -1;
    }

    // The tag stays in the text; navigation shows it as a lone end tag.
    void LoneEndTag(int nameStart, int nameLength)
    {
        MarkProblem();
        if (m_doc.m_errorText.IsEmpty())
            m_doc.m_errorText = Message2(L"No start tag for end tag '%s' at offset %d",
                                         NameText(m_tokenizer, nameStart, nameLength),
                                         CharOffset(m_tokenizer, m_record.offset));
    }

    // A markup declaration carries no message and leaves the error text as it is.
    void ErrorToken()
    {
        MarkProblem();
        if (m_record.flags & KvXMLTagHasMessage)
            SetFirstError(m_record.name);
    }

    // Closes the open levels from the innermost down to (not including)
    // stack index keep as not ended; their children move up to the element
    // at index keep (or to the node the parse runs under). endTag: the end
    // tag that closed an outer level, null at the end of the text.
    void CloseNotEnded(int keep, const KvXMLTagRecord* endTag)
    {
        for (int s = (int)m_stack.size() - 1; s > keep; --s)
            MarkNotEnded(s, endTag);
        MoveChildrenUp(keep);
        m_stack.resize((size_t)(keep + 1));
    }

    // The element at stack index s ends at its start tag; a problem found
    // inside it goes to its parent.
    void MarkNotEnded(int s, const KvXMLTagRecord* endTag)
    {
        const OpenLevel& level = m_stack[(size_t)s];
        KvXMLNode& X = Node(level.node);
        Node(m_top).flags |= KvXMLNodeFlagParseError;
        X.length = X.startTagLength;
        X.endTagLength = 0;
        X.flags |= KvXMLNodeFlagNotEnded;
        if (X.flags & KvXMLNodeFlagErrorInside)
        {
            X.flags &= ~(uint32_t)KvXMLNodeFlagErrorInside;
            Node(X.parent).flags |= KvXMLNodeFlagErrorInside;
        }
        if (!m_doc.m_errorText.IsEmpty())
            return;
        const KvString name = NameText(m_tokenizer, level.nameOffset, level.nameLength);
        if (endTag)
        {
            const KvString endName =
                NameText(m_tokenizer, m_tokenizer.tokenStart, m_tokenizer.tokenEnd - m_tokenizer.tokenStart + 1);
            m_doc.m_errorText.Format(L"End tag '%s' at offset %d does not match start tag '%s' at offset %d",
                                     endName, CharOffset(m_tokenizer, endTag->offset) + 1, name, X.offset);
        }
        else
        {
            m_doc.m_errorText = Message2(L"Element '%s' at offset %d not ended", name, X.offset);
        }
    }

    // Relinks outermost first: each closed element's children follow it
    // among its parent's children; every one is moved once. The element at
    // index keep (or the node the parse runs under) is open again.
    void MoveChildrenUp(int keep)
    {
        const uint32_t target = keep >= 0 ? m_stack[(size_t)keep].node : m_top;
        for (int s = keep + 1; s < (int)m_stack.size(); ++s)
        {
            const uint32_t x = m_stack[(size_t)s].node;
            KvXMLNode& X = Node(x);
            const uint32_t f = X.firstChild;
            if (!f)
                continue;
            m_moved = true;
            const uint32_t lastMoved = Node(f).prev;
            for (uint32_t c = f; c; c = Node(c).next)
                Node(c).parent = target;
            Node(f).flags &= ~(uint32_t)KvXMLNodeFlagFirstChild;
            Node(f).prev = x;
            X.next = f;
            X.firstChild = 0;
            Node(Node(target).firstChild).prev = lastMoved;
        }
        m_open = target;
    }

    // Repairs moved elements up: every element of this parse gets its depth again.
    void RedoDepths()
    {
        uint32_t n = Node(m_top).firstChild;
        int depth = m_baseDepth;
        while (n)
        {
            KvXMLNode& N = Node(n);
            N.depth = depth;
            if (N.firstChild)
            {
                n = N.firstChild;
                ++depth;
                continue;
            }
            while (n && !Node(n).next)
            {
                n = Node(n).parent;
                --depth;
                if (n == m_top)
                {
                    n = 0;
                    break;
                }
            }
            if (n)
                n = Node(n).next;
        }
    }

    KvXMLDocument& m_doc;
    Tok& m_tokenizer;
    const uint32_t m_top;       // the node the parse runs under
    const int m_baseDepth;
    std::vector<OpenLevel> m_stack;
    uint32_t m_open;            // the innermost open element (m_top when none)
    uint32_t m_first = 0;
    bool m_moved = false;       // children of an element left open moved up
    KvXMLTagRecord m_record;
};

uint32_t KvXMLDocument::ParseElements(uint32_t parent, KvXMLTokenizer& tokenizer)
{
    return ElementParser<KvXMLTokenizer>(*this, parent, tokenizer).Run();
}

void KvXMLDocument::SetFirstError(const KvString& message)
{
    if (m_errorText.IsEmpty())
        m_errorText = message;
}

bool KvXMLDocument::Parse()
{
    ResetPosition();
    FreeSavedPositions();
    m_nextFresh = 1;
    m_freeHead = 0;
    const int length = m_text.Length();
    if (!ReserveNodes((uint32_t)(length / 64) + 8))
    {
        // Keep at least the document node.
        if (m_capacity == 0 && !ReserveNodes(8))
            abort();
    }
    memset(&Node(0), 0, sizeof(KvXMLNode));
    if (length == 0)
    {
        m_errorText = L"Empty document";
    }
    else
    {
        KvXMLTextTokenizer tokenizer(m_text, 0, m_flags);
        uint32_t first = ElementParser<KvXMLTextTokenizer>(*this, 0, tokenizer).Run();
        Node(0).length = length;
        if (!first)
            m_errorText = L"No root element";
        else
        {
            Node(0).firstChild = first;
            if (Node(first).next)
                m_errorText = L"Root element has sibling";
        }
    }
    ResetPosition();
    return IsWellFormed();
}

bool KvXMLDocument::IsWellFormed() const
{
    const KvXMLNode& doc = Node(0);
    if (doc.flags & KvXMLNodeFlagParseError)
        return false;
    if (!doc.firstChild)
        return false;
    return Node(doc.firstChild).next == 0;
}

bool KvXMLDocument::ParseNewText(bool stored)
{
    m_errorText.Empty();
    if (!stored)
    {
        // Too large to hold: an empty document that says so.
        m_text.Clear();
        Parse();
        m_errorText = L"Out of memory";
        return false;
    }
    return Parse();
}

bool KvXMLDocument::SetDocument(const KvString& text)
{
    return ParseNewText(m_text.Assign(text.GetString(), text.GetLength()));
}

bool KvXMLDocument::SetDocumentText(const wchar_t* text)
{
    const size_t length = text ? wcslen(text) : 0;
    return ParseNewText(m_text.Assign(text, length > (size_t)(INT_MAX / 2) ? INT_MAX / 2 : (int)length));
}

bool KvXMLDocument::SetDocumentBytes(KvBuffer& bytes)
{
    return ParseNewText(m_text.AssignBytes(bytes));
}

bool KvXMLDocument::LoadFile(const KvString& path)
{
    KvBuffer bytes;
    if (path.IsEmpty() || !KvLoadTextBytes(path, bytes))
        return false;
    return SetDocumentBytes(bytes);
}

bool KvXMLDocument::SaveFile(const KvString& path) const
{
    return m_text.Save(path);
}
