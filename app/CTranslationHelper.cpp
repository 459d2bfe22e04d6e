/*
 * Translates user-interface texts through a table that maps hashes of English phrases to their
 * translations. SetLanguage picks a folder, LoadLanguageFolder reads its Language.txt, and
 * LoadFromTextLocked turns successive lines into pairs of phrase and translation. Translate cuts a
 * text at its separators, looks up the pieces between them and joins everything again in the old
 * order. English needs no file: its table is simply cleared. m_tableLock guards the table, the
 * collected phrases, the generation and the metric flag; methods ending in Locked expect the
 * caller to hold it.
 */
#include "app/CTranslationHelper.h"

#include "app/CKvToolsApp.h"
#include "core/KvStringGlobals.h"
#include "core/KvTextConvert.h"
#include "settings/CProductInfo.h"
#include "settings/KvDllString.h"
#include "settings/KvOptionsKey.h"
#include "system/KvFileInfo.h"
#include "system/KvFileSystem.h"
#include "web/CFileLoader.h"

#include <cwctype>
#include <mutex>
#include <vector>

namespace {

const wchar_t* const kPropertiesKey = L"Properties";
const wchar_t* const kEnglish = L"English";

// One piece of a text being translated. Pieces with translatable false are copied as they are, so
// joining all pieces without any lookup gives back the original text.
struct CTranslationPhrase
{
    KvString text;
    bool translatable;
};

bool IsWhite(wchar_t c)
{
    return KvStringGlobals::GetInstance()->IsSpace(c) || c == L'\r' || c == L'\n' || c == L'\t' || c == L' ';
}

// Narrower than IsWhite: line ends need no test here, because SeparatorLength has already cut them
// out of a run.
bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t';
}

// Cuts at every CR LF; white space goes from every line's end and from the
// start of every line after the first (which swallows blank lines).
std::vector<KvString> CutLines(const KvString& text)
{
    // "A", CR LF, CR LF, "B" gives two lines: the first ends at 1, pos becomes 3, and the white
    // space skip moves it to 5, where "B" starts. An empty text still gives one empty line.
    std::vector<KvString> lines;
    const wchar_t* p = text.GetString();
    const int length = text.GetLength();
    int pos = 0;
    bool first = true;
    // A leading byte order mark would otherwise become part of the first phrase and change its
    // key.
    if (length > 0 && p[0] == 0xFEFF)
        pos = 1;
    while (true)
    {
        if (!first)
        {
            while (pos < length && IsWhite(p[pos]))
                ++pos;
            // White space at the end of the text adds no empty last line.
            if (pos >= length)
                break;
        }
        int end = pos;
        // A lone CR or LF does not end a line; only the pair does.
        while (end < length && !(p[end] == L'\r' && end + 1 < length && p[end + 1] == L'\n'))
            ++end;
        int stop = end;
        while (stop > pos && IsWhite(p[stop - 1]))
            --stop;
        lines.push_back(KvString(p + pos, stop - pos));
        if (end >= length)
            break;
        pos = end + 2;
        first = false;
    }
    return lines;
}

bool EqualsNoCase(const wchar_t* a, const wchar_t* b)
{
    KvStringGlobals* globals = KvStringGlobals::GetInstance();
    while (*a && *b)
    {
        if (globals->LowerOf(*a) != globals->LowerOf(*b))
            return false;
        ++a;
        ++b;
    }
    // The loop also ends when just one text runs out, so this is true only if both have reached
    // their terminator.
    return *a == *b;
}

// Length of the separator at position i, 0 when there is none.
int SeparatorLength(const wchar_t* p, int length, int i)
{
    if (i >= length)
        return 0;
    const wchar_t c = p[i];
    if (c == L'.' && i + 2 < length && p[i + 1] == L'.' && p[i + 2] == L'.')
        return 3;
    // A colon separates only at the end of the text, before a space or before another separator,
    // whose length is then added: a colon and a tab give 2. The colon in "10:30" gives 0, so the
    // time stays in one piece.
    if (c == L':')
    {
        if (i + 1 >= length)
            return 1;
        if (p[i + 1] == L' ')
            return 2;
        const int next = SeparatorLength(p, length, i + 1);
        return next > 0 ? 1 + next : 0;
    }
    if (c == L'\t' || c == L'\n' || c == L'\r' || c == L';' || c == L'\\' || c == L'|')
        return 1;
    // The hyphen needs a space on both sides, so a word such as "Re-open" is not cut.
    if (c == L' ' && i + 2 < length && p[i + 1] == L'-' && p[i + 2] == L' ')
        return 3;
    return 0;
}

