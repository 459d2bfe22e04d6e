// The header parsers of the family. Every count and size from a file is
// checked against the bytes that remain before it is used or allocated.
#include "audioinfo/CIFFInfo.h"

#include "audioinfo/CIFFLayouts.h"
#include "runtime/CDateTimeHelper.h"
#include "runtime/KvDate.h"
#include "system/IKvReader.h"
#include "system/KvSharedTools.h"

#include <climits>
#include <cmath>
#include <vector>

namespace {

// Bytes of the data that the DTS test looks at.
const int64_t kDTSProbeBytes = 262144;

// The layout tag of an AIFF "CHAN" chunk that gives the speakers as a bitmap
// (the bits of a WAV channel mask).
const uint32_t kChannelLayoutUseBitmap = 0x10000;

// Restores the reader position when a parser returns.
class CPositionKeeper
{
public:
    explicit CPositionKeeper(IKvReader* reader) : m_reader(reader), m_position(reader ? reader->Tell() : 0) {}
    ~CPositionKeeper()
    {
        if (m_reader)
            m_reader->Seek(m_position, 0);
    }

private:
    IKvReader* m_reader;
    int64_t m_position;
};

// Pairs a four-character id of a RIFF INFO list with the field name it gets in m_info. The id is
// matched by its four bytes, so case counts.
struct InfoName
{
    const char* id;
    const wchar_t* name;
};

// Searched from the top. An id without a row is stored under its own four characters, so adding a
// row changes the name under which that field is found.
const InfoName s_infoNames[] = {
    {"IARL", L"Archival Location"}, {"IART", L"Artist"},     {"ICMS", L"Commissioned"},
    {"ICMT", L"Comment"},           {"ICOP", L"Copyright"},  {"ICRD", L"Date"},
    {"ICRP", L"Cropped"},           {"IDIM", L"Dimensions"}, {"IDPI", L"Dot Per Inch"},
    {"IENG", L"Engineer"},          {"IGNR", L"Genre"},      {"IKEY", L"Keywords"},
    {"ILGT", L"Lightness"},         {"IMED", L"Medium"},     {"INAM", L"Name"},
    {"IPLT", L"Palette Setting"},   {"IPRD", L"Album"},      {"ISBJ", L"Subject"},
    {"ISFT", L"Software"},          {"ISHP", L"Sharpness"},  {"ISRC", L"Source"},
    {"ISRF", L"Source Form"},       {"ITCH", L"Technician"}, {"ITRK", L"Track #"},
    {"TORG", L"Publisher"},
};

// Uses the shared date helper when there is one, else a local one that is built on the first such
// call and kept. ReadRIFFInfoList takes a result of 0 as no date.
double ParseDateText(const KvString& text)
{
    if (CDateTimeHelper* shared = GetDateTimeHelper(false))
        return shared->ParseDate(text, false);
    static CDateTimeHelper local;
    return local.ParseDate(text, false);
}

// The subformat that decides integer or float for an extensible WAV format.
bool ReadExtensibleSubFormat(const KvWAVFormatExtension& ext, CWaveFormatGUID& guid)
{
    // A GUID is stored with its first three fields little-endian and the last eight bytes in plain
    // order, so the fields are put together one by one. The bytes 01 00 00 00 give data1 = 1.
    guid.data1 = KvGet32LE(ext.subFormat);
    guid.data2 = KvGet16LE(ext.subFormat + 4);
    guid.data3 = KvGet16LE(ext.subFormat + 6);
    std::memcpy(guid.data4, ext.subFormat + 8, 8);
    // Only the integer and float subformats answer true. For another one guid is filled all the
    // same, but the caller keeps the subformat it derived from the format tag.
    return guid == GetSubFormatForTag(KvWaveFormatPCM) || guid == GetSubFormatForTag(KvWaveFormatFloat);
}

} // namespace

// --- WAV ------------------------------------------------------------------------

CWAVInfo::CWAVInfo() {}

CWAVInfo::~CWAVInfo()
{
    // Close has to run here: once the base destructor runs, virtual calls no longer reach this
    // class, and saving pending changes depends on them.
    Close();
}

// Fills m_info from the body of a LIST chunk: the type INFO, then entries of id, size and text. A
// size that runs past the list ends the loop, and the entries read before it stay.
void CWAVInfo::ReadRIFFInfoList(const KvByte* data, int64_t length)
{
    m_info.RemoveAll();
    // The length is tested before the compare reads four bytes. 12 is the type plus one entry
    // header, the least that can hold an entry.
    if (!data || length < 4 || std::memcmp(data, "INFO", 4) != 0 || length < 12)
        return;
    int64_t pos = 4;
    while (length - pos >= 8)
    {
        char id[4];
        std::memcpy(id, data + pos, 4);
        const int64_t size = KvGet32LE(data + pos + 4);
        // The size field leaves out the pad byte that follows an odd size. An entry of size 5 at
        // position 4 has its text at 12, even is 6, and the next entry starts at 18.
        const int64_t even = size + (size & 1);
        pos += 8;
        if (even > length - pos)
            break;
        // The text decoder stops at the first zero character, so the text is
        // cut at a character boundary whatever its encoding.
        KvString value;
        if (size > 0)
            value.SetFromBytes(data + pos, size, 0);
        pos += even;

        KvString name;
        for (const InfoName& entry : s_infoNames)
        {
            if (std::memcmp(entry.id, id, 4) == 0)
            {
                name = entry.name;
                break;
            }
        }
        if (name.IsEmpty())
            name.SetNarrow(id, 4, false);
        if (std::memcmp(id, "ICRD", 4) == 0)
        {
            const double date = ParseDateText(value);
            // A date text that cannot be parsed gives an empty value, not the raw text.
            value = date != 0 ? KvDate(date).GetNumberText() : KvString();
        }
        m_info.SetAt(name, value, true);
    }
}

