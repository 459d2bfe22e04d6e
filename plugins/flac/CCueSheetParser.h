// The reader of one cue sheet: the lines of a cue file one by one, each
// checked against the rules of a sheet (and of an audio CD when asked),
// then the CUESHEET block they describe.
#pragma once

#include "core/KvString.h"
#include "core/KvStringArray.h"
#include "core/KvTypes.h"

#include <FLAC++/metadata.h>

#include <cstdint>
#include <vector>

namespace flacsource {

class CCueSheetParser
{
public:
    // The sample rate of an audio CD.
    static constexpr uint32_t CdSampleRate = 44100;

    struct Index
    {
        int number = 0;
        uint64_t offset = 0; // samples from the start of the audio
    };

    // cd: the rules of an audio CD hold (and its lead-in, track numbers 1 to
    // 99, lead-out 170). leadOutOffset: the samples of the stream, where the
    // lead-out must lie. Times are read at sampleRate.
    CCueSheetParser(bool cd, uint64_t leadOutOffset, uint32_t sampleRate);

    // The lines of a cue file: cut at LF (a CR before it dropped), decoded as
    // UTF-8 with a byte-order mark skipped and Latin-1 for bytes that are no
    // UTF-8; UTF-16 when a byte-order mark says so. A last LF ends the last
    // line and starts none.
    static void SplitLines(const KvByte* data, size_t size, KvStringArray& lines);
    // "mm:ss[:ff]" (frames of 1/75 s; seconds 0 to 59, frames 0 to 74, digits
    // only) in samples at sampleRate; -1 for any other text.
    static int64_t ParseTime(const KvString& text, uint32_t sampleRate);

    // One line of the sheet; false when it breaks a rule (the sheet is then
    // refused as a whole).
    bool ReadLine(const KvString& line);
    // After the last line: the catalog number, lead-in, CD flag, the tracks
    // with their index points and the lead-out into block (which has no
    // tracks yet); false when the sheet ends without a complete track.
    bool Finish(FLAC::Metadata::CueSheet& block);

private:
    static constexpr size_t CatalogLength = 13;
    static constexpr size_t IsrcLength = 12;

    struct Track
    {
        int number = 0;
        bool audio = true;
        bool preEmphasis = false;
        bool hasFlags = false;
        bool hasIsrc = false;
        char isrc[IsrcLength + 1] = {};
        std::vector<Index> indices;
    };

    bool Catalog(const KvString& line, int& position);
    bool TrackLine(const KvString& line, int& position);
    bool Flags(const KvString& line, int& position);
    bool Isrc(const KvString& line, int& position);
    bool IndexLine(const KvString& line, int& position);
    bool Remark(const KvString& line, int& position);
    // FLAGS and ISRC: once per track, before its first INDEX.
    bool InTrackHeader(bool already) const { return !already && m_currentIndex < 0 && m_currentTrack >= 0; }
    static KvString Next(const KvString& line, int& position) { return line.Tokenize(L" ", position); }

    const bool m_cd;
    const uint64_t m_leadOutOffset;
    const uint32_t m_sampleRate;
    uint64_t m_leadIn;
    char m_catalog[CatalogLength + 1] = {};
    bool m_hasCatalog = false;
    bool m_hasFile = false;
    int m_currentTrack = -1;
    int m_currentIndex = -1;
    std::vector<Track> m_tracks;
    bool m_forcedLeadOut = false;
    int m_leadOutNumber = 0;
};

} // namespace flacsource
