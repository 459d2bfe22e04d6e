/*
 * Holds what the chunked audio formats share: opening a reader, keeping the parsed format and data
 * range, reading frames and answering properties. Open creates a reader and passes control to
 * Attach, which clears the old parse and runs ParseHeader; the Take and Parse steps below fill the
 * format, the tag and the chunk list. Most getters answer -1 until a parse has succeeded. The
 * reader's file position is shared state, so methods that move it outside a parse mostly put it
 * back. Container magic, byte order and sample conversion are hooks whose versions here do nothing
 * or answer zero.
 */
#include "audioinfo/CIFFInfo.h"

#include "audioinfo/CID3v2Tag.h"
#include "audioinfo/CIFFLayouts.h"
#include "settings/KvOptionsKey.h"
#include "system/IKvReader.h"
#include "system/KvFilename.h"
#include "system/KvSharedTools.h"

#include <climits>

namespace {

// The subformat that decides integer or float for an extensible WAV format.
bool ReadExtensibleSubFormat(const KvWAVFormatExtension& ext, CWaveFormatGUID& guid)
{
    // The first three GUID fields are stored little-endian and need decoding, while the last eight
    // bytes are plain bytes in order. The guid is filled even when the result is false, so the
    // caller uses it only on true.
    guid.data1 = KvGet32LE(ext.subFormat);
    guid.data2 = KvGet16LE(ext.subFormat + 4);
    guid.data3 = KvGet16LE(ext.subFormat + 6);
    std::memcpy(guid.data4, ext.subFormat + 8, 8);
    return guid == GetSubFormatForTag(KvWaveFormatPCM) || guid == GetSubFormatForTag(KvWaveFormatFloat);
}

} // namespace

// --- UITS chunks --------------------------------------------------------------

CUITSChunk::CUITSChunk() : listIndex(INT_MAX), modified(false) {}

CUITSChunk::~CUITSChunk() {}

// --- CIFFInfo: life, opening and the reader ------------------------------------

CIFFInfo::CIFFInfo()
    : m_reader(nullptr), m_readerFlags(0), m_dataOffset(-1), m_trailingSize(0), m_fileSize(-1), m_open(false),
      m_dataSize(-1), m_tag(new CID3v2Tag), m_tagChunkIndex(-1), m_tagsEnabled(-1), m_uits(nullptr),
      m_lastPcmOnly(true)
{
}

CIFFInfo::~CIFFInfo()
{
    // The derived destructors have closed (and saved) with their own behaviour.
    ReleaseReader();
    delete m_uits;
    delete m_tag;
}

// Forgets everything learned from the previous header but leaves the reader and the path alone.
// The tag object is emptied and reused, while the UITS chunk is deleted because a file need not
// have one.
void CIFFInfo::ResetParse()
{
    m_format = CWaveFormat();
    m_dataOffset = -1;
    m_dataSize = -1;
    m_trailingSize = 0;
    m_fileSize = -1;
    m_open = false;
    m_tag->Reset();
    m_tagChunkIndex = -1;
    m_chunks.RemoveAll();
    delete m_uits;
    m_uits = nullptr;
}

int CIFFInfo::Open(const wchar_t* path, bool pcmOnly)
{
    // Closing comes before the path changes, because Close saves and pending changes belong to the
    // file that is still open.
    Close();
    m_path = path ? path : L"";
    IKvReader* reader = CreateLocalReaderDLL(KvFilename(m_path).GetLocalPath());
    if (!reader)
        return -1;
    m_reader = reader;
    // Bit 0 marks a reader that this object created, which ReleaseReader must delete. Attach
    // stores 0 for a caller's reader, which is only let go.
    m_readerFlags = 1;
    if (!m_reader->Open())
    {
        ReleaseReader();
        return -1;
    }
    // The reader is already in m_reader, so null is passed. Passing the pointer itself would make
    // Attach call Close, which deletes it.
    return Attach(nullptr, pcmOnly);
}

