// The spell-checker front: every word is accepted, the dictionary paths of
// the current language (or English), opening, closing and the loader thread.
#include "app_test_env.h"

#include "app/CSpellChecker.h"
#include "app/ITranslationHelper.h"
#include "core/KvTextConvert.h"

#include <memory>
#include <string>

namespace
{

std::wstring W(const KvString& text)
{
    return std::wstring(text.GetString(), size_t(text.GetLength()));
}

// Only the two questions the front asks are answered.
class FakeTranslation : public ITranslationHelper
{
public:
    std::wstring folder;
    std::wstring language = L"English";

    void TranslateText(IKvDllString&) override {}
    void TranslateTextEx(IKvDllString&, int) override {}
    void Reserved() override {}
    wchar_t* GetLanguages(int* current) override
    {
        if (current)
            *current = -1;
        return SysAllocString(L"");
    }
    wchar_t* GetLanguage() override { return SysAllocString(language.c_str()); }
    wchar_t* GetLanguageCode() override { return SysAllocString(L""); }
    wchar_t* GetDefaultLanguage() override { return SysAllocString(L"English"); }
    wchar_t* GetLanguagesFolder() override { return SysAllocString(folder.c_str()); }
    int GetGeneration() override { return 0; }
    void SetLanguage(const wchar_t*, bool, bool) override {}
    void LoadLanguageFolder(const wchar_t*, bool) override {}
    bool BuildTranslation() override { return false; }
    void ShowLanguagePicker() override {}
    void SetCollectPhrases(bool) override {}
    void MarkWindow(uint32_t) override {}
    bool GetMetric() override { return true; }
    void SetMetric(bool) override {}
};

FakeTranslation* g_translation = nullptr;
ITranslationHelper* TestTranslation()
{
    return g_translation;
}

class CountingCallback : public ISpellCheckerCallback
{
public:
    int calls = 0;
    void OnSpellCheckerLoaded(ISpellChecker*, bool) override { ++calls; }
};

class SpellCheckerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_env.reset(new AppTestEnv);
        m_translation.folder = AppTestEnv::Wide(m_env->Install() + "Data/Languages/").GetString();
        g_translation = &m_translation;
        CSpellChecker::SetTranslationSource(&TestTranslation);
    }
    void TearDown() override
    {
        CSpellChecker::SetTranslationSource(nullptr);
        g_translation = nullptr;
        m_env.reset();
    }
    void Dictionary(const char* language, const char* file)
    {
        AppTestEnv::WriteFile(m_env->Install() + "Data/Languages/" + language + "/" + file, "x");
    }
    std::wstring LanguagesFolder() const { return m_translation.folder; }

    std::unique_ptr<AppTestEnv> m_env;
    FakeTranslation m_translation;
};

} // namespace

TEST_F(SpellCheckerTest, EveryWordIsAccepted)
{
    std::unique_ptr<CSpellChecker> checker(KvCreateSpellChecker());
    ISpellChecker* face = checker.get();
    wchar_t* suggestions = nullptr;
    for (const wchar_t* word : {L"word", L"xqzzv", L"", L"\U0001F600"})
    {
        EXPECT_TRUE(face->CheckWord(word, nullptr, false, false));
        EXPECT_TRUE(face->CheckWord(word, &suggestions, false, true));
        EXPECT_EQ(nullptr, suggestions);
        EXPECT_TRUE(face->CheckWord(word, nullptr, true, true));
    }
    EXPECT_TRUE(face->CheckWord(nullptr, nullptr, false, false));
}

