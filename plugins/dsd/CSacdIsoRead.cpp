// The image's moving half: sectors, audio sectors and their packets, frames
// put together from the packets and delivered plain or through the DST
// decoder, and seeking by time.
#include "plugins/dsd/CSacdIso.h"

#include "plugins/dsd/CDstDecoder.h"
#include "plugins/dsd/DstDecoder.h"

#include "system/IKvReader.h"
#include "system/KvReaderIO.h"

#include <cmath>

namespace {

// Audio sector header: bits 7 to 5 the packet count, bits 4 to 2 the
// frame-info count, bit 0 DST coding.
int PacketCount(KvByte header)
{
    return header >> 5;
}

int FrameInfoCount(KvByte header)
{
    return (header >> 2) & 7;
}

bool IsDSTSector(KvByte header)
{
    return (header & 1) != 0;
}

const int kPacketInfoBytes = 2;
const int kDSTFrameInfoBytes = 4;
const int kPlainFrameInfoBytes = 3;

} // namespace

int64_t CSacdIso::GetDataOffset() const
{
    return m_sectorSize == KvSacdRawSectorSize ? KvSacdRawDataOffset : 0;
}

int64_t CSacdIso::GetImageSectors(IKvReader* reader) const
{
    const int64_t size = reader->GetSize();
    if (size < 0)
        return -1;
    const int64_t last = size - GetDataOffset() - KvSacdSectorData;
    return last < 0 ? 0 : last / m_sectorSize + 1;
}

int64_t CSacdIso::NextSector(IKvReader* reader) const
{
    const int64_t position = reader->Tell();
    if (position < 0)
        return -1;
    // The first sector whose data begins here or later: right after a
    // sector's data that is the next sector, also for raw sectors.
    const int64_t past = position - GetDataOffset();
    return past <= 0 ? 0 : (past - 1) / m_sectorSize + 1;
}

bool CSacdIso::IsSelected(int64_t sector) const
{
    return !m_selected ||
           (uint64_t(sector) >= m_selection.startSector && uint64_t(sector) < m_selection.endSector);
}

bool CSacdIso::SeekSector(IKvReader* reader, int64_t sector)
{
    m_packets.RemoveAll(false);
    m_nextPacket = 0;
    if (!reader || sector < 0 || sector > (INT64_MAX - GetDataOffset()) / m_sectorSize)
        return false;
    const int64_t target = sector * m_sectorSize + GetDataOffset();
    return reader->Seek(target, 0) == target;
}

bool CSacdIso::ReadSector(IKvReader* reader, KvBuffer& buffer, int64_t sector)
{
    buffer.Empty();
    if (!reader || !reader->IsOpen())
        return false;
    if (sector < 0)
        sector = NextSector(reader);
    if (sector < 0 || !IsSelected(sector) || !SeekSector(reader, sector))
        return false;
    return KvReadFromStream(buffer, *reader, KvSacdSectorData);
}

bool CSacdIso::ReadSectors(IKvReader* reader, KvBuffer& buffer, int count, int64_t first)
{
    buffer.Empty();
    KvBuffer sector;
    for (int i = 0; i < count; ++i)
    {
        if (!ReadSector(reader, sector, first + i) || !buffer.Append(sector.GetData(), sector.GetLength()))
            return false;
    }
    return true;
}

bool CSacdIso::ReadAudioSector(IKvReader* reader)
{
    m_packets.RemoveAll(false);
    m_nextPacket = 0;
    m_sectorPosition = 0;
    if (!ReadSector(reader, m_sector, -1))
        return false;
    const KvByte* data = m_sector.GetData();
    const int64_t length = m_sector.GetLength();
    m_sectorHeader = data[0];
    const int packets = PacketCount(m_sectorHeader);
    int64_t at = 1;
    if (at + int64_t(packets) * kPacketInfoBytes > length)
        return false;
    int64_t total = 0;
    for (int i = 0; i < packets; ++i, at += kPacketInfoBytes)
    {
        SACD_AUDIO_PACKET_INFO info;
        info.frameStart = data[at] >> 7;
        info.dataType = (data[at] >> 3) & 7;
        info.length = ((data[at] & 7) << 8) | data[at + 1];
        total += info.length;
        m_packets.Add(info);
    }
    at += int64_t(FrameInfoCount(m_sectorHeader)) *
          (IsDSTSector(m_sectorHeader) ? kDSTFrameInfoBytes : kPlainFrameInfoBytes);
    if (at + total > length)
    {
        m_packets.RemoveAll(false);
        return false;
    }
    m_sectorPosition = at;
    return true;
}

