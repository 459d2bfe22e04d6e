#include "web/CParseJSON.h"

#include "core/KvStringArena.h"
#include "core/KvStringArray.h"
#include "core/KvStringGlobals.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

// The nodes, texts and child slots of a parse, freed at once with the tree.
// Once a caller has added nodes of its own the tree is deleted node by node
// instead (those nodes and their slots are the heap's).
class CParseJSON::CNodePool : public KvStringArena
{
public:
    CNodePool() : m_callerNodes(false) {}
    void MarkCallerNodes() { m_callerNodes = true; }
    bool HasCallerNodes() const { return m_callerNodes; }

private:
    bool m_callerNodes;
};

namespace
{

typedef CParseJSON::CNode CNode;

// Every node is preceded by a word that says where its memory came from.
struct NodeTag
{
    CParseJSON::CNodePool* pool;   // null for a heap node
};
static_assert(sizeof(NodeTag) == 8 && alignof(CParseJSON::CNode) <= 8, "the tag keeps nodes aligned");

inline NodeTag* TagOf(const void* node)
{
    return reinterpret_cast<NodeTag*>(const_cast<char*>(static_cast<const char*>(node)) - sizeof(NodeTag));
}

// Repeated short texts (keys above all, and values such as true, false or a
// common word) share one arena block instead of a new one each time: a
// table keeps the last text seen for each hash.
class CSharedTexts
{
public:
    static const int Slots = 1024;
    static const int MaxLength = 24;

    explicit CSharedTexts(KvStringArena& arena) : m_arena(arena) {}

    // target, still empty, takes the text.
    void Get(KvString& target, const wchar_t* text, int length)
    {
        if (length <= 0)
            return;
        if (length > MaxLength)
        {
            m_arena.MakeString(target, text, length);
            return;
        }
        uint32_t hash = 2166136261u;
        for (int i = 0; i < length; ++i)
            hash = (hash ^ static_cast<uint32_t>(text[i])) * 16777619u;
        const uint32_t at = hash & (Slots - 1);
        KvString& slot = m_slots[at];
        // The whole hash first: most texts that differ differ in it.
        if (m_hashes[at] != hash || slot.GetLength() != length ||
            wmemcmp(slot.GetString(), text, static_cast<size_t>(length)) != 0)
        {
            m_arena.MakeString(slot, text, length);
            m_hashes[at] = hash;
        }
        KvStringArena::Share(target, slot);
    }

private:
    KvStringArena& m_arena;
    KvString m_slots[Slots];
    uint32_t m_hashes[Slots] = {};
};

} // namespace