TEST_F(SpellCheckerTest, PathsOfTheCurrentLanguageOrEnglish)
{
    m_translation.language = L"Spanish";
    Dictionary("Spanish", "Dictionary.aff");
    Dictionary("Spanish", "Dictionary.dic");
    const std::wstring user = W(AppTestEnv::Wide(m_env->Home() + "/.tavrin/Generic/Languages/Dictionary.user"));

    CSpellChecker checker;
    EXPECT_EQ(1, checker.OpenForCurrentLanguage(true, nullptr));
    EXPECT_EQ(LanguagesFolder() + L"Spanish/Dictionary.aff", W(checker.GetAffixPath()));
    EXPECT_EQ(LanguagesFolder() + L"Spanish/Dictionary.dic", W(checker.GetDictionaryPath()));
    EXPECT_EQ(user, W(checker.GetUserDictionaryPath()));

    // With one of the two missing, both name the English folder.
    m_translation.language = L"German";
    Dictionary("German", "Dictionary.aff");
    EXPECT_EQ(1, checker.OpenForCurrentLanguage(false, nullptr));
    EXPECT_EQ(LanguagesFolder() + L"English/Dictionary.aff", W(checker.GetAffixPath()));
    EXPECT_EQ(LanguagesFolder() + L"English/Dictionary.dic", W(checker.GetDictionaryPath()));
}

TEST_F(SpellCheckerTest, NoTranslationServiceLeavesItClosed)
{
    g_translation = nullptr;
    CSpellChecker checker;
    EXPECT_EQ(0, checker.OpenForCurrentLanguage(true, nullptr));
    EXPECT_EQ(L"", W(checker.GetAffixPath()));
    EXPECT_EQ(0, checker.GetStartCount());
}

TEST_F(SpellCheckerTest, OpenReplacesAndCloseForgets)
{
    CountingCallback first, second;
    CSpellChecker checker;
    EXPECT_EQ(1, checker.Open(L"/a.aff", L"/a.dic", L"/a.user", true, &first));
    EXPECT_FALSE(checker.IsRunning());  // waited for the loader thread
    EXPECT_EQ(1, checker.GetStartCount());
    EXPECT_EQ(&first, checker.GetCallback());

    EXPECT_EQ(1, checker.Open(L"/b.aff", L"/b.dic", L"/b.user", false, &second));
    EXPECT_EQ(L"/b.aff", W(checker.GetAffixPath()));
    EXPECT_EQ(L"/b.dic", W(checker.GetDictionaryPath()));
    EXPECT_EQ(L"/b.user", W(checker.GetUserDictionaryPath()));
    EXPECT_EQ(&second, checker.GetCallback());

    EXPECT_EQ(1, checker.Close());
    EXPECT_FALSE(checker.IsRunning());
    EXPECT_EQ(L"", W(checker.GetAffixPath()));
    EXPECT_EQ(nullptr, checker.GetCallback());
    EXPECT_EQ(0, first.calls + second.calls);
}

TEST_F(SpellCheckerTest, DeletedRightAfterOpenCallsNobody)
{
    CountingCallback callback;
    for (int i = 0; i < 20; ++i)
    {
        std::unique_ptr<ISpellChecker> checker(KvCreateSpellChecker());
        EXPECT_EQ(1, checker->Open(L"/a.aff", L"/a.dic", L"/a.user", false, &callback));
    }
    EXPECT_EQ(0, callback.calls);
}

TEST_F(SpellCheckerTest, LoadedMessageReachesTheCallbackOnlyWhileOpen)
{
    // What the main thread would deliver, handed over directly.
    struct Probe : public CSpellChecker
    {
        int Deliver(KvWParam message) { return OnMainThreadMessage(message, 0); }
    };
    CountingCallback callback;
    Probe checker;
    EXPECT_EQ(1, checker.Open(L"/a.aff", L"/a.dic", L"/a.user", true, &callback));
    EXPECT_EQ(1, checker.Deliver(2));
    EXPECT_EQ(0, callback.calls);
    EXPECT_EQ(1, checker.Deliver(1));
    EXPECT_EQ(1, callback.calls);
    checker.Close();
    EXPECT_EQ(1, checker.Deliver(1));
    EXPECT_EQ(1, callback.calls);
}