// Splits a run into leading blanks, core and trailing blanks, so a lookup sees no padding while
// the spacing survives: "  Open " gives "  ", "Open" and " ". A run of blanks only becomes a
// single untranslatable piece, since end never drops below start.
void AddTrimmedRun(std::vector<CTranslationPhrase>& phrases, const wchar_t* run, int length)
{
    if (length <= 0)
        return;
    int start = 0;
    while (start < length && IsBlank(run[start]))
        ++start;
    int end = length;
    while (end > start && IsBlank(run[end - 1]))
        --end;
    if (start > 0)
        phrases.push_back({KvString(run, start), false});
    if (end > start)
        phrases.push_back({KvString(run + start, end - start), true});
    if (end < length)
        phrases.push_back({KvString(run + end, length - end), false});
}

// True when the first note has content. In "Open^^menu^^" the markers are at 4 and 10, and 10 > 6;
// in "Open^^^^" the second is at 6, so the note is empty.
bool HasFilledNote(const KvString& text)
{
    const int open = text.Find(L"^^");
    if (open < 0)
        return false;
    const int close = text.Find(L"^^", open + 2);
    return close > open + 2;
}

// The result is a new SysAllocString block that the caller must free; FromBlock is the reverse and
// frees what it is given.
wchar_t* Block(const KvString& text)
{
    return SysAllocString(text.GetString());
}

KvString FromBlock(wchar_t* block)
{
    KvString text(block ? block : L"");
    SysFreeString(block);
    return text;
}

} // namespace

CTranslationHelper::CTranslationHelper() : m_collectPhrases(false), m_generation(1), m_metric(false)
{
    KvOptionsKey key(kPropertiesKey);
    m_metric = key.ReadInt(L"Metric", 0) != 0;
    // Nothing is saved here, because the name may be a fallback and not the user's own choice.
    SetLanguage(GetLanguageName(), false, true);
}

CTranslationHelper::~CTranslationHelper() {}

// Unsigned arithmetic wraps on overflow, which is harmless for a hash. "ab" gives 97 * 65599 + 98
// = 6363201. A negative length means up to the terminator. The table holds this key and not the
// phrase, so phrases with equal keys share one entry.
uint64_t CTranslationHelper::PhraseKey(const wchar_t* text, int length)
{
    uint64_t h = 0;
    if (!text)
        return 0;
    for (int i = 0; length < 0 ? text[i] != 0 : i < length; ++i)
        h = h * 65599u + uint64_t(int64_t(int32_t(text[i])));
    return h;
}

KvStringArray CTranslationHelper::Placeholders(const KvString& text)
{
    KvStringArray specs;
    const wchar_t* p = text.GetString();
    const int length = text.GetLength();
    for (int i = 0; i < length; ++i)
    {
        if (p[i] != L'%')
            continue;
        if (i + 1 >= length)
            break;
        const wchar_t next = p[i + 1];
        // Both signs are skipped, or the second one would be taken for the start of a conversion.
        if (next == L'%')
        {
            ++i;
            continue;
        }
        // Keeps a plain percent sign, as in "50% off", from counting as a conversion.
        if (next == L' ' || next == L'(' || next == L')')
            continue;
        // The whole conversion: flags, width, precision, length letters
        // and the conversion character.
        int j = i + 1;
        while (j < length && wcschr(L"-+ #0'", p[j]))
            ++j;
        while (j < length && (iswdigit(p[j]) || p[j] == L'*'))
            ++j;
        if (j < length && p[j] == L'.')
        {
            ++j;
            while (j < length && (iswdigit(p[j]) || p[j] == L'*'))
                ++j;
        }
        // In "%I64d" the three characters I64 are consumed together, which leaves d as the
        // conversion character.
        while (j < length && wcschr(L"hlLqjztI", p[j]))
        {
            if (p[j] == L'I')
            {
                if (j + 2 < length && ((p[j + 1] == L'6' && p[j + 2] == L'4') || (p[j + 1] == L'3' && p[j + 2] == L'2')))
                    j += 3;
                else
                    ++j;
            }
            else
            {
                ++j;
            }
        }
        if (j < length)
            ++j; // the conversion character
        specs.Add(KvString(p + i, j - i));
        // The loop's own increment then lands just behind the conversion: for "%5.2f" at 0, j ends
        // at 5, i becomes 4 and the scan goes on at 5.
        i = j - 1;
    }
    return specs;
}

