/*
 * Opens a DSD source, works out where its sound data lies and chooses the format it is delivered
 * in. Open closes the previous source, lets the file extension pick one of three parsers, checks
 * what the parser found, chooses the output, starts a DST or SACD decoder if there is one and
 * moves the reader to the sound data. The parsers share their results through m_sourceFormat,
 * m_dataStart, m_dataLength, m_lsbFirst and m_blockSize, from which the length and duration
 * queries calculate. A failed Open keeps its reader and conversion context until the next Close.
 */
#include "plugins/dsd/CDSDFile.h"

#include "plugins/dsd/CConvertToPCMContextPool.h"
#include "plugins/dsd/CDstStream.h"
#include "plugins/dsd/CSacdIso.h"
#include "plugins/dsd/DSDLayouts.h"
#include "plugins/dsd/DstDecoder.h"
#include "plugins/dsd/KvDSDSettings.h"

#include "system/IKvReader.h"
#include "system/KvReaderIO.h"
#include "system/KvSharedTools.h"

#include <cstring>

namespace {

// 64 and 128 times 44100 Hz, the two rates at which ChooseOutputFormat offers DSD over PCM.
const uint32_t kDSD64Rate = 2822400;
const uint32_t kDSD128Rate = 5644800;
const uint32_t kDSTBaseRate = 44100;
// Bits per sample of a DSD stream and of the PCM and DSD-over-PCM outputs.
const uint32_t kDSDBits = 1;
const uint32_t kOutputBits = 64;
const uint32_t kNativeBits = 8;

CWaveFormatGUID MakeGUID(uint32_t d1, uint16_t d2, uint16_t d3, const uint8_t (&d4)[8])
{
    CWaveFormatGUID g;
    g.data1 = d1;
    g.data2 = d2;
    g.data3 = d3;
    std::memcpy(g.data4, d4, 8);
    return g;
}

// The channel mask that goes with a DSDIFF or SACD channel count.
uint32_t ChannelMaskOfCount(int channels)
{
    // Bits are the speaker positions of WAVEFORMATEXTENSIBLE: 0x3 is front left and right, 0x4
    // front centre. A count without a case of its own, such as 3, gets the 18 lowest bits.
    switch (channels)
    {
    case 1: return 0x4;
    case 2: return 0x3;
    case 4: return 0x33;
    case 5: return 0x607;
    case 6: return 0x60F;
    case 7: return 0x70F;
    case 8: return 0x63F;
    default: return 0x3FFFF;
    }
}

bool ReadExactly(IKvReader& reader, void* buffer, int count)
{
    // A short read counts as a failure, so a truncated header is never interpreted.
    return reader.Read(buffer, count) == count;
}

// Bytes of the stream after position; 0 when the size is not known.
int64_t BytesAfter(IKvReader& reader, int64_t position)
{
    const int64_t size = reader.GetSize();
    return size > position ? size - position : 0;
}

// Limits a length taken from a file header to what the stream holds; a negative length, as from a
// subtraction of a larger header, becomes 0.
int64_t Clamp(int64_t length, int64_t limit)
{
    if (length < 0)
        return 0;
    return length < limit ? length : limit;
}

} // namespace

// These four identifiers are how the chosen output is remembered: ChooseOutputFormat puts one into
// the output format and GetOutputKind recognises it there.
const CWaveFormatGUID CDSDFile::NativeLSBFirstGUID =
    MakeGUID(0x34CF0AEF, 0x4A1B, 0x4927, {0x97, 0x9D, 0xDE, 0x4D, 0x41, 0x71, 0xA6, 0xB1});
const CWaveFormatGUID CDSDFile::NativeMSBFirstGUID =
    MakeGUID(0xB3B3761C, 0x48C9, 0x46AE, {0xB8, 0x63, 0x67, 0x6D, 0xF6, 0x06, 0x1D, 0xB5});
const CWaveFormatGUID CDSDFile::DSDOverPCMGUID =
    MakeGUID(0x759FB349, 0xE701, 0x4AFB, {0x92, 0x76, 0xA2, 0xDD, 0xD8, 0x75, 0x35, 0xD5});
