// The image's tables: the Master TOC, the disc text, the area TOCs with
// their track lists and texts, and the track selection.
#include "plugins/dsd/CSacdIso.h"

#include "plugins/dsd/CDstDecoder.h"
#include "plugins/dsd/DSDLayouts.h"
#include "plugins/dsd/DstDecoder.h"

#include "system/IKvReader.h"
#include "system/KvSharedTools.h"

#include <cstring>

namespace {

const uint8_t kMaxMajorVersion = 1;
const uint8_t kMaxMinorVersion = 20;
// A Master TOC shorter than this lacks the fields read from it.
const int64_t kMinMasterTocBytes = 168;
// Where the disc text begins in its sector; positions below it name none.
const uint32_t kDiscTextStart = 48;
// Bytes passed over for the ISRC and genre list and for the access list.
const int64_t kGenreListBytes = 2 * KvSacdSectorData;
const int64_t kAccessListBytes = 32 * KvSacdSectorData;
// Track text records: a count of items and three more bytes, then items
// of a type byte, one more byte and a NUL-terminated string.
const int kTextRecordHead = 4;
const int kTextItemHead = 2;
const KvByte kTitleItem = 1;
const double kFramesPerSecond = 75.0;

bool HasId(const KvByte* bytes, int64_t length, const char* id)
{
    return length >= 8 && std::memcmp(bytes, id, 8) == 0;
}

// The NUL-terminated UTF-8 string at bytes[from] that ends before
// bytes[end]; empty when no NUL comes first.
KvString TextUpTo(const KvByte* bytes, int64_t from, int64_t end)
{
    KvString text;
    const void* nul = from < end ? std::memchr(bytes + from, 0, size_t(end - from)) : nullptr;
    if (nul)
        text.SetUTF8(reinterpret_cast<const char*>(bytes + from), int(static_cast<const KvByte*>(nul) - bytes - from));
    return text;
}

// A sector of the buffer from at, the bytes the buffer does not hold as
// zeros.
template <class Layout>
void CopySector(const KvBuffer& buffer, int64_t at, Layout& layout)
{
    std::memset(&layout, 0, sizeof(layout));
    const int64_t left = buffer.GetLength() - at;
    if (left > 0)
        std::memcpy(&layout, buffer.GetData() + at, size_t(left < int64_t(sizeof(layout)) ? left : sizeof(layout)));
}

} // namespace

CSacdIso::CSacdIso()
    : m_sectorSize(KvSacdSectorData), m_selected(false), m_sectorPosition(0), m_sectorHeader(0), m_nextPacket(0),
      m_inFrame(false), m_frameIsDST(false)
{
}

CSacdIso::~CSacdIso()
{
    m_decoder.Reset();
}

bool CSacdIso::OpenFile(const KvString& path)
{
    KvOwnedPtr<IKvReader> reader(CreateLocalReaderDLL(path));
    return reader && reader->Open() && Open(reader.Get());
}

bool CSacdIso::Open(IKvReader* reader)
{
    if (!reader || !reader->IsOpen())
        return false;
    m_tracks.RemoveAll();
    m_selection = CTrack();
    m_selected = false;
    RestartReading();
    KvBuffer sector;
    m_sectorSize = KvSacdSectorData;
    if (!ReadMasterToc(reader, sector))
    {
        m_sectorSize = KvSacdRawSectorSize;
        if (!ReadMasterToc(reader, sector))
            return false;
    }
    KvSacdMasterToc master;
    CopySector(sector, 0, master);
    if (sector.GetLength() < kMinMasterTocBytes || master.majorVersion > kMaxMajorVersion ||
        master.minorVersion > kMaxMinorVersion)
        return false;
    if (!ReadDiscText(reader))
        return false;
    KvArray<SACD_AREA_TOC> areas;
    if (!ReadArea(reader, KvGet32BE(master.stereoTocStart), KvGet16BE(master.stereoTocLength), areas) ||
        !ReadArea(reader, KvGet32BE(master.multichannelTocStart), KvGet16BE(master.multichannelTocLength), areas))
        return false;
    if (m_tracks.IsEmpty())
        return false;
    m_selection = CTrack();
    m_selection.startSector = m_tracks[0].startSector;
    m_selection.endSector = m_tracks[m_tracks.GetCount() - 1].endSector;
    m_selected = true;
    SeekSector(reader, int64_t(m_selection.startSector));
    return true;
}

