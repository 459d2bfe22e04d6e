// Moving through a KvXMLDocument and reading from it: the cursor, paths,
// attributes, content, entity decoding and saved positions.
#include "web/KvXMLDocument.h"

#include "web/KvXMLScan.h"

#include "core/KvStringGlobals.h"

#include <cstring>
#include <new>

namespace {

inline bool IsXmlSpace(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r';
}

inline bool IsPatternEnd(wchar_t c)
{
    return c == 0 || c == L' ' || c == L'=' || c == L'/' || c == L'[' || c == L']';
}

int PatternNameLength(const wchar_t* p)
{
    int n = 0;
    while (!IsPatternEnd(p[n]))
        ++n;
    return n;
}

}  // namespace

// --- helpers -----------------------------------------------------------------------------------------

void KvXMLDocument::ResetPosition()
{
    m_parent = m_current = m_child = 0;
    m_kind = 0;
    ClearNonElement();
}

// Start and length of the tag name, in bytes of the text.
void KvXMLDocument::TagNameExtent(uint32_t id, int* start, int* length) const
{
    KvXMLTextTokenizer tokenizer(m_text, m_text.ByteOf(Node(id).offset + 1), m_flags);
    tokenizer.NextName();
    *start = tokenizer.tokenStart;
    *length = tokenizer.tokenEnd - tokenizer.tokenStart + 1;
}

bool KvXMLDocument::TagNameMatches(uint32_t id, const wchar_t* pattern) const
{
    if (pattern[0] == L'*' && IsPatternEnd(pattern[1]))
        return true;
    int start, length;
    TagNameExtent(id, &start, &length);
    return KvXMLNameMatchesBytes(m_text.Bytes() + start, length, pattern, -1, m_flags);
}

uint32_t KvXMLDocument::LastChild(uint32_t parent) const
{
    uint32_t first = Node(parent).firstChild;
    return first ? Node(first).prev : 0;
}

uint32_t KvXMLDocument::PrevSibling(uint32_t id) const
{
    const KvXMLNode& n = Node(id);
    return (n.flags & KvXMLNodeFlagFirstChild) ? 0 : n.prev;
}

// Text of [offset, offset + count) clamped to the document; empty for no count.
static KvString TextRange(const KvXMLText& text, int offset, int count)
{
    return text.Range(offset, count);
}

// --- moving ---------------------------------------------------------------------------------------------

bool KvXMLDocument::EnterElement()
{
    if (!m_current || m_kind != KvXMLNodeElement)
        return false;
    m_parent = m_current;
    m_current = m_child;
    m_child = 0;
    m_kind = m_current ? KvXMLNodeElement : 0;
    ClearNonElement();
    return true;
}

bool KvXMLDocument::LeaveElement()
{
    if (!m_parent)
        return false;
    m_child = m_current;
    m_current = m_parent;
    m_parent = Node(m_current).parent;
    m_kind = KvXMLNodeElement;
    ClearNonElement();
    return true;
}

bool KvXMLDocument::FindElement(const wchar_t* path)
{
    uint32_t found = FindPath(m_parent, m_current, path);
    if (!found)
        return false;
    m_current = found;
    m_parent = Node(found).parent;
    m_child = 0;
    m_kind = KvXMLNodeElement;
    ClearNonElement();
    return true;
}

bool KvXMLDocument::FindChildElement(const wchar_t* path, bool restart)
{
    if (restart)
    {
        m_child = 0;
        ClearNonElement();
        m_kind = m_current ? KvXMLNodeElement : 0;
    }
    if (!m_current)
        FindElement(nullptr);
    uint32_t found = FindPath(m_current, m_child, path);
    if (!found)
        return false;
    m_child = found;
    m_current = Node(found).parent;
    m_parent = m_current ? Node(m_current).parent : 0;
    m_kind = m_current ? KvXMLNodeElement : 0;
    ClearNonElement();
    return true;
}