const CWaveFormatGUID CDSDFile::DSDOverPCMAlternateGUID =
    MakeGUID(0x274485C3, 0x69F6, 0x4912, {0x84, 0x93, 0x89, 0x53, 0xE7, 0x0E, 0x1E, 0x74});

CDSDFile::CDSDFile()
    : m_dataStart(0), m_dataLength(0), m_context(nullptr), m_lsbFirst(false), m_blockSize(0), m_sacdSource(false),
      m_opened(false), m_pendingPosition(0)
{
    m_sourceFormat.Set(16, 44100, 2, false, nullptr, true);
    m_outputFormat.Set(16, 44100, 2, false, nullptr, true);
    for (int i = 0; i < 256; ++i)
    {
        // Mirrors the bits of i, for bytes stored in the other bit order. For i = 6, bits 1 and 2
        // are set and give 0x40 | 0x20 = 0x60.
        KvByte r = 0;
        for (int b = 0; b < 8; ++b)
        {
            if (i & (1 << b))
                r = KvByte(r | (0x80 >> b));
        }
        m_bitReverse[i] = r;
    }
    std::memset(m_dsfHeader, 0, sizeof(m_dsfHeader));
}

CDSDFile::~CDSDFile()
{
    // Close leaves the disc object in place, so it is let go separately afterwards.
    Close();
    m_sacd.Reset();
}

// Also the first step of Open, so it has to work on an object that was never opened or whose Open
// failed halfway. The source and output formats are not reset here.
bool CDSDFile::Close()
{
    m_reader.Reset();
    CConvertToPCMContextPool::GetPool().Release(m_context);
    // Cleared because the pool may hand the context to another file from now on. A second Close
    // then releases null, which the pool ignores.
    m_context = nullptr;
    m_work.Free();
    m_pending.Free();
    m_pendingPosition = 0;
    m_dataStart = 0;
    m_dataLength = 0;
    m_lsbFirst = false;
    m_blockSize = 1;
    m_dstStream.Reset();
    m_sacdSource = false;
    m_opened = false;
    return true;
}

bool CDSDFile::OpenFile(const KvFilename& file, int outputMode)
{
    IKvReader* reader = CreateLocalReaderDLL(file.GetLocalPath());
    if (reader)
        reader->Open();
    // Neither a null reader nor a failed Open is dealt with above, since this call refuses both.
    // The reader is passed on as owned.
    return Open(reader, true, outputMode, file);
}

bool CDSDFile::Open(IKvReader* reader, bool ownsReader, int outputMode, const KvFilename& file)
{
    Close();
    m_file = file;
    // Starting values that the parsers overwrite where the file says otherwise: a DFF file without
    // a rate or channel sub-chunk stays 1-bit stereo at 2822400 Hz, and an SACD image keeps this
    // rate.
    m_sourceFormat.Set(kDSDBits, kDSD64Rate, 2, false, nullptr, true);
    // Clearing the identifier is enough, as HasDSFHeader looks at nothing else in the header.
    std::memset(m_dsfHeader, 0, 4);
    m_reader.Set(reader, ownsReader ? KvOwnedPtr<IKvReader>::Owned : 0);
    if (!reader || !reader->IsOpen())
        return false;

    // The extension only selects the parser; for DFF and DSF the signature in the file must agree.
    // Another extension leaves parsed false.
    const KvString extension = file.GetExtension();
    bool parsed = false;
    if (extension.CompareNoCase(L"dff") == 0)
    {
        KvDFFFormHeader form;
        parsed = reader->Seek(0, 0) == 0 && ReadExactly(*reader, &form, sizeof(form)) &&
                 KvIsChunkId(form.head.id, "FRM8") && KvIsChunkId(form.formType, "DSD ") && ReadDFFChunks();
    }
    else if (extension.CompareNoCase(L"dsf") == 0)
    {
        parsed = reader->Seek(0, 0) == 0 && ReadExactly(*reader, m_dsfHeader, sizeof(m_dsfHeader)) &&
                 KvIsChunkId(reinterpret_cast<const char*>(m_dsfHeader), "DSD ") && ReadDSFChunks();
        // Without this, a file with a good signature but bad chunks would still count as having a
        // DSF header.
        if (!parsed)
            std::memset(m_dsfHeader, 0, 4);
    }
    else if (extension.CompareNoCase(L"sacd") == 0 || extension.CompareNoCase(L"iso") == 0)
    {
        parsed = ReadSacdImage();
    }
    // The order matters: ChooseOutputFormat derives its rates from the source and may take a
    // conversion context for them, so unusable values must be refused first.
    if (!parsed || !SourceIsUsable() || !ChooseOutputFormat(outputMode))
        return false;
    // The DST decoder's workers start here rather than at the first frame, so
    // that a decoder that cannot start any fails the open instead of leaving
    // every read waiting for frames nobody decodes.
    if (m_dstStream && !m_dstStream->StartDecoder(m_sourceFormat.channels, int(m_sourceFormat.sampleRate)))
        return false;
    if (m_sacdSource && !m_sacd->StartDecoder(reader))
        return false;
    // Parsing and the decoder start may have moved the reader, so it is put at the sound data
    // explicitly.
    if (reader->Seek(m_dataStart, 0) != m_dataStart)
        return false;
    m_opened = true;
    return true;
}