// Walks the chunks from offset 12. A break ends the walk but does not fail the file by itself:
// when a fmt and a data chunk were taken before it, the file is still usable, so damage behind the
// audio does not lose it.
int CWAVInfo::ParseHeader(bool pcmOnly)
{
    if (!m_reader)
        return -1;
    CPositionKeeper keep(m_reader);
    m_fileSize = m_reader->GetSize();
    KvRIFFHeader riff;
    if (m_fileSize < 12 || !ReadAt(0, &riff, 12) || std::memcmp(riff.magic, "RIFF", 4) != 0 ||
        std::memcmp(riff.form, "WAVE", 4) != 0)
        return -1;

    bool haveFormat = false;
    bool haveData = false;
    int64_t offset = 12;
    while (m_fileSize - offset >= 8)
    {
        KvIFFChunkHeader header;
        if (!ReadAt(offset, &header, 8))
            break;
        const uint32_t id = KvFourCC(header.id);
        const uint32_t size = KvGet32LE(header.size);
        const int64_t body = offset + 8;
        // The size is widened to 64 bits and compared with what remains, so 0xFFFFFFFF cannot wrap
        // around and look small. A data chunk that claims more than the file holds stops the walk
        // before it is taken.
        if (int64_t(size) > m_fileSize - body)
            break;
        // A missing pad byte after the last chunk is no damage.
        const int64_t readable = std::min<int64_t>(int64_t(size) + (size & 1), m_fileSize - body);
        // The record is added only at the end of this pass, so the present count is the index this
        // chunk will get. The tag and UITS steps store that index.
        const int index = m_chunks.GetCount();

        if (id == KvFourCC("fmt "))
        {
            if (!ParseWaveFormatChunk(body, size, pcmOnly))
                break;
            haveFormat = true;
        }
        else if (id == KvFourCC("data"))
        {
            m_dataOffset = body;
            m_dataSize = size;
            haveData = true;
            // DTS audio can sit in a file whose header claims 16-bit stereo PCM at 44100 Hz, so
            // only that shape is probed. The test needs the format, so it is made only when the
            // fmt chunk came before the data. If the probe cannot be read, the tag stays as it
            // was.
            if (haveFormat && m_format.channels == 2 && m_format.sampleRate == 44100 &&
                m_format.bitsPerSample == 16)
            {
                const int64_t probe = std::min<int64_t>(kDTSProbeBytes, size);
                std::vector<uint8_t> bytes(size_t(probe > 0 ? probe : 0));
                if (probe > 0 && ReadAt(body, bytes.data(), probe) && IsDTSStream(bytes.data(), probe))
                    m_format.formatTag = KvWaveFormatDTS;
            }
        }
        else if (IsID3ChunkID(id) && size <= MaxTagChunkSize)
        {
            if (!TakeID3Chunk(body, size, index))
                break;
        }
        else if (id == KvFourCC("LIST") && size <= MaxTagChunkSize)
        {
            std::vector<KvByte> list(size);
            // An empty list skips the read. Its data pointer may then be null, which
            // ReadRIFFInfoList accepts.
            if (size > 0 && !ReadAt(body, list.data(), size))
                break;
            ReadRIFFInfoList(list.data(), size);
        }
        else if (id == KvFourCC("UITS") && size <= MaxTagChunkSize)
        {
            // The payload is read together with its pad byte when there is one: a size of 101
            // reads 102 bytes, or 101 when the file ends there.
            if (!TakeUITSChunk(size, offset, index, body, readable))
                break;
        }

        AddChunkRecord(id, size, offset);
        // The pad byte is stepped over even when the file ends before it. The remainder is then -1
        // and the loop condition ends the walk.
        offset = body + int64_t(size) + (size & 1);
    }

    if (!haveFormat || !haveData)
        return -1;
    // This clamps the data size and works out what trails it, so offset, size and format must be
    // final before the call.
    FinishParse();
    return 0;
}