int CIFFInfo::Attach(IKvReader* reader, bool pcmOnly)
{
    if (reader)
    {
        Close();
        m_reader = reader;
        m_readerFlags = 0;
    }
    if (!m_reader || !m_reader->IsOpen())
        return -1;
    m_lastPcmOnly = pcmOnly;
    ResetParse();
    const int result = ParseHeader(pcmOnly);
    // m_open is set only after ParseHeader returns 0, so the getters that test it answer -1 during
    // the parse. After a failed parse the reader stays held until the next Close.
    m_open = result == 0;
    return m_open ? 0 : -1;
}

int CIFFInfo::Reopen()
{
    // A copy is needed because Open assigns m_path from the pointer it is given, which must not
    // point into m_path itself.
    const KvString path = m_path;
    return Open(path, true);
}

int CIFFInfo::Close()
{
    // Save goes first, while the reader is still there to work with.
    Save(false);
    ReleaseReader();
    m_open = false;
    return 0;
}

void CIFFInfo::ReleaseReader()
{
    IKvReader* reader = m_reader;
    m_reader = nullptr;
    if (reader && (m_readerFlags & 1))
        delete reader;
    m_readerFlags = 0;
}

bool CIFFInfo::SeekTo(int64_t offset)
{
    return m_reader && offset >= 0 && m_reader->Seek(offset, 0) == offset;
}

bool CIFFInfo::ReadAt(int64_t offset, void* buffer, int64_t count)
{
    if (count < 0 || !SeekTo(offset))
        return false;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    // The reader takes an int count, so large requests go in pieces of at most 1 GiB. Any short
    // piece fails the whole read, and the buffer may then be partly filled.
    while (count > 0)
    {
        const int want = count > (1 << 30) ? (1 << 30) : int(count);
        const int got = m_reader->Read(out, want);
        if (got != want)
            return false;
        out += got;
        count -= got;
    }
    return true;
}

bool CIFFInfo::IsFormatSane(int channels, int64_t rate, int bits)
{
    return channels > 0 && channels <= 0xFFFF && rate > 0 && rate <= int64_t(UINT32_MAX) && bits > 0 &&
           bits <= 64;
}

// Fits the declared data range into the real file. With 1000 bytes and data at 44, a declared size
// of 2000 or an unset -1 becomes 956 with nothing trailing; a declared 900 stays and leaves 56
// trailing bytes. An offset past the end gives zero for both.
void CIFFInfo::FinishParse()
{
    if (m_dataOffset < 0)
        m_dataOffset = 0;
    const int64_t room = m_fileSize - m_dataOffset;
    if (room < 0)
        m_dataSize = 0;
    else if (m_dataSize < 0 || m_dataSize > room)
        m_dataSize = room;
    m_trailingSize = m_fileSize - m_dataOffset - m_dataSize;
    if (m_trailingSize < 0)
        m_trailingSize = 0;
}

// --- reading frames -------------------------------------------------------------