// Expects the reader just behind the DSD header that Open has read. The format chunk must come
// next and the data chunk right after it.
bool CDSDFile::ReadDSFChunks()
{
    IKvReader& reader = *m_reader;
    KvDSFFormatChunk fmt;
    if (!ReadExactly(reader, &fmt, sizeof(fmt)) || !KvIsChunkId(fmt.id, "fmt "))
        return false;
    // This size counts the chunk's own header and fields, so only the excess over the structure is
    // skipped: a chunk 8 bytes longer than fmt moves the reader on by 8.
    const uint64_t chunkSize = KvGet64LE(fmt.chunkSize);
    // A chunk shorter than its fields is not passed over backwards.
    if (chunkSize < sizeof(fmt) || chunkSize - sizeof(fmt) > uint64_t(BytesAfter(reader, reader.Tell())))
        return false;
    if (chunkSize > sizeof(fmt) && reader.Seek(int64_t(chunkSize - sizeof(fmt)), 1) < 0)
        return false;
    // Only the low 16 bits count: 0x00010002 gives 2 channels.
    const int channels = int(uint16_t(KvGet32LE(fmt.channelCount)));
    m_sourceFormat.Set(KvGet32LE(fmt.bitsPerSample), KvGet32LE(fmt.samplingFrequency), channels, false, nullptr,
                       true);
    m_sourceFormat.channelMask = 0;

    KvDSFDataHeader data;
    if (!ReadExactly(reader, &data, sizeof(data)) || !KvIsChunkId(data.id, "data"))
        return false;
    m_dataStart = reader.Tell();
    const uint64_t size = KvGet64LE(data.chunkSize);
    // The header is part of this chunk's size and is taken off, unlike in ReadDFFChunks, where
    // sizes cover the data alone. A size with its top bit set turns negative in the cast and ends
    // as 0.
    m_dataLength = Clamp(size >= sizeof(data) ? int64_t(size - sizeof(data)) : 0, BytesAfter(reader, m_dataStart));
    m_lsbFirst = true;
    const int32_t block = int32_t(KvGet32LE(fmt.blockSizePerChannel));
    // Zero and values that turn negative as int32_t become 1; SourceIsUsable applies the upper
    // limit.
    m_blockSize = block < 1 ? 1 : block;
    return true;
}

void CDSDFile::SetSourceChannels(int channels)
{
    // Copied first, because Set rewrites the very format that holds the identifier it is given a
    // pointer to. Both callers set the channel mask afterwards.
    CWaveFormatGUID guid = m_sourceFormat.subFormat;
    m_sourceFormat.Set(m_sourceFormat.bitsPerSample, m_sourceFormat.sampleRate, channels,
                       m_sourceFormat.extensionSize != 0, &guid, true);
}