// Serves both WAV and Wave64. All checks stand before the call of Set, so a false return leaves
// m_format as it was.
bool CIFFInfo::ParseWaveFormatChunk(int64_t body, int64_t size, bool pcmOnly)
{
    KvWAVFormatChunk fmt;
    if (size < 16 || !ReadAt(body, &fmt, 16))
        return false;
    const int tag = KvGet16LE(fmt.formatTag);
    const int channels = KvGet16LE(fmt.channels);
    const int64_t rate = KvGet32LE(fmt.sampleRate);
    const int bits = KvGet16LE(fmt.bitsPerSample);
    const int align = KvGet16LE(fmt.blockAlign);
    if (pcmOnly && tag != KvWaveFormatPCM && tag != KvWaveFormatFloat && tag != KvWaveFormatExtensible)
        return false;
    if (!IsFormatSane(channels, rate, bits) || align == 0)
        return false;
    CWaveFormatGUID sub = GetSubFormatForTag(tag);
    uint32_t flags = 0;
    uint32_t mask = 0;
    KvWAVFormatExtension ext;
    // A chunk too short for the extension, or an extension that cannot be read, is not refused:
    // the subformat stays the one of the tag and the mask stays 0.
    if (tag == KvWaveFormatExtensible && size >= 16 + int64_t(sizeof(ext)) && ReadAt(body + 16, &ext, sizeof(ext)))
    {
        // The subformat says whether 32-bit samples are integers or floats;
        // the mask names the speakers, which a converted file keeps.
        CWaveFormatGUID named;
        if (ReadExtensibleSubFormat(ext, named))
        {
            sub = named;
            if (named == GetSubFormatForTag(KvWaveFormatPCM))
                flags = KvWaveSetInteger;
        }
        mask = KvGet32LE(ext.channelMask);
    }
    // Set takes the bit count and the flags in one value and fills in a block align of its own.
    // The file's values must therefore be stored after it.
    m_format.Set(uint32_t(bits) | flags, uint32_t(rate), channels, false, &sub, true);
    m_format.channelMask = mask;
    m_format.avgBytesPerSec = KvGet32LE(fmt.avgBytesPerSec);
    m_format.blockAlign = uint16_t(align);
    return true;
}

// The base is the first audio byte, past the chunk header. A closed object answers -1, so an
// offset left from a parse is not used.
int64_t CWAVInfo::FrameToByteOffset(int64_t frame)
{
    return m_open ? DefaultFrameToByteOffset(frame, m_dataOffset) : -1;
}

int64_t CWAVInfo::ByteOffsetToFrame(int64_t offset)
{
    return m_open ? DefaultByteOffsetToFrame(offset, m_dataOffset) : -1;
}

// --- AIFF -----------------------------------------------------------------------

CAIFFInfo::CAIFFInfo() : m_ssndOffset(0), m_compression(CompressionNone) {}

CAIFFInfo::~CAIFFInfo()
{
    Close();
}

