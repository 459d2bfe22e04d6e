// CMP4InputSource: opening (the kind, the track, the decoders, the output
// format, the gapless values and the totals), the queries and the seek.
// The fills are in CMP4InputSourceFill.cpp.
#include "plugins/mp4/CMP4InputSource.h"

#include "plugins/mp4/AlacFrameDecoder.h"
#include "plugins/mp4/CIcyReader.h"

#include "core/KvString.h"
#include "mp4/CMOOVAtom.h"
#include "mp4/CSOUNAtom.h"
#include "mp4/CTRAKAtom.h"
#include "mp4/KvAacConfig.h"
#include "mp4/CMP4File.h"
#include "runtime/KvLog.h"
#include "system/IKvReader.h"
#include "system/KvFilename.h"
#include "system/KvReaderIO.h"
#include "system/KvSharedTools.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace {

const wchar_t kPluginName[] = L"MP4 & AAC input plug-in";
const wchar_t kFileTypes[] = L"M4A; Apple AAC / ALAC Audio File (*.m4a);MP4; Apple AAC / ALAC Audio File (*.mp4);"
                             L"AAC; AAC Audio File (*.aac);3GA; 3GA Audio File (*.3ga)";

// Object types of the tracks the source decodes.
const uint32_t kObjectMPEG4Audio = 64;
const uint32_t kObjectMPEG2AACLC = 103;
const uint32_t kObjectALAC = 254;

// An ALAC cookie as the library hands it out: "frma", "alac" and the
// 24-byte configuration.
const int64_t kSmallestALACCookie = 48;
// The bytes that decide the kind; "ftyp" at 4 is an MP4 file.
const int kKindProbeBytes = 8;

// FAAD2 takes bytes that start no header for a raw stream of its default
// format, which then never decodes; the search tries only where an ADTS
// frame (12 sync bits, layer 0) or an ADIF header starts.
bool StartsHeader(const KvByte* bytes, int64_t left)
{
    if (left >= 2 && bytes[0] == 0xFF && (bytes[1] & 0xF6) == 0xF0)
        return true;
    return left >= 4 && std::memcmp(bytes, "ADIF", 4) == 0;
}

// The entry's rate field holds the integer part of a 16.16 number: a rate
// above 65535 Hz is written as 0 or as its low 16 bits.
bool EntryRateAgrees(uint32_t entryRate, uint32_t configRate)
{
    if (configRate <= 0xFFFF)
        return entryRate == configRate;
    return entryRate == 0 || entryRate == (configRate & 0xFFFF);
}

// The channels an ADTS header names (configurations 1 to 7; 7 is 7.1), 0
// when it leaves them to a program config element or is no ADTS header.
uint32_t AdtsChannels(const KvByte* bytes, int64_t left)
{
    static const uint32_t kChannels[8] = {0, 1, 2, 3, 4, 5, 6, 8};
    if (left < 4 || bytes[0] != 0xFF || (bytes[1] & 0xF6) != 0xF0)
        return 0;
    return kChannels[((bytes[2] & 1) << 2) | (bytes[3] >> 6)];
}

int32_t ClampToInt32(int64_t value)
{
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : int32_t(value);
}

// a times b, held at the largest value instead of wrapping; -1 for a
// negative factor.
int64_t SaturatingProduct(int64_t a, int64_t b)
{
    if (a <= 0 || b <= 0)
        return a == 0 || b == 0 ? 0 : -1;
    return a > INT64_MAX / b ? INT64_MAX : a * b;
}

// Twice the value, held at the 64-bit limits instead of wrapping.
int64_t Doubled(int64_t value)
{
    if (value > INT64_MAX / 2)
        return INT64_MAX;
    if (value < INT64_MIN / 2)
        return INT64_MIN;
    return value * 2;
}

} // namespace

CMP4InputSource::CMP4InputSource(IKvAudioInputOwner* owner)
    : KvAudioInputBase(owner), m_outputFormat(), m_aacDecoder(), m_streamKind(KindNone), m_sampleIndex(0),
      m_frameLength(0), m_sampleCount(0), m_resyncSkipped(0), m_startSkip(0), m_endTrim(0), m_mp4File(),
      m_movie(nullptr), m_alacDecoder(), m_inputBuffer(), m_packetBuffer(), m_icyReader(nullptr), m_gapless(),
      m_alacFrameLength(0), m_remoteBuffered(false), m_inputEnded(false)
{
    CLogScope scope(KV_LOG_PLAYBACK, L"CMP4InputSource::CMP4InputSource");
    m_bufferSize = SourceBufferSize;
    m_retryEmptyFill = true;
}

