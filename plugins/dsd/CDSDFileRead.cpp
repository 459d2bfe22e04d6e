// The moving half of the DSD reader: reads in the output format, the
// conversions of interleaved and block data, and seeking.
#include "plugins/dsd/CDSDFile.h"

#include "plugins/dsd/CConvertToPCMContext.h"
#include "plugins/dsd/CDstStream.h"
#include "plugins/dsd/CSacdIso.h"

#include "system/IKvReader.h"
#include "system/KvReaderIO.h"

#include <cstring>

namespace {

// A channel with no source channel of its speaker carries the DSD idle
// pattern, which decodes to silence.
const KvByte kIdle = 0x69;
// Two DSD bytes fill bits 15 to 0 of a 24-bit sample: 2^-23 per step.
const double kDSDOverPCMStep = 1.0 / 8388608.0;

} // namespace

int64_t CDSDFile::ByteOffsetOfTime(uint32_t bytesPerSecond, double milliseconds)
{
    const double offset = double(bytesPerSecond) * milliseconds / 1000.0 + 0.5;
    // Written as a negation so that a NaN time also ends here; converting NaN to an integer is
    // undefined. 705,600 bytes per second and 1500 ms pass on to give 1,058,400.
    if (!(offset > 0.0))
        return 0;
    // The limit lies just below 2^63, about 9.22e18, so the cast below stays in range.
    if (offset >= 9.0e18)
        return INT64_MAX;
    return int64_t(offset);
}

int64_t CDSDFile::Read(void* destination, int64_t frames)
{
    const int64_t frameBytes = GetOutputFrameBytes();
    // The division tests for overflow before the multiplication below could cause it.
    if (frames <= 0 || frameBytes <= 0 || frames > INT64_MAX / frameBytes)
        return 0;
    return ReadBytes(destination, frames * frameBytes);
}

// The fewest output frames one conversion can make. A block of 4096 bytes per channel gives 4096
// frames of PCM or native DSD, at one byte per channel and frame, but 2048 of DSD over PCM, which
// uses two.
int64_t CDSDFile::UnitFrames() const
{
    if (m_blockSize <= 1)
        return 1;
    return GetOutputKind() == KindDSDOverPCM ? m_blockSize / 2 : m_blockSize;
}

// Serves held bytes first, then converts straight into the destination when the request covers a
// whole unit, and otherwise converts into m_pending. A result shorter than asked for is normal and
// does not mean the end; only 0 does.
int64_t CDSDFile::ReadBytes(void* destination, int64_t bytes)
{
    if (!m_opened || !m_reader || !m_reader->IsOpen() || !destination || bytes <= 0)
        return 0;
    KvByte* out = static_cast<KvByte*>(destination);
    const int64_t held = m_pending.GetLength() - m_pendingPosition;
    if (held > 0)
    {
        // Held bytes are not topped up with new ones: a request for 10,000 with 3,000 held returns
        // 3,000. They must go out before anything new is converted, or the stream would change
        // order.
        const int64_t take = held < bytes ? held : bytes;
        std::memcpy(out, m_pending.GetData() + m_pendingPosition, size_t(take));
        m_pendingPosition += take;
        if (m_pendingPosition >= m_pending.GetLength())
        {
            m_pending.Empty();
            m_pendingPosition = 0;
        }
        return take;
    }
    const int64_t frameBytes = GetOutputFrameBytes();
    const int64_t unit = UnitFrames();
    if (frameBytes <= 0 || unit <= 0)
        return 0;
    const int64_t whole = bytes / frameBytes;
    // For block data this still yields at most one group, however many frames were asked for.
    if (whole >= unit)
        return ConvertNext(out, whole) * frameBytes;
    // Less than the reader converts at once: the frames wait here, and this
    // read gets its part of them.
    const int64_t frames = m_blockSize > 1 ? unit : int64_t(SmallReadFrames);
    if (!m_pending.SetSize(frames * frameBytes))
        return 0;
    const int64_t made = ConvertNext(m_pending.GetData(), frames);
    m_pendingPosition = 0;
    if (made <= 0)
    {
        m_pending.Empty();
        return 0;
    }
    m_pending.SetSize(made * frameBytes);
    // One level deep only: m_pending now holds at least one frame, so the call ends in the branch
    // for held bytes.
    return ReadBytes(destination, bytes);
}