// Takes rate, channels and compression from a DFF property chunk. False means that the body is too
// large or cannot be read whole; a property type other than "SND " is passed over with true. The
// two flags are only ever raised here, so the caller must start them at false.
bool CDSDFile::ReadPropertyChunk(int64_t size, bool& dstDeclared, bool& soundAccepted)
{
    IKvReader& reader = *m_reader;
    // The whole body is read, so it must be there and of a sane size.
    if (size > MaxPropertyChunk || size > BytesAfter(reader, reader.Tell()))
        return false;
    KvBuffer body;
    if (size > 0 && (!KvReadFromStream(body, reader, size) || body.GetLength() != size))
        return false;
    const KvByte* b = body.GetData();
    const int64_t length = body.GetLength();
    // 16 bytes are the 4-byte property type and one 12-byte sub-chunk header, the least that can
    // hold a setting.
    if (length < 16 || !KvIsChunkId(reinterpret_cast<const char*>(b), "SND "))
        return true;
    // Starts behind the property type. A sub-chunk at 4 with 4 bytes of data has them at 16, and
    // the next one starts at 20. Each step moves on by at least the header, so the loop ends.
    int64_t at = 4;
    while (at >= 0 && at + int64_t(sizeof(KvDFFChunkHeader)) <= length)
    {
        const KvDFFChunkHeader* head = reinterpret_cast<const KvDFFChunkHeader*>(b + at);
        const uint64_t subSize = KvGet64BE(head->size);
        const int64_t dataAt = at + int64_t(sizeof(KvDFFChunkHeader));
        const int64_t available = length - dataAt;
        const KvByte* data = b + dataAt;
        if (KvIsChunkId(head->id, "CMPR"))
        {
            // An unknown compression leaves soundAccepted as it was; if it is never raised,
            // ReadDFFChunks fails.
            if (subSize >= 4 && available >= 4)
            {
                if (KvIsChunkId(reinterpret_cast<const char*>(data), "DSD "))
                    soundAccepted = true;
                else if (KvIsChunkId(reinterpret_cast<const char*>(data), "DST "))
                    dstDeclared = soundAccepted = true;
            }
        }
        else if (KvIsChunkId(head->id, "FS  "))
        {
            // A truncated value becomes rate 0, which SourceIsUsable refuses later; a truncated
            // channel count below goes the same way.
            const uint32_t rate = available >= 4 ? KvGet32BE(data) : 0;
            if (rate != m_sourceFormat.sampleRate)
            {
                CWaveFormatGUID guid = m_sourceFormat.subFormat;
                m_sourceFormat.Set(m_sourceFormat.bitsPerSample, rate, m_sourceFormat.channels,
                                   m_sourceFormat.extensionSize != 0, &guid, true);
            }
        }
        else if (KvIsChunkId(head->id, "CHNL"))
        {
            const int channels = subSize >= 2 && available >= 2 ? KvGet16BE(data) : 0;
            if (channels != m_sourceFormat.channels)
                SetSourceChannels(channels);
            m_sourceFormat.channelMask = ChannelMaskOfCount(channels);
        }
        // The next sub-chunk after this one's data (no pad byte).
        at = dataAt + int64_t(uint32_t(subSize));
    }
    return true;
}

// Walks the chunks behind the form header up to the sound data; running out of chunks first is a
// failure. The property chunk has to come before the sound, since the compression it declares
// decides whether a "DST " or a "DSD " chunk is taken as sound.
bool CDSDFile::ReadDFFChunks()
{
    IKvReader& reader = *m_reader;
    bool dstDeclared = false;
    bool soundAccepted = false;
    for (;;)
    {
        KvDFFChunkHeader head;
        if (!ReadExactly(reader, &head, sizeof(head)))
            return false;
        const uint64_t rawSize = KvGet64BE(head.size);
        // A size with its top bit set counts as 0.
        const int64_t size = (rawSize >> 63) ? 0 : int64_t(rawSize);
        int64_t headerLength = 0;
        int64_t frameCount = 0;
        if (KvIsChunkId(head.id, "PROP"))
        {
            if (!ReadPropertyChunk(size, dstDeclared, soundAccepted))
                return false;
            // The property body was read whole, so the reader already stands at the next chunk.
            continue;
        }
        if (dstDeclared && KvIsChunkId(head.id, "DST "))
        {
            KvDFFFrameInfo frte;
            if (ReadExactly(reader, &frte, sizeof(frte)) && KvIsChunkId(frte.head.id, "FRTE") &&
                KvGet64BE(frte.head.size) == 6)
            {
                // m_dataStart is taken behind this frame information, so its length has to come
                // off the chunk size as well.
                headerLength = int64_t(sizeof(frte));
                frameCount = KvGet32BE(frte.frameCount);
            }
            else
            {
                // The loop still ends at this chunk, and the check behind it then fails the file.
                soundAccepted = false;
            }
        }
        else if (dstDeclared || !KvIsChunkId(head.id, "DSD "))
        {
            // Passes over chunks of no interest, including a "DSD " chunk in a file that declares
            // DST.
            if (size > 0 && reader.Seek(size, 1) < 0)
                return false;
            continue;
        }
        // The sound data.
        m_dataStart = reader.Tell();
        m_dataLength = Clamp(size - headerLength, BytesAfter(reader, m_dataStart));
        if (dstDeclared)
        {
            m_dstStream.Set(new CDstStream(m_dataStart, m_dataLength, frameCount));
            m_dstStream->CheckFrameCount(reader);
        }
        break;
    }
    // Refuses a file with no accepted compression, with missing DST frame information or with no
    // sound bytes.
    if (!soundAccepted || m_dataLength <= 0)
        return false;
    m_lsbFirst = false;
    m_blockSize = 1;
    return true;
}

