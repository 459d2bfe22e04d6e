// The edit field's candidates folded once for matching: every position they
// give is the one the string service's Find gives for the same text, word
// and flags, in single-byte and in wide storage, and the fold is made again
// only when the list or the comparison changes.
#include "common/KvStringTestSupport.h"
#include "core/CStringHelper.h"
#include "ui/edit/KvSuggestionMatch.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using kvtest::Narrow;

const int kFoldCase = CStringHelper::CompareFoldCase;
const int kStripAccents = CStringHelper::CompareStripAccents;
const int kSkip = CStringHelper::CompareSkipPunctuation;

KvStringArray Texts(const std::vector<std::wstring>& texts)
{
    KvStringArray array;
    for (const std::wstring& text : texts)
        array.Add(KvString(text.c_str(), int(text.size())));
    return array;
}

// Every text against every word under every comparison: Find and the first
// match of the whole list agree with CStringHelper::Find.
void ExpectAgreement(const std::vector<std::wstring>& texts, const std::vector<std::wstring>& words)
{
    const CStringHelper* service = CStringHelper::GetCurrent();
    const KvStringArray array = Texts(texts);
    for (int mode : {0, kFoldCase, kStripAccents, kFoldCase | kStripAccents})
    {
        KvFoldedCandidates folded;
        folded.Prepare(array, mode);
        for (bool skip : {false, true})
        {
            for (const std::wstring& word : words)
            {
                const std::vector<wchar_t> pattern = folded.FoldPattern(word.c_str(), skip);
                std::vector<int> firsts(texts.size(), -1);
                folded.ForEachFirstMatch(pattern, skip, [&](int i, int position) {
                    firsts[size_t(i)] = position;
                    return true;
                });
                const int flags = mode | (skip ? kSkip : 0);
                for (size_t i = 0; i < texts.size(); ++i)
                {
                    const wchar_t* text = array[int(i)].GetString();
                    const std::string what = "'" + Narrow(text) + "' / '" + Narrow(word.c_str()) + "' mode " +
                                             std::to_string(mode) + (skip ? " skipping" : "");
                    const int expected = service->Find(text, word.c_str(), flags);
                    EXPECT_EQ(expected, folded.Find(int(i), pattern, skip, false)) << what;
                    EXPECT_EQ(expected, firsts[i]) << what << " (first match of the list)";
                    EXPECT_EQ(service->Find(text, word.c_str(), flags | CStringHelper::FindWordEnd),
                              folded.Find(int(i), pattern, skip, true))
                        << what << " (whole word)";
                }
            }
        }
    }
}

TEST(SuggestionMatchTest, FindAgreesWithTheStringService)
{
    const std::vector<std::wstring> texts = {
        L"Élan vital",
        L"cafe CAFÉ café",
        L"((ab ab",     // a match inside the skipped punctuation does not count
        L"_Under score",
        L"ab(ab",       // only leading punctuation is skipped
        L"",
        L"(((",
        L"tab\tend ab",
        L"word",
        std::wstring(L"before\0after ab", 15),  // read up to the zero, as Find reads it
        L"Straße STRASSE",
        L"ÅNGSTRÖM angström",
        L"ab",
    };
    const std::vector<std::wstring> words = {L"ab", L"(ab", L"((", L"", L"elan", L"ÉLAN", L"café", L"cafe",
                                             L"under", L"_under", L"end", L"word", L"words", L"after", L"ß",
                                             L"angstrom", L"tab", L"b"};
    // Latin-1 texts fold into single bytes ...
    ExpectAgreement(texts, words);
    // ... and one text beyond it (and beyond 16 bits) makes the storage wide.
    std::vector<std::wstring> wide = texts;
    wide.push_back(L"Ωmega \u0130stanbul \U0001F600 smile");
    std::vector<std::wstring> wideWords = words;
    for (const wchar_t* w : {L"ωmega", L"\u0130stanbul", L"istanbul", L"\U0001F600 s", L"smile"})
        wideWords.push_back(w);
    ExpectAgreement(wide, wideWords);
}

TEST(SuggestionMatchTest, GeneratedTextsAgreeWithTheStringService)
{
    // Short texts over a small alphabet, so that words occur often, at the
    // start, after punctuation and at the end.
    const wchar_t alphabet[] = L"aAbB éÉ(_!ß\u0130\u212Ak";
    const int letters = int(sizeof(alphabet) / sizeof(alphabet[0])) - 1;
    std::mt19937 random(93);
    std::vector<std::wstring> texts, words;
    for (int i = 0; i < 300; ++i)
    {
        std::wstring text;
        for (int n = int(random() % 9); n > 0; --n)
            text += alphabet[random() % letters];
        texts.push_back(text);
    }
    for (int i = 0; i < 40; ++i)
    {
        std::wstring word;
        for (int n = 1 + int(random() % 3); n > 0; --n)
            word += alphabet[random() % letters];
        words.push_back(word);
    }
    ExpectAgreement(texts, words);
}

TEST(SuggestionMatchTest, TheFoldIsKeptWhileTheListStaysTheSame)
{
    const KvStringArray list = Texts({L"alpha", L"beta", L"gamma"});
    KvFoldedCandidates folded;
    folded.Prepare(list, kFoldCase | kStripAccents);
    EXPECT_EQ(1, folded.GetFoldCount());
    folded.Prepare(list, kFoldCase | kStripAccents);
    EXPECT_EQ(1, folded.GetFoldCount()) << "the same strings";
    folded.Prepare(Texts({L"alpha", L"beta", L"gamma"}), kFoldCase | kStripAccents);
    EXPECT_EQ(1, folded.GetFoldCount()) << "copies of the same texts";

    struct Case
    {
        const char* what;
        KvStringArray texts;
        int mode;
    };
    const Case changes[] = {
        {"a text changed", Texts({L"alpha", L"beta", L"delta"}), kFoldCase | kStripAccents},
        {"a text more", Texts({L"alpha", L"beta", L"delta", L"eta"}), kFoldCase | kStripAccents},
        {"another comparison", Texts({L"alpha", L"beta", L"delta", L"eta"}), kFoldCase},
    };
    int folds = 1;
    for (const Case& c : changes)
    {
        folded.Prepare(c.texts, c.mode);
        EXPECT_EQ(++folds, folded.GetFoldCount()) << c.what;
        EXPECT_EQ(c.texts.GetCount(), folded.GetCount()) << c.what;
    }
    // The last fold answers for the last list.
    const std::vector<wchar_t> eta = folded.FoldPattern(L"ETA", false);
    EXPECT_EQ(-1, folded.Find(2, folded.FoldPattern(L"gamma", false), false, false));
    EXPECT_EQ(0, folded.Find(3, eta, false, false));
    EXPECT_EQ(1, folded.Find(1, eta, false, false));
    EXPECT_EQ(-1, folded.Find(2, eta, false, false));
}

}  // namespace