// The order counts because printf-style formatting takes its arguments in sequence: a translation
// with "%d" before "%s" would read the wrong ones if the phrase has "%s" first.
bool CTranslationHelper::PlaceholdersMatch(const KvString& english, const KvString& translation)
{
    const KvStringArray want = Placeholders(english);
    if (want.GetCount() == 0)
        return true;
    const KvStringArray have = Placeholders(translation);
    if (have.GetCount() != want.GetCount())
        return false;
    for (int i = 0; i < want.GetCount(); ++i)
    {
        if (want[i] != have[i])
            return false;
    }
    return true;
}

// "Open^^menu^^ file" copies the 4 characters before the note, moves pos to 12 behind the closing
// marker and then adds " file".
KvString CTranslationHelper::RemoveNotes(const KvString& text)
{
    KvString result;
    const wchar_t* p = text.GetString();
    int pos = 0;
    while (true)
    {
        const int open = text.Find(L"^^", pos);
        if (open < 0)
            break;
        const int close = text.Find(L"^^", open + 2);
        if (close < 0)
            break;
        result.AppendChars(p + pos, open - pos);
        pos = close + 2;
    }
    result.AppendChars(p + pos, text.GetLength() - pos);
    return result;
}

// Advances the generation, so a caller that remembers GetGeneration can tell that the table was
// cleared since. The collect switch and the marked windows are kept.
void CTranslationHelper::ClearLocked()
{
    m_table.RemoveAll();
    m_collected.RemoveAll();
    ++m_generation;
}

void CTranslationHelper::LoadFromText(const KvString& text)
{
    std::unique_lock<std::shared_mutex> guard(m_tableLock);
    LoadFromTextLocked(text);
}

void CTranslationHelper::LoadFromTextLocked(const KvString& text)
{
    const std::vector<KvString> lines = CutLines(text);
    size_t i = 0;
    while (i < lines.size())
    {
        const KvString& line = lines[i];
        // A comment takes up one line only, so the pairs after it stay in step.
        if (line.IsEmpty() || line[0] == L'#')
        {
            ++i;
            continue;
        }
        // The last line is never an English phrase.
        if (i + 1 >= lines.size())
            break;
        const KvString& translation = lines[i + 1];
        // Both lines are consumed before the translation is judged, so a phrase followed by a '#'
        // line is dropped without shifting the next pair.
        i += 2;
        if (translation.IsEmpty() || translation[0] == L'#')
            continue;
        const PhraseKeyType key(PhraseKey(line.GetString(), line.GetLength()));
        // The first translation of a phrase wins. Loading without clearing therefore adds new
        // phrases but replaces none.
        if (m_table.Contains(key) || !PlaceholdersMatch(line, translation))
            continue;
        m_table.SetAt(key, translation);
        if (m_collectPhrases)
            m_collected.Add(line);
    }
}

bool CTranslationHelper::LookupLocked(const KvString& phrase, KvString& translation) const
{
    // This only reads the table, so the shared lock that Translate holds is enough.
    const PhraseKeyType key(PhraseKey(phrase.GetString(), phrase.GetLength()));
    return m_table.Lookup(key, translation);
}

// "File: Open..." becomes the pieces "File", ": ", "Open" and "...", of which only the two words
// are looked up. Entries are matched against such pieces and not against the whole text.
KvString CTranslationHelper::Translate(const KvString& text)
{
    if (text.IsEmpty())
        return text;
    std::shared_lock<std::shared_mutex> guard(m_tableLock);
    // With no table the text stays in English, but its notes must still not reach the screen; the
    // search for '^' spares other texts the work.
    if (m_table.GetCount() == 0)
        return text.Find(L'^') >= 0 ? RemoveNotes(text) : text;

    std::vector<CTranslationPhrase> phrases;
    const wchar_t* p = text.GetString();
    const int length = text.GetLength();
    int runStart = 0;
    int i = 0;
    while (i < length)
    {
        const int separator = SeparatorLength(p, length, i);
        if (separator > 0)
        {
            AddTrimmedRun(phrases, p + runStart, i - runStart);
            phrases.push_back({KvString(p + i, separator), false});
            i += separator;
            runStart = i;
        }
        else
        {
            ++i;
        }
    }
    // The text behind the last separator has not been added yet; if there is none, the call adds
    // nothing.
    AddTrimmedRun(phrases, p + runStart, length - runStart);

    KvString result;
    for (const CTranslationPhrase& phrase : phrases)
    {
        if (!phrase.translatable)
        {
            result += phrase.text;
            continue;
        }
        KvString translation;
        // The phrase is tried with its note first, so the table can hold different translations
        // for one word in different contexts. After that the phrase without the note is tried, and
        // failing that the bare English text is used.
        if (LookupLocked(phrase.text, translation))
        {
            result += translation;
        }
        else if (HasFilledNote(phrase.text))
        {
            const KvString bare = RemoveNotes(phrase.text);
            result += LookupLocked(bare, translation) ? translation : bare;
        }
        else
        {
            result += phrase.text;
        }
    }
    return result;
}