bool KvXMLDocument::FindPrevElement(const wchar_t* name)
{
    uint32_t c = m_current ? PrevSibling(m_current) : LastChild(m_parent);
    for (; c; c = PrevSibling(c))
    {
        if (!name || !*name || TagNameMatches(c, name))
        {
            m_current = c;
            m_parent = Node(c).parent;
            m_child = 0;
            m_kind = KvXMLNodeElement;
            ClearNonElement();
            return true;
        }
    }
    return false;
}

bool KvXMLDocument::FindPrevChildElement(const wchar_t* name)
{
    uint32_t c = m_child ? PrevSibling(m_child) : LastChild(m_current);
    for (; c; c = PrevSibling(c))
    {
        if (!name || !*name || TagNameMatches(c, name))
        {
            m_child = c;
            m_current = Node(c).parent;
            m_parent = m_current ? Node(m_current).parent : 0;
            m_kind = m_current ? KvXMLNodeElement : 0;
            ClearNonElement();
            return true;
        }
    }
    return false;
}

int KvXMLDocument::FindNextNode(int mask)
{
    int start;
    if (m_nodeLength)
        start = m_nodeOffset + m_nodeLength;
    else if (m_current)
        start = Node(m_current).offset + Node(m_current).length;
    else if (m_parent)
    {
        const KvXMLNode& p = Node(m_parent);
        if (!p.HasContent())
            return 0;
        start = p.ContentOffset();
    }
    else
        start = 0;
    if (m_parent && !Node(m_parent).HasContent())
        return 0;
    if (start < 0 || start > m_text.Length())
        return 0;
    int parentEndTag = -1;   // in bytes, as the tokenizer counts
    if (m_parent)
    {
        const KvXMLNode& p = Node(m_parent);
        parentEndTag = m_text.ByteOf(p.offset + p.length - p.endTagLength);
    }
    KvXMLTextTokenizer tokenizer(m_text, m_text.ByteOf(start), m_flags);
    KvXMLTagRecord record;
    uint32_t remembered = m_current;
    for (;;)
    {
        int kind = tokenizer.NextNodeFast(record);
        if (kind == KvXMLTokenEndOfText)
            return 0;
        if (kind == KvXMLTokenEndTag)
        {
            if (m_parent && record.offset == parentEndTag)
                return 0;
            kind = KvXMLNodeLoneEndTag;
        }
        else if (kind == KvXMLTokenError)
            kind = KvXMLNodeErrorToken;
        if (kind == KvXMLNodeElement)
        {
            uint32_t next = remembered ? Node(remembered).next : Node(m_parent).firstChild;
            if (!next)
                return 0;
            if (mask != 0 && !(mask & KvXMLNodeElement))
            {
                tokenizer.position = m_text.ByteOf(Node(next).offset + Node(next).length);
                remembered = next;
                continue;
            }
            m_current = next;
            m_kind = KvXMLNodeElement;
            m_child = 0;
            ClearNonElement();
            return KvXMLNodeElement;
        }
        if (mask == 0 || (mask & kind))
        {
            m_kind = kind;
            m_nodeOffset = m_text.CharOf(record.offset);
            m_nodeLength = m_text.CharsIn(record.offset, record.length);
            m_current = remembered;
            m_child = 0;
            return kind;
        }
    }
}

// --- paths ---------------------------------------------------------------------------------------------

