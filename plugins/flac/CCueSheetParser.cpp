#include "plugins/flac/CCueSheetParser.h"

#include <cstring>
#include <cwchar>

namespace flacsource {

namespace {

// Samples of the lead-in of an audio CD: two seconds.
const uint64_t kCdLeadIn = 88200;
// An audio CD frame (1/75 s) in samples.
const uint64_t kCdFrameSamples = 588;
const int kCdLeadOutNumber = 170;
const int kCdMaxNumber = 99;
// Track and index numbers and both counts are bytes in the block.
const int kMaxByte = 255;
const size_t kMaxTracks = 254; // and the lead-out
// Longer numbers are no number a cue sheet means.
const int kMaxDigits = 18;
// Minutes beyond a few days of audio cannot be meant (and would overflow).
const int64_t kMaxMinutes = int64_t(1) << 24;

// A decimal number of digits only (no sign, no blanks); -1 otherwise.
int64_t ParseCueNumber(const KvString& text)
{
    if (text.IsEmpty() || text.GetLength() > kMaxDigits)
        return -1;
    int64_t value = 0;
    for (int i = 0; i < text.GetLength(); ++i)
    {
        if (text[i] < L'0' || text[i] > L'9')
            return -1;
        value = value * 10 + (text[i] - L'0');
    }
    return value;
}

bool AllIn(const KvString& text, int first, int count, const wchar_t* set)
{
    for (int i = first; i < first + count; ++i)
        if (!std::wcschr(set, text[i]))
            return false;
    return true;
}

// A track's index points may end it: at least one, and on a CD index 1
// either alone or as the first or second.
bool IndicesComplete(const std::vector<CCueSheetParser::Index>& indices, bool cd)
{
    if (indices.empty())
        return false;
    if (!cd)
        return true;
    if (indices.size() == 1)
        return indices[0].number == 1;
    return indices[0].number == 1 || indices[1].number == 1;
}

} // namespace

CCueSheetParser::CCueSheetParser(bool cd, uint64_t leadOutOffset, uint32_t sampleRate)
    : m_cd(cd), m_leadOutOffset(leadOutOffset), m_sampleRate(sampleRate), m_leadIn(cd ? kCdLeadIn : 0)
{
}

void CCueSheetParser::SplitLines(const KvByte* data, size_t size, KvStringArray& lines)
{
    lines.RemoveAll();
    if (size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF)))
    {
        KvString text;
        text.SetFromBytes(data, int64_t(size), 3);
        int start = 0;
        while (start < text.GetLength())
        {
            int end = text.Find(L'\n', start);
            if (end < 0)
                end = text.GetLength();
            KvString line = text.Mid(start, end - start);
            if (!line.IsEmpty() && line[line.GetLength() - 1] == L'\r')
                line = line.Left(line.GetLength() - 1);
            lines.Add(line);
            start = end + 1;
        }
        return;
    }
    size_t start = size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF ? 3 : 0;
    while (start < size)
    {
        const void* found = std::memchr(data + start, '\n', size - start);
        const size_t end = found ? size_t(static_cast<const KvByte*>(found) - data) : size;
        size_t length = end - start;
        if (length > 0 && data[start + length - 1] == '\r')
            --length;
        KvString line;
        line.SetUTF8OrLatin1(reinterpret_cast<const char*>(data + start), int(length));
        lines.Add(line);
        start = end + 1;
    }
}

int64_t CCueSheetParser::ParseTime(const KvString& text, uint32_t sampleRate)
{
    // Split drops a last empty piece, which a time may not have either.
    if (text.IsEmpty() || text[text.GetLength() - 1] == L':' || sampleRate == 0)
        return -1;
    KvStringArray parts;
    parts.Split(text, L":", false, true);
    if (parts.GetCount() < 2 || parts.GetCount() > 3)
        return -1;
    const int64_t minutes = ParseCueNumber(parts[0]);
    const int64_t seconds = ParseCueNumber(parts[1]);
    const int64_t frames = parts.GetCount() == 3 ? ParseCueNumber(parts[2]) : 0;
    if (minutes < 0 || minutes > kMaxMinutes || seconds < 0 || seconds > 59 || frames < 0 || frames > 74)
        return -1;
    // Frames are 1/75 s: 588 samples at the CD's rate.
    return (minutes * 60 + seconds) * int64_t(sampleRate) + frames * int64_t(sampleRate) / 75;
}