bool CSacdIso::ReadMasterToc(IKvReader* reader, KvBuffer& sector)
{
    return ReadSector(reader, sector, MasterTocSector) && HasId(sector.GetData(), sector.GetLength(), "SACDMTOC");
}

bool CSacdIso::ReadDiscText(IKvReader* reader)
{
    KvBuffer sector;
    for (int i = 0; i < DiscTextSectors; ++i)
    {
        if (!ReadSector(reader, sector, MasterTocSector + 1 + i) ||
            !HasId(sector.GetData(), sector.GetLength(), "SACDText"))
            return false;
        if (i != 0)
            continue;
        KvSacdDiscText text;
        CopySector(sector, 0, text);
        const KvByte* bytes = reinterpret_cast<const KvByte*>(&text);
        const uint32_t title = KvGet16BE(text.titlePosition);
        const uint32_t artist = KvGet16BE(text.artistPosition);
        m_discTitle = title >= kDiscTextStart ? TextUpTo(bytes, title, sizeof(text)) : KvString();
        m_discArtist = artist >= kDiscTextStart ? TextUpTo(bytes, artist, sizeof(text)) : KvString();
    }
    return ReadSector(reader, sector, MasterTocSector + 1 + DiscTextSectors) &&
           HasId(sector.GetData(), sector.GetLength(), "SACD_Man");
}

bool CSacdIso::ReadArea(IKvReader* reader, uint32_t start, uint32_t length, KvArray<SACD_AREA_TOC>& areas)
{
    if (start == 0)
        return true;
    // The TOC must lie in the image before its sectors are read.
    const int64_t image = GetImageSectors(reader);
    if (length == 0 || (image >= 0 && int64_t(start) + int64_t(length) > image))
        return false;
    KvBuffer toc;
    return ReadSectors(reader, toc, int(length), start) && ParseAreaToc(toc, areas);
}

bool CSacdIso::ParseAreaToc(const KvBuffer& toc, KvArray<SACD_AREA_TOC>& areas)
{
    if (toc.GetLength() < KvSacdSectorData)
        return false;
    SACD_AREA_TOC area;
    CopySector(toc, 0, area);
    const KvByte* id = reinterpret_cast<const KvByte*>(area.id);
    if (!HasId(id, 8, "TWOCHTOC") && !HasId(id, 8, "MULCHTOC"))
        return false;
    // The format record holds 32 channels, and every count divides by them.
    if (area.channelCount == 0 || area.channelCount > MaxChannels)
        return false;
    KvArray<CTrack> tracks;
    if (!tracks.SetSize(area.trackCount))
        return false;
    bool textRead = false;
    int64_t at = KvSacdSectorData;
    while (at < toc.GetLength())
    {
        const KvByte* sector = toc.GetData() + at;
        const int64_t left = toc.GetLength() - at;
        if (HasId(sector, left, "SACDTTxt"))
        {
            // Only the first text sector is read; the others hold the
            // texts of other languages.
            if (!textRead)
                ReadTrackTexts(toc, at, tracks);
            textRead = true;
            at += KvSacdSectorData;
        }
        else if (HasId(sector, left, "SACD_IGL"))
            at += kGenreListBytes;
        else if (HasId(sector, left, "SACD_ACC"))
            at += kAccessListBytes;
        else if (HasId(sector, left, "SACDTRL1"))
        {
            ReadTrackList1(toc, at, area, tracks);
            at += KvSacdSectorData;
        }
        else if (HasId(sector, left, "SACDTRL2"))
        {
            ReadTrackList2(toc, at, tracks);
            at += KvSacdSectorData;
        }
        else
            break;
    }
    for (int k = 0; k < tracks.GetCount(); ++k)
        m_tracks.Add(tracks[k]);
    areas.Add(area);
    return true;
}

