// The string service: comparison and sorting of texts, and matching a pattern
// inside a text with word and position rules.
#pragma once

#include "core/KvString.h"
#include "core/KvTypes.h"

#include <atomic>

// Leading and trailing articles ("the", "l'") that sorting may ignore. The
// list and its storage belong to a higher subsystem, which hands the helper
// an implementation; without one no text has an article.
class IKvArticles
{
public:
    virtual ~IKvArticles() {}
    // Replaces the list (saving it when asked).
    virtual void SetArticles(const wchar_t* text, bool save) = 0;
    // Leading characters to skip; 0 when there is no article.
    virtual int GetLeadingArticleLength(const wchar_t* text) const = 0;
    // Trailing ", article" characters; length < 0 means the whole text.
    virtual int GetTrailingArticleLength(const wchar_t* text, int length) const = 0;
};

class CStringHelper
{
public:
    // Comparison mode bits; the low bits of find flags are the same.
    enum
    {
        CompareFoldCase = 0x1,
        CompareStripAccents = 0x2,
        CompareSkipPunctuation = 0x8,  // leading ! " # $ ' ( ) * ? [ ] _
        CompareNumbers = 0x200         // runs of digits by their value
    };
    // Sort option bits.
    enum
    {
        SortUseSortFlags = 0x1000  // empty values last, as the sort flags say
    };
    // Find flags on top of the comparison mode.
    enum
    {
        FindAtStart = 0x10000,
        FindToEnd = 0x20000,
        FindWordStart = 0x40000,
        FindWordEnd = 0x80000,
        FindEmptyMatchesEmpty = 0x100000
    };
    // Indexes of GetDefaultFlags.
    enum
    {
        DefaultSortMode = 0,
        DefaultFindFlags = 1,
        DefaultSortOptions = 2
    };

    CStringHelper();
    virtual ~CStringHelper();

    CStringHelper(const CStringHelper&) = delete;
    CStringHelper& operator=(const CStringHelper&) = delete;

    // Reads the sort flags from the settings. Core has no settings store, so
    // this resets them to their defaults (ignore articles off, empty values
    // last on); the tool library's helper overrides it.
    virtual void LoadSettings();

    void SetSortFlags(bool ignoreArticles, bool emptyValuesLast);
    bool GetIgnoreArticles() const { return m_ignoreArticles.load(); }
    bool GetEmptyValuesLast() const { return m_emptyValuesLast.load(); }

    // The article list in use; not owned, null for none.
    void SetArticlesService(IKvArticles* articles) { m_articles.store(articles); }
    IKvArticles* GetArticlesService() const { return m_articles.load(); }
    // Forward to the article list; nothing or 0 without one.
    void SetArticles(const wchar_t* text, bool save);
    int GetLeadingArticleLength(const wchar_t* text) const;
    int GetTrailingArticleLength(const wchar_t* text, int length) const;

    // Stored defaults by index (0 for an unknown index).
    int GetDefaultFlags(int index) const;

    // Three-way comparison: negative, 0 or positive. mode -1 is the default
    // sort mode, options -1 the default sort options. With ignore articles
    // set, a leading article of either text is skipped. With descending order
    // the result is negated, except that empty values stay last under
    // SortUseSortFlags.
    int Compare(const wchar_t* a, const wchar_t* b, int mode = -1, bool ascending = true, int options = -1) const;
    // The sort collation: the default sort mode with SortUseSortFlags added.
    int CompareForSort(const wchar_t* a, const wchar_t* b, bool ascending = true, int options = -1) const;

    // Position of the pattern in the text (comparison mode from the low bits,
    // positions in the original text); -1 when absent. flags -1: the default
    // find flags. An empty pattern matches only an empty text, and only with
    // FindEmptyMatchesEmpty.
    int Find(const wchar_t* text, const wchar_t* pattern, int flags = -1) const;

    // True when every space-separated word of the filter is found in the text
    // ignoring case; an empty filter gives true.
    bool ContainsAllWords(const wchar_t* text, const wchar_t* filter) const;
    // Optional sign, digits, one decimal point or comma, optional exponent.
    static bool IsNumber(const wchar_t* text);
    // True when the text begins with the pattern ignoring case and leading
    // punctuation (and a leading article when ignore articles is set); false
    // when either is empty.
    bool StartsWithText(const wchar_t* text, const wchar_t* pattern) const;

    // Sorts count strings in place by Compare (mode 4: CompareForSort).
    void Sort(KvString* items, int count, int mode = -1, bool ascending = true) const;

    // The character the comparison uses for c under the mode bits.
    static wchar_t SortChar(wchar_t c, int mode);
    static bool IsIgnoredLeadingChar(wchar_t c);

    // The helper the string arrays sort with (creating a helper installs
    // their mode 1 and mode 4 comparisons): the latest one created, or a
    // built-in one with default settings.
    static CStringHelper* GetCurrent();

private:
    const wchar_t* SkipArticle(const wchar_t* text) const;

    std::atomic<bool> m_ignoreArticles;
    std::atomic<bool> m_emptyValuesLast;
    std::atomic<IKvArticles*> m_articles;
    int m_defaults[3];
};