uint32_t KvXMLDocument::FindPath(uint32_t parent, uint32_t start, const wchar_t* path) const
{
    const wchar_t* p = path ? path : L"";
    if (parent && !IsElement(parent))
        return 0;
    if (start && !IsElement(start))
        return 0;
    bool search = false;
    bool absolute = false;
    if (p[0] == L'/' && p[1] == L'/')
    {
        search = true;
        p += 2;
    }
    else if (p[0] == L'/')
    {
        absolute = true;
        p += 1;
    }
    auto nextInDocument = [this](uint32_t n) -> uint32_t {
        if (Node(n).firstChild)
            return Node(n).firstChild;
        while (n)
        {
            if (Node(n).next)
                return Node(n).next;
            n = Node(n).parent;
        }
        return 0;
    };
    uint32_t candidate;
    if (search)
        candidate = start ? nextInDocument(start) : Node(0).firstChild;
    else if (absolute)
        candidate = Node(0).firstChild;
    else
        candidate = start ? Node(start).next : Node(parent).firstChild;

    int nameLength = PatternNameLength(p);
    if (nameLength == 0)
        return candidate;
    bool firstStep = true;
    for (;;)
    {
        const wchar_t* q = p + nameLength;
        enum
        {
            PredNone,
            PredNth,
            PredAttribute,
            PredChild
        } predicate = PredNone;
        uint64_t nth = 0;
        const wchar_t* predicateName = nullptr;
        if (*q == L'[')
        {
            ++q;
            if (*q >= L'1' && *q <= L'9')
            {
                predicate = PredNth;
                while (*q >= L'0' && *q <= L'9')
                {
                    if (nth < 0xFFFFFFFFu)
                        nth = nth * 10 + (uint64_t)(*q - L'0');
                    ++q;
                }
                if (*q)
                    ++q;
            }
            else if (*q == L'@')
            {
                predicate = PredAttribute;
                predicateName = q + 1;
                while (*q && *q != L']')
                    ++q;
                if (*q)
                    ++q;
            }
            else
            {
                predicate = PredChild;
                predicateName = q;
                q += PatternNameLength(q);
                if (*q)
                    ++q;
            }
        }
        auto matches = [&](uint32_t c) {
            if (!TagNameMatches(c, p))
                return false;
            if (predicate == PredAttribute)
            {
                KvXMLTextTokenizer tokenizer(m_text, m_text.ByteOf(Node(c).offset + 1), m_flags);
                return tokenizer.FindAttribute(predicateName, -1);
            }
            if (predicate == PredChild)
            {
                for (uint32_t k = Node(c).firstChild; k; k = Node(k).next)
                    if (TagNameMatches(k, predicateName))
                        return true;
                return false;
            }
            return true;
        };
        uint32_t found = 0;
        for (uint32_t c = candidate; c;)
        {
            if (matches(c))
            {
                found = c;
                break;
            }
            if (search && firstStep)
                c = nextInDocument(c);
            else if (absolute && firstStep)
                c = 0;   // the root only
            else
                c = Node(c).next;
        }
        if (found && predicate == PredNth)
        {
            uint64_t count = 1;
            uint32_t s = found;
            while (s && count < nth)
            {
                s = Node(s).next;
                if (s && TagNameMatches(s, p))
                    ++count;
            }
            found = s;
        }
        if (!found)
            return 0;
        if (*q != L'/')
            return found;
        if (search)
            return 0;
        p = q + 1;
        nameLength = PatternNameLength(p);
        if (nameLength == 0)
            return 0;
        candidate = Node(found).firstChild;
        if (!candidate)
            return 0;
        firstStep = false;
    }
}

KvString KvXMLDocument::GetElementPath(uint32_t id) const
{
    KvString path;
    if (!IsElement(id))
        return path;
    for (uint32_t e = id; e; e = Node(e).parent)
    {
        KvString name = GetTagName(e);
        int index = 1;
        for (uint32_t s = Node(Node(e).parent).firstChild; s && s != e; s = Node(s).next)
            if (TagNameMatches(s, name.GetString()))
                ++index;
        KvString piece = KvString(L"/") + name;
        if (index > 1)
            piece.AppendFormat(L"[%d]", index);
        path = piece + path;
    }
    return path;
}

// --- names and attributes --------------------------------------------------------------------------------

KvString KvXMLDocument::GetTagName(uint32_t id) const
{
    if (!IsElement(id))
        return KvString();
    int start, length;
    TagNameExtent(id, &start, &length);
    return m_text.DecodeBytes(start, length);
}