// The argument has no effect, as compressed types are refused in any case. COMM and SSND may come
// in either order, so their values are gathered in locals and the format is set after the walk.
// The first of each counts; a later one is only recorded.
int CAIFFInfo::ParseHeader(bool)
{
    if (!m_reader)
        return -1;
    CPositionKeeper keep(m_reader);
    // An object can be parsed more than once, so values of an earlier parse must go. A plain AIFF
    // file never sets the compression in the walk and relies on this default.
    m_ssndOffset = 0;
    m_compression = CompressionNone;
    m_fileSize = m_reader->GetSize();
    KvRIFFHeader form;
    if (m_fileSize < 12 || !ReadAt(0, &form, 12) || std::memcmp(form.magic, "FORM", 4) != 0)
        return -1;
    const bool aifc = std::memcmp(form.form, "AIFC", 4) == 0;
    if (!aifc && std::memcmp(form.form, "AIFF", 4) != 0)
        return -1;

    bool haveCommon = false;
    bool haveSound = false;
    int channels = 0;
    uint32_t frames = 0;
    int bits = 0;
    uint32_t rate = 0;
    uint32_t blockSize = 0;
    uint32_t channelMask = 0;
    int64_t offset = 12;
    while (m_fileSize - offset >= 8)
    {
        KvIFFChunkHeader header;
        if (!ReadAt(offset, &header, 8))
            break;
        const uint32_t id = KvFourCC(header.id);
        const uint32_t size = KvGet32BE(header.size);
        const int64_t body = offset + 8;
        if (int64_t(size) > m_fileSize - body)
            break;
        const int64_t readable = std::min<int64_t>(int64_t(size) + (size & 1), m_fileSize - body);
        const int index = m_chunks.GetCount();

        if (id == KvFourCC("COMM") && !haveCommon)
        {
            // A COMM chunk shorter than it says, or too short, makes the file fail.
            if (size < 18 || size > 4096)
                return -1;
            std::vector<uint8_t> comm(size);
            if (!ReadAt(body, comm.data(), size))
                return -1;
            KvAIFFCommonChunk common;
            // The 18 bytes are the channels (2), the frame count (4), the sample size (2) and the
            // rate as an 80-bit extended float (10), all big-endian.
            std::memcpy(&common, comm.data(), 18);
            channels = KvGet16BE(common.channels);
            frames = KvGet32BE(common.frameCount);
            bits = KvGet16BE(common.bitsPerSample);
            rate = ReadExtendedRate(common.sampleRate);
            // AIFF-C adds the compression type in bytes 18 to 21, hence the 22. An AIFF-C chunk
            // without room for it counts as CompressionOther and is refused after the walk.
            if (aifc && size >= 22)
            {
                const uint32_t type = KvFourCC(reinterpret_cast<const char*>(comm.data() + 18));
                if (type == KvFourCC("NONE"))
                    m_compression = CompressionNone;
                else if (type == KvFourCC("sowt"))
                    m_compression = CompressionSowt;
                else if (type == KvFourCC("ACE2"))
                    m_compression = CompressionACE2;
                else if (type == KvFourCC("ACE8"))
                    m_compression = CompressionACE8;
                else if (type == KvFourCC("MAC3"))
                    m_compression = CompressionMAC3;
                else if (type == KvFourCC("MAC6"))
                    m_compression = CompressionMAC6;
                else if (type == KvFourCC("fl32"))
                    m_compression = CompressionFl32;
                else if (type == KvFourCC("fl64"))
                    m_compression = CompressionFl64;
                else
                    m_compression = CompressionOther;
            }
            else if (aifc)
            {
                m_compression = CompressionOther;
            }
            haveCommon = true;
        }
        else if (id == KvFourCC("SSND") && !haveSound)
        {
            KvAIFFSoundHeader sound;
            if (size < 8 || !ReadAt(body, &sound, 8))
                break;
            // The offset field is kept apart from m_dataOffset, which points just behind the 8
            // bytes of this header. The two are added only when frames and byte positions are
            // converted.
            m_ssndOffset = KvGet32BE(sound.offset);
            blockSize = KvGet32BE(sound.blockSize);
            m_dataOffset = body + 8;
            m_dataSize = int64_t(size) - 8;
            haveSound = true;
        }
        else if (id == KvFourCC("CHAN") && size >= 12)
        {
            // A channel layout given as a speaker bitmap is the WAV channel
            // mask; named layouts are not read.
            uint8_t layout[8];
            if (!ReadAt(body, layout, 8))
                break;
            if (KvGet32BE(layout) == kChannelLayoutUseBitmap)
                channelMask = KvGet32BE(layout + 4);
        }
        else if (IsID3ChunkID(id) && size <= MaxTagChunkSize)
        {
            if (!TakeID3Chunk(body, size, index))
                break;
        }
        else if (id == KvFourCC("APPL") && size >= 4 && size <= MaxTagChunkSize)
        {
            char signature[4];
            if (!ReadAt(body, signature, 4))
                break;
            if (std::memcmp(signature, "UITS", 4) == 0)
            {
                // The payload follows the four signature bytes, so the start moves up and the
                // length down by 4. The size test above keeps the length from going negative; a
                // chunk of exactly 4 bytes gives an empty payload.
                if (!TakeUITSChunk(size, offset, index, body + 4, readable - 4))
                    break;
            }
        }

        AddChunkRecord(id, size, offset);
        offset = body + int64_t(size) + (size & 1);
    }

    if (!haveCommon || !haveSound)
        return -1;
    const bool isFloat = m_compression == CompressionFl32 || m_compression == CompressionFl64;
    // NONE, sowt, fl32 and fl64 get through. The ACE and MAC types are told apart above but end
    // here, since their data is not plain samples.
    if (aifc && m_compression != CompressionNone && m_compression != CompressionSowt && !isFloat)
        return -1;
    // The float types name their sample size.
    if ((m_compression == CompressionFl32 && bits != 32) || (m_compression == CompressionFl64 && bits != 64))
        return -1;
    if (!IsFormatSane(channels, rate, bits))
        return -1;
    // Uncompressed samples are integers at every size: only the float
    // types hold floats.
    const uint32_t flags = isFloat ? 0 : KvWaveSetInteger;
    m_format.Set(uint32_t(bits) | flags, rate, channels, false, nullptr, true);
    m_format.channelMask = channelMask;
    // The SSND block size counts only when it is larger than the block align from Set and no more
    // than 8 bytes per channel. For stereo with a block align of 6, a block size of 8 is taken,
    // while 512 exceeds 16 and is ignored.
    if (blockSize != 0 && blockSize > m_format.blockAlign && blockSize <= uint32_t(channels) * 8)
    {
        m_format.blockAlign = uint16_t(blockSize);
        m_format.avgBytesPerSec = uint32_t(uint64_t(rate) * blockSize);
    }
    // The frame count of COMM bounds the audio, so surplus bytes in SSND are not played. With 2
    // channels, 1000 frames and 16 bits the limit is 4000, and 4002 bytes of data are cut to that.
    const int64_t limit = int64_t(channels) * int64_t(frames) * (m_format.bitsPerSample / 8);
    if (m_dataSize > limit)
        m_dataSize = limit;
    FinishParse();
    return 0;
}

