// CMP4InputSource: the fills. An MP4 file gives one sample (packet) per
// fill, a raw stream one ADTS frame; the PCM goes to the base's buffer in
// wave channel order.
#include "plugins/mp4/CMP4InputSource.h"

#include "plugins/mp4/AlacFrameDecoder.h"
#include "plugins/mp4/KvChannelOrder.h"

#include "mp4/CMOOVAtom.h"
#include "system/IKvReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// An ADTS frame starts with 0xFF and a byte whose top three bits are set.
bool IsSyncAt(const KvByte* bytes, int64_t at, int64_t length)
{
    return at + 1 < length && bytes[at] == 0xFF && (bytes[at + 1] & 0xE0) == 0xE0;
}

} // namespace

int CMP4InputSource::FillBuffer()
{
    if (!GetBuffer() || m_bufferFill < 0 || m_bufferFill > m_bufferSize)
        return -1;
    switch (m_streamKind)
    {
    case KindMP4AAC:
    case KindMP4ALAC:
        return FillFromMP4();
    case KindRawAAC:
        return FillFromRawAAC();
    default:
        m_endOfStream = true;
        return -1;
    }
}

int CMP4InputSource::FillFromMP4()
{
    if (m_sampleIndex < 0)
        m_sampleIndex = 0;
    if (m_sampleIndex >= m_sampleCount || !m_movie)
    {
        m_endOfStream = true;
        return 0;
    }
    uint64_t offset = 0;
    uint32_t size = 0, duration = 0;
    const bool described = m_movie->GetAudioSampleInfo(uint32_t(m_sampleIndex), offset, size, duration);
    // A packet the tables give no place for, or one past the end of the
    // file, ends the stream: the packets after it have no place either or
    // lie further on, and a count from a damaged table would otherwise keep
    // the fills going for billions of packets the file cannot hold.
    const int64_t fileSize = m_reader->GetSize();
    if (offset == UINT64_MAX ||
        (fileSize >= 0 && (offset > uint64_t(fileSize) || uint64_t(fileSize) - offset < (described ? size : 0))))
    {
        m_endOfStream = true;
        return 0;
    }
    // A packet that cannot be described or read completely is passed over.
    if (described)
    {
        const int64_t maxBytes = m_frameLength * BytesPerFrame();
        if (maxBytes > int64_t(m_bufferSize - m_bufferFill))
        {
            m_endOfStream = true;
            return 0;
        }
        if (ReadPacket(offset, size))
        {
            if (m_streamKind == KindMP4AAC)
                DecodeAACPacket(maxBytes);
            else
                DecodeALACPacket(duration);
            UpdateBitrate(size, double(m_frameLength) * double(BytesPerFrame()));
        }
    }
    ++m_sampleIndex;
    return 0;
}

bool CMP4InputSource::ReadPacket(uint64_t offset, uint32_t size)
{
    m_packetBuffer.Empty();
    if (size > MaxPacketBytes || offset > uint64_t(INT64_MAX))
        return false;
    // The sample table may claim bytes the file does not have.
    const int64_t fileSize = m_reader->GetSize();
    if (fileSize >= 0 && (offset > uint64_t(fileSize) || uint64_t(fileSize) - offset < size))
        return false;
    if (m_reader->Seek(int64_t(offset), 0) != int64_t(offset))
        return false;
    KvByte* room = m_packetBuffer.AddSpace(size);
    if (size > 0 && !room)
        return false;
    const int got = size > 0 ? m_reader->Read(room, int(size)) : 0;
    return got == int(size);
}

const double* CMP4InputSource::FitDecodedChannels(const double* pcm, const NeAACDecFrameInfo& frame, int64_t& samples)
{
    samples = int64_t(frame.samples);
    // A frame without samples (FAAD2's first) has nothing to fold.
    if (!pcm || frame.channels == m_outputFormat.channels || frame.samples == 0)
        return pcm;
    if (m_outputFormat.channels != 1 || frame.channels != 2)
        return nullptr;
    // Two equal channels unless the stream turned out to carry parametric
    // stereo after all, which then mixes down.
    const int64_t frames = int64_t(frame.samples / 2);
    m_monoFrame.Empty();
    KvByte* room = m_monoFrame.AddSpace(frames * int64_t(sizeof(double)));
    if (!room)
        return nullptr;
    for (int64_t i = 0; i < frames; ++i)
    {
        const double value = frame.ps ? (pcm[2 * i] + pcm[2 * i + 1]) * 0.5 : pcm[2 * i];
        std::memcpy(room + i * int64_t(sizeof(double)), &value, sizeof(double));
    }
    samples = frames;
    return reinterpret_cast<const double*>(m_monoFrame.GetData());
}

