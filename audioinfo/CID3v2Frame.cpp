/*
 * Turns the stored bytes of a frame into named properties and builds such bytes from text. The
 * four identifier characters select a kind, and ParseFields reads the data by that kind, after
 * undoing unsynchronisation and compression on a copy, so that m_data stays as stored. The reading
 * helpers share a position that moves past what was consumed. The Append helpers only add to the
 * end of a buffer. A caller that changes m_data must call SetSizeField and ParseFields again,
 * since neither follows by itself.
 */
#include "audioinfo/CID3v2Frame.h"

#include "audioinfo/CID3FieldTable.h"
#include "audioinfo/CID3v2Unsync.h"
#include "core/KvStringArray.h"
#include "core/KvTextConvert.h"
#include "system/KvSharedTools.h"
#include "web/CZLib.h"

#include <climits>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
const KvByte kPNGSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// Pairs bytes into 16-bit units in the given order: 41 00 is U+0041 little-endian and U+4100
// big-endian.
KvString DecodeUTF16(const KvByte* p, int64_t count, bool bigEndian)
{
    std::vector<uint16_t> units;
    units.reserve((size_t)(count / 2));
    for (int64_t i = 0; i + 1 < count; i += 2)
        units.push_back(bigEndian ? (uint16_t)((p[i] << 8) | p[i + 1]) : (uint16_t)(p[i] | (p[i + 1] << 8)));
    KvString text;
    if (!units.empty())
        text.SetUTF16(units.data(), (int)units.size(), false, false);
    // A lone trailing byte is half a unit: not a character.
    if (count % 2)
        text += (wchar_t)0xFFFD;
    return text;
}

KvString DecodeString(int encoding, const KvByte* p, int64_t count)
{
    KvString text;
    if (count <= 0 || count > INT_MAX)
        return text;
    switch (encoding)
    {
    case 0:
        text.SetNarrow(reinterpret_cast<const char*>(p), (int)count, false);
        break;
    // The byte order mark selects the order and is not part of the text; without one the bytes are
    // read as little-endian.
    case 1:
    {
        bool bigEndian = false;
        if (count >= 2 && p[0] == 0xFE && p[1] == 0xFF)
        {
            bigEndian = true;
            p += 2;
            count -= 2;
        }
        else if (count >= 2 && p[0] == 0xFF && p[1] == 0xFE)
        {
            p += 2;
            count -= 2;
        }
        text = DecodeUTF16(p, count, bigEndian);
        break;
    }
    // Read as big-endian: a mark of either form is skipped but does not change the order.
    case 2:
        if (count >= 2 && ((p[0] == 0xFE && p[1] == 0xFF) || (p[0] == 0xFF && p[1] == 0xFE)))
        {
            p += 2;
            count -= 2;
        }
        text = DecodeUTF16(p, count, true);
        break;
    case 3:
        text.SetUTF8(reinterpret_cast<const char*>(p), (int)count);
        break;
    default:
        break;
    }
    return text;
}

// The zlib service: the tool library's when it is loaded, else our own.
IZLib* MakeZLib()
{
    IZLib* zlib = GetTools(false) ? CreateZLib() : nullptr;
    if (!zlib)
        zlib = new (std::nothrow) CZLib();
    return zlib;
}

} // namespace

// --- frame data ------------------------------------------------------------------

uint32_t ReadID3BigEndian(const KvByte* p, int count)
{
    // Each step shifts the earlier bytes up by eight bits: 00 00 01 02 gives 1 * 256 + 2 = 258.
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | p[i];
    return value;
}

// The exact names are tested before the first-letter rules: TXXX would otherwise count as plain
// text. The comparisons take four bytes, so id needs no terminator but must have that length.
int GetID3FrameKind(const char* id)
{
    if (!id)
        return -1;
    if (memcmp(id, "TXXX", 4) == 0)
        return 1;
    if (memcmp(id, "APIC", 4) == 0)
        return 3;
    if (memcmp(id, "POPM", 4) == 0)
        return 4;
    if (id[0] == 'T')
        return 0;
    if (memcmp(id, "PCST", 4) == 0)
        return 5;
    // WXXX is left out here and ends as -1, so its data is kept but not interpreted.
    if (id[0] == 'W' && memcmp(id, "WXXX", 4) != 0)
        return 6;
    if (memcmp(id, "COMM", 4) == 0 || memcmp(id, "ZWGN", 4) == 0 || memcmp(id, "USLT", 4) == 0)
        return 2;
    if (memcmp(id, "PRIV", 4) == 0)
        return 7;
    return -1;
}