CMP4InputSource::~CMP4InputSource()
{
    CLogScope scope(KV_LOG_PLAYBACK, L"CMP4InputSource::~CMP4InputSource");
    m_alacDecoder.reset();
    // The file reads through the base's reader, which goes after this body.
    if (m_mp4File)
        m_mp4File->Close();
    m_mp4File.reset();
    m_inputBuffer.Free();
    m_packetBuffer.Free();
}

int CMP4InputSource::Open(const wchar_t* path)
{
    CLogScope scope(KV_LOG_PLAYBACK, L"CMP4InputSource::Open");
    // A second Open starts from nothing; the file goes before its reader.
    m_mp4File.reset();
    m_movie = nullptr;
    m_icyReader = nullptr;
    m_alacDecoder.reset();
    m_streamKind = KindNone;
    m_sampleIndex = m_frameLength = m_sampleCount = 0;
    m_resyncSkipped = m_startSkip = m_endTrim = 0;
    m_gapless = KvGaplessInfo();
    m_remoteBuffered = m_inputEnded = false;
    m_inputBuffer.Empty();
    m_endOfStream = false;

    const KvFilename file(path ? path : L"");
    const int opened = KvAudioInputBase::Open(file.GetPath());
    if (opened != 0)
        return opened;

    if (m_reader->IsRemote())
    {
        // A media library server streams from its own store; anything else
        // is read through the reader library's buffering reader.
        if (KvTakeReaderProperty(*m_reader, L"X-Tavrin-Library-Server").ToInt() <= 0)
        {
            IKvReader* buffered = CreateBufferedReaderDLL(m_reader);
            if (!buffered)
                return -1;
            m_reader = buffered;
            m_remoteBuffered = true;
            if (!m_reader->Open())
                return -1;
        }
    }

    FillInput(kKindProbeBytes);
    if (m_inputBuffer.GetLength() < kKindProbeBytes)
        return -1;
    if (std::memcmp(m_inputBuffer.GetData() + 4, "ftyp", 4) == 0)
        return OpenMP4(path ? path : L"");
    return OpenRawAAC();
}

int CMP4InputSource::OpenMP4(const wchar_t* path)
{
    if (m_reader->Seek(0, 0) != 0)
        return -1;
    m_inputBuffer.Empty();
    m_mp4File.reset(new CMP4File(false));
    // The file keeps the text it was given (an XMLFN text keeps its file
    // type); it reads through this source's reader and does not own it.
    if (!m_mp4File->Attach(m_reader, path, false) || !m_mp4File->ReadTopLevelAtoms() || !m_mp4File->Validate())
        return -1;
    m_movie = m_mp4File->GetMovie();
    if (!m_movie)
        return -1;
    m_streamKind = SelectAudioTrack();
    m_frameLength = 0;
    int result = -1;
    if (m_streamKind == KindMP4ALAC)
        result = OpenALAC();
    else if (m_streamKind == KindMP4AAC)
        result = OpenAAC();
    if (result != 0)
        return result;

    m_sampleRate = int32_t(m_outputFormat.sampleRate);
    m_channels = m_outputFormat.channels;
    m_bitsPerSample = m_outputFormat.bitsPerSample;
    // Without a packet length nothing can be counted or played.
    if (m_frameLength <= 0)
        return 0;
    m_sampleCount = m_movie->GetAudioSampleCount();
    m_totalSamples = SaturatingProduct(m_sampleCount, m_frameLength);
    if (BytesPerSecond() > 0)
    {
        const double ms = double(m_totalSamples) * double(BytesPerFrame()) * 1000.0 / double(BytesPerSecond());
        m_durationMs = ms >= 9.2e18 ? INT64_MAX : int64_t(ms);
    }
    m_bitrateKbps = ClampToInt32(int64_t(m_mp4File->GetAudioBitrate()));
    return 0;
}

int CMP4InputSource::SelectAudioTrack()
{
    const int count = m_mp4File->GetAudioTrackCount();
    for (int i = 0; i < count; ++i)
    {
        const uint32_t type = m_mp4File->GetAudioTrackCodecType(i);
        if (type == kObjectMPEG4Audio || type == kObjectMPEG2AACLC)
        {
            m_mp4File->SelectAudioTrack(i);
            KvBuffer config;
            KvAacConfigInfo info;
            if (m_movie->GetDecoderConfig(config) &&
                KvFaadDecoder::ParseConfig(config.GetData(), size_t(config.GetLength()), info))
                return KindMP4AAC;
        }
        else if (type == kObjectALAC)
        {
            m_mp4File->SelectAudioTrack(i);
            return KindMP4ALAC;
        }
    }
    return KindNone;
}