void CSacdIso::DropFrame()
{
    m_frame.Empty();
    m_inFrame = false;
}

bool CSacdIso::DeliverFrame()
{
    const int channels = m_selection.channels;
    if (m_frameIsDST)
    {
        // More channels than the DST frame decoder takes are refused rather
        // than decoded into the wrong bits.
        if (channels > DstMaxChannels || !CDstDecoder::Start(m_decoder, channels, DsdRate) ||
            !m_decoder->Submit(m_frame))
        {
            m_frame.Empty();
            return false;
        }
    }
    else if (m_frame.GetLength() % channels == 0)
    {
        // A frame cut short mid-sample would put every later byte in the
        // wrong channel.
        m_output.Append(m_frame.GetData(), m_frame.GetLength());
    }
    m_frame.Empty();
    return true;
}

bool CSacdIso::Read(IKvReader* reader, int64_t count, KvBuffer& output)
{
    output.Empty();
    if (m_selection.channels <= 0)
        return false;
    if (count <= 0)
        return true;
    if (!reader || !reader->IsOpen())
        return false;
    while (m_output.GetLength() < count)
    {
        if (m_nextPacket >= m_packets.GetCount())
        {
            const int64_t next = NextSector(reader);
            if (next >= 0 && uint64_t(next) >= m_selection.endSector)
            {
                // The track's last sector is read: its last frame is
                // complete although no next frame start follows.
                if (m_inFrame && !m_frame.IsEmpty())
                    DeliverFrame();
                DropFrame();
                break;
            }
            if (!ReadAudioSector(reader))
            {
                // A damaged sector: the frame it belongs to is lost, and
                // the read ends with what came before it. With nothing to
                // deliver it goes on, since no bytes would end the stream.
                DropFrame();
                // Past it also when it could not be read at all.
                const bool past = next >= 0 && SeekSector(reader, next + 1);
                if (m_decoder)
                    m_decoder->Collect(m_output, true);
                if (!m_output.IsEmpty() || !past)
                    break;
            }
            continue;
        }
        const SACD_AUDIO_PACKET_INFO packet = m_packets[m_nextPacket++];
        const KvByte* data = m_sector.GetData() + m_sectorPosition;
        m_sectorPosition += packet.length;
        if (packet.dataType == AudioPacket)
        {
            if (packet.frameStart)
            {
                if (!m_frame.IsEmpty() && !DeliverFrame())
                {
                    m_packets.RemoveAll(false);
                    m_nextPacket = 0;
                    break;
                }
                m_inFrame = true;
                m_frameIsDST = IsDSTSector(m_sectorHeader);
            }
            if (m_inFrame)
            {
                // Damaged frame starts would grow the frame without bound.
                if (m_frame.GetLength() + packet.length > GetFrameCap(m_frameIsDST))
                    DropFrame();
                else
                    m_frame.Append(data, packet.length);
            }
        }
        if (m_decoder)
            m_decoder->Collect(m_output, false);
    }
    if (m_output.GetLength() < count && m_decoder)
        m_decoder->Collect(m_output, true);
    const int64_t take = m_output.GetLength() < count ? m_output.GetLength() : count;
    if (take <= 0)
        return false;
    output.SetData(m_output.GetData(), take);
    m_output.RemoveFromStart(take);
    return true;
}

bool CSacdIso::SeekTime(IKvReader* reader, double milliseconds)
{
    if (!reader || !(m_selection.duration > 0.0))
        return false;
    const double start = double(m_selection.startSector);
    const double end = double(m_selection.endSector);
    double target = std::round(start + (end - start) / m_selection.duration / 1000.0 * milliseconds);
    // Also for a time that is not a number.
    if (!(target >= start))
        target = start;
    if (target > end)
        target = end;
    SeekSector(reader, int64_t(target));
    RestartReading();
    return true;
}
