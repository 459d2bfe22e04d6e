// Leading articles ("the", "la", "l'") that sorting may skip at the start of
// a text, and the moved form at the end ("Wanderers, the"). The string
// service owns one and hands it out as its article list; the list is kept in
// the user options under "Properties", value "Articles".
#pragma once

#include "core/CStringHelper.h"
#include "core/KvMap.h"
#include "core/KvString.h"
#include "core/KvStringArray.h"

class KvOptionsKey;

class KvArticles : public IKvArticles
{
public:
    // No articles until the list is loaded or set.
    KvArticles();
    ~KvArticles() override;

    // The default list, used when nothing is stored.
    static const wchar_t* GetDefaultList();

    // Reads "Articles" from the key (empty: the default list), as written.
    void LoadArticles(KvOptionsKey& key);
    // Lower-cases the text and makes it the list (nothing when it is the
    // list already); with save it is written to "Properties".
    void SetArticles(const wchar_t* text, bool save) override;
    int GetLeadingArticleLength(const wchar_t* text) const override;
    int GetTrailingArticleLength(const wchar_t* text, int length) const override;

    const KvString& GetListText() const { return m_listText; }
    const KvStringArray& GetArticles() const { return m_articles; }

private:
    KvArticles(const KvArticles&) = delete;
    KvArticles& operator=(const KvArticles&) = delete;

    void Rebuild();

    KvString m_listText;
    KvStringArray m_articles;
    KvStringCRCUniqueList m_exclusions;
    KvUniqueList<uint32_t, uint32_t> m_firstChars;
    KvUniqueList<uint32_t, uint32_t> m_lastChars;
};
