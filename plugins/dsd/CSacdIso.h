// A Super Audio CD disc image read through a byte reader: the Master TOC,
// the disc text and the area TOCs of the stereo and the multichannel area
// give one list of tracks (stereo area first) with their names; the selected
// track's audio sectors are taken apart into packets, the packets put
// together into frames, and the frames delivered as DSD bytes (channels
// byte-interleaved, the first bit in time in bit 7), plain or decoded from
// DST on the threaded DST decoder. Sectors hold 2048 data bytes; an image of
// raw 2064-byte sectors holds them 12 bytes into each.
#pragma once

#include "plugins/dsd/SacdLayouts.h"

#include "core/KvArray.h"
#include "core/KvBuffer.h"
#include "core/KvString.h"

#include <cstdint>

class CDstDecoder;
class IKvReader;

class CSacdIso
{
public:
    class CTrack
    {
    public:
        uint64_t startSector = 0;
        // Exclusive.
        uint64_t endSector = 0;
        double duration = 0.0;
        KvString name;
        int32_t channels = 0;
    };

    enum
    {
        MasterTocSector = 510,
        DiscTextSectors = 8,
        // The channel counts an area may declare; DST areas are further
        // held to what the DST frame decoder takes.
        MaxChannels = 32,
        DsdRate = 2822400,
        // The DSD bytes of one channel in one frame of 1/75 s.
        FrameBytesPerChannel = DsdRate / 8 / 75,
        // Packet data type of audio.
        AudioPacket = 2
    };

    // Sector size 2048, no texts, no tracks, no decoder.
    CSacdIso();
    // Frees everything; the DST decoder stops its threads.
    ~CSacdIso();

    // Parses the image through the open reader, which stays the caller's.
    // False for a missing or closed reader, a Master TOC that is not found
    // at either sector size or has a newer version, missing disc text or
    // manufacturer sectors, an area TOC that is damaged, lies outside the
    // image or declares 0 or more than 32 channels, and an image without
    // tracks. Afterwards the whole disc is selected, with no channels: a
    // track must be selected before reading.
    bool Open(IKvReader* reader);
    // Open over a local file reader of the reader library, released again.
    bool OpenFile(const KvString& path);

    // Selects the track (from 0, counted through both areas) and seeks to
    // its start. False outside the list.
    bool SelectTrack(IKvReader* reader, int index);
    // For a track whose first audio sector is DST-coded, starts the DST
    // decoder ahead of the first frame: false when the track has more
    // channels than DST takes or the decoder runs no worker (its frames
    // would never be decoded). True for a plain track. The reader is back
    // at the track's start afterwards.
    bool StartDecoder(IKvReader* reader);

    // Empties the packet list and seeks to the sector's data; true when the
    // reader landed there.
    bool SeekSector(IKvReader* reader, int64_t sector);
    // The sector's data (sector -1: the first sector whose data begins at or
    // after the reader's position) into buffer. Once anything is selected a
    // sector outside the selection is refused. False when the seek misses
    // (buffer emptied) or nothing was read.
    bool ReadSector(IKvReader* reader, KvBuffer& buffer, int64_t sector = -1);
    // count sectors from first on, in one buffer.
    bool ReadSectors(IKvReader* reader, KvBuffer& buffer, int count, int64_t first);
    // The next sector as an audio sector: its header and packet list. False
    // (no packets) when it cannot be read or its packets do not fit.
    bool ReadAudioSector(IKvReader* reader);

    // Up to count DSD bytes of the selected track into output (replacing
    // its contents). False when no track is selected; true with nothing for
    // count <= 0; otherwise true when bytes were delivered. Damaged packets
    // end the read early; the next read goes on with the next sector.
    bool Read(IKvReader* reader, int64_t count, KvBuffer& output);
    // Moves to the sector that the time falls in (clamped to the track):
    // the next read starts with the next frame that begins there or later.
    // False without a reader or a track duration.
    bool SeekTime(IKvReader* reader, double milliseconds);

    int GetSectorSize() const { return m_sectorSize; }
    uint64_t GetStartSector() const { return m_selection.startSector; }
    uint64_t GetEndSector() const { return m_selection.endSector; }
    double GetDuration() const { return m_selection.duration; }
    int GetChannels() const { return m_selection.channels; }
    const KvString& GetDiscTitle() const { return m_discTitle; }
    const KvString& GetDiscArtist() const { return m_discArtist; }
    int GetTrackCount() const { return m_tracks.GetCount(); }
    const CTrack& GetTrack(int index) const { return m_tracks[index]; }
    const CDstDecoder* GetDstDecoder() const { return m_decoder.Get(); }
    // The most bytes a frame of the selected track may grow to: a plain
    // frame, and for DST one header byte more (a frame sent uncoded).
    int64_t GetFrameCap(bool dst) const;

private:
    CSacdIso(const CSacdIso&) = delete;
    CSacdIso& operator=(const CSacdIso&) = delete;

    bool ReadMasterToc(IKvReader* reader, KvBuffer& sector);
    bool ReadDiscText(IKvReader* reader);
    bool ReadArea(IKvReader* reader, uint32_t start, uint32_t length, KvArray<SACD_AREA_TOC>& areas);
    bool ParseAreaToc(const KvBuffer& toc, KvArray<SACD_AREA_TOC>& areas);
    void ReadTrackTexts(const KvBuffer& toc, int64_t at, KvArray<CTrack>& tracks) const;
    void ReadTrackList1(const KvBuffer& toc, int64_t at, const SACD_AREA_TOC& area, KvArray<CTrack>& tracks) const;
    void ReadTrackList2(const KvBuffer& toc, int64_t at, KvArray<CTrack>& tracks) const;

    // Whole sectors the image holds, -1 when its size is not known.
    int64_t GetImageSectors(IKvReader* reader) const;
    int64_t GetDataOffset() const;
    int64_t NextSector(IKvReader* reader) const;
    bool IsSelected(int64_t sector) const;

    // The frame put together so far is complete: to the decoder or out.
    // False when the decoder refused it.
    bool DeliverFrame();
    void DropFrame();
    // Drops the decoder with its frames in flight, the packets and the bytes
    // held, as after a seek.
    void RestartReading();

    int m_sectorSize;
    KvString m_discArtist;
    KvString m_discTitle;
    KvArray<CTrack> m_tracks;
    CTrack m_selection;
    // Set by the open's whole-disc selection and by SelectTrack.
    bool m_selected;

    KvBuffer m_sector;
    int64_t m_sectorPosition;
    KvByte m_sectorHeader;
    KvArray<SACD_AUDIO_PACKET_INFO> m_packets;
    int m_nextPacket;

    KvBuffer m_output;
    KvBuffer m_frame;
    KvOwnedPtr<CDstDecoder> m_decoder;
    bool m_inFrame;
    // The frame being put together began in a DST-coded sector.
    bool m_frameIsDST;
};
