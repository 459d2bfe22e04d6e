/*
 * Recognises articles at the start of a text ("The Wall") or moved to its end ("Wanderers, the")
 * and returns how many characters a caller may skip. LoadArticles and SetArticles replace the list
 * text and then call Rebuild, which derives the article, exclusion and first and last character
 * lists from it. Both lookups test the character lists first, so most unsuitable texts are
 * rejected without comparing articles.
 */
#include "app/KvArticles.h"

#include "core/KvStringGlobals.h"
#include "runtime/KvLog.h"
#include "settings/KvOptionsKey.h"

#include <cwchar>

namespace {

const wchar_t kDefaultArticles[] =
    L"a;an;the;ein;eine;das;der;die;el;il;la;las;le;les;los;un;une;de l';de la;des;du;l';la;le;les;un;une";

} // namespace

KvArticles::KvArticles() {}

KvArticles::~KvArticles() {}

const wchar_t* KvArticles::GetDefaultList()
{
    return kDefaultArticles;
}

void KvArticles::LoadArticles(KvOptionsKey& key)
{
    KvString list = key.ReadString(L"Articles", L"", 0, nullptr);
    // A missing value and a stored empty one look the same here, so both give the default list.
    if (list.IsEmpty())
        list = kDefaultArticles;
    m_listText = list;
    Rebuild();
}

void KvArticles::SetArticles(const wchar_t* text, bool save)
{
    KvString lower(text ? text : L"");
    lower.MakeLower();
    // Compared after lower-casing, so "The;A" equals a current list of "the;a" and nothing is
    // rebuilt or written.
    if (lower == m_listText)
        return;
    CLogScope scope(KV_LOG_GENERAL, L"KvArticles::SetArticles");
    scope.LogFormat4(L"Setting articles to: %s", lower);
    if (save)
    {
        KvOptionsKey key(L"Properties");
        key.WriteString(L"Articles", lower, 0, nullptr);
    }
    m_listText = lower;
    Rebuild();
}

void KvArticles::Rebuild()
{
    KvStringArray pieces;
    pieces.Split(m_listText, L";");
    m_articles.RemoveAll();
    m_exclusions.RemoveAll();
    m_firstChars.RemoveAll();
    m_lastChars.RemoveAll();
    for (int i = 0; i < pieces.GetCount(); ++i)
    {
        KvString piece = pieces[i];
        piece.Trim();
        if (piece.IsEmpty())
            continue;
        // A leading '-' marks a whole text that must keep its article: "-the the" protects the
        // text "the the". A lone '-' is dropped.
        if (piece[0] == L'-')
        {
            KvString rest = piece.MidFrom(1);
            if (!rest.IsEmpty())
                m_exclusions.Add(rest);
            continue;
        }
        // The default list itself repeats entries such as "la" and "un"; each is kept once.
        if (m_articles.Contains(piece, false))
            continue;
        m_articles.Add(piece);
        m_firstChars.Add(uint32_t(piece[0]));
        m_lastChars.Add(uint32_t(piece[piece.GetLength() - 1]));
    }
}

int KvArticles::GetLeadingArticleLength(const wchar_t* text) const
{
    const wchar_t* t = text ? text : L"";
    if (!m_firstChars.Contains(uint32_t(KvFoldChar(t[0]))))
        return 0;
    for (int i = 0; i < m_articles.GetCount(); ++i)
    {
        const KvString& article = m_articles[i];
        const int length = article.GetLength();
        int k = 0;
        // The text ends at its 0, which no article holds, so this never
        // reads past it.
        while (k < length && article[k] == KvFoldChar(t[k]))
            ++k;
        if (k < length)
            continue;
        // The space is skipped too, so "The Wall" gives 4. "Theory" matches "the" but goes on with
        // 'o', so it falls through and gives 0.
        if (t[length] == L' ')
        {
            if (m_exclusions.Contains(t))
                return 0;
            return length + 1;
        }
        // Elided articles join the next word without a space: "L'amour" gives 2.
        if (article == L"'" || article == L"\"" || article.EndsWith(L"l'", true))
            return length;
    }
    return 0;
}

// A negative length means the whole text. The result counts the comma and space as well:
// "Wanderers, the" has 14 characters, "the" starts at 11, and the result 5 leaves "Wanderers".
int KvArticles::GetTrailingArticleLength(const wchar_t* text, int length) const
{
    const wchar_t* t = text ? text : L"";
    // A count beyond the terminator is cut to the text, so nothing past
    // its end is read.
    int count = length < 0 ? int(wcslen(t)) : int(wcsnlen(t, size_t(length)));
    if (count <= 0)
        return 0;
    if (!m_lastChars.Contains(uint32_t(KvFoldChar(t[count - 1]))))
        return 0;
    for (int i = 0; i < m_articles.GetCount(); ++i)
    {
        const KvString& article = m_articles[i];
        const int a = article.GetLength();
        // Requires at least one character before the comma, which also keeps the index start - 2
        // below from going negative.
        if (a + 2 >= count)
            continue;
        const int start = count - a;
        int k = 0;
        while (k < a && article[k] == KvFoldChar(t[start + k]))
            ++k;
        if (k == a && t[start - 1] == L' ' && t[start - 2] == L',')
            return a + 2;
    }
    return 0;
}