bool CDSDFile::ReadSacdImage()
{
    IKvReader& reader = *m_reader;
    // The property counts tracks from 1 and SelectTrack is given one less; without the property it
    // is given -1.
    const int track = m_file.GetPropertyInt(L"PostExtensionData", 0);
    reader.Seek(0, 0);
    m_sacd.Set(new CSacdIso());
    if (!m_sacd->Open(&reader) || !m_sacd->SelectTrack(&reader, track - 1))
    {
        m_sacd.Reset();
        return false;
    }
    const int64_t sectorSize = m_sacd->GetSectorSize();
    const int64_t start = int64_t(m_sacd->GetStartSector());
    m_dataStart = sectorSize * start;
    // The end sector is not included: with 2048-byte sectors, start 100 and end 110 give offset
    // 204800 and length 20480.
    m_dataLength = Clamp(sectorSize * (int64_t(m_sacd->GetEndSector()) - start), BytesAfter(reader, m_dataStart));
    const int channels = m_sacd->GetChannels();
    if (channels != m_sourceFormat.channels)
        SetSourceChannels(channels);
    m_sourceFormat.channelMask = ChannelMaskOfCount(channels);
    m_lsbFirst = false;
    m_blockSize = 1;
    m_sacdSource = true;
    return true;
}

bool CDSDFile::SourceIsUsable() const
{
    const CWaveFormat& f = m_sourceFormat;
    if (f.channels < 1 || f.channels > MaxChannels || f.sampleRate == 0 || f.bitsPerSample == 0 ||
        f.validBitsPerSample == 0)
        return false;
    // An eighth of the DSD rate is the rate of the PCM output.
    if (f.sampleRate / 8 < MinPCMRate)
        return false;
    if (m_blockSize > MaxBlockSizePerChannel)
        return false;
    // Every count and duration divides by these.
    if (GetSourceBitsPerFrame() <= 0 || f.avgBytesPerSec == 0)
        return false;
    if (m_dstStream)
    {
        // What the DST frame decoder takes.
        const uint32_t factor = f.sampleRate / kDSTBaseRate;
        // The rate must be an even multiple of 44100: 2822400 gives factor 64, while 132300 gives
        // 3 and is refused.
        if (f.channels > DstMaxChannels || f.sampleRate % kDSTBaseRate != 0 || factor < 2 ||
            factor > DstMaxRateMultiple || factor % 2 != 0)
            return false;
    }
    return true;
}

int64_t CDSDFile::GetSourceBitsPerFrame() const
{
    return m_sourceFormat.GetBitsPerFrame();
}