KvString KvXMLDocument::GetNodeName() const
{
    if (m_nodeLength)
    {
        KvXMLTextTokenizer tokenizer(m_text, m_text.ByteOf(m_nodeOffset + 2), m_flags);
        switch (m_kind)
        {
        case KvXMLNodeText:
        case KvXMLNodeWhitespace:
            return KvString(L"#text");
        case KvXMLNodeCData:
            return KvString(L"#cdata-section");
        case KvXMLNodeComment:
            return KvString(L"#comment");
        case KvXMLNodeProcessingInstruction:
        case KvXMLNodeLoneEndTag:
            tokenizer.NextName();
            return tokenizer.GetToken();
        case KvXMLNodeDocType:
            tokenizer.NextName();
            tokenizer.NextName();
            return tokenizer.GetToken();
        default:
            return KvString();
        }
    }
    if (m_current)
        return GetTagName(m_current);
    return KvString();
}

// Sets the tokenizer on the start tag of id, or on the current processing
// instruction, following the rule of GetAttribute.
bool KvXMLDocument::ReadAttribute(uint32_t id, KvXMLTextTokenizer& tokenizer, const wchar_t* name,
                                  int index) const
{
    if (m_nodeLength && id == m_current && m_kind == KvXMLNodeProcessingInstruction)
        tokenizer.position = m_text.ByteOf(m_nodeOffset + 2);
    else if (id != 0 && m_kind == KvXMLNodeElement && IsElement(id))
        tokenizer.position = m_text.ByteOf(Node(id).offset + 1);
    else
        return false;
    return tokenizer.FindAttribute(name, index);
}

KvString KvXMLDocument::GetAttribute(uint32_t id, const wchar_t* name) const
{
    if (!name)
        return KvString();
    KvXMLTextTokenizer tokenizer(m_text, 0, m_flags);
    if (!ReadAttribute(id, tokenizer, name, -1))
        return KvString();
    const KvString value = tokenizer.GetToken();
    if (value.IsEmpty())
        return KvString();
    return DecodeEntities(value.GetString(), value.GetLength());
}

KvString KvXMLDocument::GetAttributeName(int index) const
{
    if (index < 0)
        return KvString();
    KvXMLTextTokenizer tokenizer(m_text, 0, m_flags);
    const uint32_t id = m_current;
    if (!id && !(m_nodeLength && m_kind == KvXMLNodeProcessingInstruction))
        return KvString();
    if (!ReadAttribute(id, tokenizer, nullptr, index))
        return KvString();
    return tokenizer.GetToken();
}

KvString KvXMLDocument::GetChildAttribute(const wchar_t* path, const wchar_t* name)
{
    m_child = 0;
    if (!FindChildElement(path, false))
        return KvString();
    return GetAttribute(m_child, name);
}

bool KvXMLDocument::GetAttributeRange(const wchar_t* name, int* nameStart, int* nameToValueLength,
                                      int* valueStart, int* valueLength) const
{
    if (!name || !IsElement(m_current))
        return false;
    KvXMLTextTokenizer tokenizer(m_text, m_text.ByteOf(Node(m_current).offset + 1), m_flags);
    if (!tokenizer.FindAttribute(name, -1))
        return false;
    const int attributeStart = m_text.CharOf(tokenizer.attrNameStart);
    const int valueFirst = m_text.CharOf(tokenizer.tokenStart);
    if (nameStart)
        *nameStart = attributeStart;
    if (nameToValueLength)
        *nameToValueLength = m_text.CharOf(tokenizer.valueEnd) - attributeStart;
    if (valueStart)
        *valueStart = valueFirst;
    if (valueLength)
        *valueLength = m_text.CharOf(tokenizer.tokenEnd + 1) - valueFirst;
    return true;
}

// --- content ---------------------------------------------------------------------------------------------

