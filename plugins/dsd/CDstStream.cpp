/*
 * Feeds the DST frames of the sound data to a threaded decoder and hands out the decoded bytes.
 * Read runs Decode, which walks the sub-chunks with ReadChunk, submits the frames and gathers
 * finished output in m_decoded; what a Read does not deliver stays there for the next one. The
 * position in the compressed data is the caller's reader's own, so successive Reads must find it
 * where the last one left it. SeekTime moves it by counting frames from the start.
 */
#include "plugins/dsd/CDstStream.h"

#include "plugins/dsd/CDstDecoder.h"
#include "plugins/dsd/DSDLayouts.h"

#include "system/IKvReader.h"
#include "system/KvReaderIO.h"

namespace {

// Bytes of one channel in one frame: a frame is 1/75 s.
const int kFrameBytesDivisor = 600;

} // namespace

CDSDFile::CDstStream::CDstStream(int64_t dataStart, int64_t dataLength, int64_t frameCount)
    : m_dataStart(dataStart), m_dataLength(dataLength), m_frameCount(frameCount)
{
}

CDSDFile::CDstStream::~CDstStream()
{
    m_decoded.Free();
    m_decoder.Reset();
}

bool CDSDFile::CDstStream::StartDecoder(int channels, int rate)
{
    return CDstDecoder::Start(m_decoder, channels, rate);
}

bool CDSDFile::CDstStream::ReadChunk(IKvReader& reader, bool& isFrame, KvBuffer* frame)
{
    isFrame = false;
    const int64_t left = m_dataStart + m_dataLength - reader.Tell();
    KvDFFChunkHeader head;
    if (left <= int64_t(sizeof(head)) - 1 || reader.Read(&head, int(sizeof(head))) != int(sizeof(head)))
        return false;
    const uint64_t raw = KvGet64BE(head.size);
    // A size with the top bit set would turn negative and move the reader backwards, so it counts
    // as 0.
    const int64_t size = (raw >> 63) ? 0 : int64_t(raw);
    if (int64_t(sizeof(head)) + size > left)
        return false;
    if (KvIsChunkId(head.id, "DSTF"))
    {
        isFrame = true;
        if (!frame)
            return reader.Seek(size + (size & 1), 1) >= 0;
        const bool read = KvReadFromStream(*frame, reader, size);
        if (size & 1)
            reader.Seek(1, 1);
        return read;
    }
    if (KvIsChunkId(head.id, "DSTC"))
        return reader.Seek(size, 1) >= 0;
    return false;
}

void CDSDFile::CDstStream::Decode(IKvReader& reader, int64_t wanted, int channels, int rate)
{
    KvBuffer frame;
    while (m_decoded.GetLength() < wanted)
    {
        bool isFrame = false;
        if (!ReadChunk(reader, isFrame, &frame))
            break;
        if (isFrame)
        {
            // The decoder is made at the first frame, so a stream that is merely opened or sought
            // takes no workers.
            if (!m_decoder && !StartDecoder(channels, rate))
                break;
            if (!m_decoder->Submit(frame))
                break;
        }
        // Frames still being decoded do not count towards wanted, so the loop may submit more of
        // them than wanted needs.
        if (m_decoder)
            m_decoder->Collect(m_decoded, false);
    }
}

bool CDSDFile::CDstStream::Read(IKvReader& reader, int64_t wanted, KvBuffer& output, int channels, int rate)
{
    if (channels <= 0 || rate <= 0)
        return false;
    output.Empty();
    if (wanted <= 0)
        return true;
    Decode(reader, wanted, channels, rate);
    // Still short here means that no more frames could be fed: wait for those in flight.
    if (m_decoded.GetLength() < wanted && m_decoder)
        m_decoder->Collect(m_decoded, true);
    const int64_t count = m_decoded.GetLength() < wanted ? m_decoded.GetLength() : wanted;
    if (count <= 0)
        return false;
    output.SetData(m_decoded.GetData(), count);
    m_decoded.RemoveFromStart(count);
    return true;
}

bool CDSDFile::CDstStream::SeekTime(IKvReader& reader, const CWaveFormat& source, double milliseconds)
{
    const int64_t frameBytes = int64_t(source.channels) * (source.sampleRate / kFrameBytesDivisor);
    int64_t target = CDSDFile::ByteOffsetOfTime(source.avgBytesPerSec, milliseconds);
    if (source.blockAlign != 0)
        target -= target % source.blockAlign;
    // The fraction is dropped, so the seek lands on the start of the frame that holds the time.
    // Stereo at 2822400 Hz has 2 * 4704 = 9408 bytes a frame; at 705600 bytes a second, 1010 ms
    // gives 75.75 frames and 75 are passed over.
    const double frames = frameBytes > 0 ? double(target) / double(frameBytes) : 0.0;
    const int64_t skip = frames > 0.0 ? int64_t(frames) : 0;
    reader.Seek(m_dataStart, 0);
    int64_t passed = 0;
    while (passed < skip)
    {
        bool isFrame = false;
        if (!ReadChunk(reader, isFrame, nullptr))
            break;
        if (isFrame)
            ++passed;
    }
    // Frames in flight belong to the old position and would otherwise come out ahead of the new
    // ones.
    m_decoder.Reset();
    m_decoded.Empty();
    return passed >= skip;
}

double CDSDFile::CDstStream::GetDuration(const CWaveFormat& source) const
{
    if (source.avgBytesPerSec == 0)
        return 0.0;
    const double frameBytes = double(source.channels) * double(source.sampleRate / kFrameBytesDivisor);
    return frameBytes * double(m_frameCount) * 1000.0 / double(source.avgBytesPerSec);
}

void CDSDFile::CDstStream::CheckFrameCount(IKvReader& reader)
{
    if (m_frameCount > 0 && m_frameCount <= m_dataLength / int64_t(sizeof(KvDFFChunkHeader)))
        return;
    reader.Seek(m_dataStart, 0);
    int64_t present = 0;
    bool isFrame = false;
    while (ReadChunk(reader, isFrame, nullptr))
        present += isFrame ? 1 : 0;
    m_frameCount = present;
}