void CTranslationHelper::TranslateText(IKvDllString& text)
{
    const wchar_t* chars = text.Get();
    if (!chars || !*chars)
        return;
    const KvString translated = Translate(KvString(chars));
    text.Set(translated.GetString(), translated.GetLength());
}

void CTranslationHelper::TranslateTextEx(IKvDllString& /*text*/, int /*value*/) {}

void CTranslationHelper::Reserved() {}

KvString CTranslationHelper::GetLanguagesFolderPath()
{
    KvString folder = KvFileSystem::GetDirectoryData(true);
    folder.AppendPathComponent(L"Languages");
    // Callers append "*" or a language name directly, so the path has to end in a slash.
    folder.EnsureSingleTrailingChar(L'/');
    return folder;
}

wchar_t* CTranslationHelper::GetLanguagesFolder()
{
    return Block(GetLanguagesFolderPath());
}

// Returns the folder names joined by "|" and sets current to the selected one. The stored setting
// is tried first, then the product's default, then English, then the first name; with no folders
// current is -1.
KvString CTranslationHelper::GetLanguagesText(int* current)
{
    int index = -1;
    KvString setting;
    {
        KvOptionsKey key(kPropertiesKey);
        setting = key.ReadString(L"Language", L"");
    }
    KvStringArray names;
    {
        KvString pattern = GetLanguagesFolderPath();
        pattern += L"*";
        KvFileGlob glob(pattern);
        KvFileInfo info;
        while (glob.FindNext(info))
        {
            // The file type bits of a POSIX mode: only directories count as languages, whether or
            // not they hold a Language.txt.
            if ((info.GetMode() & 0xF000) == 0x4000)
                names.Add(info.GetName());
        }
    }
    // Sorting has to come before the searches, since the index refers to the order of the returned
    // text.
    names.Sort(1);
    if (!setting.IsEmpty())
        index = names.Find(setting, false, true);
    if (index < 0)
    {
        const KvString fallback = FromBlock(GetDefaultLanguage());
        index = names.Find(fallback, false, true);
    }
    if (index < 0)
        index = names.Find(kEnglish, false, true);
    if (index < 0 && names.GetCount() > 0)
        index = 0;
    if (current)
        *current = index;
    return names.Join(L"|");
}

wchar_t* CTranslationHelper::GetLanguages(int* current)
{
    return Block(GetLanguagesText(current));
}

// Splits the list again and takes the selected entry, so the result is a folder that exists, or
// English when there is none.
KvString CTranslationHelper::GetLanguageName()
{
    int current = -1;
    const KvString all = GetLanguagesText(&current);
    KvStringArray names;
    if (!all.IsEmpty())
        names.Split(all, L"|");
    KvString name;
    if (current >= 0 && current < names.GetCount())
        name = names[current];
    if (name.IsEmpty())
        name = kEnglish;
    return name;
}

wchar_t* CTranslationHelper::GetLanguage()
{
    return Block(GetLanguageName());
}

wchar_t* CTranslationHelper::GetLanguageCode()
{
    static const wchar_t* const kCodes[][2] = {
        {L"English", L"en"},   {L"Spanish", L"es"}, {L"French", L"fr"},    {L"German", L"de"},
        {L"Italian", L"it"},   {L"Japanese", L"ja"}, {L"Portuguese", L"pt"}, {L"Dutch", L"nl"},
        {L"Swedish", L"sv"},   {L"Norwegian", L"no"}, {L"Catalan", L"ca"},  {L"Polish", L"pl"},
        {L"Russian", L"ru"},   {L"Ukrainian", L"uk"}, {L"Chinese", L"zh"},  {L"Finnish", L"fi"},
    };
    const KvString language = GetLanguageName();
    for (const auto& row : kCodes)
    {
        if (EqualsNoCase(language, row[0]))
            return SysAllocString(row[1]);
    }
    // A language outside the table gives an empty block, which the caller frees like any other.
    return SysAllocString(L"");
}

