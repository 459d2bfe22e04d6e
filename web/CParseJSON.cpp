#include "web/CParseJSON.h"

#include "core/KvStringArray.h"
#include "core/KvStringGlobals.h"

#include <cstdlib>
#include <new>

// Nodes are bumped out of 64 KB blocks and never freed one by one; the
// blocks are freed with the pool, after the tree.
class CParseJSON::CNodePool
{
public:
    CNodePool() : m_last(nullptr), m_next(nullptr), m_left(0) {}
    ~CNodePool()
    {
        while (m_last)
        {
            Block* previous = m_last->previous;
            std::free(m_last);
            m_last = previous;
        }
    }
    CNodePool(const CNodePool&) = delete;
    CNodePool& operator=(const CNodePool&) = delete;

    void* Allocate(size_t bytes)
    {
        bytes = (bytes + 15) & ~size_t(15);
        if (m_left < bytes)
        {
            const size_t size = bytes > BlockBytes ? bytes : BlockBytes;
            Block* block = static_cast<Block*>(std::malloc(sizeof(Block) + size));
            if (!block)
                throw std::bad_alloc();
            block->previous = m_last;
            m_last = block;
            m_next = reinterpret_cast<char*>(block + 1);
            m_left = size;
        }
        void* p = m_next;
        m_next += bytes;
        m_left -= bytes;
        return p;
    }

private:
    static const size_t BlockBytes = 65536;
    struct alignas(16) Block
    {
        Block* previous;
    };

    Block* m_last;
    char* m_next;
    size_t m_left;
};

namespace
{

typedef CParseJSON::CNode CNode;

// Every node is preceded by 16 bytes that say where its memory came from.
enum : uint64_t
{
    NodeFromHeap = 0x6865617021ULL,
    NodeFromPool = 0x706F6F6C21ULL
};
const size_t kNodeTag = 16;

// Repeated short texts (keys above all, and values such as true, false or a
// common word) share one string block instead of a new one each time: a
// table keeps the last text seen for each hash.
class CSharedTexts
{
public:
    static const int Slots = 1024;
    static const int MaxLength = 24;

    KvString Get(const wchar_t* text, int length)
    {
        if (length <= 0)
            return KvString();
        if (length > MaxLength)
            return KvString(text, length);
        uint32_t hash = 2166136261u;
        for (int i = 0; i < length; ++i)
            hash = (hash ^ static_cast<uint32_t>(text[i])) * 16777619u;
        KvString& slot = m_slots[hash & (Slots - 1)];
        if (slot.GetLength() != length || wmemcmp(slot.GetString(), text, static_cast<size_t>(length)) != 0)
            slot.AssignChars(text, length);
        return slot;
    }

private:
    KvString m_slots[Slots];
};

// One pass over the text; every level of the recursion moves the same
// position forward, so the scan never goes back. A level's children wait on
// one shared stack and join their parent together when the level ends.
class CJSONReader
{
public:
    CJSONReader(const KvString& text, CParseJSON::CNodePool& pool)
        : m_p(text.GetString()), m_n(text.GetLength()), m_pos(0), m_depth(0), m_bTooDeep(false), m_pool(pool)
    {
    }
    ~CJSONReader()
    {
        // Only after a failure to grow a child array.
        for (int i = 0; i < m_pending.GetCount(); ++i)
            delete m_pending[i];
    }
    CJSONReader(const CJSONReader&) = delete;
    CJSONReader& operator=(const CJSONReader&) = delete;

    bool Run(CNode* root)
    {
        const int brace = FindChar(L'{', 0);
        if (brace < 0)
            return true;
        m_pos = brace;
        ParseObject(root);
        return !m_bTooDeep;
    }

private:
    wchar_t At(int i) const { return i < m_n ? m_p[i] : 0; }
    void SkipSpace()
    {
        while (m_pos < m_n && KvIsSpaceChar(m_p[m_pos]))
            ++m_pos;
    }
    void Step()
    {
        if (m_pos < m_n)
            ++m_pos;
    }
    int FindChar(wchar_t c, int from) const
    {
        if (from >= m_n)
            return -1;
        const wchar_t* hit = wmemchr(m_p + from, c, static_cast<size_t>(m_n - from));
        return hit ? static_cast<int>(hit - m_p) : -1;
    }

    void Push(CNode* child) { m_pending.Add(child); }
    // Hands the children pushed since base to the node.
    void Attach(CNode* node, int base)
    {
        const int count = m_pending.GetCount() - base;
        if (count <= 0)
            return;
        node->AddChildren(m_pending.GetData() + base, count);
        m_pending.SetSize(base);
    }