void CMP4InputSource::DecodeAACPacket(int64_t maxBytes)
{
    NeAACDecFrameInfo frame;
    int64_t samples = 0;
    const double* pcm = FitDecodedChannels(
        m_aacDecoder.Decode(m_packetBuffer.GetData(), size_t(m_packetBuffer.GetLength()), frame), frame, samples);
    if (!pcm)
        return;
    const int64_t frameBytes = BytesPerFrame();
    const int64_t bytes = samples * int64_t(sizeof(double));
    int64_t n = std::min(bytes, maxBytes);
    n -= n % frameBytes;
    if (n <= 0)
        return;
    const KvByte* from = reinterpret_cast<const KvByte*>(pcm);
    if (m_sampleIndex < m_sampleCount - 1)
    {
        if (m_startSkip > 0)
        {
            const int64_t drop = std::min(int64_t(m_startSkip) * frameBytes, n);
            from += drop;
            n -= drop;
            m_startSkip -= int32_t(drop / frameBytes);
        }
    }
    else if (m_endTrim > 0)
    {
        const int64_t drop = std::min(int64_t(m_endTrim) * frameBytes, n);
        n -= drop;
        m_endTrim -= int32_t(drop / frameBytes);
    }
    KvByte* to = GetBuffer() + m_bufferFill;
    std::memcpy(to, from, size_t(n));
    KvReorderChannels(to, size_t(n), m_outputFormat.channels, int(sizeof(double)),
                      KvAacChannelMap(m_outputFormat.channels));
    m_bufferFill += int32_t(n);
}

void CMP4InputSource::DecodeALACPacket(uint32_t duration)
{
    const int64_t frameBytes = BytesPerFrame();
    const int64_t room = int64_t(m_bufferSize - m_bufferFill);
    if (!m_alacDecoder || frameBytes <= 0 || room < frameBytes)
        return;
    // The sample's duration alone may claim more than the decoder's frame
    // or the buffer holds.
    const uint32_t count = uint32_t(std::min<int64_t>({int64_t(duration), int64_t(m_alacFrameLength), room / frameBytes}));
    AlacBitCursor bits(m_packetBuffer.GetData(), size_t(m_packetBuffer.GetLength()));
    KvByte* to = GetBuffer() + m_bufferFill;
    uint32_t decoded = 0;
    int result = AlacParamError;
    try
    {
        result = m_alacDecoder->Decode(bits, to, size_t(room), count, m_outputFormat.channels, &decoded);
    }
    catch (...)
    {
        return;
    }
    if (result != 0 || decoded > count)
        return;
    const int64_t n = int64_t(decoded) * frameBytes;
    KvReorderChannels(to, size_t(n), m_outputFormat.channels, int(frameBytes / m_outputFormat.channels),
                      KvAlacChannelMap(m_outputFormat.channels));
    m_bufferFill += int32_t(n);
}

void CMP4InputSource::UpdateBitrate(uint64_t inputBytes, double decodedBytes)
{
    const double bytesPerSecond = double(BytesPerSecond());
    if (bytesPerSecond <= 0 || !(decodedBytes > 0))
        return;
    const double seconds = decodedBytes * 1000.0 / bytesPerSecond / 1000.0;
    if (!(seconds > 0))
        return;
    const double kbps = (double(inputBytes) * 8.0 / 1000.0) / seconds;
    const double rounded = std::floor(kbps + 0.5);
    m_bitrateKbps = rounded >= double(INT32_MAX) ? INT32_MAX : int32_t(rounded);
}

int CMP4InputSource::FillFromRawAAC()
{
    const int64_t needed = int64_t(AdtsBytesPerChannel) * std::max<int64_t>(m_channels, 1);
    FillInput(needed);
    // A network stream that is still running sends the rest later.
    if (m_inputBuffer.GetLength() < needed && m_reader->IsRemote() && !m_inputEnded)
        return 0;

    const KvByte* data = m_inputBuffer.GetData();
    const int64_t length = m_inputBuffer.GetLength();
    NeAACDecFrameInfo frame;
    int64_t samples = 0;
    const double* pcm = FitDecodedChannels(m_aacDecoder.Decode(data, size_t(length), frame), frame, samples);
    const int64_t consumed = pcm ? std::min<int64_t>(int64_t(frame.bytesconsumed), length) : 0;
    if (!pcm || consumed <= 0)
    {
        if (length == 0)
        {
            m_endOfStream = true;
            return 0;
        }
        int64_t next = 1;
        while (next < length && !IsSyncAt(data, next, length))
            ++next;
        if (next >= length)
            next = length - 1;
        // A last byte that can never start a frame goes too, or the stream
        // would never end.
        next = std::max<int64_t>(next, 1);
        m_inputBuffer.RemoveFromStart(next);
        m_resyncSkipped = int32_t(std::min<int64_t>(int64_t(m_resyncSkipped) + next, INT32_MAX));
        if (m_resyncSkipped > MaxResyncBytes)
            m_endOfStream = true;
        return 0;
    }

    const int64_t bytes = samples * int64_t(sizeof(double));
    if (bytes > 0)
    {
        const int64_t frameBytes = BytesPerFrame();
        int64_t n = std::min<int64_t>(bytes, int64_t(m_bufferSize - m_bufferFill));
        n -= frameBytes > 0 ? n % frameBytes : n;
        KvByte* to = GetBuffer() + m_bufferFill;
        std::memcpy(to, pcm, size_t(n));
        KvReorderChannels(to, size_t(n), m_outputFormat.channels, int(sizeof(double)),
                          KvAacChannelMap(m_outputFormat.channels));
        m_bufferFill += int32_t(n);
        UpdateBitrate(uint64_t(consumed), double(bytes));
    }
    // The decoded frame's bytes go also when it gave no samples (FAAD2's
    // first frame): decoded again, the frame would come out twice.
    m_inputBuffer.RemoveFromStart(consumed);
    m_resyncSkipped = 0;
    return 0;
}