int CIFFInfo::ReadFrames(void* buffer, int64_t firstFrame, int64_t frameCount, int64_t* bytesRead, bool keepPosition)
{
    if (bytesRead)
        *bytesRead = 0;
    if (!m_open || !m_reader || !buffer || firstFrame < 0 || frameCount < 0)
        return -1;
    const int64_t bitsPerFrame = m_format.GetBitsPerFrame();
    if (bitsPerFrame <= 0)
        return -1;
    const int64_t position = FrameToByteOffset(firstFrame);
    if (position < 0)
        return -1;
    // 64-bit throughout; a count that cannot be a real request is cut to the data.
    int64_t bytes = frameCount > INT64_MAX / bitsPerFrame ? INT64_MAX / 8 : frameCount * bitsPerFrame / 8;
    // Keeps the read out of the chunks behind the audio data. A start past the end makes the count
    // negative; it then becomes 0, and the call succeeds with no bytes read.
    if (m_dataSize >= 0)
    {
        const int64_t left = m_dataOffset + m_dataSize - position;
        if (bytes > left)
            bytes = left;
    }
    if (bytes < 0)
        bytes = 0;
    const int64_t before = m_reader->Tell();
    int64_t done = 0;
    if (bytes > 0)
    {
        if (before != position && m_reader->Seek(position, 0) != position)
            return -1;
        uint8_t* out = static_cast<uint8_t*>(buffer);
        while (done < bytes)
        {
            const int want = bytes - done > (1 << 30) ? (1 << 30) : int(bytes - done);
            const int got = m_reader->Read(out + done, want);
            // Running out of data is no error here: the loop stops, the result is still 0, and
            // only bytesRead tells the caller how much arrived.
            if (got <= 0)
                break;
            done += got;
            if (got < want)
                break;
        }
        // Conversion works in place and covers only the bytes that were really read.
        ConvertSamples(static_cast<uint8_t*>(buffer), done);
    }
    if (bytesRead)
        *bytesRead = done;
    if (keepPosition)
        m_reader->Seek(before, 0);
    return 0;
}

void CIFFInfo::ConvertSamples(uint8_t*, int64_t) {}

int64_t CIFFInfo::DefaultFrameToByteOffset(int64_t frame, int64_t base)
{
    const int64_t bitsPerFrame = m_format.GetBitsPerFrame();
    // Dividing first tests whether base + frame * bitsPerFrame would overflow without computing
    // it.
    if (frame < 0 || bitsPerFrame <= 0 || frame > (INT64_MAX - base) / bitsPerFrame)
        return -1;
    // Counting in bits lets frames smaller than a byte work: with 2 bits per frame, frame 12 lies
    // 3 bytes after base. A frame that starts inside a byte gives the offset of that byte.
    return base + frame * bitsPerFrame / 8;
}

int64_t CIFFInfo::DefaultByteOffsetToFrame(int64_t offset, int64_t base)
{
    const int64_t bitsPerFrame = m_format.GetBitsPerFrame();
    if (bitsPerFrame <= 0)
        return -1;
    const int64_t bytes = offset - base;
    // Guards the multiplication by 8 below, in both directions since an offset before base is
    // negative.
    if (bytes > INT64_MAX / 8 || bytes < INT64_MIN / 8)
        return -1;
    return bytes * 8 / bitsPerFrame;
}

// --- getters --------------------------------------------------------------------

const CWaveFormat& CIFFInfo::GetFormat() const
{
    return m_format;
}

int CIFFInfo::GetDurationMs()
{
    // The byte rate is the divisor, so a format without one has no duration. With 176,400 bytes
    // per second, 441,000 bytes give 2500 ms.
    if (!m_open || m_dataSize < 0 || m_format.avgBytesPerSec == 0)
        return -1;
    const float ms = float(double(m_dataSize) * 1000.0 / double(m_format.avgBytesPerSec));
    return int(double(ms) + 0.5);
}

int64_t CIFFInfo::GetTotalFrames()
{
    const int64_t bitsPerFrame = m_format.GetBitsPerFrame();
    if (!m_open || m_dataSize < 0 || bitsPerFrame <= 0)
        return -1;
    // Same as size * 8 / bitsPerFrame, but dividing first keeps a huge size from overflowing. For
    // 1000 bytes at 24 bits: 41 * 8 + 16 * 8 / 24 = 328 + 5 = 333 frames.
    return m_dataSize / bitsPerFrame * 8 + (m_dataSize % bitsPerFrame) * 8 / bitsPerFrame;
}

