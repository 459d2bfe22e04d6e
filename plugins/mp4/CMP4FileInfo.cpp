/*
 * Answers field queries from an opened input source and passes tag edits to the MP4 file object
 * inside it. Open creates the source, and GetMP4File then decides for every tag operation whether
 * there is a file to work on. Tags are cached in m_tags on first lookup; whatever changes the
 * file's tags or replaces the source must empty that cache. Edits stay in the file object until
 * Close.
 */
#include "plugins/mp4/CMP4FileInfo.h"

#include "core/KvString.h"
#include "mp4/CMP4File.h"
#include "runtime/KvLog.h"
#include "settings/KvDllString.h"

CMP4FileInfo::CMP4FileInfo(IKvAudioInputOwner* owner) : KvAudioFileInfoBase(owner), m_source(), m_tags(), m_fileName()
{
}

CMP4FileInfo::~CMP4FileInfo()
{
    // Does nothing after an explicit Close, because m_source is then already null.
    Close();
}

// Also null for an MP4 file in which the source found no track it can decode, since its kind then
// stays KindNone.
CMP4File* CMP4FileInfo::GetMP4File() const
{
    if (!m_source)
        return nullptr;
    const int kind = m_source->GetStreamKind();
    if (kind != CMP4InputSource::KindMP4AAC && kind != CMP4InputSource::KindMP4ALAC)
        return nullptr;
    return m_source->GetMP4File();
}

int CMP4FileInfo::Open(const wchar_t* path)
{
    CLogScope scope(KV_LOG_IMPORT, L"CMP4FileInfo::Open");
    m_fileName = path ? path : L"";
    m_tags.RemoveAll();
    // An earlier source is destroyed here and its destructor closes its file; only Close reports
    // how that went.
    m_source.reset(new CMP4InputSource(m_owner));
    // The source answers 0 for success, this interface 1. After a failure m_source stays set, so
    // GetField still answers from it.
    return m_source->Open(path) == 0 ? 1 : 0;
}

int CMP4FileInfo::Close()
{
    if (!m_source)
        return 1;
    CLogScope scope(KV_LOG_IMPORT, L"CMP4FileInfo::Close");
    int result = 1;
    // Must come before the reset: the file belongs to the source, and this call yields the result
    // to return.
    if (CMP4File* file = GetMP4File())
        result = file->Close() ? 1 : 0;
    m_source.reset();
    m_tags.RemoveAll();
    return result;
}

int CMP4FileInfo::Command(int type)
{
    switch (type)
    {
    case 0:
    {
        CMP4File* file = GetMP4File();
        if (!file)
            return -1;
        file->RemoveAllTags();
        // Without this, lookups would go on finding the removed tags.
        m_tags.RemoveAll();
        return 0;
    }
    case 1:
    case 2:
        return 0;
    default:
        return -1;
    }
}

int CMP4FileInfo::SetField(const wchar_t* name, const wchar_t* value)
{
    CMP4File* file = GetMP4File();
    if (!file || !name)
        return 0;
    const bool set = file->SetProperty(name, value ? value : L"");
    // Read again on the next lookup, so that a field reads as it was set.
    m_tags.RemoveAll();
    return set ? 1 : 0;
}

bool CMP4FileInfo::FindTag(const wchar_t* name, KvString& value)
{
    CMP4File* file = GetMP4File();
    if (!file)
        return false;
    // An empty map stands for "not read yet", so a file without tags is asked again on each
    // lookup.
    if (m_tags.IsEmpty())
        file->GetTags(m_tags);
    value = m_tags.GetProperty(name);
    // A tag with an empty value counts as not found.
    return !value.IsEmpty();
}

int CMP4FileInfo::GetField(const wchar_t* name, IKvDllString& out)
{
    if (!m_source || !name)
        return 0;
    const KvString field(name);
    const int kind = m_source->GetStreamKind();
    if (field == L"Compression")
    {
        const wchar_t* text = kind == CMP4InputSource::KindMP4AAC    ? L"MP4 AAC"
                              : kind == CMP4InputSource::KindRawAAC  ? L"RAW AAC"
                              : kind == CMP4InputSource::KindMP4ALAC ? L"ALAC"
                                                                     : nullptr;
        // For KindNone out is left as it was, yet the answer is still 1.
        if (text)
            out.Set(text, -1);
        return 1;
    }
    // A rate below 1 falls through to the tag lookup at the end, as does an unknown duration
    // below.
    if (field == L"Bitrate" && m_source->GetBitrateKbps() >= 1)
        return KvSetFieldNumber(out, m_source->GetBitrateKbps());
    if (field == L"Duration" && m_source->GetDurationMs() > 0)
    {
        KvString seconds;
        // 215500 ms becomes 215.5 seconds.
        seconds.SetDouble(double(m_source->GetDurationMs()) / 1000.0, 16);
        return KvSetFieldText(out, seconds);
    }
    if (field == L"Channels")
        return KvSetFieldNumber(out, m_source->GetChannels());
    if (field == L"Sample Rate")
        return KvSetFieldNumber(out, m_source->GetSampleRate());
    if (field == L"Bit Depth")
        return KvSetFieldNumber(out, kind == CMP4InputSource::KindMP4ALAC ? m_source->GetBitsPerSample() : 16);
    CMP4File* file = GetMP4File();
    if (field == L"UITS Media Hash Byte Range")
    {
        // The library's range starts after the box's real header, 8 or 16
        // bytes: a 64-bit size field is no part of the media.
        uint64_t start = 0, end = 0;
        if (!file || !file->GetMediaDataRange(start, end))
            return 0;
        KvString range;
        range.Format(L"%I64d-%I64d", int64_t(start), int64_t(end));
        return KvSetFieldText(out, range);
    }
    if (field == L"Image File")
    {
        KvString path;
        if (!file || !file->GetCoverArtFile(path))
            return 0;
        return KvSetFieldText(out, path);
    }
    KvString value;
    if (!FindTag(name, value))
        return 0;
    return KvSetFieldText(out, value);
}

int CMP4FileInfo::GetFormatText(IKvDllString& out)
{
    if (!m_source)
        return 0;
    KvString text;
    text.Format(L"MP4 Audio File (%s)\r\n%.1f kHz, %d kbps, %d ch\r\n\r\n", m_fileName.GetExtension(false),
                double(m_source->GetSampleRate()) / 1000.0, m_source->GetBitrateKbps(), m_source->GetChannels());
    // A raw stream gets only the technical lines above.
    if (CMP4File* file = GetMP4File())
    {
        if (m_tags.IsEmpty())
            file->GetTags(m_tags);
        KvString lines;
        KvPosition position = m_tags.GetStartPosition();
        while (position)
        {
            KvString name, value;
            m_tags.GetNextProperty(position, name, value);
            // The break goes before each further tag, so none follows the last one.
            if (!lines.IsEmpty())
                lines += L"\r\n";
            lines += name;
            lines += L": ";
            lines += value;
        }
        // Removes line breaks that the last tag's own value may end with.
        lines.TrimRightSet(L"\r\n");
        text += lines;
    }
    return KvSetFieldText(out, text);
}