void CSacdIso::ReadTrackTexts(const KvBuffer& toc, int64_t at, KvArray<CTrack>& tracks) const
{
    KvSacdTrackTextHead head;
    CopySector(toc, at, head);
    const KvByte* bytes = toc.GetData();
    const int64_t end = toc.GetLength();
    for (int k = 0; k < tracks.GetCount(); ++k)
    {
        const uint32_t position = KvGet16BE(head.position[k]);
        if (position == 0 || at + int64_t(position) >= end)
            continue;
        const int64_t record = at + int64_t(position);
        const int items = bytes[record];
        int64_t item = record + kTextRecordHead;
        for (int i = 0; i < items && item + kTextItemHead <= end; ++i)
        {
            const KvByte type = bytes[item];
            const int64_t text = item + kTextItemHead;
            const void* nul = text < end ? std::memchr(bytes + text, 0, size_t(end - text)) : nullptr;
            // A string that reaches the end of the TOC ends the record.
            if (!nul)
                break;
            if (type == kTitleItem)
                tracks[k].name = TextUpTo(bytes, text, end);
            item = static_cast<const KvByte*>(nul) - bytes + 1;
        }
    }
}

void CSacdIso::ReadTrackList1(const KvBuffer& toc, int64_t at, const SACD_AREA_TOC& area,
                              KvArray<CTrack>& tracks) const
{
    KvSacdTrackList1 list;
    CopySector(toc, at, list);
    const int count = tracks.GetCount();
    for (int k = 0; k < count; ++k)
    {
        tracks[k].startSector = KvGet32BE(list.start[k]);
        tracks[k].endSector = tracks[k].startSector + KvGet32BE(list.length[k]);
        tracks[k].channels = area.channelCount;
    }
    if (count == 0)
        return;
    // The area's audio bounds win over the first start and the last end; the
    // last sector is the area's last one, so the end lies just after it.
    tracks[0].startSector = KvGet32BE(area.firstAudioSector);
    if (count > 1)
        tracks[count - 1].endSector = uint64_t(KvGet32BE(area.lastAudioSector)) + 1;
    // A gap between two tracks belongs to the first of them.
    for (int k = 1; k < count; ++k)
    {
        if (tracks[k - 1].endSector < tracks[k].startSector)
            tracks[k - 1].endSector = tracks[k].startSector;
    }
}

void CSacdIso::ReadTrackList2(const KvBuffer& toc, int64_t at, KvArray<CTrack>& tracks) const
{
    KvSacdTrackList2 list;
    CopySector(toc, at, list);
    for (int k = 0; k < tracks.GetCount(); ++k)
    {
        const uint8_t* d = list.duration[k];
        tracks[k].duration = d[0] * 60.0 + d[1] + d[2] / kFramesPerSecond;
    }
}

bool CSacdIso::SelectTrack(IKvReader* reader, int index)
{
    if (index < 0 || index >= m_tracks.GetCount())
        return false;
    m_selection = m_tracks[index];
    // A track that lies (partly) outside the image is cut to it, so that
    // reads and seeks stay within what is there.
    const int64_t image = reader ? GetImageSectors(reader) : -1;
    if (image >= 0)
    {
        if (m_selection.startSector > uint64_t(image))
            m_selection.startSector = uint64_t(image);
        if (m_selection.endSector > uint64_t(image))
            m_selection.endSector = uint64_t(image);
    }
    if (m_selection.endSector < m_selection.startSector)
        m_selection.endSector = m_selection.startSector;
    m_selected = true;
    // What was read of another track does not belong to this one.
    RestartReading();
    if (reader)
        SeekSector(reader, int64_t(m_selection.startSector));
    return true;
}

bool CSacdIso::StartDecoder(IKvReader* reader)
{
    if (!reader || m_selection.channels <= 0)
        return false;
    const int64_t start = int64_t(m_selection.startSector);
    const bool dst = SeekSector(reader, start) && ReadAudioSector(reader) && (m_sectorHeader & 1) != 0;
    RestartReading();
    SeekSector(reader, start);
    if (!dst)
        return true;
    return m_selection.channels <= DstMaxChannels && CDstDecoder::Start(m_decoder, m_selection.channels, DsdRate);
}

void CSacdIso::RestartReading()
{
    m_decoder.Reset();
    m_packets.RemoveAll(false);
    m_nextPacket = 0;
    m_output.Empty();
    m_frame.Empty();
    m_inFrame = false;
}

int64_t CSacdIso::GetFrameCap(bool dst) const
{
    return int64_t(m_selection.channels) * FrameBytesPerChannel + (dst ? 1 : 0);
}
