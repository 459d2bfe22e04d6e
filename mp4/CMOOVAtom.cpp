/*
 * Links a movie's tracks to its header and answers for one audio and one video track. Verify does
 * the work: it clears the old links, measures the media data, verifies the tracks, files them by
 * kind and, if asked, walks the samples for overlaps. The getters then rely on the links it left,
 * and AppendMultiple uses them to find the track to extend. The track lists only point at children
 * held by the container, so a change to the children calls for another Verify.
 */
#include "mp4/CMOOVAtom.h"

#include "mp4/CGeneralReader.h"
#include "mp4/CMDATAtom.h"
#include "mp4/CMVHDAtom.h"
#include "mp4/CTRAKAtom.h"
#include "mp4/CVIDEAtom.h"
#include "mp4/MP4Exception.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

const uint64_t k4GiB = 0x100000000ULL;
const wchar_t kSamplesOutside[] = L"Samples do not fit the media data";

void AddTrack(KvPointerArray<CTRAKAtom>& list, CTRAKAtom* trak)
{
    if (list.Add(trak) < 0)
        throw std::bad_alloc();
}

} // namespace

CMOOVAtom::CMOOVAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count) : CContainerAtom(header)
{
    Unlink();
    m_size += ReadChildren(stream, count, 0);
}

CMOOVAtom::CMOOVAtom(CContainerAtom* parent) : CContainerAtom(KvFourCC("moov"), parent)
{
    Unlink();
}

CMOOVAtom::CMOOVAtom(const CMOOVAtom& source, CContainerAtom* parent) : CContainerAtom(source, parent)
{
    Unlink();
}

CAtom* CMOOVAtom::Clone(CContainerAtom* parent) const
{
    std::unique_ptr<CMOOVAtom> copy(new CMOOVAtom(*this, parent));
    // Must come before the two sizes are copied: Verify starts with Unlink, which sets both to 0,
    // and a null list leaves them there. It can also throw, which is why a smart pointer holds the
    // copy until the end.
    copy->Verify(nullptr, 0);
    // The copy describes the same file.
    copy->m_mediaBytes = m_mediaBytes;
    copy->m_fileEnd = m_fileEnd;
    return copy.release();
}

// Also gives the pointers and sizes their first values, since no constructor's initialiser list
// sets them. The tracks themselves are not deleted, as the lists do not own them.
void CMOOVAtom::Unlink()
{
    m_currentAudio = nullptr;
    m_video = nullptr;
    m_mvhd = nullptr;
    m_tracks.RemoveAll();
    m_audioTracks.RemoveAll();
    m_videoTracks.RemoveAll();
    m_mediaBytes = 0;
    m_fileEnd = 0;
}

// Adds to totals that Unlink has just zeroed. A span from 100 to 1100 in a 600-byte stream counts
// 500 bytes and puts the file end at 600; with the size unknown it counts 1000 and the end is
// 1100.
void CMOOVAtom::MeasureMediaData(const KvPointerArray<CMDATAtom>& mediaData)
{
    for (int m = 0; m < mediaData.GetCount(); ++m)
    {
        CMDATAtom* media = mediaData[m];
        for (int i = 0; i < media->GetSpanCount(); ++i)
        {
            // A box may claim more than its stream holds; a stream of unknown
            // size is taken at the box's word.
            const CGeneralReader* source = media->GetSpanSource(i);
            const uint64_t streamSize = source ? source->GetSize() : 0;
            const uint64_t start = media->GetSpanStart(i);
            const uint64_t end = streamSize > 0 ? std::min<uint64_t>(media->GetSpanEnd(i), streamSize)
                                                : media->GetSpanEnd(i);
            // A span that starts past the end of its stream gives an end below its start, and the
            // unsigned difference would wrap to a huge count.
            if (end > start)
                m_mediaBytes += end - start;
            m_fileEnd = std::max<uint64_t>(m_fileEnd, streamSize > 0 ? streamSize : end);
        }
    }
}

void CMOOVAtom::Write(CGeneralReader& stream)
{
    WriteHeader(stream);
    WriteChildren(stream);
}

void CMOOVAtom::Print(int detail, int indent, FILE* out)
{
    PrintIndent(indent, out);
    std::fputs("MOOV\n", out);
    CContainerAtom::Print(detail, indent + 1, out);
}