// Native output wins over DSD over PCM when both are asked for, and PCM is the fallback, also for
// DSD over PCM at a rate it is not offered at. Only the PCM path takes a conversion context, so
// m_context stays null for the other two.
bool CDSDFile::ChooseOutputFormat(int outputMode)
{
    const int channels = m_sourceFormat.channels;
    const uint32_t rate = m_sourceFormat.sampleRate;
    CWaveFormat& out = m_outputFormat;
    if (outputMode & OutputNativeDSD)
    {
        // Five channels go out as six, so an output frame can be wider than a source frame.
        const int outChannels = channels == 5 ? 6 : channels;
        const CWaveFormatGUID& guid = m_lsbFirst ? NativeLSBFirstGUID : NativeMSBFirstGUID;
        // Integer bytes, one per channel a frame, the identifier as given.
        out.Set(kNativeBits | KvWaveSetInteger, rate / 8, outChannels, true, &guid, true);
        return true;
    }
    if ((outputMode & (OutputDSDOverPCM | OutputDSDOverPCMAlternate)) && (rate == kDSD64Rate || rate == kDSD128Rate))
    {
        // The alternate identifier wins if both flags are set.
        const CWaveFormatGUID& guid =
            (outputMode & OutputDSDOverPCMAlternate) ? DSDOverPCMAlternateGUID : DSDOverPCMGUID;
        // Doubles, two DSD bytes of a channel in each.
        out.Set(kOutputBits, rate / 16, channels, true, &guid, true);
        return true;
    }
    out.Set(kOutputBits, rate / 8, channels, false, nullptr, true);
    const int mode = GetDSDLowPassMode();
    // Held until Close gives it back, also when a missing decimator makes this method fail. At
    // 2822400 Hz the PCM rate is 352800.
    m_context = CConvertToPCMContextPool::GetPool().Acquire(channels, int(rate / 8), uint32_t(mode));
    for (int c = 0; c < channels; ++c)
    {
        if (!m_context->GetDecimator(c))
            return false;
    }
    return true;
}

CDSDFile::SampleKind CDSDFile::GetOutputKind() const
{
    // The sub-format identifier only has meaning in an extensible format, so the tag is tested
    // first.
    if (m_outputFormat.formatTag != KvWaveFormatExtensible)
        return KindPCM;
    const CWaveFormatGUID& g = m_outputFormat.subFormat;
    if (g == DSDOverPCMGUID || g == DSDOverPCMAlternateGUID)
        return KindDSDOverPCM;
    if (g == NativeLSBFirstGUID || g == NativeMSBFirstGUID)
        return KindNative;
    return KindPCM;
}

int64_t CDSDFile::GetOutputFrameBytes() const
{
    return m_outputFormat.GetBitsPerFrame() / 8;
}

int64_t CDSDFile::GetTotalSamples() const
{
    const int64_t bits = GetSourceBitsPerFrame();
    // An SACD source reports no sample count; its length is available through GetDuration.
    if (bits <= 0 || m_sacdSource)
        return 0;
    // The decoded length: the compressed one says nothing of the audio.
    if (m_dstStream)
        return m_dstStream->GetFrameCount() * int64_t(m_sourceFormat.sampleRate / 75);
    // At 2 bits a frame, 1000 bytes hold 4000 samples per channel.
    return m_dataLength * 8 / bits;
}

// In milliseconds: 7056000 bytes at 705600 bytes a second give 10000.
double CDSDFile::GetDuration() const
{
    if (m_sacdSource)
        return 1000.0 * m_sacd->GetDuration();
    if (m_sourceFormat.avgBytesPerSec == 0)
        return 0.0;
    if (m_dstStream)
        return m_dstStream->GetDuration(m_sourceFormat);
    return double(m_dataLength) * 1000.0 / double(m_sourceFormat.avgBytesPerSec);
}

KvString CDSDFile::GetMediaHashByteRange() const
{
    if (m_dataLength <= 0)
        return KvString();
    // The second number is the offset just behind the data: start 92 and length 1000 give
    // "92-1092".
    return KvString::MakeFormatted(L"%I64d-%I64d", m_dataStart, m_dataStart + m_dataLength);
}

// Null for a source that is not DST-compressed DFF or SACD; for those, whatever their stream or
// disc object returns.
const CDstDecoder* CDSDFile::GetDstDecoder() const
{
    if (m_sacdSource)
        return m_sacd->GetDstDecoder();
    return m_dstStream ? m_dstStream->GetDecoder() : nullptr;
}

bool CDSDFile::HasDSFHeader() const
{
    // The header bytes outlive Close, but the reader does not, so a closed file answers false.
    // m_opened is not asked: a DSF file that parsed but was refused later still answers true while
    // its reader is open.
    return m_reader && m_reader->IsOpen() && KvIsChunkId(reinterpret_cast<const char*>(m_dsfHeader), "DSD ");
}
