#include "plugins/mp4/CIcyReader.h"

#include "core/KvBuffer.h"
#include "system/KvReaderIO.h"

#include <algorithm>
#include <cstring>

namespace {

const int64_t BlockUnit = 16;
// A block without a title or URL is taken for audio (the grid has slipped)
// when more than this many of its bytes are not text.
const int MaxForeignBytes = 5;
// Consecutive sound blocks that prove the recorded grid before a damaged one.
const int ProvenBlocks = 4;
// The grid's first real block position: entries 0 and 1 are the stream's
// start and the end of an in-stream header.
const int FirstBlockEntry = 2;
// The entry below which the recovery walk stops.
const int WalkFloor = 3;

const char TitleStart[] = "StreamTitle='";
const char TitleEnd[] = "';";
const char UrlStart[] = "StreamUrl='";

bool IsText(uint8_t c)
{
    return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\r' || c == '\n';
}

// The index of the first entry above value (count when none is).
int FirstAbove(const KvNumberArray<int64_t>& entries, int64_t value)
{
    const int64_t* begin = entries.GetData();
    return int(std::upper_bound(begin, begin + entries.GetCount(), value) - begin);
}

// The text after key up to the next line feed, trimmed; empty when absent.
KvString HeaderField(const KvString& text, const wchar_t* key)
{
    const int at = text.Find(key);
    if (at < 0)
        return KvString();
    const int start = at + int(std::wcslen(key));
    const int end = text.Find(L'\n', start);
    KvString value = end < 0 ? text.MidFrom(start) : text.Mid(start, end - start);
    value.Trim();
    return value;
}

} // namespace

CIcyReader::CIcyReader(IKvReader* inner, bool owns) : m_inner(inner), m_owns(owns)
{
    if (!m_inner)
        return;
    m_raw = std::max<int64_t>(m_inner->Tell(), 0);
    const int interval = WideTextToInt(KvTakeReaderProperty(*m_inner, L"ResponseHeader:icy-metaint").GetString());
    if (interval > 0)
    {
        m_metaInterval = interval;
        m_title = KvTakeReaderProperty(*m_inner, L"ResponseHeader:icy-name");
    }
    else
        ReadInStreamHeader();
    const int64_t interval64 = m_metaInterval > 0 ? m_metaInterval : 0;
    for (int64_t entry : {int64_t(0), m_headerLength, m_headerLength + interval64, m_headerLength + 2 * interval64 + 1})
        m_blockPositions.Add(entry);
    if (m_metaInterval > 0)
        Recount(m_raw);
}

CIcyReader::~CIcyReader()
{
    if (m_owns)
        delete m_inner;
}

void CIcyReader::ReadInStreamHeader()
{
    const int64_t start = m_raw;
    if (start != 0)
        SeekInner(0);
    KvBuffer head;
    KvReadFromStream(head, *m_inner, HeaderProbeBytes);
    m_raw += head.GetLength();
    SeekInner(start);

    const char* bytes = reinterpret_cast<const char*>(head.GetData());
    const int length = int(head.GetLength());
    std::string lines(bytes ? bytes : "", size_t(length));
    std::replace(lines.begin(), lines.end(), '\0', '\n');
    KvString text;
    text.SetNarrow(lines.data(), length, false);
    text.RemoveChar(L'\r');

    KvString name = HeaderField(text, L"Song-Name:");
    if (name.IsEmpty())
        name = HeaderField(text, L"icy-name:");
    const KvString artist = HeaderField(text, L"Artist-Name:");
    const KvString interval = HeaderField(text, L"icy-metaint:");
    if (interval.IsEmpty() && artist.IsEmpty() && name.IsEmpty())
        return;
    if (!name.IsEmpty())
        m_title = name;
    if (!artist.IsEmpty())
        m_artist = artist;
    m_metaInterval = WideTextToInt(interval.GetString());

    const std::string raw(bytes ? bytes : "", size_t(length));
    size_t end = raw.find("\r\n\r\n");
    if (end != std::string::npos)
        m_headerLength = int64_t(end) + 4;
    else if ((end = raw.find("\n\n")) != std::string::npos)
        m_headerLength = int64_t(end) + 2;
}

bool CIcyReader::Open()
{
    return m_inner && m_inner->Open();
}

