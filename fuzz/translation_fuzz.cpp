// The translation service over a "Language.txt" of the fuzzer's making: the
// input up to its first zero byte is the file (read from a language folder
// the way the service reads one), the rest a user-interface text (UTF-8) to
// translate; bit 0 of the first byte also collects the phrases. Each line
// of the file is translated too. A translation stands only for a phrase
// whose conversions ("%s", "%5.2f") it repeats in order, so a text that is
// one phrase and holds conversions keeps exactly them.
#include "app/CTranslationHelper.h"
#include "settings/KvOptionsKey.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

CSettingsFileOptionsHelper* NoSettings(const wchar_t*, bool)
{
    return nullptr;
}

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
    if (after.GetCount() != before.GetCount())
        std::abort();
    for (int i = 0; i < before.GetCount(); ++i)
    {
        if (after[i] != before[i])
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char home[] = "/tmp/kvtranslationfuzzXXXXXX";
    if (!mkdtemp(home))
        std::abort();
    setenv("HOME", home, 1);
    setenv("QUORVANE_INSTALL_DIR", home, 1);
    KvSetOptionsHelperFactory(&NoSettings);
    g_folder = std::string(home) + "/French";
    if (mkdir(g_folder.c_str(), 0700) != 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1 << 20))
        return 0;
    static CTranslationHelper* helper = new CTranslationHelper(); // kept, as the tool library keeps it
    const char* rest = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    const char* zero = static_cast<const char*>(std::memchr(rest, 0, length));
    const size_t fileLength = zero ? size_t(zero - rest) : length;
    {
        std::ofstream out(g_folder + "/Language.txt", std::ios::binary | std::ios::trunc);
        out.write(rest, std::streamsize(fileLength));
        if (!out)
            std::abort();
    }
    helper->SetCollectPhrases((data[0] & 1) != 0);
    KvString folder;
    folder.SetUTF8(g_folder.c_str(), int(g_folder.size()));
    helper->LoadLanguageFolder(folder, true);
    helper->GetPhraseCount();
    const KvStringArray collected = helper->GetCollectedPhrases();
    for (int i = 0; i < collected.GetCount() && i < 256; ++i)
        CheckTranslation(*helper, collected[i]);

    KvString text;
    if (zero)
        text.SetUTF8(zero + 1, int(length - fileLength - 1));
    CheckTranslation(*helper, text);
    CTranslationHelper::RemoveNotes(text);
    CTranslationHelper::PhraseKey(text.GetString());
    for (const wchar_t* phrase : {L"Path: %s\r\nVersion: %s", L"Downloading %d of %d", L"Retrieving orders...",
                                  L"Information", L"%s (%s)", L"^^note^^Cancel"})
        CheckTranslation(*helper, phrase);
    return 0;
}
