/*
 * Reads a WAV file by walking its chunks from offset 12, and writes size changes back into its
 * headers. On the way ParseHeader takes the format, the data range, the ID3 and UITS chunks and
 * the INFO list, and records each chunk it gets through. GetFieldValue and GetFormatText then ask
 * the base class first and use the INFO list in m_info only where that gives nothing.
 * UpdateDataChunkSize relies on the data offset that the walk found.
 */
#include "audioinfo/CWAVInfo.h"

#include "audioinfo/CIFFLayouts.h"
#include "runtime/CDateTimeHelper.h"
#include "runtime/KvDate.h"
#include "system/IKvReader.h"
#include "system/KvSharedTools.h"

#include <algorithm>
#include <vector>

namespace {

// Bytes of the data that the DTS test looks at.
const int64_t kDTSProbeBytes = 262144;

struct InfoName
{
    const char* id;
    const wchar_t* name;
};

// Names under which INFO items go into m_info; an id not listed here is kept under its own four
// characters.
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

// Prefers the shared helper; when there is none, a local one is made at first use and kept.
double ParseDateText(const KvString& text)
{
    if (CDateTimeHelper* shared = GetDateTimeHelper(false))
        return shared->ParseDate(text, false);
    static CDateTimeHelper local;
    return local.ParseDate(text, false);
}

} // namespace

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

CWAVInfo::CWAVInfo() {}

CWAVInfo::~CWAVInfo()
{
    Close();
}

void CWAVInfo::ReadRIFFInfoList(const KvByte* data, int64_t length)
{
    m_info.RemoveAll();
    if (!data || length < 4 || std::memcmp(data, "INFO", 4) != 0 || length < 12)
        return;
    int64_t pos = 4;
    while (length - pos >= 8)
    {
        char id[4];
        std::memcpy(id, data + pos, 4);
        // Held in 64 bits: a stored size of 4294967295 with its pad gives 4294967296 and fails the
        // bounds check, where 32 bits would wrap to 0 and pass.
        const int64_t size = KvGet32LE(data + pos + 4);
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
            // The date is kept as KvDate's number text. A text that does not parse is kept as
            // empty, which GetFieldValue treats as no answer.
            const double date = ParseDateText(value);
            value = date != 0 ? KvDate(date).GetNumberText() : KvString();
        }
        m_info.SetAt(name, value, true);
    }
}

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
    // A break anywhere in this loop ends the walk without recording the chunk at hand; the file is
    // still accepted if both format and data were found by then.
    while (m_fileSize - offset >= 8)
    {
        KvIFFChunkHeader header;
        if (!ReadAt(offset, &header, 8))
            break;
        const uint32_t id = KvFourCC(header.id);
        const uint32_t size = KvGet32LE(header.size);
        const int64_t body = offset + 8;
        if (int64_t(size) > m_fileSize - body)
            break;
        // A missing pad byte after the last chunk is no damage.
        const int64_t readable = std::min<int64_t>(int64_t(size) + (size & 1), m_fileSize - body);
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
            // The test needs the format, so it runs only when the format chunk came before the
            // data, and only for 16-bit stereo at 44100 Hz. A match changes the format tag alone.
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
            // The size limit in the condition bounds this allocation; a larger LIST is recorded
            // but not read.
            std::vector<KvByte> list(size);
            if (size > 0 && !ReadAt(body, list.data(), size))
                break;
            ReadRIFFInfoList(list.data(), size);
        }
        else if (id == KvFourCC("UITS") && size <= MaxTagChunkSize)
        {
            if (!TakeUITSChunk(size, offset, index, body, readable))
                break;
        }

        AddChunkRecord(id, size, offset);
        // A size of 5 moves on by 6 bytes after the header. If the last chunk lacks its pad byte,
        // offset ends one past the file size, and the signed difference in the loop condition is
        // -1, which stops the walk.
        offset = body + int64_t(size) + (size & 1);
    }

    if (!haveFormat || !haveData)
        return -1;
    FinishParse();
    return 0;
}

int64_t CWAVInfo::FrameToByteOffset(int64_t frame)
{
    return m_open ? DefaultFrameToByteOffset(frame, m_dataOffset) : -1;
}

int64_t CWAVInfo::ByteOffsetToFrame(int64_t offset)
{
    return m_open ? DefaultByteOffsetToFrame(offset, m_dataOffset) : -1;
}

bool CWAVInfo::GetFieldValue(const KvString& name, KvString& value)
{
    if (CIFFInfo::GetFieldValue(name, value))
        return true;
    const KvString* found = m_info.Find(name);
    if (!found || found->IsEmpty())
        return false;
    value = *found;
    return true;
}

KvString CWAVInfo::GetFormatText()
{
    KvString text = CIFFInfo::GetFormatText();
    if (!text.IsEmpty() || m_info.IsEmpty())
        return text;
    text = Translate(L"WAVE INFO LIST:\r\n");
    KvPosition position = m_info.GetStartPosition();
    while (position)
    {
        KvString name;
        KvString value;
        m_info.GetNextAssoc(position, name, value);
        text.AppendPieces(L"\r\n  ", name, L": ", value);
    }
    return text;
}

uint32_t CWAVInfo::GetContainerMagic()
{
    return KvFourCC("RIFF");
}

uint32_t CWAVInfo::GetContainerSize(IKvReader* reader)
{
    uint32_t size = 0;
    return ReadContainerSizeField(reader, size) ? size : 0;
}

bool CWAVInfo::AddToContainerSize(IKvReader* reader, int64_t delta)
{
    return AddToContainerSizeField(reader, delta);
}

// Adds delta to the RIFF size and then to the size in the data chunk's header; this method leaves
// m_dataSize as it is. With the samples at 44 the header is at 36, and a stored 1000 with a delta
// of -200 becomes 800.
int CWAVInfo::UpdateDataChunkSize(IKvReader* reader, int64_t delta)
{
    if (!AddToContainerSize(reader, delta) || m_dataOffset < 8)
        return -1;
    uint8_t header[8];
    // The id is checked before the header is rewritten, so that an offset that no longer follows a
    // data header fails here instead of overwriting other bytes.
    if (reader->Seek(m_dataOffset - 8, 0) != m_dataOffset - 8 || reader->Read(header, 8) != 8 ||
        std::memcmp(header, "data", 4) != 0)
        return -1;
    KvPut32LE(header + 4, uint32_t(int64_t(KvGet32LE(header + 4)) + delta));
    // Reading moved the position on by 8, so it must seek back before writing.
    if (reader->Seek(m_dataOffset - 8, 0) != m_dataOffset - 8 || reader->Write(header, 8) != 8)
        return -1;
    return 0;
}

uint32_t CWAVInfo::GetTagChunkID()
{
    return KvFourCC("id3 ");
}

// Supplies the form of the chunk that writes its size in little-endian order. Nothing here keeps
// the pointer, so the caller owns the object.
CUITSChunk* CWAVInfo::CreateUITSChunk()
{
    return new CWAVUITSChunk;
}