bool IsID3FrameIDChar(int c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '?';
}

bool IsValidID3FrameID(const KvByte* id, bool zeroAnswer)
{
    if (!id)
        return false;
    if (id[0] == 0 && id[1] == 0 && id[2] == 0 && id[3] == 0)
        return zeroAnswer;
    for (int i = 0; i < 4; ++i)
        if (!IsID3FrameIDChar(id[i]))
            return false;
    return true;
}

int ID3TextUnitSize(int encoding)
{
    return (encoding == 1 || encoding == 2) ? 2 : 1;
}

int ReadUInt32(const KvBuffer& data, int64_t& position, int fallback, bool bigEndian)
{
    if (position < 0 || data.GetLength() - position < 4)
        return fallback;
    const KvByte* p = data.GetData() + position;
    uint32_t value = bigEndian ? ReadID3BigEndian(p, 4)
                               : (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) |
                                     ((uint32_t)p[3] << 24);
    position += 4;
    return (int)value;
}

bool AppendBytes(KvBuffer& out, const void* bytes, int64_t length)
{
    // Nothing to add counts as success, so callers may pass the data of an empty buffer.
    if (length <= 0)
        return true;
    return out.Append(bytes, length, ID3AppendGrowBy);
}

void AppendByte(KvBuffer& out, KvByte b)
{
    AppendBytes(out, &b, 1);
}

KvString ReadID3Text(int encoding, const KvBuffer& data, int64_t& position, bool one)
{
    KvString result;
    const int64_t length = data.GetLength();
    const int width = ID3TextUnitSize(encoding);
    const KvByte* p = data.GetData();
    if (position < 0)
        return result;
    // Each round takes one string and moves position past its terminator, or to the end when there
    // is none, so the loop ends. The Latin-1 bytes 61 00 62 read as "a; b"; empty strings add no
    // separator.
    while (position < length)
    {
        int64_t start = position;
        int64_t terminator = -1;
        // Stepping by whole units keeps the search aligned: in the little-endian bytes 41 00 00 00
        // the terminator is at 2, not at the two zeros that start at 1.
        for (int64_t i = start; i + width <= length; i += width)
            if (p[i] == 0 && (width == 1 || p[i + 1] == 0))
            {
                terminator = i;
                break;
            }
        int64_t textLength = terminator >= 0 ? terminator - start : length - start;
        position = terminator >= 0 ? terminator + width : length;
        KvString text = DecodeString(encoding, p + start, textLength);
        if (!text.IsEmpty())
        {
            if (!result.IsEmpty())
                result += L"; ";
            result += text;
        }
        if (one)
            break;
    }
    return result;
}

void AppendLatin1Text(KvBuffer& out, const KvString& text, bool terminate)
{
    int count = text.GetLength();
    std::vector<KvByte> bytes;
    bytes.reserve((size_t)count + 1);
    for (int i = 0; i < count; ++i)
    {
        uint32_t c = (uint32_t)text.GetAt(i);
        bytes.push_back(c > 255 ? (KvByte)'?' : (KvByte)c);
    }
    if (terminate)
        bytes.push_back(0);
    AppendBytes(out, bytes.data(), (int64_t)bytes.size());
}

void AppendID3Text(int encoding, const KvString& text, KvBuffer& out)
{
    if (encoding != 1)
    {
        AppendLatin1Text(out, text, true);
        return;
    }
    std::vector<KvByte> bytes;
    bytes.reserve((size_t)text.GetLength() * 2 + 4);
    bytes.push_back(0xFF);
    bytes.push_back(0xFE);
    auto unit = [&bytes](uint32_t u) {
        bytes.push_back((KvByte)(u & 0xFF));
        bytes.push_back((KvByte)(u >> 8));
    };
    for (int i = 0; i < text.GetLength(); ++i)
    {
        uint32_t c = (uint32_t)text.GetAt(i);
        if (!KvIsValidCodePoint(c))
            c = 0xFFFD;
        // Above U+FFFF a surrogate pair is needed: U+1F600 less 0x10000 is 0xF600, which gives
        // D83D and DE00.
        if (c > 0xFFFF)
        {
            c -= 0x10000;
            unit(0xD800 + (c >> 10));
            unit(0xDC00 + (c & 0x3FF));
        }
        else
            unit(c);
    }
    unit(0);
    AppendBytes(out, bytes.data(), (int64_t)bytes.size());
}