int64_t CIFFInfo::GetTotalSamples()
{
    if (!m_open || m_dataSize < 0 || m_format.channels == 0 || m_format.bitsPerSample == 0)
        return -1;
    const int64_t channels = m_format.channels;
    const int64_t bytesPerSample = m_format.bitsPerSample / 8;
    if (bytesPerSample == 0) // 1-bit streams
        return m_dataSize * 8 / m_format.bitsPerSample / channels * channels;
    // Dividing and multiplying by channels drops an incomplete last frame: 10 bytes of 16-bit
    // stereo are 5 samples, counted as 4.
    return m_dataSize / bytesPerSample / channels * channels;
}

int CIFFInfo::GetSampleRate()
{
    return m_open ? int(m_format.sampleRate) : -1;
}

int CIFFInfo::GetValidBitsPerSample()
{
    return m_open ? int(m_format.validBitsPerSample) : -1;
}

int CIFFInfo::GetBytesPerSample()
{
    return m_open ? int(m_format.bitsPerSample / 8) : -1;
}

int CIFFInfo::GetChannels()
{
    return m_open ? int(m_format.channels) : -1;
}

int CIFFInfo::GetAvgBytesPerSec()
{
    return m_open ? int(m_format.avgBytesPerSec) : -1;
}

int CIFFInfo::GetFormatTag()
{
    return m_open ? int(m_format.formatTag) : -1;
}

int CIFFInfo::GetBlockAlign()
{
    return m_open ? int(m_format.blockAlign) : -1;
}

int64_t CIFFInfo::GetDataSize()
{
    return m_open ? m_dataSize : -1;
}

int64_t CIFFInfo::GetFileSize()
{
    return m_open ? m_fileSize : -1;
}

int64_t CIFFInfo::GetDataOffset()
{
    return m_open ? m_dataOffset : -1;
}

int64_t CIFFInfo::GetTrailingSize()
{
    return m_open ? m_trailingSize : -1;
}

// Fetches everything in front of the audio data. No header bytes is a success with an empty
// buffer; a failed read also empties the buffer but returns -1. The reader's position is restored
// either way.
int CIFFInfo::ReadHeaderBytes(KvBuffer& buffer)
{
    if (!m_open || !m_reader || m_reader->IsRemote() || m_dataOffset < 0 || m_dataOffset > m_fileSize)
        return -1;
    buffer.Empty();
    if (m_dataOffset == 0)
        return 0;
    const int64_t before = m_reader->Tell();
    KvByte* room = buffer.AddSpace(m_dataOffset);
    const bool ok = room && ReadAt(0, room, m_dataOffset);
    m_reader->Seek(before, 0);
    if (!ok)
    {
        buffer.Empty();
        return -1;
    }
    return 0;
}

int CIFFInfo::ReadTrailingBytes(KvBuffer& buffer)
{
    if (!m_open || !m_reader || m_reader->IsRemote() || m_trailingSize < 0)
        return -1;
    buffer.Empty();
    if (m_trailingSize == 0)
        return 0;
    const int64_t start = m_dataOffset + m_dataSize;
    // The range is checked against the file size before memory is reserved for it.
    if (start < 0 || start + m_trailingSize > m_fileSize)
        return -1;
    const int64_t before = m_reader->Tell();
    KvByte* room = buffer.AddSpace(m_trailingSize);
    const bool ok = room && ReadAt(start, room, m_trailingSize);
    m_reader->Seek(before, 0);
    if (!ok)
    {
        buffer.Empty();
        return -1;
    }
    return 0;
}

// --- container and byte order ------------------------------------------------------

void CIFFInfo::SwapToFileOrder(uint32_t&) {}

// Zero means that there is no container header, which makes FixContainerSize return without
// touching the file.
uint32_t CIFFInfo::GetContainerMagic()
{
    return 0;
}

bool CIFFInfo::AddToContainerSize(IKvReader*, int64_t)
{
    return false;
}

uint32_t CIFFInfo::GetContainerSize(IKvReader*)
{
    return 0;
}