    // Position at a "{".
    void ParseObject(CNode* node)
    {
        if (++m_depth > CParseJSON::MaxDepth)
        {
            m_bTooDeep = true;
            m_pos = m_n;
            --m_depth;
            return;
        }
        const int base = m_pending.GetCount();
        Step();
        while (m_pos < m_n && m_p[m_pos] != L'}')
        {
            // Keys are found by their quotes; commas between members are
            // not needed.
            const int open = FindChar(L'"', m_pos);
            if (open < 0)
                break;
            const int close = FindChar(L'"', open + 1);
            if (close < 0)
                break;
            KvString key = m_texts.Get(m_p + open + 1, close - open - 1);
            const int colon = FindChar(L':', close + 1);
            m_pos = colon < 0 ? m_n : colon + 1;
            SkipSpace();
            const wchar_t c = At(m_pos);
            if (c == L'{' && m_pos < m_n)
            {
                CNode* child = new (m_pool) CNode(static_cast<KvString&&>(key), KvString());
                Push(child);
                ParseObject(child);
            }
            else if (c == L'[' && m_pos < m_n)
            {
                Step();
                CNode* child = new (m_pool) CNode(static_cast<KvString&&>(key), KvString());
                Push(child);
                ParseArray(child);
            }
            else
            {
                KvString value = ParseValue(L'}');
                Push(new (m_pool) CNode(static_cast<KvString&&>(key), static_cast<KvString&&>(value)));
            }
            if (m_bTooDeep)
                break;
        }
        Attach(node, base);
        Step();
        SkipSpace();
        --m_depth;
    }

    // Position just after a "[". A "[" inside is not a nested array: the
    // element is read as an unquoted value.
    void ParseArray(CNode* node)
    {
        const int base = m_pending.GetCount();
        int index = 0;
        while (m_pos < m_n && m_p[m_pos] != L']')
        {
            SkipSpace();
            if (m_pos < m_n && m_p[m_pos] == L'{')
            {
                CNode* child = new (m_pool) CNode(index, KvString());
                Push(child);
                ParseObject(child);
                if (m_bTooDeep)
                {
                    Attach(node, base);
                    return;
                }
                SkipSpace();
                if (m_pos < m_n && m_p[m_pos] == L',')
                    ++m_pos;
            }
            else
            {
                KvString value = ParseValue(L']');
                Push(new (m_pool) CNode(index, static_cast<KvString&&>(value)));
            }
            ++index;
        }
        Attach(node, base);
        Step();
        SkipSpace();
    }

    // The quoted text between two positions with backslash escapes resolved:
    // "r", "n", "t" and "0" give CR, LF, tab and NUL, any other character
    // itself; a backslash that is the last character stays.
    KvString QuotedText(int from, int length)
    {
        const wchar_t* text = m_p + from;
        if (!wmemchr(text, L'\\', static_cast<size_t>(length)))
            return m_texts.Get(text, length);
        KvString value;
        wchar_t* out = value.GetBuffer(length, true, false);
        if (!out)
            return value;
        int n = 0;
        for (int i = 0; i < length; ++i)
        {
            const wchar_t c = text[i];
            if (c != L'\\' || i + 1 >= length)
            {
                out[n++] = c;
                continue;
            }
            switch (const wchar_t next = text[++i])
            {
            case L'r': out[n++] = L'\r'; break;
            case L'n': out[n++] = L'\n'; break;
            case L't': out[n++] = L'\t'; break;
            case L'0': out[n++] = L'\0'; break;
            default: out[n++] = next; break;
            }
        }
        value.ReleaseBuffer(n);
        return value;
    }

    // The closing quote: the first one not directly after a backslash; the
    // last character of the text never counts.
    int ClosingQuote(int from) const
    {
        for (int i = from; i < m_n - 1; ++i)
        {
            const wchar_t* hit = wmemchr(m_p + i, L'"', static_cast<size_t>(m_n - 1 - i));
            if (!hit)
                return -1;
            i = static_cast<int>(hit - m_p);
            if (i == 0 || m_p[i - 1] != L'\\')
                return i;
        }
        return -1;
    }

    KvString ParseValue(wchar_t bracket)
    {
        SkipSpace();
        if (m_pos >= m_n)
            return KvString();
        if (m_p[m_pos] == L'"')
        {
            const int open = m_pos;
            const int close = ClosingQuote(open + 1);
            if (close < 0)
            {
                // An unterminated string ends the parse with the rest as value.
                m_pos = m_n;
                return QuotedText(open + 1, m_n - open - 1);
            }
            m_pos = close + 1;
            SkipSpace();
            if (m_pos < m_n && m_p[m_pos] == L',')
                ++m_pos;
            return QuotedText(open + 1, close - open - 1);
        }
        // Unquoted: up to the first comma or the container's bracket after
        // the first character; white space before it stays in the value.
        const int start = m_pos;
        int end = m_n;
        bool atBracket = false;
        for (int i = start + 1; i < m_n; ++i)
        {
            if (m_p[i] == L',' || m_p[i] == bracket)
            {
                end = i;
                atBracket = m_p[i] == bracket;
                break;
            }
        }
        m_pos = end < m_n && !atBracket ? end + 1 : end;
        const int length = end - start;
        if (length == 4 && KvStringGlobals::CompareNoCaseN(m_p + start, L"null", 4) == 0)
            return KvString();
        return m_texts.Get(m_p + start, length);
    }