void CIcyReader::Close()
{
    if (m_inner)
        m_inner->Close();
}

int64_t CIcyReader::GetSize()
{
    return m_inner ? m_inner->GetSize() : -1;
}

int64_t CIcyReader::Tell()
{
    return m_inner ? m_inner->Tell() : -1;
}

bool CIcyReader::IsRemote()
{
    return m_inner && m_inner->IsRemote();
}

bool CIcyReader::CanClose()
{
    return !m_inner || m_inner->CanClose();
}

bool CIcyReader::IsOpen()
{
    return m_inner && m_inner->IsOpen();
}

wchar_t* CIcyReader::GetProperty(const wchar_t* name)
{
    return m_inner ? m_inner->GetProperty(name) : nullptr;
}

void CIcyReader::SetProperties(const wchar_t* text)
{
    if (m_inner)
        m_inner->SetProperties(text);
}

void CIcyReader::SetProperty(const wchar_t* name, const wchar_t* value)
{
    if (m_inner)
        m_inner->SetProperty(name, value);
}

bool CIcyReader::SeekInner(int64_t pos)
{
    const int64_t got = m_inner->Seek(pos, 0);
    if (got >= 0)
        m_raw = got;
    return got == pos;
}

int CIcyReader::ReadInner(uint8_t* buffer, int count)
{
    int done = 0;
    while (done < count)
    {
        const int got = std::min(m_inner->Read(buffer + done, count - done), count - done);
        if (got < 1)
            break;
        done += got;
        m_raw += got;
    }
    return done;
}

int CIcyReader::Read(void* buffer, int count)
{
    if (!m_inner)
        return 0;
    if (m_metaInterval <= 0)
        return m_inner->Read(buffer, count);
    if (count < 1 || !buffer)
        return 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    int delivered = 0;
    while (delivered < count)
    {
        if (m_bytesToBlock <= 0)
        {
            const int64_t p = m_raw;
            if (p > m_blockPositions[m_blockPositions.GetCount() - 1])
                m_blockPositions.Add(p);
            int64_t size = 0;
            const BlockKind kind = ReadBlock(p, size);
            if (kind == BlockKind::End)
                return delivered;
            if (kind == BlockKind::Invalid)
            {
                Recover(p);
                // The corrected grid has audio at p: go on reading it.
                if (m_raw == p && m_bytesToBlock > 0)
                    continue;
                // Otherwise the grid holds a block at p whose text is
                // damaged: step over it by its own length.
                if (m_raw != p + size && !SeekInner(p + size))
                    return delivered;
                m_bytesToBlock = m_metaInterval;
            }
            continue;
        }
        const int want = int(std::min<int64_t>(count - delivered, m_bytesToBlock));
        const int got = std::min(m_inner->Read(out + delivered, want), want);
        if (got < 1)
            return delivered;
        m_raw += got;
        m_bytesToBlock -= got;
        delivered += got;
    }
    return delivered;
}

CIcyReader::BlockKind CIcyReader::ReadBlock(int64_t p, int64_t& size)
{
    uint8_t length = 0;
    if (ReadInner(&length, 1) != 1)
        return BlockKind::End;
    const int textBytes = int(length * BlockUnit);
    size = textBytes + 1;
    if (textBytes > 0)
    {
        // At most 255 x 16 bytes and a terminator.
        uint8_t block[255 * BlockUnit + 1];
        if (ReadInner(block, textBytes) != textBytes)
            return BlockKind::End;
        block[textBytes] = 0;
        const char* text = reinterpret_cast<const char*>(block);
        if (std::strstr(text, TitleStart))
            ApplyTitle(text, p);
        else if (m_blockPositions.GetCount() > 4 && !std::strstr(text, UrlStart))
        {
            // Zero padding at the end is part of every block.
            int used = textBytes;
            while (used > 0 && block[used - 1] == 0)
                --used;
            int foreign = 0;
            for (int i = 0; i < used; ++i)
                foreign += IsText(block[i]) ? 0 : 1;
            if (foreign > MaxForeignBytes)
                return BlockKind::Invalid;
        }
    }
    m_bytesToBlock = m_metaInterval;
    // Reading the first block tells where the second one really is.
    if (m_secondGuessed && p == m_blockPositions[FirstBlockEntry])
    {
        if (m_blockPositions.GetCount() == FirstBlockEntry + 2)
            m_blockPositions[FirstBlockEntry + 1] = p + size + m_metaInterval;
        m_secondGuessed = false;
    }
    return BlockKind::Valid;
}

