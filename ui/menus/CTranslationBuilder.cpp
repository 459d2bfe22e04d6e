#include "ui/menus/CTranslationBuilder.h"

#include "app/ITranslationHelper.h"
#include "core/KvTextConvert.h"
#include "settings/CProductURLs.h"
#include "system/KvFileSystem.h"
#include "system/KvSharedTools.h"
#include "ui/menus/KvMessageBoxHelper.h"
#include "web/CFileLoader.h"

#include <memory>
#include <string>

namespace {

// In the order they are put in: "'%s'" before "%s".
const wchar_t* const kTokens[][2] = {
    {L"'%s'", L"abugadodof"}, {L"%s", L"abugadodoa"},   {L"%d", L"abugadodob"},
    {L"%.1f", L"abugadodoc"}, {L"%.2f", L"abugadodod"}, {L"%.3f", L"abugadodoe"},
    {L"%02d", L"abugadodog"}, {L"%03d", L"abugadodoh"}, {L"0x%2x", L"abugadodoi"},
};
// The order in which tokens turn back into format codes.
const int kRestoreOrder[] = {1, 2, 3, 4, 5, 0, 6, 7, 8};

const wchar_t kUntranslated[] = L"#!";
const wchar_t kLineEnd[] = L"\r\n";

KvString FromBlock(wchar_t* block)
{
    KvString text(block ? block : L"");
    SysFreeString(block);
    return text;
}

// One piece of a reply decoded: the bytes of a page read as 8-bit text are
// UTF-8 again; a page the loader already decoded (characters above 255, or
// no UTF-8 sequence among the low bytes) is left as it is.
void DecodePiece(KvString& piece)
{
    std::string bytes;
    bytes.reserve((size_t)piece.GetLength());
    for (int i = 0; i < piece.GetLength(); ++i)
    {
        if ((unsigned)piece[i] > 0xFF)
        {
            bytes.clear();
            break;
        }
        bytes += (char)(unsigned char)piece[i];
    }
    if (!bytes.empty() && HasUTF8Sequence(reinterpret_cast<const KvByte*>(bytes.data()), (int64_t)bytes.size()))
        piece.RedecodeUTF8();
    piece.DecodeHTMLEntities();
}

} // namespace

KvString CTranslationBuilder::ProtectFormatCodes(const KvString& phrase)
{
    KvString text(phrase);
    for (const auto& row : kTokens)
        text.Replace(row[0], row[1]);
    return text;
}

KvString CTranslationBuilder::RequestURL(const KvString& phrase, const KvString& code)
{
    KvString text = ProtectFormatCodes(phrase);
    text.EncodeURL(L'%');
    // The code is encoded too: whatever the box holds stays one value.
    KvString language(code);
    language.EncodeURL(L'%');
    KvString query;
    query.Format(L"hl=en&ie=UTF8&langpair=en|%s&text=%s", language, text);
    KvString address = KvGetProductURLSettings().translationHost;
    address.TrimRightChar(L'/');
    address.AppendPieces(L"/translate_t?", query);
    return address;
}

KvString CTranslationBuilder::ParseReply(const KvString& reply)
{
    const KvString part = reply.GetBetweenOrRest(L"<span id=result_box", L"</span></span>", false, 0, true);
    KvString answer;
    for (int n = 2;; n += 2)
    {
        const int open = part.FindNth(L">", n, false);
        if (open < 0)
            break;
        const int close = part.FindTextNoCase(L"</span>", open);
        if (close < 0)
            break;
        KvString piece = part.Mid(open + 1, close - open - 1);
        DecodePiece(piece);
        answer += piece;
    }
    // The tokens go back once the pieces are joined: a token can run across
    // two of them.
    for (int index : kRestoreOrder)
        answer.ReplaceNoCase(kTokens[index][1], kTokens[index][0]);
    // A reply must not add or shift lines of the file: its line breaks and
    // tabs become spaces, and white space at the ends (which the file's
    // reader drops, so that a blank answer would pair the next phrase with
    // the wrong line) goes.
    for (int i = 0; i < answer.GetLength(); ++i)
    {
        const wchar_t c = answer[i];
        if (c == L'\r' || c == L'\n' || c == L'\t')
            answer.SetAt(i, L' ');
    }
    answer.Trim();
    return answer;
}