bool CCueSheetParser::ReadLine(const KvString& text)
{
    KvString line = text;
    line.Trim();
    if (line.IsEmpty())
        return false;
    int position = 0;
    const KvString keyword = Next(line, position);
    if (keyword.CompareNoCase(L"CATALOG") == 0)
        return Catalog(line, position);
    if (keyword.CompareNoCase(L"FILE") == 0)
    {
        if (m_hasFile)
            return false;
        m_hasFile = true;
        return true;
    }
    if (keyword.CompareNoCase(L"TRACK") == 0)
        return TrackLine(line, position);
    if (keyword.CompareNoCase(L"FLAGS") == 0)
        return Flags(line, position);
    if (keyword.CompareNoCase(L"ISRC") == 0)
        return Isrc(line, position);
    if (keyword.CompareNoCase(L"INDEX") == 0)
        return IndexLine(line, position);
    if (keyword.CompareNoCase(L"REM") == 0)
        return Remark(line, position);
    // PERFORMER, TITLE, SONGWRITER and the like say nothing the block holds.
    return true;
}

bool CCueSheetParser::Catalog(const KvString& line, int& position)
{
    if (m_hasCatalog)
        return false;
    KvString number = line.Tokenize(L" \"", position);
    number.TrimSet(L" \"");
    if (size_t(number.GetLength()) != CatalogLength || !AllIn(number, 0, int(CatalogLength), L"0123456789"))
        return false;
    for (size_t i = 0; i < CatalogLength; ++i)
        m_catalog[i] = char(number[int(i)]);
    m_hasCatalog = true;
    return true;
}

bool CCueSheetParser::TrackLine(const KvString& line, int& position)
{
    if (!m_tracks.empty() && !IndicesComplete(m_tracks.back().indices, m_cd))
        return false;
    const int64_t number = ParseCueNumber(Next(line, position));
    if (number < 1 || number > (m_cd ? kCdMaxNumber : kMaxByte) || m_tracks.size() >= kMaxTracks)
        return false;
    // A CD numbers its tracks one after the other.
    if (m_cd && !m_tracks.empty() && number != m_tracks.back().number + 1)
        return false;
    const KvString type = Next(line, position);
    if (type.IsEmpty())
        return false;
    Track track;
    track.number = int(number);
    track.audio = type.CompareNoCase(L"AUDIO") == 0;
    m_tracks.push_back(track);
    m_currentTrack = int(number);
    m_currentIndex = -1;
    return true;
}

bool CCueSheetParser::Flags(const KvString& line, int& position)
{
    if (!InTrackHeader(!m_tracks.empty() && m_tracks.back().hasFlags) || m_tracks.empty())
        return false;
    Track& track = m_tracks.back();
    for (KvString flag = Next(line, position); !flag.IsEmpty(); flag = Next(line, position))
        if (flag.CompareNoCase(L"PRE") == 0)
            track.preEmphasis = true;
    track.hasFlags = true;
    m_currentIndex = -1;
    return true;
}

