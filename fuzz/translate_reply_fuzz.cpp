// The translation builder's reading of a web translation reply: the bytes
// are the page as the loader decodes it (the encoding detected), and the
// answer cut out of it must stay on one line of "Language.txt": no line
// break or tab, no white space at its ends and no placeholder token left,
// whatever the case the page spells it in.
#include "FuzzSupport.h"

#include "ui/menus/CTranslationBuilder.h"

#include <cwctype>

using fuzzing::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    KvString page;
    page.SetFromBytes(data, (int64_t)size, 0);
    const KvString answer = CTranslationBuilder::ParseReply(page);
    for (int i = 0; i < answer.GetLength(); ++i)
        Check(answer[i] != L'\r' && answer[i] != L'\n' && answer[i] != L'\t');
    if (!answer.IsEmpty())
    {
        Check(answer[0] != L' ' && answer[answer.GetLength() - 1] != L' ');
        KvString trimmed(answer);
        trimmed.Trim();
        Check(trimmed == answer);
    }
    for (const wchar_t* token : {L"abugadodoa", L"abugadodob", L"abugadodoc", L"abugadodod", L"abugadodoe",
                                 L"abugadodof", L"abugadodog", L"abugadodoh", L"abugadodoi"})
        Check(answer.FindTextNoCase(token) < 0);
    // The answer is made of the page's pieces: a page without the result
    // part gives none.
    if (page.FindTextNoCase(L"<span id=result_box") < 0)
        Check(answer.IsEmpty());
    return 0;
}