wchar_t* CTranslationHelper::GetDefaultLanguage()
{
    KvString language;
    IKvTools* tools = KvGetLocalTools();
    if (CProductInfo* info = tools ? tools->GetProductInfo(false) : nullptr)
        language = FromBlock(static_cast<IProductInfo*>(info)->GetOption(L"/*/General/DefaultLanguage", L"", false, false));
    if (language.IsEmpty())
        language = kEnglish;
    return Block(language);
}

int CTranslationHelper::GetGeneration()
{
    std::shared_lock<std::shared_mutex> guard(m_tableLock);
    return m_generation;
}

// The setting is written before the name is examined. Saving an empty name thus removes the user's
// choice, and GetLanguagesText then falls back to the default. English clears the table even when
// clear is false.
void CTranslationHelper::SetLanguage(const wchar_t* name, bool save, bool clear)
{
    const KvString language(name ? name : L"");
    if (save)
    {
        KvOptionsKey key(kPropertiesKey);
        key.WriteString(L"Language", language);
    }
    if (EqualsNoCase(language, kEnglish))
    {
        std::unique_lock<std::shared_mutex> guard(m_tableLock);
        ClearLocked();
        return;
    }
    // A language is one folder inside the languages folder.
    if (language.IsEmpty() || language.Find(L'/') >= 0 || language == L"." || language == L"..")
    {
        if (clear)
        {
            std::unique_lock<std::shared_mutex> guard(m_tableLock);
            ClearLocked();
        }
        return;
    }
    LoadLanguageFolder(GetLanguagesFolderPath() + language, clear);
}

// The file is read before the lock is taken, so translating threads do not wait for the disk.
// Clearing and filling then share one lock, and no reader sees the empty table in between. If
// loading fails with clear set, the table stays empty and texts remain English.
void CTranslationHelper::LoadLanguageFolder(const wchar_t* folder, bool clear)
{
    KvString path(folder ? folder : L"");
    // Trimmed so that the path gets a single slash before the file name, with or without one in
    // the argument.
    path.TrimRightChar(L'/');
    path += L"/Language.txt";
    KvString text;
    bool loaded = false;
    {
        CFileLoader loader;
        loader.SetUseReader(false);
        loader.SetAllowInternet(false);
        loaded = loader.LoadToString(KvFilename(path), text, 5);
    }
    std::unique_lock<std::shared_mutex> guard(m_tableLock);
    if (clear)
        ClearLocked();
    if (loaded)
        LoadFromTextLocked(text);
}

// The popups belong to the window toolkit, which registers them.
bool CTranslationHelper::BuildTranslation()
{
    const KvToolsFactories factories = KvGetToolsFactories();
    // Without a registered function the result is false and nothing is called.
    return factories.buildTranslation && factories.buildTranslation(this);
}

void CTranslationHelper::ShowLanguagePicker()
{
    const KvToolsFactories factories = KvGetToolsFactories();
    if (factories.showLanguagePicker)
        factories.showLanguagePicker(this);
}

// Takes effect for later loads only: pairs already in the table are not collected afterwards, and
// switching off keeps what was collected.
void CTranslationHelper::SetCollectPhrases(bool collect)
{
    std::unique_lock<std::shared_mutex> guard(m_tableLock);
    m_collectPhrases = collect;
}

void CTranslationHelper::MarkWindow(uint32_t window)
{
    std::unique_lock<std::shared_mutex> guard(m_tableLock);
    m_markedWindows.SetAt(window, true);
}

bool CTranslationHelper::GetMetric()
{
    std::shared_lock<std::shared_mutex> guard(m_tableLock);
    return m_metric;
}

void CTranslationHelper::SetMetric(bool metric)
{
    {
        std::unique_lock<std::shared_mutex> guard(m_tableLock);
        m_metric = metric;
    }
    // Written after the lock is released, so translating threads do not wait for the settings
    // store. The constructor reads the value back.
    KvOptionsKey key(kPropertiesKey);
    key.WriteInt(L"Metric", metric ? 1 : 0);
}

int CTranslationHelper::GetPhraseCount()
{
    std::shared_lock<std::shared_mutex> guard(m_tableLock);
    return m_table.GetCount();
}

// The returned array is made while the lock is still held, so a load on another thread cannot
// change the list halfway through.
KvStringArray CTranslationHelper::GetCollectedPhrases()
{
    std::shared_lock<std::shared_mutex> guard(m_tableLock);
    return m_collected;
}