// One pass over the text; every level of the recursion moves the same
// position forward, so the scan never goes back. A level's children wait on
// one shared stack and move into slots of the pool together when the level
// ends.
class CParseJSON::CReader
{
public:
    CReader(const KvString& text, CParseJSON::CNodePool& pool)
        : m_p(text.GetString()), m_n(text.GetLength()), m_pos(0), m_depth(0), m_bTooDeep(false), m_pool(pool),
          m_texts(pool), m_globals(KvStringGlobals::GetInstance())
    {
    }
    ~CReader()
    {
        // Only when the pool ran out of memory half way.
        for (int i = 0; i < m_pending.GetCount(); ++i)
            delete m_pending[i];
    }
    CReader(const CReader&) = delete;
    CReader& operator=(const CReader&) = delete;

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
        while (m_pos < m_n && m_globals->IsSpace(m_p[m_pos]))
            ++m_pos;
    }
    void Step()
    {
        if (m_pos < m_n)
            ++m_pos;
    }
    // What is looked for is mostly a few characters on: those are tried
    // before the search of the rest.
    int FindChar(wchar_t c, int from) const
    {
        const int near = from + 16 < m_n ? from + 16 : m_n;
        for (int i = from; i < near; ++i)
        {
            if (m_p[i] == c)
                return i;
        }
        if (near >= m_n)
            return -1;
        const wchar_t* hit = wmemchr(m_p + near, c, static_cast<size_t>(m_n - near));
        return hit ? static_cast<int>(hit - m_p) : -1;
    }

    void Push(CNode* child)
    {
        if (m_pending.Add(child) < 0)
        {
            delete child;
            throw std::bad_alloc();
        }
    }
    // Hands the children pushed since base to the node, in slots of the pool.
    void Attach(CNode* node, int base)
    {
        const int count = m_pending.GetCount() - base;
        if (count <= 0)
            return;
        CNode** slots = static_cast<CNode**>(m_pool.Allocate(size_t(count) * sizeof(CNode*)));
        std::memcpy(slots, m_pending.GetData() + base, size_t(count) * sizeof(CNode*));
        node->SetChildSlots(slots, count);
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
            CNode* child = new (m_pool) CNode();
            Push(child);
            m_texts.Get(child->m_name, m_p + open + 1, close - open - 1);
            const int colon = FindChar(L':', close + 1);
            m_pos = colon < 0 ? m_n : colon + 1;
            SkipSpace();
            const wchar_t c = At(m_pos);
            if (c == L'{' && m_pos < m_n)
            {
                ParseObject(child);
            }
            else if (c == L'[' && m_pos < m_n)
            {
                Step();
                ParseArray(child);
            }
            else
            {
                ParseValue(child->m_value, L'}');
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
            CNode* child = new (m_pool) CNode();
            child->m_index = index;
            Push(child);
            if (m_pos < m_n && m_p[m_pos] == L'{')
            {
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
                ParseValue(child->m_value, L']');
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
    void QuotedText(KvString& into, int from, int length, bool escaped)
    {
        const wchar_t* text = m_p + from;
        if (!escaped)
        {
            m_texts.Get(into, text, length);
            return;
        }
        if (m_unescaped.size() < size_t(length))
            m_unescaped.resize(size_t(length));
        wchar_t* out = m_unescaped.data();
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
        m_texts.Get(into, out, n);
    }

    // The closing quote: the first one not directly after a backslash; the
    // last character of the text never counts. escaped tells whether a
    // backslash comes before it.
    int ClosingQuote(int from, bool& escaped) const
    {
        const int last = m_n - 1;
        int i = from;
        for (const int near = from + 32 < last ? from + 32 : last; i < near; ++i)
        {
            const wchar_t c = m_p[i];
            if (c == L'"' && (i == 0 || m_p[i - 1] != L'\\'))
                return i;
            if (c == L'\\')
                escaped = true;
        }
        // A long text: quote by quote, then the backslashes before it.
        const int searched = i;
        for (; i < last; ++i)
        {
            const wchar_t* hit = wmemchr(m_p + i, L'"', static_cast<size_t>(last - i));
            if (!hit)
                return -1;
            i = static_cast<int>(hit - m_p);
            if (i == 0 || m_p[i - 1] != L'\\')
            {
                if (!escaped && wmemchr(m_p + searched, L'\\', static_cast<size_t>(i - searched)))
                    escaped = true;
                return i;
            }
        }
        return -1;
    }

    // into, still empty, takes the value.
    void ParseValue(KvString& into, wchar_t bracket)
    {
        SkipSpace();
        if (m_pos >= m_n)
            return;
        if (m_p[m_pos] == L'"')
        {
            const int open = m_pos;
            bool escaped = false;
            const int close = ClosingQuote(open + 1, escaped);
            if (close < 0)
            {
                // An unterminated string ends the parse with the rest as value.
                m_pos = m_n;
                QuotedText(into, open + 1, m_n - open - 1, true);
                return;
            }
            m_pos = close + 1;
            SkipSpace();
            if (m_pos < m_n && m_p[m_pos] == L',')
                ++m_pos;
            QuotedText(into, open + 1, close - open - 1, escaped);
            return;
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
            return;
        m_texts.Get(into, m_p + start, length);
    }

    const wchar_t* m_p;
    int m_n;
    int m_pos;
    int m_depth;
    bool m_bTooDeep;
    CParseJSON::CNodePool& m_pool;
    KvPointerArray<CNode> m_pending;
    CSharedTexts m_texts;
    const KvStringGlobals* m_globals;
    std::vector<wchar_t> m_unescaped;
};

namespace
{

// Path pieces at "\", a trailing empty piece dropped.
void SplitPath(const wchar_t* path, KvStringArray& pieces)
{
    pieces.SplitByChar(path ? path : L"", L'\\');
}

} // namespace

void* CParseJSON::CNode::operator new(size_t size)
{
    void* p = std::malloc(size + sizeof(NodeTag));
    if (!p)
        throw std::bad_alloc();
    NodeTag* tag = static_cast<NodeTag*>(p);
    tag->pool = nullptr;
    return tag + 1;
}

void* CParseJSON::CNode::operator new(size_t size, CNodePool& pool)
{
    NodeTag* tag = static_cast<NodeTag*>(pool.Allocate(size + sizeof(NodeTag)));
    tag->pool = &pool;
    return tag + 1;
}

void CParseJSON::CNode::operator delete(void* p)
{
    if (!p)
        return;
    NodeTag* tag = TagOf(p);
    if (!tag->pool)
        std::free(tag);
}

void CParseJSON::CNode::operator delete(void*, CNodePool&)
{
    // A pooled node whose constructor threw: its memory goes with the pool.
}

CParseJSON::CNodePool* CParseJSON::CNode::GetPool() const
{
    return TagOf(this)->pool;
}

void CParseJSON::CNode::OnChildrenAdded()
{
    if (CNodePool* pool = GetPool())
        pool->MarkCallerNodes();
}

const KvString& CParseJSON::CNode::GetName() const
{
    if (m_index >= 0 && m_name.IsEmpty())
    {
        CNodePool* pool = GetPool();
        if (!pool)
        {
            m_name.SetInt(m_index);
            return m_name;
        }
        // A node of the pool keeps nothing of the heap.
        wchar_t digits[16];
        int count = 0;
        for (unsigned v = static_cast<unsigned>(m_index); count == 0 || v != 0; v /= 10)
            digits[count++] = static_cast<wchar_t>(L'0' + v % 10);
        for (int i = 0; i < count / 2; ++i)
        {
            const wchar_t c = digits[i];
            digits[i] = digits[count - 1 - i];
            digits[count - 1 - i] = c;
        }
        pool->MakeString(m_name, digits, count);
    }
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
    FreeTree();
}

void CParseJSON::FreeTree()
{
    // Every node, text and slot of a parse's own tree lives in the pool.
    if (m_pool.Get() && !m_pool->HasCallerNodes())
        m_root.Detach();
    m_root.Reset();
    m_pool.Reset();
}

void CParseJSON::Reset()
{
    FreeTree();
    m_pool.Set(new CNodePool());
    m_root.Set(new (*m_pool.Get()) CNode());
}

bool CParseJSON::Parse(const KvString& text)
{
    Reset();
    bool parsed;
    {
        // The reader's table of shared texts holds strings of the pool: it
        // goes before the pool can.
        CReader reader(text, *m_pool.Get());
        parsed = reader.Run(m_root.Get());
    }
    if (parsed)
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
