// The track box "trak": a track's header and media. Verify links the track
// to the boxes that answer for it (header, media, sample table, movie), so
// that the movie box and the MP4 plug-in can ask a track for its kind,
// duration, stream values and samples; a cursor walks its samples.
#pragma once

#include "core/KvBuffer.h"
#include "mp4/CContainerAtom.h"

class CMDIAAtom;
class CMOOVAtom;
class CSOUNAtom;
class CSTBLAtom;
class CTKHDAtom;
class CVIDEAtom;

class CTRAKAtom : public CContainerAtom
{
public:
    CTRAKAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    // A new track without children.
    explicit CTRAKAtom(CContainerAtom* parent);

    // Copies every child, verifies the copy (no media-data list; the parent
    // must be a movie box) and gives it the source's sample cursor.
    CAtom* Clone(CContainerAtom* parent) const override;
    void Write(CGeneralReader& stream) override;
    void Print(int detail, int indent, FILE* out) override;
    // Links the one "tkhd" and the one "mdia" child, verifies the media
    // down to the sample table (tied to the media data of the list),
    // requires a "moov" parent and puts the cursor at 0. Throws on a
    // missing or repeated child or another parent.
    void Verify(KvPointerArray<CMDATAtom>* mediaData, int overlapCheck) override;
    // Nothing of its own: header and media merge child by child.
    void AppendRoot(CAtom* other) override;

    // Append the child and add its current size to this box's.
    void AddChild(CTKHDAtom* tkhd);
    void AddChild(CMDIAAtom* mdia);

    // Answers once verified ('o', 0 or false before).
    char GetMediaKind() const;
    // The samples the sample table can place.
    uint32_t GetSampleCount() const;
    // The track header's duration, in movie time-scale units.
    uint64_t GetDuration() const;
    uint32_t GetMovieTimeScale() const;
    uint64_t GetMovieDuration() const;
    // The media duration in seconds.
    double GetDurationSeconds() const;
    // The sound entry's values (0 unless the track is audio).
    uint32_t GetChannels() const;
    uint32_t GetBitsPerSample() const;
    uint32_t GetSampleRate() const;
    uint32_t GetCodecType() const;
    uint32_t GetAverageBitrate() const;
    uint32_t GetMaxBitrate() const;
    bool GetDecoderConfig(KvBuffer& config) const;
    // The sample entries of the sample description, cached on first use.
    CVIDEAtom* GetVideoEntry();
    CSOUNAtom* GetAudioEntry();
    // The picture size of the video entry; 0 without one.
    uint32_t GetVideoWidth();
    uint32_t GetVideoHeight();

    // Sample access through the cursor, which its user steps.
    bool HasMoreSamples() const;
    uint64_t GetCurrentSampleOffset() const;
    // Offset, size and duration of the sample at the cursor; gives the duration.
    uint32_t GetCurrentSampleInfo(uint64_t& offset, uint32_t& size, uint32_t& duration) const;
    // Offset, size and duration of sample i: false past the last sample or
    // when the tables give no offset or size for it.
    bool GetSampleInfo(uint32_t index, uint64_t& offset, uint32_t& size, uint32_t& duration) const;
    uint32_t GetSampleCursor() const { return m_sampleCursor; }
    void SetSampleCursor(uint32_t cursor) { m_sampleCursor = cursor; }

    CTKHDAtom* GetTrackHeader() const { return m_tkhd; }
    CMDIAAtom* GetMedia() const { return m_mdia; }
    CSTBLAtom* GetSampleTable() const { return m_stbl; }
    CMOOVAtom* GetMovie() const { return m_moov; }

private:
    CTRAKAtom(const CTRAKAtom& source, CContainerAtom* parent);
    void Unlink();

    // Not owned: set by Verify (the entries on first use).
    CMDIAAtom* m_mdia;
    CSTBLAtom* m_stbl;
    CTKHDAtom* m_tkhd;
    CMOOVAtom* m_moov;
    CVIDEAtom* m_videoEntry;
    CSOUNAtom* m_audioEntry;
    uint32_t m_sampleCursor;
};