bool CCueSheetParser::Isrc(const KvString& line, int& position)
{
    if (!InTrackHeader(!m_tracks.empty() && m_tracks.back().hasIsrc) || m_tracks.empty())
        return false;
    KvString code = Next(line, position);
    code.RemoveChar(L'-');
    // Country and registrant, then year and designation.
    if (size_t(code.GetLength()) != IsrcLength || !AllIn(code, 0, 5, L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") ||
        !AllIn(code, 5, 7, L"0123456789"))
        return false;
    Track& track = m_tracks.back();
    for (size_t i = 0; i < IsrcLength; ++i)
        track.isrc[i] = char(code[int(i)]);
    track.hasIsrc = true;
    m_currentIndex = -1;
    return true;
}

bool CCueSheetParser::IndexLine(const KvString& line, int& position)
{
    if (m_currentTrack < 0 || m_tracks.empty())
        return false;
    Track& track = m_tracks.back();
    const int64_t number = ParseCueNumber(Next(line, position));
    if (number < 0 || number > (m_cd ? kCdMaxNumber : kMaxByte) || track.indices.size() >= size_t(kMaxByte))
        return false;
    if (track.indices.empty() ? number > 1 : number != track.indices.back().number + 1)
        return false;
    const int64_t time = ParseTime(Next(line, position), m_sampleRate);
    if (time < 0)
        return false;
    const uint64_t offset = uint64_t(time);
    if (m_cd)
    {
        // The first track starts at the start; every point lies after the
        // one before it, in its own track and in the track before.
        if (m_tracks.size() == 1 && track.indices.empty() && offset != 0)
            return false;
        if (!track.indices.empty() && offset <= track.indices.back().offset)
            return false;
        if (m_tracks.size() > 1 && offset <= m_tracks[m_tracks.size() - 2].indices.back().offset)
            return false;
    }
    Index index;
    index.number = int(number);
    index.offset = offset;
    track.indices.push_back(index);
    m_currentIndex = int(number);
    return true;
}

bool CCueSheetParser::Remark(const KvString& line, int& position)
{
    const KvString what = Next(line, position);
    if (what.IsEmpty())
        return false;
    if (what.CompareNoCase(L"FLAC__lead-in") == 0)
    {
        const int64_t leadIn = ParseCueNumber(Next(line, position));
        if (leadIn < 0 || (m_cd && uint64_t(leadIn) % kCdFrameSamples != 0))
            return false;
        m_leadIn = uint64_t(leadIn);
        return true;
    }
    if (what.CompareNoCase(L"FLAC__lead-out") == 0)
    {
        if (m_forcedLeadOut)
            return false;
        // Track number 0 is the lead-in's: no block may carry it.
        const int64_t number = ParseCueNumber(Next(line, position));
        const int64_t offset = ParseCueNumber(Next(line, position));
        if (number < 1 || number > kMaxByte || offset < 0 || uint64_t(offset) != m_leadOutOffset)
            return false;
        m_leadOutNumber = int(number);
        m_forcedLeadOut = true;
        return true;
    }
    // Any other remark (GENRE, DATE, COMMENT, ...) is for people.
    return true;
}

bool CCueSheetParser::Finish(FLAC::Metadata::CueSheet& block)
{
    if (m_tracks.empty() || !IndicesComplete(m_tracks.back().indices, m_cd))
        return false;
    char catalog[128] = {};
    std::memcpy(catalog, m_catalog, sizeof m_catalog);
    block.set_media_catalog_number(catalog);
    block.set_lead_in(m_leadIn);
    block.set_is_cd(m_cd);
    // Tracks start at 0: their index points hold the samples from the start
    // of the audio, and a position is the track's offset plus the index's.
    for (size_t i = 0; i < m_tracks.size(); ++i)
    {
        const Track& cue = m_tracks[i];
        FLAC::Metadata::CueSheet::Track track;
        if (!track.is_valid())
            return false;
        track.set_number(FLAC__byte(cue.number));
        track.set_offset(0);
        track.set_isrc(cue.isrc);
        track.set_type(cue.audio ? 0 : 1);
        track.set_pre_emphasis(cue.preEmphasis);
        if (!block.insert_track(uint32_t(i), track))
            return false;
        for (size_t j = 0; j < cue.indices.size(); ++j)
        {
            FLAC__StreamMetadata_CueSheet_Index index;
            index.number = FLAC__byte(cue.indices[j].number);
            index.offset = cue.indices[j].offset;
            if (!block.insert_index(uint32_t(i), uint32_t(j), index))
                return false;
        }
    }
    FLAC::Metadata::CueSheet::Track leadOut;
    if (!leadOut.is_valid())
        return false;
    const size_t count = m_tracks.size();
    leadOut.set_number(FLAC__byte(m_forcedLeadOut ? m_leadOutNumber : m_cd ? kCdLeadOutNumber : int(count)));
    leadOut.set_offset(m_leadOutOffset);
    return block.insert_track(uint32_t(count), leadOut);
}

} // namespace flacsource