    const wchar_t* m_p;
    int m_n;
    int m_pos;
    int m_depth;
    bool m_bTooDeep;
    CParseJSON::CNodePool& m_pool;
    KvPointerArray<CNode> m_pending;
    CSharedTexts m_texts;
};

// Path pieces at "\", a trailing empty piece dropped.
void SplitPath(const wchar_t* path, KvStringArray& pieces)
{
    pieces.SplitByChar(path ? path : L"", L'\\');
}

} // namespace

void* CParseJSON::CNode::operator new(size_t size)
{
    void* p = std::malloc(size + kNodeTag);
    if (!p)
        throw std::bad_alloc();
    *static_cast<uint64_t*>(p) = NodeFromHeap;
    return static_cast<char*>(p) + kNodeTag;
}

void* CParseJSON::CNode::operator new(size_t size, CNodePool& pool)
{
    void* p = pool.Allocate(size + kNodeTag);
    *static_cast<uint64_t*>(p) = NodeFromPool;
    return static_cast<char*>(p) + kNodeTag;
}

void CParseJSON::CNode::operator delete(void* p)
{
    if (!p)
        return;
    char* start = static_cast<char*>(p) - kNodeTag;
    if (*reinterpret_cast<uint64_t*>(start) == NodeFromHeap)
        std::free(start);
}

void CParseJSON::CNode::operator delete(void*, CNodePool&)
{
    // A pooled node whose constructor threw: its memory goes with the pool.
}

const KvString& CParseJSON::CNode::GetName() const
{
    if (m_index >= 0 && m_name.IsEmpty())
        m_name.SetInt(m_index);
    return m_name;
}

bool CParseJSON::CNode::NameEquals(const wchar_t* name) const
{
    if (m_index < 0)
        return m_name.CompareNoCase(name) == 0;
    // Compared with the index's digits, without making the name.
    wchar_t digits[16];
    int count = 0;
    for (unsigned v = static_cast<unsigned>(m_index); count == 0 || v != 0; v /= 10)
        digits[count++] = static_cast<wchar_t>(L'0' + v % 10);
    if (!name)
        return false;
    for (int i = 0; i < count; ++i)
    {
        if (KvFoldChar(name[i]) != digits[count - 1 - i])
            return false;
    }
    return name[count] == 0;
}

CParseJSON::CNode* CParseJSON::CNode::FindChild(const wchar_t* name) const
{
    const int count = GetChildCount();
    for (int i = 0; i < count; ++i)
    {
        CNode* child = GetChildAt(i);
        if (child && child->NameEquals(name))
            return child;
    }
    return nullptr;
}

KvString CParseJSON::CNode::GetChildValue(const wchar_t* name) const
{
    const CNode* child = FindChild(name);
    return child ? child->m_value : KvString();
}

KvString CParseJSON::CNode::GetValueAtPath(const wchar_t* path) const
{
    KvStringArray pieces;
    SplitPath(path, pieces);
    if (pieces.GetCount() == 0)
        return GetChildValue(L"");
    const CNode* node = this;
    for (int i = 0; i + 1 < pieces.GetCount(); ++i)
    {
        node = node->FindChild(pieces[i]);
        if (!node)
            return KvString();
    }
    return node->GetChildValue(pieces[pieces.GetCount() - 1]);
}

CParseJSON::CParseJSON() {}

CParseJSON::~CParseJSON()
{
    m_root.Reset();
    m_pool.Reset();
}

void CParseJSON::Reset()
{
    m_root.Reset();
    m_pool.Set(new CNodePool());
    m_root.Set(new (*m_pool.Get()) CNode());
}

bool CParseJSON::Parse(const KvString& text)
{
    Reset();
    CJSONReader reader(text, *m_pool.Get());
    if (reader.Run(m_root.Get()))
        return true;
    Reset();
    return false;
}

CParseJSON::CNode* CParseJSON::FindNode(const wchar_t* path) const
{
    CNode* node = m_root.Get();
    if (!node)
        return nullptr;
    KvStringArray pieces;
    SplitPath(path, pieces);
    for (int i = 0; i < pieces.GetCount() && node; ++i)
        node = node->FindChild(pieces[i]);
    return node;
}

KvString CParseJSON::GetValue(const wchar_t* path) const
{
    const CNode* node = FindNode(path);
    return node ? node->GetValue() : KvString();
}