void CMOOVAtom::Verify(KvPointerArray<CMDATAtom>* mediaData, int overlapCheck)
{
    // A second Verify starts the lists afresh instead of listing every
    // track twice.
    Unlink();
    if (mediaData)
        MeasureMediaData(*mediaData);
    m_mvhd = GetSingleChildOf<CMVHDAtom>(KvFourCC("mvhd"), m_code);
    const uint32_t trak = KvFourCC("trak");
    for (int i = 0; i < m_children.GetCount(); ++i)
    {
        if (m_children[i]->GetCode() != trak)
            continue;
        // A "trak" read by another class (a test's own table) is not a track.
        CTRAKAtom* track = dynamic_cast<CTRAKAtom*>(m_children[i]);
        if (!track)
            continue;
        // Listed before its own check, so a track whose Verify throws is still in m_tracks but in
        // neither list by kind.
        AddTrack(m_tracks, track);
        // Must precede the switch: the kind is passed up through links that verification sets, and
        // is 'o' until then.
        track->Verify(mediaData, overlapCheck);
        switch (track->GetMediaKind())
        {
        case 'a':
            AddTrack(m_audioTracks, track);
            if (!m_currentAudio)
                m_currentAudio = track;
            break;
        case 'v':
            AddTrack(m_videoTracks, track);
            if (!m_video)
                m_video = track;
            break;
        default:
            break;
        }
    }
    if (overlapCheck)
        CheckOverlappingSamples();
}

void CMOOVAtom::AppendRoot(CAtom* /*other*/) {}

void CMOOVAtom::AppendMultiple(CAtom* otherChild)
{
    const uint32_t code = otherChild ? otherChild->GetCode() : 0u;
    if (code != KvFourCC("trak"))
    {
        KvString text;
        text.Format(L"MOOVAtom Append not finished %s", KvFourCCText(code));
        throw new Exception(text);
    }
    const CTRAKAtom* theirs = dynamic_cast<const CTRAKAtom*>(otherChild);
    const char kind = theirs ? theirs->GetMediaKind() : 'o';
    // SelectAudioTrack thus also decides which track receives appended audio.
    CTRAKAtom* ours = kind == 'a' ? m_currentAudio : kind == 'v' ? m_video : nullptr;
    if (ours)
        ours->Append(otherChild);
}

void CMOOVAtom::AddChild(CMVHDAtom* mvhd)
{
    AddSizedChild(mvhd);
}

void CMOOVAtom::AddChild(CTRAKAtom* trak)
{
    AddSizedChild(trak);
}

// Merges two tracks by offset: each turn takes the track whose next sample lies earlier, compares
// its start with the end of the sample taken before, and moves that track's cursor on. Only the
// current audio and the first video track take part. The cursors are not rewound here, so the walk
// covers just what lies after their present positions.
void CMOOVAtom::CheckOverlappingSamples()
{
    CTRAKAtom* audio = m_currentAudio;
    CTRAKAtom* video = m_video;
    // Every sample takes at least a byte of the media data, so a track that
    // declares more samples than that holds is damaged; the walk below is
    // then bounded by the file, not by counts read from it.
    for (const CTRAKAtom* track : {audio, video})
    {
        if (track && track->GetSampleCount() > m_mediaBytes)
            throw new Exception(kSamplesOutside);
    }
    uint32_t end = 0;
    for (;;)
    {
        const bool audioLeft = audio && audio->HasMoreSamples();
        const bool videoLeft = video && video->HasMoreSamples();
        if (!audioLeft && !videoLeft)
            return;
        CTRAKAtom* track;
        // At equal offsets the video sample goes first; the audio sample then counts as
        // overlapping unless the video one is empty.
        if (audioLeft && videoLeft)
            track = audio->GetCurrentSampleOffset() < video->GetCurrentSampleOffset() ? audio : video;
        else
            track = audioLeft ? audio : video;
        uint64_t offset = 0;
        uint32_t size = 0, duration = 0;
        // The check below subtracts only once the offset is known to lie within the file, so
        // nothing can wrap. With a file end of 1000, offset 990 passes with size 10 and fails with
        // 11.
        track->GetCurrentSampleInfo(offset, size, duration);
        // Past the end of the file (or nowhere): the samples from here on
        // cannot be in it.
        if (offset > m_fileEnd || size > m_fileEnd - offset)
            throw new Exception(kSamplesOutside);
        // Samples may touch: after one at 100 with size 50, end is 150, so the next may start at
        // 150 but not at 149.
        if (offset < k4GiB && end > offset)
            throw new Exception(L"Overlapping samples");
        track->SetSampleCursor(track->GetSampleCursor() + 1);
        end = uint32_t(offset + size);
    }
}

