#include "audioinfo/CIFFInfo.h"

#include "audioinfo/CIFFLayouts.h"
#include "settings/KvOptionsKey.h"
#include "system/IKvReader.h"
#include "system/KvFilename.h"
#include "system/KvSharedTools.h"

#include <climits>
#include <cmath>

// --- UITS chunks --------------------------------------------------------------

CUITSChunk::CUITSChunk() : listIndex(INT_MAX), modified(false) {}

CUITSChunk::~CUITSChunk() {}

CWAVUITSChunk::CWAVUITSChunk()
{
    id = KvFourCC("UITS");
}

bool CWAVUITSChunk::Write(IKvByteWriter& writer)
{
    uint8_t header[8];
    std::memcpy(header, "UITS", 4);
    KvPut32LE(header + 4, uint32_t(data.GetLength()));
    return writer.WriteBytes(header, 8) && (data.IsEmpty() || writer.WriteBytes(data.GetData(), data.GetLength()));
}

CAIFFUITSChunk::CAIFFUITSChunk()
{
    id = KvFourCC("APPL");
}

bool CAIFFUITSChunk::Write(IKvByteWriter& writer)
{
    uint8_t header[12];
    std::memcpy(header, "APPL", 4);
    KvPut32BE(header + 4, uint32_t(data.GetLength() + 4));
    std::memcpy(header + 8, "UITS", 4);
    return writer.WriteBytes(header, 12) && (data.IsEmpty() || writer.WriteBytes(data.GetData(), data.GetLength()));
}

// --- CIFFInfo: opening and the reader ------------------------------------------

int CIFFInfo::Open(const wchar_t* path, bool pcmOnly)
{
    Close();
    m_path = path ? path : L"";
    IKvReader* reader = CreateLocalReaderDLL(KvFilename(m_path).GetLocalPath());
    if (!reader)
        return -1;
    m_reader = reader;
    m_readerFlags = 1;
    if (!m_reader->Open())
    {
        ReleaseReader();
        return -1;
    }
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
    m_open = result == 0;
    return m_open ? 0 : -1;
}

int CIFFInfo::Reopen()
{
    const KvString path = m_path;
    return Open(path, true);
}

int CIFFInfo::Close()
{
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
            if (got <= 0)
                break;
            done += got;
            if (got < want)
                break;
        }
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
    if (frame < 0 || bitsPerFrame <= 0 || frame > (INT64_MAX - base) / bitsPerFrame)
        return -1;
    return base + frame * bitsPerFrame / 8;
}