// The offset field of SSND is added here because m_dataOffset does not contain it.
// ByteOffsetToFrame uses the same sum, which keeps the two in step.
int64_t CAIFFInfo::FrameToByteOffset(int64_t frame)
{
    return m_open ? DefaultFrameToByteOffset(frame, m_dataOffset + m_ssndOffset) : -1;
}

int64_t CAIFFInfo::ByteOffsetToFrame(int64_t offset)
{
    return m_open ? DefaultByteOffsetToFrame(offset, m_dataOffset + m_ssndOffset) : -1;
}

void CAIFFInfo::ConvertSamples(uint8_t* data, int64_t count)
{
    const int bits = m_format.bitsPerSample;
    // AIFF stores 8-bit samples signed and WAV unsigned. This comes before the sowt test because
    // byte order says nothing about the sign.
    if (bits == 8)
    {
        KvFlipSampleSigns8(data, count);
        return;
    }
    // The sowt type is already little-endian, as WAV is.
    if (m_compression == CompressionSowt)
        return;
    // Sizes between whole bytes take the next larger container: 12-bit samples are swapped as 2
    // bytes, 20-bit samples as 3.
    if (bits > 8 && bits <= 16)
        KvSwapSamples(data, count, 2);
    else if (bits > 16 && bits <= 24)
        KvSwapSamples(data, count, 3);
    else if (bits > 24 && bits <= 32)
        KvSwapSamples(data, count, 4);
    else if (bits == 64)
        KvSwapSamples(data, count, 8);
}

// --- AU -------------------------------------------------------------------------

CAUInfo::CAUInfo() : m_bigEndian(true) {}

CAUInfo::~CAUInfo()
{
    Close();
}

// The magic settles the byte order for the header fields and, through m_bigEndian, later for the
// samples in ConvertSamples. An AU file has no chunks, so m_chunks gets no entries here.
int CAUInfo::ParseHeader(bool)
{
    if (!m_reader)
        return -1;
    CPositionKeeper keep(m_reader);
    m_fileSize = m_reader->GetSize();
    KvAUHeader header;
    if (m_fileSize < 24 || !ReadAt(0, &header, 24))
        return -1;
    if (std::memcmp(header.magic, ".snd", 4) == 0)
        m_bigEndian = true;
    else if (std::memcmp(header.magic, "dns.", 4) == 0)
        m_bigEndian = false;
    else
        return -1;
    // Depends on m_bigEndian, so it can be used only after the magic was tested.
    auto get = [this](const uint8_t* p) { return m_bigEndian ? KvGet32BE(p) : KvGet32LE(p); };
    const int64_t dataOffset = get(header.dataOffset);
    const int64_t dataSize = get(header.dataSize);
    const uint32_t encoding = get(header.encoding);
    const int64_t rate = get(header.sampleRate);
    const int64_t channels = get(header.channels);
    // The fixed header takes 24 bytes, so audio cannot start before that. At least one byte must
    // follow, which keeps room above 0.
    if (dataOffset <= 23 || dataOffset >= m_fileSize)
        return -1;
    const int64_t room = m_fileSize - dataOffset;
    m_dataOffset = dataOffset;
    // A size of 0, or one that reaches the end or beyond, such as the 0xFFFFFFFF that marks an
    // unknown length, means everything up to the end. With the data at 24 in a file of 1024 bytes
    // that is 1000.
    m_dataSize = (dataSize == 0 || dataSize >= room) ? room : dataSize;

    int bits = 0;
    CWaveFormatGUID sub = GetSubFormatForTag(0);
    switch (encoding)
    {
    case 1:
        bits = 8;
        sub = GetSubFormatForTag(KvWaveFormatMuLaw);
        break;
    case 2:
        bits = 8;
        break;
    case 3:
        bits = 16;
        break;
    case 4:
        bits = 24;
        break;
    // Encodings 5 and 6 are both 32 bits wide, the first integer and the second float. Naming the
    // PCM subformat here is what tells them apart.
    case 5:
        bits = 32;
        sub = GetSubFormatForTag(KvWaveFormatPCM);
        break;
    case 6:
        bits = 32;
        break;
    case 7:
        bits = 64;
        break;
    default:
        m_format.formatTag = 0;
        return -1;
    }
    // The channel count is capped before the cast to int, as a value such as 0x80000000 would
    // otherwise turn negative.
    if (!IsFormatSane(int(std::min<int64_t>(channels, INT_MAX)), rate, bits))
        return -1;
    m_format.Set(uint32_t(bits), uint32_t(rate), int(channels), false, &sub, true);
    FinishParse();
    return 0;
}

int64_t CAUInfo::FrameToByteOffset(int64_t frame)
{
    return m_open ? DefaultFrameToByteOffset(frame, m_dataOffset) : -1;
}

int64_t CAUInfo::ByteOffsetToFrame(int64_t offset)
{
    return m_open ? DefaultByteOffsetToFrame(offset, m_dataOffset) : -1;
}

// An AU header has no RIFF or FORM size to adjust, so this answers false and GetContainerSize
// answers 0.
bool CAUInfo::AddToContainerSize(IKvReader*, int64_t)
{
    return false;
}