bool CMP4InputSource::SetOutputFormat(uint32_t bitsAndFlags, uint32_t sampleRate, uint32_t channels)
{
    // The record has room for this many channels; 0 describes nothing.
    if (channels == 0 || channels > uint32_t(KvWaveMaxLayoutChannels))
        return false;
    m_outputFormat.Set(bitsAndFlags, sampleRate, int(channels), false, nullptr, true);
    return m_outputFormat.blockAlign != 0;
}

int CMP4InputSource::OpenALAC()
{
    const uint32_t bits = m_movie->GetBitsPerSample();
    const uint32_t rate = m_movie->GetSampleRate();
    const uint32_t channels = m_movie->GetChannels();
    // The decoder writes integers at every depth, 32 bits included.
    if (bits == 0 || bits > 32 || !SetOutputFormat(bits | KvWaveSetInteger, rate, channels))
        return -1;
    KvBuffer cookie;
    if (!m_movie->GetDecoderConfig(cookie) || cookie.GetLength() < kSmallestALACCookie)
        return -1;
    m_alacDecoder.reset(new AlacFrameDecoder);
    if (m_alacDecoder->Init(cookie.GetData(), size_t(cookie.GetLength())) != 0)
        return -1;
    // The configuration must describe the stream the sample entry names:
    // the track's answers come from the configuration itself, so the
    // entry's own fields are asked.
    const AlacCookieConfig& config = m_alacDecoder->GetConfig();
    const CSOUNAtom* entry = m_movie->GetAudioTrack() ? m_movie->GetAudioTrack()->GetAudioEntry() : nullptr;
    if (!entry || config.numChannels != entry->GetEntryChannels() || config.bitDepth != entry->GetEntrySampleSize() ||
        !EntryRateAgrees(entry->GetEntrySampleRate(), config.sampleRate))
        return -1;
    uint64_t offset = 0;
    uint32_t size = 0, duration = 0;
    if (!m_movie->GetAudioSampleInfo(0, offset, size, duration))
        return -1;
    m_frameLength = duration;
    m_alacFrameLength = config.frameLength;
    return 0;
}

int CMP4InputSource::OpenAAC()
{
    if (!m_aacDecoder.Open())
        return -1;
    KvBuffer config;
    if (!m_movie->GetDecoderConfig(config))
        return -1;
    uint32_t rate = 0, channels = 0;
    if (!m_aacDecoder.InitFromConfig(config.GetData(), size_t(config.GetLength()), rate, channels))
        return -1;
    // FAAD2 answers 2 for a mono stream (parametric stereo could follow)
    // and 7 for configuration 7; the configuration's own count holds when
    // it names one and no parametric stereo is signalled.
    KvAudioSpecificConfig named;
    if (KvParseAudioSpecificConfig(config.GetData(), config.GetLength(), named) && named.channels != 0)
        channels = named.channels;

    KvAacConfigInfo info;
    m_frameLength = 1024;
    const bool parsed = KvFaadDecoder::ParseConfig(config.GetData(), size_t(config.GetLength()), info);
    if (parsed && info.frameLength960)
        m_frameLength = 960;
    if (parsed && (info.sbrPresent || info.forceUpSampling))
        m_frameLength *= 2;
    if (!SetOutputFormat(64, rate, channels))
        return -1;

    KvString smpb;
    if (m_mp4File->GetFreeformValue(L"iTunSMPB", smpb))
        m_gapless = KvParseGaplessInfo(smpb.GetString());
    if (parsed && info.sbrPresent)
    {
        m_gapless.delay = Doubled(m_gapless.delay);
        m_gapless.padding = Doubled(m_gapless.padding);
    }
    const int64_t skip = m_gapless.delay - m_frameLength;
    m_startSkip = ClampToInt32(skip > 0 ? skip : 0);
    m_endTrim = ClampToInt32(m_gapless.padding);
    return 0;
}