void CIcyReader::ApplyTitle(const char* text, int64_t p)
{
    const char* start = std::strstr(text, TitleStart) + sizeof(TitleStart) - 1;
    const char* end = std::strstr(start, TitleEnd);
    if (!end)
    {
        m_title.Empty();
        return;
    }
    m_title.SetNarrow(start, int(std::min<ptrdiff_t>(end - start, MaxTitleBytes)), false);
    const int count = m_titlePositions.GetCount();
    if (count == 0 || p > m_titlePositions[count - 1])
    {
        m_titleHistory.Add(m_title);
        m_titlePositions.Add(p);
    }
}

void CIcyReader::Recover(int64_t e)
{
    const int before = m_blockPositions.GetCount();
    int64_t size = 0;
    // Walk back over the recorded blocks not beyond e until more than
    // ProvenBlocks in a row read sound.
    int stop = std::min(FirstAbove(m_blockPositions, e), WalkFloor);
    int sound = 0;
    for (int k = FirstAbove(m_blockPositions, e) - 1; k >= WalkFloor; --k)
    {
        stop = k;
        if (!SeekInner(m_blockPositions[k]))
            return;
        if (ReadBlock(m_blockPositions[k], size) == BlockKind::Valid)
        {
            if (++sound > ProvenBlocks)
                break;
        }
        else
            sound = 0;
    }
    // From there on, the first recorded block that does not read sound.
    int bad = std::max(stop, FirstBlockEntry);
    for (; bad < m_blockPositions.GetCount(); ++bad)
    {
        if (!SeekInner(m_blockPositions[bad]))
            return;
        if (ReadBlock(m_blockPositions[bad], size) != BlockKind::Valid)
            break;
    }
    if (bad < m_blockPositions.GetCount() && bad > FirstBlockEntry)
    {
        // The grid is wrong from that entry on: rebuild it block by block
        // from the one before, as far as it reached.
        m_blockPositions.SetSize(bad);
        int64_t q = m_blockPositions[bad - 1];
        while (m_blockPositions.GetCount() < before)
        {
            if (!SeekInner(q) || ReadBlock(q, size) != BlockKind::Valid)
                break;
            q += size + m_metaInterval;
            m_blockPositions.Add(q);
        }
    }
    Seek(e, 0);
}

int64_t CIcyReader::Seek(int64_t offset, int origin)
{
    if (!m_inner)
        return -1;
    int64_t pos = m_inner->Seek(offset, origin);
    if (pos >= 0)
        m_raw = pos;
    if (m_metaInterval > 0 && pos >= 0)
    {
        pos = Recount(pos);
        TitleAt(pos);
    }
    return pos;
}

int64_t CIcyReader::Recount(int64_t pos)
{
    const int64_t interval = m_metaInterval;
    if (pos < interval)
    {
        // Before the first block, in-stream header included.
        m_bytesToBlock = m_headerLength + interval - pos;
        return pos;
    }
    const int above = FirstAbove(m_blockPositions, pos);
    if (above < m_blockPositions.GetCount())
    {
        // On a recorded block's length byte the block comes first.
        const bool onBlock = above - 1 >= FirstBlockEntry && m_blockPositions[above - 1] == pos;
        m_bytesToBlock = onBlock ? 0 : m_blockPositions[above] - pos;
        return pos;
    }
    // Past the grid: count on from its last block as if the blocks since
    // were empty; too far, go back to that block.
    const int64_t last = m_blockPositions[m_blockPositions.GetCount() - 1];
    int64_t d = pos - last;
    if ((d > interval || d < 0) && SeekInner(last))
    {
        pos = last;
        d = 0;
    }
    m_bytesToBlock = d == 0 ? 0 : std::max<int64_t>(interval - d + 1, 0);
    return pos;
}

void CIcyReader::TitleAt(int64_t pos)
{
    const int count = m_titleHistory.GetCount();
    if (count == 0)
        return;
    const int above = FirstAbove(m_titlePositions, pos);
    m_title = m_titleHistory[above > 0 ? above - 1 : 0];
}