uint32_t CAUInfo::GetContainerSize(IKvReader*)
{
    return 0;
}

uint32_t CAUInfo::GetTagChunkID()
{
    return 0;
}

void CAUInfo::ConvertSamples(uint8_t* data, int64_t count)
{
    const int width = m_format.bitsPerSample / 8;
    const int64_t channels = m_format.channels;
    if (width <= 0 || channels <= 0)
        return;
    // Only whole frames are converted. For 11 bytes of 16-bit stereo, 11 / 2 is 5 samples, 5 / 2
    // is 2 frames, so 4 samples or 8 bytes are handled and the last 3 bytes stay as they are.
    const int64_t samples = count / width / channels * channels;
    const int64_t bytes = samples * width;
    if (width == 1)
    {
        KvFlipSampleSigns8(data, bytes);
        return;
    }
    // Files with the reversed magic hold little-endian samples, which need no swap.
    if (m_bigEndian)
        KvSwapSamples(data, bytes, width);
}

// --- Wave64 -----------------------------------------------------------------------

CWave64Info::CWave64Info() {}

CWave64Info::~CWave64Info()
{
    Close();
}

// Walks chunks that are named by 16-byte GUIDs and have 64-bit sizes. Only the format and data
// chunks are used; the others are stepped over, and none is entered in m_chunks.
int CWave64Info::ParseHeader(bool pcmOnly)
{
    if (!m_reader)
        return -1;
    CPositionKeeper keep(m_reader);
    m_fileSize = m_reader->GetSize();
    KvW64Header header;
    // The 40 bytes are a GUID, the size and a second GUID. The size counts the whole file with
    // this header, so a file that was cut or extended is refused.
    if (m_fileSize < 40 || !ReadAt(0, &header, 40) || std::memcmp(header.riff, KvW64GuidRIFF, 16) != 0 ||
        std::memcmp(header.wave, KvW64GuidWAVE, 16) != 0 || int64_t(KvGet64LE(header.size)) != m_fileSize)
        return -1;

    bool haveFormat = false;
    bool haveData = false;
    int64_t offset = 40;
    while (m_fileSize - offset >= 24)
    {
        KvW64ChunkHeader chunk;
        if (!ReadAt(offset, &chunk, 24))
            break;
        const uint64_t size = KvGet64LE(chunk.size);
        // A size below the header would never move the scan on.
        if (size < 24 || size > uint64_t(m_fileSize - offset))
            break;
        // The fmt data is that of a WAV "fmt " chunk, extensible form included.
        if (std::memcmp(chunk.id, KvW64GuidFmt, 16) == 0)
        {
            // Wave64 sizes include the 24 bytes of the chunk header, unlike those of RIFF. A chunk
            // of size 64 therefore has a format body of 40 bytes.
            if (!ParseWaveFormatChunk(offset + 24, int64_t(size) - 24, pcmOnly))
                break;
            haveFormat = true;
        }
        else if (std::memcmp(chunk.id, KvW64GuidData, 16) == 0)
        {
            m_dataOffset = offset + 24;
            m_dataSize = int64_t(size) - 24;
            haveData = true;
        }
        // The header is part of the size, so nothing is added for it. The check above guarantees a
        // step of at least 24 bytes.
        offset += int64_t(size);
    }
    if (!haveFormat || !haveData)
        return -1;
    // Writers count the padding up to the next multiple of 8 bytes in the
    // data chunk's size; what of it does not fill a frame is no audio.
    if (m_format.blockAlign > 0)
        m_dataSize -= m_dataSize % m_format.blockAlign;
    FinishParse();
    return 0;
}

int64_t CWave64Info::FrameToByteOffset(int64_t frame)
{
    return m_open ? DefaultFrameToByteOffset(frame, m_dataOffset) : -1;
}

int64_t CWave64Info::ByteOffsetToFrame(int64_t offset)
{
    return m_open ? DefaultByteOffsetToFrame(offset, m_dataOffset) : -1;
}

uint32_t CWave64Info::GetTagChunkID()
{
    return KvFourCC("ID3 ");
}

// Tags are not written to Wave64, although GetTagChunkID names an id.
int CWave64Info::CanWriteTags()
{
    return 0;
}

// --- L16 -------------------------------------------------------------------------

CL16Info::CL16Info(int bits, int sampleRate, int channels)
    : m_bits(bits <= 0 ? 16 : bits), m_rate(sampleRate), m_channelCount(channels)
{
}

CL16Info::~CL16Info()
{
    Close();
}

// There is no header to read, so the format is built from the constructor's values and the whole
// file is audio. The bytes are not examined: a file of another kind passes as long as the values
// make sense.
int CL16Info::ParseHeader(bool)
{
    if (!m_reader)
        return -1;
    m_fileSize = m_reader->GetSize();
    if (m_fileSize < 0 || !IsFormatSane(m_channelCount, m_rate, m_bits))
        return -1;
    m_format.Set(uint32_t(m_bits), uint32_t(m_rate), m_channelCount, false, nullptr, true);
    // Set works out the block align from the values given, and a frame of 0 bytes would make frame
    // positions meaningless.
    if (m_format.blockAlign == 0)
        return -1;
    m_dataOffset = 0;
    m_dataSize = m_fileSize;
    FinishParse();
    return 0;
}

