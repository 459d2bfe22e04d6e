// The movie box "moov": the movie header and the tracks. Verify links them
// and sorts the tracks into audio and video; the movie box then answers the
// stream questions for the current audio track (the first, or the one
// selected) and the first video track, and can check that their samples do
// not overlap in the file.
#pragma once

#include "core/KvArray.h"
#include "core/KvBuffer.h"
#include "mp4/CContainerAtom.h"

class CMVHDAtom;
class CTRAKAtom;

class CMOOVAtom : public CContainerAtom
{
public:
    CMOOVAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    // A new movie box without children.
    explicit CMOOVAtom(CContainerAtom* parent = nullptr);

    // Copies every child and verifies the copy (no media-data list, no
    // overlap check), so that it has track lists of its own.
    CAtom* Clone(CContainerAtom* parent) const override;
    void Write(CGeneralReader& stream) override;
    void Print(int detail, int indent, FILE* out) override;
    // Links the one "mvhd" child, verifies every track in order with the
    // media-data list and sorts it by its media kind; with overlapCheck set
    // then runs CheckOverlappingSamples. Throws on a missing or repeated
    // movie header and on a track's error; the tracks sorted before stay.
    void Verify(KvPointerArray<CMDATAtom>* mediaData, int overlapCheck) override;
    // The movie box has no fields of its own to merge.
    void AppendRoot(CAtom* other) override;
    // A track of the other movie goes to this movie's track of its media
    // kind: the current audio track or the video track (left out when this
    // movie has none, or for another kind). Any other code whose counts do
    // not pair throws "MOOVAtom Append not finished <code>".
    void AppendMultiple(CAtom* otherChild) override;

    // Append the child and add its current size to this box's.
    void AddChild(CMVHDAtom* mvhd);
    void AddChild(CTRAKAtom* trak);

    // Walks the audio and video samples together in file order and throws
    // "Overlapping samples" when one starts before the previous one ends.
    // Offsets from 4 GiB up are not compared. Leaves both cursors at the end.
    // A track with more samples than the media data has bytes, or a sample
    // that does not end within the file, throws "Samples do not fit the
    // media data" (before the walk, or at that sample): the media data is
    // the list the last Verify was given (none: no bytes).
    void CheckOverlappingSamples();

    // The movie header's values.
    uint32_t GetTimeScale() const;
    uint64_t GetDuration() const;
    // 'v' with a video track, else 'a' with an audio track, else 'o'.
    char GetMediaKind() const;

    int GetTrackCount() const { return m_tracks.GetCount(); }
    int GetAudioTrackCount() const { return m_audioTracks.GetCount(); }
    // The audio track at the index becomes the current one; an index out
    // of range changes nothing.
    void SelectAudioTrack(int index);
    // The codec type of the audio track at the index; 0 out of range.
    uint32_t GetAudioTrackCodecType(int index) const;

    // The current audio track's answers; 0 (false) without one.
    uint32_t GetAudioSampleCount() const;
    bool GetAudioSampleInfo(uint32_t index, uint64_t& offset, uint32_t& size, uint32_t& duration) const;
    uint32_t GetChannels() const;
    uint32_t GetBitsPerSample() const;
    uint32_t GetSampleRate() const;
    uint32_t GetCodecType() const;
    uint32_t GetAverageBitrate() const;
    uint32_t GetMaxBitrate() const;
    bool GetDecoderConfig(KvBuffer& config) const;

    // The video track's answers; 0 without one.
    uint32_t GetVideoSampleCount() const;
    // Whole seconds of the video track header's duration; 0 also for a
    // movie time scale of 0.
    uint64_t GetVideoDurationSeconds() const;
    // Samples per second of the video track; 0.0 also for a duration of 0.
    double GetFrameRate() const;
    uint32_t GetVideoWidth() const;
    uint32_t GetVideoHeight() const;
    uint32_t GetVideoCodecType() const;

    CMVHDAtom* GetMovieHeader() const { return m_mvhd; }
    CTRAKAtom* GetTrack(int index) const { return index >= 0 && index < m_tracks.GetCount() ? m_tracks[index] : nullptr; }
    CTRAKAtom* GetAudioTrack() const { return m_currentAudio; }
    CTRAKAtom* GetVideoTrack() const { return m_video; }

private:
    CMOOVAtom(const CMOOVAtom& source, CContainerAtom* parent);
    void Unlink();
    // The bytes of the media-data boxes that lie in their streams, and the
    // end of the longest stream.
    void MeasureMediaData(const KvPointerArray<CMDATAtom>& mediaData);

    // Not owned: children, set by Verify.
    CTRAKAtom* m_currentAudio;
    CTRAKAtom* m_video;
    CMVHDAtom* m_mvhd;
    KvPointerArray<CTRAKAtom> m_tracks;
    KvPointerArray<CTRAKAtom> m_audioTracks;
    KvPointerArray<CTRAKAtom> m_videoTracks;
    // What the overlap check measures samples against, from Verify.
    uint64_t m_mediaBytes;
    uint64_t m_fileEnd;
};