int64_t CIFFInfo::DefaultByteOffsetToFrame(int64_t offset, int64_t base)
{
    const int64_t bitsPerFrame = m_format.GetBitsPerFrame();
    if (bitsPerFrame <= 0)
        return -1;
    const int64_t bytes = offset - base;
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
    if (size >= 8 && ReadAt(0, header, 8) && KvFourCC(reinterpret_cast<char*>(header)) == magic)
    {
        uint32_t stored;
        std::memcpy(&stored, header + 4, 4);
        SwapToFileOrder(stored);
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

CUITSChunk* CIFFInfo::CreateUITSChunk()
{
    return nullptr;
}

// --- shared container-size code of WAV and AIFF --------------------------------------

namespace {

bool ContainerSizeAt(IKvReader* reader, uint32_t magic, CIFFInfo& info, uint32_t& size)
{
    if (!reader || !reader->IsOpen() || reader->Seek(0, 0) != 0)
        return false;
    uint8_t header[8];
    if (reader->Read(header, 8) != 8 || KvFourCC(reinterpret_cast<char*>(header)) != magic)
        return false;
    std::memcpy(&size, header + 4, 4);
    info.SwapToFileOrder(size);
    return true;
}

bool AddContainerSize(IKvReader* reader, uint32_t magic, CIFFInfo& info, int64_t delta)
{
    uint32_t size = 0;
    if (!ContainerSizeAt(reader, magic, info, size))
        return false;
    uint8_t header[8];
    std::memcpy(header, &magic, 4);
    uint32_t field = uint32_t(int64_t(size) + delta);
    info.SwapToFileOrder(field);
    std::memcpy(header + 4, &field, 4);
    return reader->Seek(0, 0) == 0 && reader->Write(header, 8) == 8;
}

} // namespace

uint32_t CWAVInfo::GetContainerMagic()
{
    return KvFourCC("RIFF");
}

uint32_t CWAVInfo::GetContainerSize(IKvReader* reader)
{
    uint32_t size = 0;
    return ContainerSizeAt(reader, GetContainerMagic(), *this, size) ? size : 0;
}

bool CWAVInfo::AddToContainerSize(IKvReader* reader, int64_t delta)
{
    return AddContainerSize(reader, GetContainerMagic(), *this, delta);
}

int CWAVInfo::UpdateDataChunkSize(IKvReader* reader, int64_t delta)
{
    if (!AddToContainerSize(reader, delta) || m_dataOffset < 8)
        return -1;
    uint8_t header[8];
    if (reader->Seek(m_dataOffset - 8, 0) != m_dataOffset - 8 || reader->Read(header, 8) != 8 ||
        std::memcmp(header, "data", 4) != 0)
        return -1;
    KvPut32LE(header + 4, uint32_t(int64_t(KvGet32LE(header + 4)) + delta));
    if (reader->Seek(m_dataOffset - 8, 0) != m_dataOffset - 8 || reader->Write(header, 8) != 8)
        return -1;
    return 0;
}

uint32_t CWAVInfo::GetTagChunkID()
{
    return KvFourCC("id3 ");
}

CUITSChunk* CWAVInfo::CreateUITSChunk()
{
    return new CWAVUITSChunk;
}

uint32_t CAIFFInfo::GetContainerMagic()
{
    return KvFourCC("FORM");
}

uint32_t CAIFFInfo::GetContainerSize(IKvReader* reader)
{
    uint32_t size = 0;
    return ContainerSizeAt(reader, GetContainerMagic(), *this, size) ? size : 0;
}

bool CAIFFInfo::AddToContainerSize(IKvReader* reader, int64_t delta)
{
    return AddContainerSize(reader, GetContainerMagic(), *this, delta);
}

void CAIFFInfo::SwapToFileOrder(uint32_t& value)
{
    value = ((value & 0xFF) << 24) | ((value & 0xFF00) << 8) | ((value >> 8) & 0xFF00) | (value >> 24);
}

void CAIFFInfo::WriteExtendedMantissa(uint32_t value, uint8_t bytes[10])
{
    if (value == 0)
        return;
    int log2 = 31;
    while (!(value & (uint32_t(1) << log2)))
        --log2;
    bytes[1] = uint8_t(16383 + log2);
    uint32_t mantissa = value << (31 - log2);
    // Stored big-endian: into the file's order from host order.
    uint32_t field = mantissa;
    SwapToFileOrder(field);
    std::memcpy(bytes + 2, &field, 4);
}

uint32_t CAIFFInfo::GetTagChunkID()
{
    return KvFourCC("ID3 ");
}

CUITSChunk* CAIFFInfo::CreateUITSChunk()
{
    return new CAIFFUITSChunk;
}

// --- factory ----------------------------------------------------------------------------

CIFFInfo* CreateIFFInfo(const KvFilename& file)
{
    KvString ext = file.GetExtension(true);
    if (ext.CompareNoCase(L"aif") == 0 || ext.CompareNoCase(L"aiff") == 0 || ext.CompareNoCase(L"aifc") == 0)
        return new CAIFFInfo;
    if (ext.CompareNoCase(L"au") == 0 || ext.CompareNoCase(L"snd") == 0)
        return new CAUInfo;
    if (ext.CompareNoCase(L"l16") == 0)
        return new CL16Info(file.GetPropertyInt(L"BitDepth", 16), file.GetPropertyInt(L"SampleRate", 44100),
                            file.GetPropertyInt(L"Channels", 2));
    if (ext.CompareNoCase(L"w64") == 0)
        return new CWave64Info;
    if (ext.CompareNoCase(L"caf") == 0)
        return new CCafInfo;
    return new CWAVInfo;
}

KvString GetIFFInfoExtension(const CIFFInfo* info)
{
    if (!info)
        return KvString();
    return KvFilename(info->GetPath()).GetExtension(true);
}