int CMP4InputSource::OpenRawAAC()
{
    m_streamKind = KindRawAAC;
    m_icyReader = new CIcyReader(m_reader, true);
    m_reader = m_icyReader;
    const int64_t header = m_icyReader->GetHeaderLength();
    if (header > 0)
    {
        m_reader->Seek(header, 0);
        m_inputBuffer.Empty();
    }
    if (!m_aacDecoder.Open())
        return -1;
    FillInput(SyncSearchBytes);
    const int64_t length = m_inputBuffer.GetLength();
    if (length < SyncSearchBytes)
        return -1;

    uint32_t rate = 0, channels = 0;
    long skip = -1;
    int64_t at = 0;
    const KvByte* bytes = m_inputBuffer.GetData();
    for (; at < length; ++at)
    {
        if (!StartsHeader(bytes + at, length - at))
            continue;
        skip = m_aacDecoder.InitFromStream(bytes + at, size_t(length - at), rate, channels);
        if (skip >= 0)
            break;
    }
    if (skip < 0)
        return -1;
    // As for a configuration: FAAD2's count is not the stream's for mono
    // and for 7.1.
    if (const uint32_t named = AdtsChannels(bytes + at + skip, length - at - skip))
        channels = named;
    m_reader->Seek(at + skip + (header > 0 ? header : 0), 0);
    m_inputBuffer.Empty();
    if (!SetOutputFormat(64, rate, channels))
        return -1;
    m_sampleRate = int32_t(m_outputFormat.sampleRate);
    m_channels = m_outputFormat.channels;
    m_bitsPerSample = m_outputFormat.bitsPerSample;
    return 0;
}

void CMP4InputSource::FillInput(int64_t count)
{
    const int64_t missing = count - m_inputBuffer.GetLength();
    if (missing <= 0 || !m_reader)
        return;
    KvByte* room = m_inputBuffer.AddSpace(missing);
    if (!room)
        return;
    const int got = m_reader->Read(room, int(missing));
    m_inputBuffer.RemoveFromEnd(missing - (got > 0 ? got : 0));
    if (got <= 0)
        m_inputEnded = true;
}

int CMP4InputSource::GetInfo(int type, IKvDllString& out)
{
    switch (type)
    {
    case 2:
        return KvSetInfoText(out, kPluginName);
    case 4:
        return KvSetInfoText(out, kFileTypes);
    case 5:
        if (m_icyReader && !m_icyReader->GetArtist().IsEmpty())
            return KvSetInfoText(out, m_icyReader->GetArtist().GetString());
        break;
    case 7:
        if (m_icyReader && !m_icyReader->GetTitle().IsEmpty())
            return KvSetInfoText(out, m_icyReader->GetTitle().GetString());
        break;
    case 27:
        return KvSetInfoText(out, L"1");
    case 29:
        return KvSetInfoText(out, m_streamKind == KindMP4ALAC ? L"0" : L"1");
    default:
        break;
    }
    return KvAudioInputBase::GetInfo(type, out);
}

int CMP4InputSource::SetValue(int type, const wchar_t* text)
{
    if (type != 3)
        return KvAudioInputBase::SetValue(type, text);
    if ((m_streamKind != KindMP4AAC && m_streamKind != KindMP4ALAC) || m_sampleCount <= 0 || !GetBuffer())
        return -1;
    // The stream's length in ms; without it there is nothing to scale by.
    const double bytesPerSecond = double(BytesPerSecond());
    if (m_totalSamples <= 0 || bytesPerSecond <= 0 || BytesPerFrame() <= 0)
        return -1;
    const double length = double(m_totalSamples) * double(BytesPerFrame()) * 1000.0 / bytesPerSecond;
    if (!(length > 0))
        return -1;
    const double ms = KvString::ParseDouble(text ? text : L"");
    const double index = ms / length * double(m_sampleCount);
    const double rounded = index < 0 ? -std::floor(-index + 0.5) : std::floor(index + 0.5);
    // Before the start is the first packet; past the end, the end.
    if (!(rounded > 0))
        m_sampleIndex = 0;
    else if (rounded >= double(m_sampleCount))
        m_sampleIndex = m_sampleCount;
    else
        m_sampleIndex = int64_t(rounded);
    if (m_streamKind == KindMP4AAC)
        m_aacDecoder.PostSeekReset(long(m_sampleIndex));
    ResetBuffer();
    return 0;
}

int CMP4InputSource::Command(int type, int param1, int param2)
{
    switch (type)
    {
    case 1:
        // No settings dialog: the plug-in has no settings.
        return -1;
    case 4:
        return 0;
    default:
        return KvAudioInputBase::Command(type, param1, param2);
    }
}
