// The file information of CMP4File: duration, bit rates, the stream values
// of the current audio track and the whole description as properties.
#include "mp4/CMP4File.h"

#include "mp4/CMDATAtom.h"
#include "mp4/CMOOVAtom.h"
#include "mp4/KvCodecTypes.h"
#include "settings/KvPropertyMap.h"

namespace {

// The cast makes the argument the type %llu expects, whichever integer type uint64_t is on the
// platform.
void SetNumber(KvPropertyMap& map, const wchar_t* name, uint64_t value)
{
    KvString text;
    text.Format(L"%llu", (unsigned long long)value);
    map.SetProperty(name, text, false);
}

void SetDouble(KvPropertyMap& map, const wchar_t* name, double value)
{
    KvString text;
    text.SetDouble(value);
    map.SetProperty(name, text, false);
}

} // namespace

double CMP4File::GetDurationSeconds() const
{
    // A zero time scale would be a division by zero below. Callers test for a duration above 0,
    // which turns away both this -1.0 and an empty movie.
    if (!m_movie || m_movie->GetTimeScale() == 0)
        return -1.0;
    return double(m_movie->GetDuration()) / double(m_movie->GetTimeScale());
}

// The sum takes in every media-data box, audio and video alike. For example, 1,500,000 bytes over
// 60 seconds are 200,000 bits per second, so the answer is 200.
uint32_t CMP4File::GetVideoBitrate()
{
    return Guarded(0u, [&] {
        const double seconds = GetDurationSeconds();
        if (!(seconds > 0))
            return 0u;
        uint64_t bytes = 0;
        for (int i = 0; i < m_mediaData.GetCount(); ++i)
            bytes += m_mediaData[i]->GetDataSize();
        // In double, and capped: a damaged duration must not wrap the count.
        const double bits = double(bytes) * 8.0 / seconds;
        // The limit is tested before the conversion, because converting a double too large for
        // uint32_t is undefined in C++. The highest answer is therefore 4294967.
        const uint32_t perSecond = bits >= double(UINT32_MAX) ? UINT32_MAX : uint32_t(bits);
        return perSecond / 1000;
    });
}

uint32_t CMP4File::GetAudioBitrate()
{
    // No movie box, an exception and an average of 0 all arrive here as 0 and lead to the
    // media-data rate. An average of 256,499 gives 256; one from 1 to 999 gives 0 without that
    // fallback.
    const uint32_t average = Guarded(0u, [&] { return m_movie ? m_movie->GetAverageBitrate() : 0u; });
    return average != 0 ? average / 1000 : GetVideoBitrate();
}

int CMP4File::GetTrackCount() const
{
    return m_movie ? m_movie->GetTrackCount() : 0;
}

uint32_t CMP4File::GetChannels()
{
    // The 0u makes Guarded's result type unsigned, so a failure and a missing movie box both
    // answer 0.
    return Guarded(0u, [&] { return m_movie ? m_movie->GetChannels() : 0u; });
}

uint32_t CMP4File::GetBitsPerSample()
{
    return Guarded(0u, [&] { return m_movie ? m_movie->GetBitsPerSample() : 0u; });
}

uint32_t CMP4File::GetSampleRate()
{
    return Guarded(0u, [&] { return m_movie ? m_movie->GetSampleRate() : 0u; });
}

uint32_t CMP4File::GetCodecType()
{
    return Guarded(0u, [&] { return m_movie ? m_movie->GetCodecType() : 0u; });
}

int CMP4File::GetAudioTrackCount() const
{
    return m_movie ? m_movie->GetAudioTrackCount() : 0;
}

void CMP4File::SelectAudioTrack(int index)
{
    if (m_movie)
        m_movie->SelectAudioTrack(index);
}

uint32_t CMP4File::GetAudioTrackCodecType(int index)
{
    return Guarded(0u, [&] { return m_movie ? m_movie->GetAudioTrackCodecType(index) : 0u; });
}

bool CMP4File::GetFileInfo(KvPropertyMap& map)
{
    // An exception from a getter called directly here ends the description with false, and the
    // properties set before it stay in the map. The bit-rate methods have their own guard, so a
    // failure there is written as a number.
    return Guarded(false, [&] {
        // The 'o' fails the next test, so m_movie is not null after it.
        const char kind = m_movie ? m_movie->GetMediaKind() : 'o';
        if (kind != 'a' && kind != 'v')
            return false;
        const KvString fileType = m_fileName.GetExtension(true);
        map.SetProperty(L"File Type", fileType, false);
        // A save replaces m_fileSize with the sum of the new box sizes, and puts the old value
        // back when it gives up on the layout.
        SetNumber(map, L"File Size", m_fileSize);
        const double seconds = GetDurationSeconds();
        if (seconds > 0)
            SetDouble(map, L"Duration", seconds);
        SetNumber(map, L"Sample Rate", m_movie->GetSampleRate());
        SetNumber(map, L"Channels", m_movie->GetChannels());
        SetNumber(map, L"Bit Depth", m_movie->GetBitsPerSample());
        if (kind == 'v')
        {
            map.SetProperty(L"Media Type", L"Video", false);
            SetNumber(map, L"Width", m_movie->GetVideoWidth());
            SetNumber(map, L"Height", m_movie->GetVideoHeight());
            SetNumber(map, L"Bitrate", GetVideoBitrate());
            SetDouble(map, L"FPS", m_movie->GetFrameRate());
            KvString compression;
            compression.Format(L"%s video (video: %s, audio: %s)", fileType,
                               GetCodecName(m_movie->GetVideoCodecType()), GetCodecName(m_movie->GetCodecType()));
            map.SetProperty(L"Compression", compression, false);
        }
        else
        {
            map.SetProperty(L"Media Type", L"Audio", false);
            SetNumber(map, L"Bitrate", GetAudioBitrate());
            map.SetProperty(L"Compression", GetCodecName(m_movie->GetCodecType()), false);
        }
        return true;
    });
}