// Turns a frame count into source bytes, reads them into m_work from the current position and
// hands them to the converter for the layout. The destination must have room for maxFrames output
// frames.
int64_t CDSDFile::ConvertNext(KvByte* destination, int64_t maxFrames)
{
    IKvReader& reader = *m_reader;
    const SampleKind kind = GetOutputKind();
    const int channels = m_sourceFormat.channels;
    const int64_t sourceBits = GetSourceBitsPerFrame();
    if (maxFrames <= 0 || sourceBits <= 0 || channels <= 0)
        return 0;
    const int64_t bitsPerChannel = maxFrames * (kind == KindDSDOverPCM ? 16 : 8);
    // With 2 source bits per frame, 4096 PCM frames need 2 * 4096 * 8 / 8 = 8192 bytes; as DSD
    // over PCM they need 16,384.
    int64_t wanted = sourceBits * bitsPerChannel / 8;
    const bool blocks = m_blockSize > 1;
    const int64_t group = int64_t(m_blockSize) * channels;
    // Block data moves by exactly one group per call, since each channel's bytes lie together and
    // part of a group would lack the later channels.
    if (blocks)
        wanted = wanted >= group ? group : 0;
    // Taken before the read moves the position, because the last group is recognised by it below.
    const int64_t left = m_dataStart + m_dataLength - reader.Tell();
    // A DST stream's length is the compressed one: its decoder still holds
    // bytes when the compressed data is used up. A disc image's sectors hold
    // packet headers besides the audio, and its reader knows its own end.
    if (!m_dstStream && !m_sacdSource && wanted > left)
        wanted = left;
    // Two source frames make one DSD-over-PCM frame; a remainder would put
    // the next read's bytes in the wrong channels.
    if (kind == KindDSDOverPCM && !blocks)
        wanted -= wanted % (2 * int64_t(channels));
    if (wanted <= 0)
        return 0;
    if (m_sacdSource)
    {
        if (!m_sacd->Read(&reader, wanted, m_work))
            return 0;
    }
    else if (m_dstStream)
    {
        if (!m_dstStream->Read(reader, wanted, m_work, channels, int(m_sourceFormat.sampleRate)))
            return 0;
    }
    else if (!KvReadFromStream(m_work, reader, wanted))
    {
        return 0;
    }
    if (m_work.IsEmpty())
        return 0;
    return blocks ? ConvertBlocks(destination, kind, left == group) : ConvertInterleaved(destination, kind);
}

// Matches by speaker, not by index, and takes the first match. The callers fill a channel that
// gets -1 with the idle pattern.
int CDSDFile::FindSourceChannel(int outputChannel) const
{
    const int32_t speaker = m_outputFormat.layout[outputChannel].speaker;
    for (int s = 0; s < m_sourceFormat.channels && s < KvWaveMaxLayoutChannels; ++s)
    {
        if (m_sourceFormat.layout[s].speaker == speaker)
            return s;
    }
    return -1;
}

// Makes one sample from each source byte, hence an eighth of the DSD rate, and writes it into the
// channel's slot of the interleaved output. The stride is the channel count for interleaved data
// and 1 inside a block. Each channel has its own decimator, so its bytes must arrive in stream
// order.
void CDSDFile::DecimateChannel(int channel, const KvByte* source, ptrdiff_t sourceStride, double* destination,
                               int64_t frames)
{
    const int channels = m_sourceFormat.channels;
    dsd2pcm_ctx_decimate(m_context->GetDecimator(channel), size_t(frames), source, sourceStride, m_lsbFirst ? 1 : 0,
                         destination + channel, channels);
}

int64_t CDSDFile::ConvertInterleaved(KvByte* destination, SampleKind kind)
{
    const KvByte* bytes = m_work.GetData();
    const int64_t held = m_work.GetLength();
    const int n = m_sourceFormat.channels;
    if (kind == KindDSDOverPCM)
    {
        const int64_t frames = held / (2 * int64_t(n));
        double* out = reinterpret_cast<double*>(destination);
        for (int64_t k = 0; k < frames; ++k)
        {
            for (int c = 0; c < n; ++c)
            {
                // For stereo, frame 1 takes its left sample from bytes 4 and 6 and its right one
                // from 5 and 7. Two bytes of 0x69 make 26,985 steps, about 0.0032.
                KvByte hi = bytes[2 * n * k + c];
                KvByte lo = bytes[2 * n * k + n + c];
                if (m_lsbFirst)
                {
                    hi = m_bitReverse[hi];
                    lo = m_bitReverse[lo];
                }
                out[k * n + c] = double(hi * 256 + lo) * kDSDOverPCMStep;
            }
        }
        return frames;
    }
    const int64_t frames = held * 8 / GetSourceBitsPerFrame() / 8;
    if (kind == KindPCM)
    {
        double* out = reinterpret_cast<double*>(destination);
        for (int c = 0; c < n; ++c)
            DecimateChannel(c, bytes + c, n, out, frames);
        // The filters work in place on the decimated samples, so every channel must be decimated
        // first.
        FilterFrames(out, frames);
        return frames;
    }
    const int m = m_outputFormat.channels;
    // Equal channel counts are copied in source order, without matching speakers.
    if (m == n)
    {
        std::memcpy(destination, bytes, size_t(frames * n));
        return frames;
    }
    for (int o = 0; o < m; ++o)
    {
        const int s = FindSourceChannel(o);
        for (int64_t k = 0; k < frames; ++k)
            destination[k * m + o] = s >= 0 ? bytes[k * n + s] : kIdle;
    }
    return frames;
}