// Audio starts at the first byte, so the base is 0.
int64_t CL16Info::FrameToByteOffset(int64_t frame)
{
    return DefaultFrameToByteOffset(frame, 0);
}

int64_t CL16Info::ByteOffsetToFrame(int64_t offset)
{
    return DefaultByteOffsetToFrame(offset, 0);
}

bool CL16Info::AddToContainerSize(IKvReader*, int64_t)
{
    return false;
}

uint32_t CL16Info::GetContainerSize(IKvReader*)
{
    return 0;
}

uint32_t CL16Info::GetTagChunkID()
{
    return 0;
}

// L16 samples are big-endian and WAV wants little-endian. Other sample sizes are passed on
// unchanged.
void CL16Info::ConvertSamples(uint8_t* data, int64_t count)
{
    if (m_format.bitsPerSample == 16)
        KvSwapSamples(data, count, 2);
}

// --- CAF --------------------------------------------------------------------------

CCafInfo::CCafInfo()
    : m_editCount(0), m_sampleRate(0), m_formatId(0), m_formatFlags(0), m_bytesPerPacket(0), m_framesPerPacket(0),
      m_channelsPerFrame(0), m_bitsPerChannel(0)
{
}

CCafInfo::~CCafInfo()
{
    Close();
}

// Walks the chunks behind the 8-byte file header, with 12-byte chunk headers and big-endian
// fields. As in the WAV parser, a break only ends the walk; the file fails when the description or
// the data is still missing.
int CCafInfo::ParseHeader(bool pcmOnly)
{
    if (!m_reader)
        return -1;
    CPositionKeeper keep(m_reader);
    // The list starts empty on each run, so that parsing the same file again does not record its
    // chunks twice.
    m_cafChunks.RemoveAll();
    m_fileSize = m_reader->GetSize();
    KvCAFHeader header;
    if (m_fileSize < 8 || !ReadAt(0, &header, 8) || std::memcmp(header.magic, "caff", 4) != 0 ||
        KvGet16BE(header.version) != 1)
        return -1;

    bool haveDesc = false;
    bool haveData = false;
    int64_t offset = 8;
    while (m_fileSize - offset >= 12)
    {
        KvCAFChunkHeader chunk;
        if (!ReadAt(offset, &chunk, 12))
            break;
        const uint32_t type = KvFourCC(chunk.type);
        const int64_t size = int64_t(KvGet64BE(chunk.size));
        const int64_t body = offset + 12;
        CAFChunk entry;
        entry.type = type;
        entry.size = size;
        entry.offset = offset;

        // A data size of -1 means that the audio runs to the end of the file. This must be tested
        // before the check for negative sizes, and the walk stops because no chunk can follow.
        if (type == KvFourCC("data") && size == -1)
        {
            uint8_t edit[4];
            if (m_fileSize - body < 4 || !ReadAt(body, edit, 4))
                break;
            m_cafChunks.Add(entry);
            m_editCount = KvGet32BE(edit);
            // The data body opens with a 4-byte edit count, which is no audio.
            m_dataOffset = body + 4;
            m_dataSize = m_fileSize - m_dataOffset;
            haveData = true;
            break;
        }
        // Sizes are signed 64-bit values, so a negative one has to be refused before it could move
        // the walk backwards.
        if (size < 0 || size > m_fileSize - body)
            break;
        m_cafChunks.Add(entry);
        if (type == KvFourCC("desc"))
        {
            KvCAFDescription desc;
            if (size != 32 || !ReadAt(body, &desc, 32))
                break;
            const uint64_t rateBits = KvGet64BE(desc.sampleRate);
            // The rate is a big-endian double. Its bits are put in host order as an integer and
            // then copied, which avoids reading an integer object through a double pointer.
            std::memcpy(&m_sampleRate, &rateBits, 8);
            m_formatId = KvFourCC(desc.formatId);
            m_formatFlags = KvGet32BE(desc.formatFlags);
            m_bytesPerPacket = KvGet32BE(desc.bytesPerPacket);
            m_framesPerPacket = KvGet32BE(desc.framesPerPacket);
            m_channelsPerFrame = KvGet32BE(desc.channelsPerFrame);
            m_bitsPerChannel = KvGet32BE(desc.bitsPerChannel);
            if (pcmOnly && m_formatId != KvFourCC("lpcm"))
                break;
            // The bounds keep the rounded rate within 1 and the largest 32-bit value: 0.5 rounds
            // to 1, anything less would give 0. The first test refuses NaN and infinity, which
            // have no integer value.
            if (!std::isfinite(m_sampleRate) || m_sampleRate < 0.5 || m_sampleRate >= 4294967295.0)
                break;
            const int64_t rate = std::llround(m_sampleRate);
            if (!IsFormatSane(int(std::min<uint32_t>(m_channelsPerFrame, INT_MAX)), rate, int(m_bitsPerChannel)) ||
                m_bytesPerPacket == 0 || m_bytesPerPacket > 0xFFFF)
                break;
            uint32_t flags = uint32_t(m_bitsPerChannel);
            // Bit 0 of the format flags marks floats. From 32 bits up a sample could be either
            // kind, so integers are marked.
            if (m_bitsPerChannel >= 32 && !(m_formatFlags & 1))
                flags |= KvWaveSetInteger;
            // Bit 1 marks little-endian samples; without it they are big-endian.
            if (!(m_formatFlags & 2))
                flags |= KvWaveSetBigEndian;
            m_format.Set(flags, uint32_t(rate), int(m_channelsPerFrame), false, nullptr, true);
            // The packet size replaces the block align that Set filled in. It was checked against
            // 0xFFFF above because the field has 16 bits.
            m_format.blockAlign = uint16_t(m_bytesPerPacket);
            m_format.avgBytesPerSec = uint32_t(std::llround(double(m_bytesPerPacket) * m_sampleRate));
            haveDesc = true;
        }
        else if (type == KvFourCC("data"))
        {
            // A data chunk must at least hold its edit count, or the size of the audio would
            // become negative.
            if (size < 4)
                break;
            uint8_t edit[4];
            if (!ReadAt(body, edit, 4))
                break;
            m_editCount = KvGet32BE(edit);
            m_dataOffset = body + 4;
            m_dataSize = size - 4;
            haveData = true;
        }
        // CAF chunks have no pad byte, so an odd size is added as it is.
        offset = body + size;
    }
    if (!haveDesc || !haveData)
        return -1;
    FinishParse();
    return 0;
}