// Each string gets its own terminator, and in encoding 1 its own byte order mark too; ReadID3Text
// splits them again.
void AppendID3Texts(int encoding, const KvStringArray& texts, KvBuffer& out)
{
    for (int i = 0; i < texts.GetCount(); ++i)
        AppendID3Text(encoding, texts[i], out);
}

// The limit is 127 and not 255, so a text with a character from 128 to 255 is written as UTF-16
// although ISO-8859-1 could hold it.
bool NeedsUnicode(const KvString& text)
{
    for (int i = 0; i < text.GetLength(); ++i)
        if ((uint32_t)text.GetAt(i) > 127)
            return true;
    return false;
}

// The order must match what ParseFields reads for kind 3: encoding, mime type with its zero,
// picture type, description with its zero, then the image to the end.
void BuildPictureFrameData(KvBuffer& out, const KvBuffer& image, const KvString& mimeType, int pictureType)
{
    out.Empty();
    AppendByte(out, 0);
    AppendLatin1Text(out, mimeType, true);
    AppendByte(out, (KvByte)pictureType);
    AppendLatin1Text(out, L"Picture", true);
    AppendBytes(out, image.GetData(), image.GetLength());
}

bool InflateFrameData(KvBuffer& data, int64_t position)
{
    int64_t stored = data.GetLength() - position;
    if (position < 0 || stored <= 0 || stored > INT_MAX)
        return false;
    // An estimate of the room needed: 1000 stored bytes allow 20000, and from 838861 stored bytes
    // on the fixed limit applies.
    int64_t capacity = stored * 20;
    if (capacity > ID3MaxInflatedFrameSize)
        capacity = ID3MaxInflatedFrameSize;
    std::unique_ptr<IZLib> zlib(MakeZLib());
    if (!zlib)
        return false;
    std::unique_ptr<IZLibBufferDecompressor> inflater(zlib->CreateBufferDecompressor());
    if (!inflater)
        return false;
    const KvByte* input = data.GetData() + position;
    // The service does not report the produced length: inflate into two
    // differently filled buffers; bytes past the output differ between them.
    KvBuffer first(capacity, false);
    memset(first.GetData(), 0x00, (size_t)capacity);
    if (!inflater->Decompress(input, (int)stored, first.GetData(), (int)capacity))
        return false;
    KvBuffer second(capacity, false);
    memset(second.GetData(), 0xFF, (size_t)capacity);
    if (!inflater->Decompress(input, (int)stored, second.GetData(), (int)capacity))
        return false;
    // Counts back over the tail where the two fills still show; the first equal byte from the end
    // is the last one produced.
    int64_t produced = capacity;
    while (produced > 0 && first.GetData()[produced - 1] != second.GetData()[produced - 1])
        --produced;
    first.SetSize(produced);
    if (produced == 0)
        first.Free();
    data.Swap(first);
    return true;
}

// --- frames --------------------------------------------------------------------------

CID3v2Frame::CID3v2Frame() : m_flags(0), m_order(0)
{
    memset(m_id, 0, sizeof(m_id));
    memset(m_sizeField, 0, sizeof(m_sizeField));
}

CID3v2Frame::~CID3v2Frame() {}

// A length of 200 becomes 00 00 01 48 in syncsafe form (1 * 128 + 72) and 00 00 00 C8 in plain
// form. A length beyond the field's range is stored as the largest value.
void CID3v2Frame::SetSizeField(int majorVersion)
{
    int64_t length = m_data.GetLength();
    if (majorVersion >= 4)
        SyncsafeEncode(length > ID3MaxSyncsafe ? ID3MaxSyncsafe : (uint32_t)length, m_sizeField);
    else
    {
        uint32_t value = length > (int64_t)UINT32_MAX ? UINT32_MAX : (uint32_t)length;
        m_sizeField[0] = (KvByte)(value >> 24);
        m_sizeField[1] = (KvByte)(value >> 16);
        m_sizeField[2] = (KvByte)(value >> 8);
        m_sizeField[3] = (KvByte)value;
    }
}

int CID3v2Frame::GetKind() const
{
    return GetID3FrameKind(m_id);
}

bool CID3v2Frame::HasID(const char* id) const
{
    return id && memcmp(m_id, id, 4) == 0;
}