int64_t CDSDFile::ConvertBlocks(KvByte* destination, SampleKind kind, bool lastGroup)
{
    const int n = m_sourceFormat.channels;
    const int64_t block = m_blockSize;
    // A short group (a cut file) is consumed and gives nothing.
    if (m_work.GetLength() != block * n)
        return 0;
    const KvByte* bytes = m_work.GetData();
    int64_t frames = m_work.GetLength() * 8 / GetSourceBitsPerFrame() / 8;
    if (lastGroup)
    {
        // The last blocks are padded with zeros; the shortest channel decides.
        for (int c = 0; c < n; ++c)
        {
            const KvByte* channel = bytes + c * block;
            // Each channel goes on from the count the one before left, so the result only shrinks.
            // With 4096-byte blocks, 96 trailing zeros in the first channel give 4000 frames, and
            // 196 in the second bring that down to 3900.
            while (frames > 0 && channel[frames - 1] == 0)
                --frames;
        }
    }
    if (kind == KindPCM)
    {
        double* out = reinterpret_cast<double*>(destination);
        for (int c = 0; c < n; ++c)
            DecimateChannel(c, bytes + c * block, 1, out, frames);
        FilterFrames(out, frames);
        return frames;
    }
    if (kind == KindNative)
    {
        const int m = m_outputFormat.channels;
        for (int o = 0; o < m; ++o)
        {
            const int s = FindSourceChannel(o);
            const KvByte* channel = s >= 0 ? bytes + s * block : nullptr;
            for (int64_t k = 0; k < frames; ++k)
                destination[k * m + o] = channel ? channel[k] : kIdle;
        }
        return frames;
    }
    // Halved after the trimming, so an odd count loses its last byte: 3901 bytes make 1950 frames.
    frames /= 2;
    double* out = reinterpret_cast<double*>(destination);
    for (int c = 0; c < n; ++c)
    {
        const KvByte* channel = bytes + c * block;
        for (int64_t k = 0; k < frames; ++k)
        {
            KvByte hi = channel[2 * k];
            KvByte lo = channel[2 * k + 1];
            if (m_lsbFirst)
            {
                hi = m_bitReverse[hi];
                lo = m_bitReverse[lo];
            }
            out[k * n + c] = double(hi * 256 + lo) * kDSDOverPCMStep;
        }
    }
    return frames;
}

void CDSDFile::FilterChannel(int channel, double* first, int64_t count, ptrdiff_t stride)
{
    CIIRFilter* filter = m_context ? m_context->GetFilter(channel) : nullptr;
    if (filter && count > 0)
        filter->ProcessRun(first, size_t(count), stride);
}

// Called for PCM output alone, for which a conversion context exists. Five channels run as the
// pairs 0-1 and 2-3, then channel 4 by itself; a pair lacking a filter falls back to single
// channels.
void CDSDFile::FilterFrames(double* frames, int64_t count)
{
    const int n = m_sourceFormat.channels;
    int c = 0;
    // Neighbouring channels run side by side.
    for (; c + 1 < n; c += 2)
    {
        CIIRFilter* left = m_context->GetFilter(c);
        CIIRFilter* right = m_context->GetFilter(c + 1);
        if (left && right && count > 0)
            CIIRFilter::ProcessPair(*left, *right, frames + c, size_t(count), n);
        else
        {
            FilterChannel(c, frames + c, count, n);
            FilterChannel(c + 1, frames + c + 1, count, n);
        }
    }
    if (c < n)
        FilterChannel(c, frames + c, count, n);
}

// Moves the source position, then clears what the conversion remembers of the old one. The disc
// image and the DST stream find their own positions; plain data is placed by byte offset.
bool CDSDFile::Seek(double milliseconds)
{
    if (!m_opened || !m_reader || !m_reader->IsOpen())
        return false;
    IKvReader& reader = *m_reader;
    if (m_sacdSource)
    {
        m_sacd->SeekTime(&reader, milliseconds);
    }
    else if (m_dstStream)
    {
        m_dstStream->SeekTime(reader, m_sourceFormat, milliseconds);
    }
    else
    {
        int64_t offset = ByteOffsetOfTime(m_sourceFormat.avgBytesPerSec, milliseconds);
        if (m_sourceFormat.blockAlign != 0)
            offset -= offset % m_sourceFormat.blockAlign;
        const int64_t unit = int64_t(m_sourceFormat.channels) * m_blockSize;
        // A read takes the first byte it meets as channel 0, so the offset must fall on a whole
        // group. For stereo with 4096-byte blocks, 1,058,400 becomes 1,056,768, slightly before
        // the time asked for.
        if (unit > 0)
            offset -= offset % unit;
        // Past the end the next read finds nothing left.
        if (offset > m_dataLength)
            offset = m_dataLength;
        reader.Seek(m_dataStart + offset, 0);
    }
    // Without this the filters would carry the old position's audio into the new one, and held
    // bytes would be delivered before it.
    if (m_context)
        m_context->Restart();
    m_pending.Empty();
    m_pendingPosition = 0;
    return true;
}