int64_t CCafInfo::FrameToByteOffset(int64_t frame)
{
    return m_open ? DefaultFrameToByteOffset(frame, m_dataOffset) : -1;
}

int64_t CCafInfo::ByteOffsetToFrame(int64_t offset)
{
    return m_open ? DefaultByteOffsetToFrame(offset, m_dataOffset) : -1;
}

// CAF files are not rewritten: every call answers false, also when nothing has changed.
// CanWriteTags answers 0 to match.
bool CCafInfo::Save(bool)
{
    return false;
}

uint32_t CCafInfo::GetTagChunkID()
{
    return KvFourCC("ID3 ");
}

int CCafInfo::CanWriteTags()
{
    return 0;
}

void CCafInfo::ConvertSamples(uint8_t* data, int64_t count)
{
    const int bits = m_format.bitsPerSample;
    // CAF integers are signed; 8-bit WAV samples are unsigned.
    if (bits == 8 && !(m_formatFlags & 1))
    {
        KvFlipSampleSigns8(data, count);
        return;
    }
    // Little-endian samples already have WAV order, and single bytes have no order to change.
    if ((m_formatFlags & 2) || bits <= 8)
        return;
    if (bits == 16)
        KvSwapSamples(data, count, 2);
    else if (bits == 24)
        KvSwapSamples(data, count, 3);
    else if (bits == 32)
        KvSwapSamples(data, count, 4);
}

// Reads the tag from the chunk's body. A chunk without a tag lets the walk go on and leaves the
// index alone; when several hold one, the index is that of the last. Only a failed seek or a short
// read stops the walk.
bool CIFFInfo::TakeID3Chunk(int64_t body, uint32_t size, int index)
{
    if (!SeekTo(body))
        return false;
    const int found = ReadID3Chunk(size);
    if (found < 0)
        return false;
    if (found > 0)
        m_tagChunkIndex = index;
    return true;
}

// Builds the chunk completely before it replaces m_uits, so a failed read leaves the earlier one
// in place. The start and length are passed apart from offset and size because AIFF puts a
// signature before the payload.
bool CIFFInfo::TakeUITSChunk(uint32_t size, int64_t offset, int index, int64_t start, int64_t length)
{
    CUITSChunk* chunk = CreateUITSChunk();
    // A format that holds no UITS chunk gives null, and the walk stops.
    if (!chunk)
        return false;
    chunk->size = size;
    chunk->offset = offset;
    chunk->listIndex = index;
    KvByte* room = length > 0 ? chunk->data.AddSpace(length) : nullptr;
    // An empty payload needs neither space nor a read and is accepted.
    if (length > 0 && (!room || !ReadAt(start, room, length)))
    {
        delete chunk;
        return false;
    }
    // The object owns its UITS chunk, so an earlier one is deleted here and the last in the file
    // wins.
    delete m_uits;
    m_uits = chunk;
    return true;
}

// Called once a chunk has been handled without a break, so the list keeps file order and the index
// taken at the start of the pass fits. The size is stored without the pad byte, which GetTotalSize
// adds.
void CIFFInfo::AddChunkRecord(uint32_t id, uint32_t size, int64_t offset)
{
    CIFFChunk entry;
    entry.id = id;
    entry.size = size;
    entry.offset = offset;
    m_chunks.Add(entry);
}
