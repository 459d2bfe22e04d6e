#include "web/CParseJSON.h"

#include "core/KvStringArray.h"
#include "core/KvStringGlobals.h"

namespace
{

// One pass over the text; every level of the recursion moves the same
// position forward, so the scan never goes back.
class CJSONReader
{
public:
    explicit CJSONReader(const KvString& text)
        : m_text(text), m_p(text.GetString()), m_n(text.GetLength()), m_pos(0), m_depth(0),
          m_bTooDeep(false)
    {
    }

    bool Run(CParseJSON::CNode* root)
    {
        const int brace = m_text.Find(L'{');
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
        for (int i = from; i < m_n; ++i)
        {
            if (m_p[i] == c)
                return i;
        }
        return -1;
    }

    // Position at a "{".
    void ParseObject(CParseJSON::CNode* node)
    {
        if (++m_depth > CParseJSON::MaxDepth)
        {
            m_bTooDeep = true;
            m_pos = m_n;
            --m_depth;
            return;
        }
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
            KvString key(m_p + open + 1, close - open - 1);
            const int colon = FindChar(L':', close + 1);
            m_pos = colon < 0 ? m_n : colon + 1;
            SkipSpace();
            const wchar_t c = At(m_pos);
            if (c == L'{' && m_pos < m_n)
            {
                CParseJSON::CNode* child = new CParseJSON::CNode(key, KvString());
                node->AddChild(child);
                ParseObject(child);
            }
            else if (c == L'[' && m_pos < m_n)
            {
                Step();
                CParseJSON::CNode* child = new CParseJSON::CNode(key, KvString());
                node->AddChild(child);
                ParseArray(child);
            }
            else
            {
                node->AddChild(new CParseJSON::CNode(key, ParseValue(L'}')));
            }
            if (m_bTooDeep)
                break;
        }
        Step();
        SkipSpace();
        --m_depth;
    }

    // Position just after a "[". A "[" inside is not a nested array: the
    // element is read as an unquoted value.
    void ParseArray(CParseJSON::CNode* node)
    {
        int index = 0;
        while (m_pos < m_n && m_p[m_pos] != L']')
        {
            SkipSpace();
            if (m_pos < m_n && m_p[m_pos] == L'{')
            {
                CParseJSON::CNode* child = new CParseJSON::CNode(KvStringFromInt(index), KvString());
                node->AddChild(child);
                ParseObject(child);
                if (m_bTooDeep)
                    return;
                SkipSpace();
                if (m_pos < m_n && m_p[m_pos] == L',')
                    ++m_pos;
            }
            else
            {
                node->AddChild(new CParseJSON::CNode(KvStringFromInt(index), ParseValue(L']')));
            }
            ++index;
        }
        Step();
        SkipSpace();
    }

    KvString ParseValue(wchar_t bracket)
    {
        SkipSpace();
        if (m_pos >= m_n)
            return KvString();
        if (m_p[m_pos] == L'"')
        {
            const int open = m_pos;
            // The closing quote is the first one not directly after a
            // backslash; the last character of the text never counts.
            const int close = m_text.FindUnescapedChar(L'"', L'\\', open + 1);
            KvString value;
            if (close < 0)
            {
                // An unterminated string ends the parse with the rest as value.
                value = KvString(m_p + open + 1, m_n - open - 1);
                m_pos = m_n;
            }
            else
            {
                value = KvString(m_p + open + 1, close - open - 1);
                m_pos = close + 1;
                SkipSpace();
                if (m_pos < m_n && m_p[m_pos] == L',')
                    ++m_pos;
            }
            if (value.Find(L'\\') >= 0)
                value.UnescapeChars(L'\\');
            return value;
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
        KvString value(m_p + start, end - start);
        m_pos = end < m_n && !atBracket ? end + 1 : end;
        if (value.CompareNoCase(L"null") == 0)
            value.Empty();
        return value;
    }

    const KvString& m_text;
    const wchar_t* m_p;
    int m_n;
    int m_pos;
    int m_depth;
    bool m_bTooDeep;
};

// Path pieces at "\", a trailing empty piece dropped.
void SplitPath(const wchar_t* path, KvStringArray& pieces)
{
    pieces.SplitByChar(path ? path : L"", L'\\');
}

} // namespace

CParseJSON::CNode* CParseJSON::CNode::FindChild(const wchar_t* name) const
{
    const int count = GetChildCount();
    for (int i = 0; i < count; ++i)
    {
        CNode* child = GetChildAt(i);
        if (child && child->m_name.CompareNoCase(name) == 0)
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

CParseJSON::~CParseJSON() {}

void CParseJSON::Reset()
{
    m_root.Set(new CNode());
}

bool CParseJSON::Parse(const KvString& text)
{
    Reset();
    CJSONReader reader(text);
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
