// CFileInfo: the host's tag fields as FLAC comments (case-insensitive keys,
// UTF-8 values) in the Vorbis comment block; nothing reaches the file
// before Close.
#include "plugins/flac/CFileInfo.h"

#include "core/KvStringArray.h"
#include "runtime/KvDate.h"

namespace flacsource {

namespace {

// Fields whose value is a list: several comments of one key joined with
// "; " on reading, split at ";" on writing.
const wchar_t* const kMultiValueFields[] = {
    L"Artist", L"Genre", L"Keywords", L"People", L"Places", L"Events", L"Country", L"Producer",
    L"Language", L"Composer", L"Conductor", L"Soloists", L"Director", L"Screenwriter", L"Actors",
    L"Studios", L"Credits", L"Cinematographer", L"Editor", L"Distributor", L"Prequel", L"Sequel",
    L"Music By", L"Author",
};

// Keys tried last, for files written under other names.
const struct
{
    const wchar_t* name;
    const wchar_t* key;
} kLastChanceKeys[] = {
    {L"Album Artist", L"ALBUMARTIST"},
    {L"Disc #", L"DISC #"},
    {L"Replay Gain", L"REPLAY GAIN"},
    {L"Peak Level", L"PEAK LEVEL"},
};

const wchar_t kOwnKeyPrefix[] = L"MUSIVANE:";

bool IsMultiValueField(const KvString& name)
{
    for (const wchar_t* field : kMultiValueFields)
        if (name.CompareNoCase(field) == 0)
            return true;
    return false;
}

// The field name of a comment "NAME=value" (the whole entry when it has no
// "="), each byte one character.
KvString EntryName(const FLAC__StreamMetadata_VorbisComment_Entry& entry, uint32_t& valueStart)
{
    uint32_t length = 0;
    while (length < entry.length && entry.entry[length] != '=')
        ++length;
    valueStart = length < entry.length ? length + 1 : length;
    KvString name;
    name.SetNarrow(reinterpret_cast<const char*>(entry.entry), int(length), false);
    return name;
}

// A number as the host writes it back: "." as the mark whatever the locale.
KvString NumberText(double value, int decimals, bool fixed)
{
    KvString text;
    text.SetNumber(value, decimals, fixed, KvString::DoublePointMark);
    text.Replace(L",", L".");
    return text;
}

int YearOf(const KvDate& date)
{
    KvDateFields fields;
    fields.SetFromDate(date.GetValue(), false, true);
    return fields.IsValid() ? fields.GetYear() : 0;
}

} // namespace

bool CFileInfo::CollectComments(const KvString& name, const KvString& key, KvString& out)
{
    out.Empty();
    if (!m_vorbisComment)
        return false;
    const ::FLAC__StreamMetadata* raw = *m_vorbisComment;
    const FLAC__StreamMetadata_VorbisComment& block = raw->data.vorbis_comment;
    int count = 0;
    for (uint32_t i = 0; i < block.num_comments; ++i)
    {
        const FLAC__StreamMetadata_VorbisComment_Entry& entry = block.comments[i];
        uint32_t valueStart = 0;
        if (!entry.entry || EntryName(entry, valueStart).CompareNoCase(key) != 0)
            continue;
        KvString value;
        value.SetUTF8(reinterpret_cast<const char*>(entry.entry) + valueStart, int(entry.length - valueStart));
        if (!out.IsEmpty())
            out += L"; ";
        out += value;
        ++count;
    }
    if (count == 1 && IsMultiValueField(name))
        out.Replace(L"\r", L"; ");
    return count > 0;
}

int CFileInfo::ReplaceComments(const KvString& name, const KvString& key, const KvString& value)
{
    if (!m_vorbisComment)
        return 0;
    KvString upper = key;
    upper.MakeUpper();
    KvCharBuffer fieldName;
    upper.ToLatin1Buffer(fieldName);
    // A key no comment can carry is refused before anything is removed:
    // answering 1 for a value that was dropped would report a lost tag as
    // stored.
    if (upper.IsEmpty() || !fieldName.Get() || !FLAC__format_vorbiscomment_entry_name_is_legal(fieldName.Get()))
        return 0;
    for (uint32_t i = m_vorbisComment->get_num_comments(); i-- > 0;)
    {
        const ::FLAC__StreamMetadata* raw = *m_vorbisComment;
        uint32_t valueStart = 0;
        if (EntryName(raw->data.vorbis_comment.comments[i], valueStart).CompareNoCase(key) != 0)
            continue;
        if (!m_vorbisComment->delete_comment(i))
            return 0;
        m_modified = true;
    }
    KvStringArray values;
    if (IsMultiValueField(name))
    {
        values.Split(value, L";", true, true);
        // "A;;B" holds no third, empty value.
        for (int i = values.GetCount(); i-- > 0;)
            if (values[i].IsEmpty())
                values.RemoveAt(i);
    }
    else if (!value.IsEmpty())
        values.Add(value);
    for (int i = 0; i < values.GetCount(); ++i)
    {
        KvUTF8Text utf8(values[i]);
        const FLAC::Metadata::VorbisComment::Entry entry(fieldName.Get(), utf8.GetText(), uint32_t(utf8.GetLength()));
        if (!entry.is_valid())
            continue;
        if (!m_vorbisComment->append_comment(entry))
            return 0;
        m_modified = true;
    }
    return 1;
}

int CFileInfo::GetTagField(const KvString& name, IKvDllString& out)
{
    KvString key = MapFieldToKey(name);
    if (m_trackMode)
        key = AddTrackSuffix(key, m_trackNumber);
    KvString text;
    bool found = CollectComments(name, key, text) || CollectComments(name, kOwnKeyPrefix + key, text);
    for (const auto& last : kLastChanceKeys)
        if (!found && name.CompareNoCase(last.name) == 0)
            found = CollectComments(name, last.key, text);
    if (!found)
        return 0;
    if (name.CompareNoCase(L"Replay Gain") == 0)
        text = NumberText(KvString::ParseDouble(text), -1, false);
    return KvSetFieldText(out, text);
}

int CFileInfo::GetDateField(IKvDllString& out)
{
    const KvString name(L"Date");
    KvString text;
    CollectComments(name, L"DATE", text);
    KvDate fromText;
    if (!fromText.SetFromText(text, false))
        fromText.Empty();
    CollectComments(name, L"KV_DATE", text);
    const KvDate exact(KvString::ParseDouble(text));
    // The exact day stays only while the year written beside it agrees, so
    // an editor that changed DATE alone wins.
    const int year = YearOf(fromText);
    const KvDate answer = !exact.IsEmpty() && year != 0 && YearOf(exact) == year ? exact : fromText;
    return KvSetFieldText(out, answer.GetNumberText());
}

int CFileInfo::SetTagField(const KvString& name, const KvString& value)
{
    KvString key = MapFieldToKey(name);
    if (key.CompareNoCase(L"Year") == 0)
        return 0;
    if (name.CompareNoCase(L"Album Artist") == 0)
        return ReplaceComments(name, L"ALBUMARTIST", value) ? ReplaceComments(name, L"ALBUM ARTIST", value) : 0;
    if (name.CompareNoCase(L"Date") == 0)
        return SetDateField(name, value);
    if (name.CompareNoCase(L"Replay Gain") == 0 || name.CompareNoCase(L"Peak Level") == 0)
    {
        const bool gain = name.CompareNoCase(L"Replay Gain") == 0;
        if (!ReplaceComments(name, key, KvString()) ||
            !ReplaceComments(name, gain ? L"REPLAY GAIN" : L"PEAK LEVEL", KvString()))
            return 0;
        const double number = KvString::ParseDouble(value);
        // 0 (or no number) leaves the value removed.
        if (number == 0)
            return 0;
        KvString text = NumberText(number, gain ? 2 : 6, true);
        if (gain)
            text = (number >= 0 ? L"+" : L"") + text + L" dB";
        return ReplaceComments(name, key, text);
    }
    if (name.CompareNoCase(L"Disc #") == 0 && !ReplaceComments(name, L"DISC #", KvString()))
        return 0;
    if (key.CompareNoCase(L"ORGANIZATION") == 0 && !ReplaceComments(name, L"PUBLISHER", KvString()))
        return 0;
    if (m_trackMode)
        key = AddTrackSuffix(key, m_trackNumber);
    return ReplaceComments(name, key, value);
}

int CFileInfo::SetDateField(const KvString& name, const KvString& value)
{
    // The host sends its day number; DATE holds the year that other
    // programs read, KV_DATE the day itself when there is one.
    const KvDate date(KvString::ParseDouble(value));
    const bool hasDay = !date.IsEmpty() && date.HasDay();
    const int removed = ReplaceComments(name, L"YEAR", KvString());
    const int year = ReplaceComments(name, L"DATE", date.GetYearText());
    const int exact = ReplaceComments(name, L"KV_DATE", hasDay ? value : KvString());
    return removed && year && exact ? 1 : 0;
}

} // namespace flacsource