KvString CID3v2Frame::GetIDText() const
{
    KvString text;
    text.SetNarrow(m_id, 4, true);
    return text;
}

bool CID3v2Frame::ParseFields()
{
    m_fields.RemoveAll();
    int kind = GetKind();
    if (kind == -1)
        return false;

    // Work on a copy: rendering writes m_data back together with its flags, so the stored form has
    // to stay.
    KvBuffer copy;
    if (m_data.GetLength() > 0)
        copy.SetData(m_data.GetData(), m_data.GetLength());
    int64_t position = 0;
    // The three steps undo the storing in order: unsynchronisation covers all the bytes, the
    // four-byte data length comes before the compressed data, and inflated data starts at 0 again.
    // When inflation fails, the bytes are parsed as they are.
    if (m_flags & FlagUnsynchronised)
    {
        int64_t removed = 0;
        RemoveUnsynchronisation(copy, -1, removed);
    }
    if (m_flags & FlagDataLength)
        position = 4;
    if ((m_flags & FlagCompressed) && InflateFrameData(copy, position))
        position = 0;

    // Taken only now, because the steps above can replace the copy's buffer and length.
    const int64_t length = copy.GetLength();
    const KvByte* p = copy.GetData();
    // Past the end it answers the fallback and sets position to the end, so truncated data yields
    // defaults.
    auto readByte = [&](int fallback) -> int {
        if (position >= 0 && position < length)
            return p[position++];
        position = length > position ? position : length;
        return fallback;
    };

    switch (kind)
    {
    case 0:
    case 1:
    case 2:
    {
        int encoding = readByte(0);
        m_fields.SetPropertyInt(L"Text Encoding", encoding);
        if (kind == 2)
        {
            int language = 0;
            if (position >= 0 && length - position >= 3)
            {
                // The three letters are packed into one number: eng becomes 0x656E67.
                language = (int)ReadID3BigEndian(p + position, 3);
                position += 3;
            }
            else
                position = length;
            m_fields.SetPropertyInt(L"Language ID", language);
        }
        // Kinds 1 and 2 carry one description before the value; the strings after it all belong to
        // the value.
        if (kind != 0)
            m_fields.SetProperty(L"Description", ReadID3Text(encoding, copy, position, true));
        m_fields.SetProperty(L"Value", ReadID3Text(encoding, copy, position, false));
        break;
    }
    case 3:
    {
        int encoding = readByte(0);
        m_fields.SetPropertyInt(L"Text Encoding", encoding);
        m_fields.SetProperty(L"Mime Type", ReadID3Text(0, copy, position, true));
        m_fields.SetPropertyInt(L"Picture Type", readByte(3));
        // The description may be missing together with its zero byte. Reading one there would
        // swallow the image up to its first zero, so a JPEG or PNG start at this place means an
        // empty description.
        bool imageStarts = false;
        if (position >= 0 && length - position >= 2 && p[position] == 0xFF && p[position + 1] == 0xD8)
            imageStarts = true;
        if (position >= 0 && length - position >= 8 && memcmp(p + position, kPNGSignature, 8) == 0)
            imageStarts = true;
        KvString description;
        if (!imageStarts)
            description = ReadID3Text(encoding, copy, position, true);
        m_fields.SetProperty(L"Description", description);
        KvString value;
        if (position >= 0 && position < length && length - position <= INT_MAX)
            value.SetBase64(p + position, (int)(length - position));
        m_fields.SetProperty(L"Value", value);
        break;
    }
    case 4:
    {
        // The string before the rating is read only to move position past it.
        ReadID3Text(0, copy, position, true);
        int rating = readByte(0);
        m_fields.SetPropertyInt(L"Value", ID3RatingToStars(rating));
        break;
    }
    case 5:
        m_fields.SetPropertyInt(L"Value", ReadUInt32(copy, position, 0, false));
        break;
    case 6:
        m_fields.SetProperty(L"Value", ReadID3Text(0, copy, position, false));
        break;
    case 7:
    {
        m_fields.SetProperty(L"Description", ReadID3Text(0, copy, position, true));
        KvString value;
        if (position >= 0 && position < length && length - position <= INT_MAX)
            value.SetBase64(p + position, (int)(length - position));
        m_fields.SetProperty(L"Value", value);
        break;
    }
    default:
        break;
    }
    return true;
}
