// The translation service over a "Language.txt" of the fuzzer's making: the
// input up to its first zero byte is the file (read from a language folder
// the way the service reads one), the rest a user-interface text (UTF-8) to
// translate; bit 0 of the first byte also collects the phrases. Each line
// of the file is translated too. A translation stands only for a phrase
// whose conversions ("%s", "%5.2f") it repeats in order, so a text that is
// one phrase and holds conversions keeps exactly them.
#include "FuzzSupport.h"

#include "app/CTranslationHelper.h"
#include "tests/common/KvStringTestSupport.h"
#include "tests/common/KvTestSupport.h"

#include <cwchar>

#include <sys/stat.h>

namespace {

using fuzzing::Check;

std::string g_folder;

// A text the service takes as one phrase: none of the characters that end
// a phrase, no "..." or " - ", and no translator's note (dropped whole).
bool IsOnePhrase(const KvString& text)
{
    return !wcspbrk(text.GetString(), L"\t\n\r;\\|:") && text.Find(L"...") < 0 && text.Find(L" - ") < 0 &&
           text.Find(L"^^") < 0;
}

void CheckTranslation(CTranslationHelper& helper, const KvString& text)
{
    const KvString translated = helper.Translate(text);
    const KvStringArray before = CTranslationHelper::Placeholders(text);
    if (before.GetCount() == 0 || !IsOnePhrase(text))
        return;
    const KvStringArray after = CTranslationHelper::Placeholders(translated);
    Check(after.GetCount() == before.GetCount());
    for (int i = 0; i < before.GetCount(); ++i)
        Check(after[i] == before[i]);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_folder = fuzzing::StartInThrowAwayHome("kvtranslationfuzz", true) + "French";
    Check(mkdir(g_folder.c_str(), 0700) == 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1 << 20))
        return 0;
    static CTranslationHelper* helper = new CTranslationHelper(); // kept, as the tool library keeps it
    const fuzzing::CInputParts parts = fuzzing::SplitAtZero(data + 1, size - 1);
    kvtest::WriteFile(g_folder + "/Language.txt", parts.first);
    helper->SetCollectPhrases((data[0] & 1) != 0);
    helper->LoadLanguageFolder(kvtest::FromUTF8(g_folder), true);
    helper->GetPhraseCount();
    const KvStringArray collected = helper->GetCollectedPhrases();
    for (int i = 0; i < collected.GetCount() && i < 256; ++i)
        CheckTranslation(*helper, collected[i]);

    const KvString text = kvtest::FromUTF8(parts.second);
    CheckTranslation(*helper, text);
    CTranslationHelper::RemoveNotes(text);
    CTranslationHelper::PhraseKey(text.GetString());
    for (const wchar_t* phrase : {L"Path: %s\r\nVersion: %s", L"Downloading %d of %d", L"Retrieving orders...",
                                  L"Information", L"%s (%s)", L"^^note^^Cancel"})
        CheckTranslation(*helper, phrase);
    return 0;
}