KvString KvXMLDocument::GetData(uint32_t id) const
{
    if (id == m_current && m_nodeLength)
    {
        const int off = m_nodeOffset;
        const int len = m_nodeLength;
        switch (m_kind)
        {
        case KvXMLNodeText:
        {
            if (off < 0 || off + len > m_text.Length())
                return KvString();
            const KvString raw = m_text.Range(off, len);
            return DecodeEntities(raw.GetString(), raw.GetLength());
        }
        case KvXMLNodeCData:
            return TextRange(m_text, off + 9, len - 12);
        case KvXMLNodeProcessingInstruction:
            return TextRange(m_text, off + 2, len - 4);
        case KvXMLNodeComment:
            return TextRange(m_text, off + 4, len - 7);
        case KvXMLNodeLoneEndTag:
            return TextRange(m_text, off + 2, len - 3);
        default:
            return TextRange(m_text, off, len);
        }
    }
    if (!IsElement(id))
        return KvString();
    const KvXMLNode& n = Node(id);
    if (n.firstChild || !n.HasContent())
        return KvString();
    const int begin = n.ContentOffset();
    int end = begin + n.ContentLength();
    if (begin < 0 || end > m_text.Length() || end <= begin)
        return KvString();
    // The tokenizer counts bytes.
    const int beginByte = m_text.ByteOf(begin);
    const int endByte = m_text.ByteOf(end);
    const unsigned char* bytes = m_text.Bytes();
    if (!memchr(bytes + beginByte, '<', (size_t)(endByte - beginByte)))
    {
        const KvString raw = m_text.DecodeBytes(beginByte, endByte - beginByte);
        return DecodeEntities(raw.GetString(), raw.GetLength());
    }
    KvString result;
    KvXMLTextTokenizer tokenizer(m_text, beginByte, m_flags);
    KvXMLTagRecord record;
    while (tokenizer.position < endByte)
    {
        int kind = tokenizer.NextNodeFast(record);
        if (kind == KvXMLTokenEndOfText)
            break;
        int length = record.length;
        if (record.offset + length > endByte)
            length = endByte - record.offset;
        if (kind == KvXMLNodeText)
        {
            const KvString raw = m_text.DecodeBytes(record.offset, length);
            result += DecodeEntities(raw.GetString(), raw.GetLength());
        }
        else if (kind == KvXMLNodeCData)
        {
            const KvString raw = m_text.DecodeBytes(record.offset, length);
            if (raw.GetLength() > 12)
                result.AppendChars(raw.GetString() + 9, raw.GetLength() - 12);
        }
    }
    return result;
}

KvString KvXMLDocument::GetTopElementData(const wchar_t* path)
{
    m_current = 0;
    m_child = 0;
    m_kind = 0;
    ClearNonElement();
    if (!FindElement(path))
        return KvString();
    return GetData(m_current);
}

KvString KvXMLDocument::GetChildData(const wchar_t* path)
{
    if (!FindChildElement(path, true))
        return KvString();
    KvString data = GetData(m_child);
    m_child = 0;
    return data;
}

KvString KvXMLDocument::GetContentText(uint32_t id) const
{
    if (!IsElement(id) || !Node(id).HasContent())
        return KvString();
    return TextRange(m_text, Node(id).ContentOffset(), Node(id).ContentLength());
}

KvString KvXMLDocument::GetElementMarkup(uint32_t id) const
{
    if (!IsElement(id))
        return KvString();
    const KvXMLNode& n = Node(id);
    int end = n.offset + n.length;
    if (end >= 0 && end <= m_text.Length())
    {
        // White space is one byte a character.
        const unsigned char* text = m_text.Bytes();
        const int from = m_text.ByteOf(end);
        int j = from;
        while (IsXmlSpace(text[j]))
            ++j;
        if (text[j] == '<' || text[j] == 0)
            end += j - from;
    }
    return TextRange(m_text, n.offset, end - n.offset);
}

bool KvXMLDocument::GetElementRange(int* offset, int* length, int* contentOffset,
                                    int* contentLength) const
{
    if (!IsElement(m_current))
        return false;
    const KvXMLNode& n = Node(m_current);
    if (offset)
        *offset = n.offset;
    if (length)
        *length = n.length;
    if (contentOffset)
        *contentOffset = n.HasContent() ? n.ContentOffset() : n.offset;
    if (contentLength)
        *contentLength = n.HasContent() ? n.ContentLength() : 0;
    return true;
}