KvString CTranslationBuilder::TranslatePhrase(const KvString& phrase, const KvString& code)
{
    KvString reply;
    if (!reply.LoadFromFile(RequestURL(phrase, code), 0))
        return kUntranslated;
    KvString answer = ParseReply(reply);
    return answer.IsEmpty() ? KvString(kUntranslated) : answer;
}

void CTranslationBuilder::TranslateLines(KvStringArray& lines, const KvString& code, IKvWaitMessage* wait)
{
    const int count = lines.GetCount();
    const KvString progressText = Translate(L"Building translation...");
    const KvString progressFormat = Translate(L" (%d%%)");
    for (int cursor = 0; cursor < count - 1;)
    {
        if (wait && wait->IsCancelled())
            break;
        if (wait)
        {
            KvString shown;
            shown.Format(progressFormat.GetString(), (int)((int64_t)cursor * 100 / count));
            wait->SetText((progressText + shown).GetString());
        }
        const KvString& line = lines[cursor];
        if (line.IsEmpty() || line[0] == L'#')
        {
            ++cursor;
            continue;
        }
        if (lines[cursor + 1].CompareNoCase(kUntranslated) == 0)
            lines.SetAt(cursor + 1, TranslatePhrase(line, code));
        cursor += 2;
    }
}

KvStringArray CTranslationBuilder::GetLanguageNames(ITranslationHelper* service, int* current)
{
    int index = -1;
    KvStringArray names;
    if (service)
    {
        const KvString all = FromBlock(service->GetLanguages(&index));
        if (!all.IsEmpty())
            names.Split(all.GetString(), L"|");
    }
    if (current)
        *current = index;
    return names;
}

bool CTranslationBuilder::IsValidLanguageName(const KvString& name)
{
    if (name.IsEmpty() || name == L"." || name == L"..")
        return false;
    for (int i = 0; i < name.GetLength(); ++i)
    {
        const wchar_t c = name[i];
        if (c == L'/' || c < 0x20 || (c >= 0x7F && c < 0xA0))
            return false;
    }
    return true;
}

bool CTranslationBuilder::Build(const KvString& name, const KvString& code)
{
    if (!m_service || !IsValidLanguageName(name))
        return false;
    const KvString folder = FromBlock(m_service->GetLanguagesFolder());
    KvString source = folder;
    source.EnsureSingleTrailingChar(L'/');
    KvString target = source;
    source += L"English/Language.txt";
    target += name;
    const KvString targetFolder = target;
    target += L"/Language.txt";

    if (KvFileSystem::FileExists(target.GetString(), true))
    {
        const int answer = ShowMessageBoxEx(
            Translate(L"A translation already exists for the selected language.  Do you want to update the "
                      L"untranslated phrases using Google Translate?")
                .GetString(),
            Translate(L"Confirm Action").GetString(), 4, KvMessageBoxHelper::IdYes, KvMessageBoxHelper::IdNo, L"",
            0, 0, 0, 0);
        if (answer != KvMessageBoxHelper::IdYes)
            return false;
    }
    else
    {
        KvFileSystem::CreateDirectory(targetFolder.GetString(), false);
        KvFileSystem::CopyFile(source.GetString(), target.GetString(), false);
    }

    std::unique_ptr<IKvWaitMessage> wait;
    if (KvMessageBoxHelper* boxes = GetMessageBoxHelper(true))
        wait.reset(static_cast<IKvMessageBoxHelper*>(boxes)->CreateCancellableWaitMessage(
            Translate(L"Building translation...").GetString(), WaitDelayMs));

    KvStringArray lines;
    KvString text;
    if (text.LoadFromFile(target, 5))
        lines.Split(text.GetString(), kLineEnd);
    TranslateLines(lines, code, wait.get());
    // Replaced only by a complete new file: a failed save keeps the old one.
    lines.Join(kLineEnd).SaveToFile(target, 5);
    wait.reset();

    m_service->SetLanguage(name.GetString(), true, true);
    return true;
}