// Chunk bodies are filled up to an even length: after 5 bytes one zero is written, after 6 none.
bool CIFFInfo::WritePadByte(IKvByteWriter& writer, int64_t length)
{
    if ((length & 1) == 0)
        return true;
    const uint8_t zero = 0;
    return writer.WriteBytes(&zero, 1);
}

int CIFFInfo::FixContainerSize()
{
    const uint32_t magic = GetContainerMagic();
    if (!m_reader || !m_reader->IsOpen() || magic == 0)
        return 1;
    const int64_t before = m_reader->Tell();
    const int64_t size = m_reader->GetSize();
    uint8_t header[8];
    // The magic is compared first, so that bytes 4 to 7 are overwritten only in a file that really
    // begins with this container's header.
    if (size >= 8 && ReadAt(0, header, 8) && KvFourCC(reinterpret_cast<char*>(header)) == magic)
    {
        uint32_t stored;
        std::memcpy(&stored, header + 4, 4);
        // The same hook converts from file order and back to it, so an override must be its own
        // inverse, as a byte swap is.
        SwapToFileOrder(stored);
        // The stored size excludes the 8 header bytes: a file of 1044 bytes holds 1036. The field
        // is written only when it differs.
        const uint32_t wanted = uint32_t(uint64_t(size - 8) & 0xFFFFFFFFu);
        if (stored != wanted)
        {
            uint32_t field = wanted;
            SwapToFileOrder(field);
            if (SeekTo(4))
                m_reader->Write(&field, 4);
        }
    }
    m_reader->Seek(before, 0);
    return 1;
}

int CIFFInfo::CanWriteTags()
{
    return 1;
}

bool CIFFInfo::IsWriteTagsEnabled()
{
    // A negative value means not asked yet. The setting is read once and kept for the life of the
    // object, so a later change to it is not noticed. Its sense is inverted: a stored 0, or no
    // entry, enables writing.
    if (m_tagsEnabled < 0)
    {
        KvOptionsKey key(L"Plugins\\Input\\WAV");
        m_tagsEnabled = key.ReadInt(L"DoNotWriteTagsToFiles", 0) == 0 ? 1 : 0;
    }
    return m_tagsEnabled == 1;
}

bool CIFFInfo::IsID3ChunkID(uint32_t id)
{
    return id == KvFourCC("id3 ") || id == KvFourCC("ID3 ") || id == KvFourCC("tag ");
}

// With null from here TakeUITSChunk answers false; a format that supports these chunks overrides
// this to supply the object.
CUITSChunk* CIFFInfo::CreateUITSChunk()
{
    return nullptr;
}

// --- container size of WAV and AIFF ------------------------------------------------

bool CIFFInfo::ReadContainerSizeField(IKvReader* reader, uint32_t& size)
{
    if (!reader || !reader->IsOpen() || reader->Seek(0, 0) != 0)
        return false;
    uint8_t header[8];
    if (reader->Read(header, 8) != 8 || KvFourCC(reinterpret_cast<char*>(header)) != GetContainerMagic())
        return false;
    std::memcpy(&size, header + 4, 4);
    SwapToFileOrder(size);
    return true;
}

// Works on the reader passed in, which need not be m_reader, and leaves its position moved. The
// magic is verified by ReadContainerSizeField before all 8 header bytes are written again.
bool CIFFInfo::AddToContainerSizeField(IKvReader* reader, int64_t delta)
{
    uint32_t size = 0;
    if (!ReadContainerSizeField(reader, size))
        return false;
    uint8_t header[8];
    const uint32_t magic = GetContainerMagic();
    std::memcpy(header, &magic, 4);
    // The sum is made in 64 bits so that a negative delta works: 1036 with -36 becomes 1000.
    uint32_t field = uint32_t(int64_t(size) + delta);
    SwapToFileOrder(field);
    std::memcpy(header + 4, &field, 4);
    return reader->Seek(0, 0) == 0 && reader->Write(header, 8) == 8;
}