// --- entities ----------------------------------------------------------------------------------------------

KvString KvXMLDocument::DecodeEntities(const wchar_t* text, int count)
{
    KvString result;
    if (!text)
        return result;
    if (count < 0)
    {
        count = 0;
        while (text[count])
            ++count;
    }
    if (count == 0)
        return result;
    // Fast path: nothing to decode.
    int firstAmp = -1;
    for (int i = 0; i < count; ++i)
        if (text[i] == L'&')
        {
            firstAmp = i;
            break;
        }
    if (firstAmp < 0)
        return KvString(text, count);
    wchar_t* out = result.GetBuffer(count, true, false);
    if (!out)
        return result;
    int o = 0;
    for (int i = 0; i < firstAmp; ++i)
        out[o++] = text[i];
    static const struct
    {
        const wchar_t* name;
        int length;
        wchar_t value;
    } names[] = {{L"lt;", 3, L'<'}, {L"amp;", 4, L'&'}, {L"gt;", 3, L'>'},
                 {L"apos;", 5, L'\''}, {L"quot;", 5, L'"'}};
    int i = firstAmp;
    while (i < count)
    {
        wchar_t c = text[i];
        if (c != L'&')
        {
            out[o++] = c;
            ++i;
            continue;
        }
        if (i + 1 < count && text[i + 1] == L'#')
        {
            bool hex = i + 2 < count && text[i + 2] == L'x';
            int s = i + (hex ? 3 : 2);
            int semi = -1;
            if (s < count && text[s] != 0)
            {
                // The ';' must come within 7 characters and inside the count.
                for (int j = s; j < count && j - s <= 7; ++j)
                {
                    if (text[j] == 0)
                        break;
                    if (text[j] == L';')
                    {
                        semi = j;
                        break;
                    }
                }
            }
            if (semi >= 0)
            {
                KvString digits(text + s, semi - s);
                int64_t value = hex ? (int64_t)digits.HexToUInt() : (int64_t)digits.ToInt();
                if (value != 0)
                {
                    // Nothing outside Unicode and no surrogate gets into the text.
                    if (value < 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
                        value = 0xFFFD;
                    out[o++] = (wchar_t)value;
                    i = semi + 1;
                    continue;
                }
            }
            out[o++] = L'&';
            ++i;
            continue;
        }
        bool matched = false;
        for (const auto& n : names)
        {
            if (i + 1 + n.length > count)
                continue;
            bool same = true;
            for (int k = 0; k < n.length; ++k)
                if (text[i + 1 + k] != n.name[k])
                {
                    same = false;
                    break;
                }
            if (same)
            {
                out[o++] = n.value;
                i += 1 + n.length;
                matched = true;
                break;
            }
        }
        if (!matched)
        {
            out[o++] = L'&';
            ++i;
        }
    }
    result.ReleaseBuffer(o);
    return result;
}

// --- saved positions ---------------------------------------------------------------------------------------

namespace {

int BucketOf(const wchar_t* name)
{
    uint32_t sum = 0;
    for (const wchar_t* p = name; *p; ++p)
        sum += (uint32_t)*p;
    return (int)(sum % (uint32_t)KvXMLDocument::SavedPositionBuckets);
}

}  // namespace

bool KvXMLDocument::SavePosition(const wchar_t* name)
{
    if (!name)
        return false;
    if (!m_saved)
    {
        m_saved = new (std::nothrow) SavedBucket[SavedPositionBuckets];
        if (!m_saved)
            return false;
    }
    uint32_t node, flags;
    if (m_child)
    {
        node = m_child;
        flags = KvXMLSavedPosition::IsChild;
    }
    else if (m_current)
    {
        node = m_current;
        flags = KvXMLSavedPosition::IsCurrent;
    }
    else
    {
        node = m_parent;
        flags = 0;
    }
    flags |= KvXMLSavedPosition::InUse;
    SavedBucket& bucket = m_saved[BucketOf(name)];
    auto store = [&](KvXMLSavedPosition& e) {
        e.name = name;
        e.node = node;
        e.flags = flags | (e.flags & KvXMLSavedPosition::Last);
    };
    if (!bucket.entries)
    {
        bucket.entries = new (std::nothrow) KvXMLSavedPosition[2];
        if (!bucket.entries)
            return false;
        bucket.count = 2;
        store(bucket.entries[0]);
        bucket.entries[1].flags = KvXMLSavedPosition::Last;
        return true;
    }
    for (int e = 0; e < bucket.count; ++e)
    {
        KvXMLSavedPosition& entry = bucket.entries[e];
        if ((entry.flags & KvXMLSavedPosition::InUse) && entry.name.Compare(name) == 0)
        {
            store(entry);
            return true;
        }
    }
    for (int e = 0; e < bucket.count; ++e)
    {
        KvXMLSavedPosition& entry = bucket.entries[e];
        if (!(entry.flags & KvXMLSavedPosition::InUse))
        {
            store(entry);
            return true;
        }
    }
    int grown = 2 * (bucket.count + 5);
    KvXMLSavedPosition* entries = new (std::nothrow) KvXMLSavedPosition[grown];
    if (!entries)
        return false;
    for (int e = 0; e < bucket.count; ++e)
    {
        entries[e] = bucket.entries[e];
        entries[e].flags &= ~(uint32_t)KvXMLSavedPosition::Last;
    }
    store(entries[bucket.count]);
    entries[grown - 1].flags |= KvXMLSavedPosition::Last;
    delete[] bucket.entries;
    bucket.entries = entries;
    bucket.count = grown;
    return true;
}

bool KvXMLDocument::RestorePosition(const wchar_t* name)
{
    if (!name || !m_saved)
        return false;
    const SavedBucket& bucket = m_saved[BucketOf(name)];
    for (int e = 0; e < bucket.count; ++e)
    {
        const KvXMLSavedPosition& entry = bucket.entries[e];
        if (!(entry.flags & KvXMLSavedPosition::InUse) || entry.name.Compare(name) != 0)
            continue;
        uint32_t id = entry.node;
        if (id && !IsElement(id))
            return false;
        if (entry.flags & KvXMLSavedPosition::IsChild)
        {
            m_child = id;
            m_current = Node(id).parent;
            m_parent = m_current ? Node(m_current).parent : 0;
            m_kind = m_current ? KvXMLNodeElement : 0;
        }
        else if (entry.flags & KvXMLSavedPosition::IsCurrent)
        {
            m_current = id;
            m_parent = Node(id).parent;
            m_child = 0;
            m_kind = KvXMLNodeElement;
        }
        else
        {
            m_parent = id;
            m_current = m_child = 0;
            m_kind = 0;
        }
        ClearNonElement();
        return true;
    }
    return false;
}

void KvXMLDocument::PrunePositions()
{
    if (!m_saved)
        return;
    for (int b = 0; b < SavedPositionBuckets; ++b)
    {
        SavedBucket& bucket = m_saved[b];
        int kept = 0;
        for (int e = 0; e < bucket.count; ++e)
        {
            KvXMLSavedPosition& entry = bucket.entries[e];
            if (!(entry.flags & KvXMLSavedPosition::InUse))
                continue;
            uint32_t id = entry.node;
            if (id && !IsElement(id))
                continue;
            if (kept != e)
                bucket.entries[kept] = entry;
            bucket.entries[kept].flags &= ~(uint32_t)KvXMLSavedPosition::Last;
            ++kept;
        }
        for (int e = kept; e < bucket.count; ++e)
        {
            bucket.entries[e].name.Empty();
            bucket.entries[e].node = 0;
            bucket.entries[e].flags = 0;
        }
        if (bucket.count > 0)
            bucket.entries[bucket.count - 1].flags |= KvXMLSavedPosition::Last;
    }
}

int KvXMLDocument::GetSavedPositionSlots(int bucket) const
{
    if (!m_saved || bucket < 0 || bucket >= SavedPositionBuckets)
        return 0;
    return m_saved[bucket].count;
}