uint32_t CMOOVAtom::GetTimeScale() const
{
    return m_mvhd ? m_mvhd->GetTimeScale() : 0;
}

uint64_t CMOOVAtom::GetDuration() const
{
    return m_mvhd ? m_mvhd->GetDuration() : 0;
}

char CMOOVAtom::GetMediaKind() const
{
    if (m_video)
        return 'v';
    return m_currentAudio ? 'a' : 'o';
}

void CMOOVAtom::SelectAudioTrack(int index)
{
    if (index >= 0 && index < m_audioTracks.GetCount())
        m_currentAudio = m_audioTracks[index];
}

uint32_t CMOOVAtom::GetAudioTrackCodecType(int index) const
{
    if (index < 0 || index >= m_audioTracks.GetCount())
        return 0;
    return m_audioTracks[index]->GetCodecType();
}

uint32_t CMOOVAtom::GetAudioSampleCount() const
{
    return m_currentAudio ? m_currentAudio->GetSampleCount() : 0;
}

bool CMOOVAtom::GetAudioSampleInfo(uint32_t index, uint64_t& offset, uint32_t& size, uint32_t& duration) const
{
    return m_currentAudio && m_currentAudio->GetSampleInfo(index, offset, size, duration);
}

uint32_t CMOOVAtom::GetChannels() const
{
    return m_currentAudio ? m_currentAudio->GetChannels() : 0;
}

uint32_t CMOOVAtom::GetBitsPerSample() const
{
    return m_currentAudio ? m_currentAudio->GetBitsPerSample() : 0;
}

uint32_t CMOOVAtom::GetSampleRate() const
{
    return m_currentAudio ? m_currentAudio->GetSampleRate() : 0;
}

uint32_t CMOOVAtom::GetCodecType() const
{
    return m_currentAudio ? m_currentAudio->GetCodecType() : 0;
}

uint32_t CMOOVAtom::GetAverageBitrate() const
{
    return m_currentAudio ? m_currentAudio->GetAverageBitrate() : 0;
}

uint32_t CMOOVAtom::GetMaxBitrate() const
{
    return m_currentAudio ? m_currentAudio->GetMaxBitrate() : 0;
}

bool CMOOVAtom::GetDecoderConfig(KvBuffer& config) const
{
    if (!m_currentAudio)
    {
        // Emptied so that the caller does not go on with an earlier configuration.
        config.Empty();
        return false;
    }
    return m_currentAudio->GetDecoderConfig(config);
}

uint32_t CMOOVAtom::GetVideoSampleCount() const
{
    return m_video ? m_video->GetSampleCount() : 0;
}

uint64_t CMOOVAtom::GetVideoDurationSeconds() const
{
    const uint32_t timeScale = GetTimeScale();
    // The track header counts in the movie's time scale, not the media's; 1799 units at 600 per
    // second give 2, the fraction being dropped.
    return m_video && timeScale ? m_video->GetDuration() / timeScale : 0;
}

double CMOOVAtom::GetFrameRate() const
{
    if (!m_video || m_video->GetDuration() == 0)
        return 0.0;
    // 50 samples over 1200 units at 600 per second give 50 * 600 / 1200 = 25.0.
    return double(m_video->GetSampleCount()) * double(GetTimeScale()) / double(m_video->GetDuration());
}

uint32_t CMOOVAtom::GetVideoWidth() const
{
    return m_video ? m_video->GetVideoWidth() : 0;
}

uint32_t CMOOVAtom::GetVideoHeight() const
{
    return m_video ? m_video->GetVideoHeight() : 0;
}

uint32_t CMOOVAtom::GetVideoCodecType() const
{
    CVIDEAtom* entry = m_video ? m_video->GetVideoEntry() : nullptr;
    return entry ? entry->GetCodecType() : 0;
}