// --- steps of the chunk walks -------------------------------------------------------

CIFFInfo::CPositionKeeper::CPositionKeeper(IKvReader* reader)
    : m_reader(reader), m_position(reader ? reader->Tell() : 0)
{
}

// Puts the position back on every way out of a scope, early returns included. The reader must
// outlive this object.
CIFFInfo::CPositionKeeper::~CPositionKeeper()
{
    if (m_reader)
        m_reader->Seek(m_position, 0);
}

bool CIFFInfo::ParseWaveFormatChunk(int64_t body, int64_t size, bool pcmOnly)
{
    KvWAVFormatChunk fmt;
    // The first 16 bytes are common to all format chunks; the extension is read separately below,
    // if it is there.
    if (size < 16 || !ReadAt(body, &fmt, 16))
        return false;
    const int tag = KvGet16LE(fmt.formatTag);
    const int channels = KvGet16LE(fmt.channels);
    const int64_t rate = KvGet32LE(fmt.sampleRate);
    const int bits = KvGet16LE(fmt.bitsPerSample);
    const int align = KvGet16LE(fmt.blockAlign);
    if (pcmOnly && tag != KvWaveFormatPCM && tag != KvWaveFormatFloat && tag != KvWaveFormatExtensible)
        return false;
    // A zero block align is refused along with impossible channel counts, rates and sample sizes,
    // before m_format is changed.
    if (!IsFormatSane(channels, rate, bits) || align == 0)
        return false;
    CWaveFormatGUID sub = GetSubFormatForTag(tag);
    uint32_t flags = 0;
    uint32_t mask = 0;
    KvWAVFormatExtension ext;
    // If the extension is too short or unreadable, the parse goes on with the subformat derived
    // from the tag and a mask of 0. An unknown subformat is ignored likewise, but the mask is
    // still taken.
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
    m_format.Set(uint32_t(bits) | flags, uint32_t(rate), channels, false, &sub, true);
    // These assignments follow Set so that the file's own mask, byte rate and block align are what
    // remains in m_format.
    m_format.channelMask = mask;
    m_format.avgBytesPerSec = KvGet32LE(fmt.avgBytesPerSec);
    m_format.blockAlign = uint16_t(align);
    return true;
}

bool CIFFInfo::TakeID3Chunk(int64_t body, uint32_t size, int index)
{
    if (!SeekTo(body))
        return false;
    // ReadID3Chunk has three outcomes: negative fails the step, zero is accepted without recording
    // a tag, and positive makes this index the tag's chunk. It starts from the position set by
    // SeekTo above.
    const int found = ReadID3Chunk(size);
    if (found < 0)
        return false;
    if (found > 0)
        m_tagChunkIndex = index;
    return true;
}

bool CIFFInfo::TakeUITSChunk(uint32_t size, int64_t offset, int index, int64_t start, int64_t length)
{
    CUITSChunk* chunk = CreateUITSChunk();
    if (!chunk)
        return false;
    chunk->size = size;
    chunk->offset = offset;
    chunk->listIndex = index;
    KvByte* room = length > 0 ? chunk->data.AddSpace(length) : nullptr;
    // An empty body is accepted and leaves the data empty. On a failed read only the new object is
    // deleted, so a chunk taken earlier survives.
    if (length > 0 && (!room || !ReadAt(start, room, length)))
    {
        delete chunk;
        return false;
    }
    // The old chunk goes only now that the new one is complete; with several in a file, the last
    // one read successfully wins.
    delete m_uits;
    m_uits = chunk;
    return true;
}

// Records are appended in the order of the calls, so a record's index is the number of records
// added before it since ResetParse.
void CIFFInfo::AddChunkRecord(uint32_t id, uint32_t size, int64_t offset)
{
    CIFFChunk entry;
    entry.id = id;
    entry.size = size;
    entry.offset = offset;
    m_chunks.Add(entry);
}
