// Writes DSDIFF files: "FRM8" with form type "DSD ", the version chunk
// "FVER", the property chunk "PROP" ("SND ": sample rate "FS  ", channels
// "CHNL" with their identifiers, compression "CMPR", start time "ABSS",
// loudspeaker set-up "LSCO") and one sound chunk. Numbers are big-endian,
// every chunk is padded to an even size (the pad byte not counted). Plain
// files carry "CMPR" "DSD " and the sound chunk "DSD ": the channels'
// bytes interleaved, the first bit in time in bit 7. The pieces are public
// so that a compressed sound chunk can be written around the same header.
#pragma once

#include "tools/dsd-gen/lib/CDsdAudio.h"
#include "tools/dsd-gen/lib/DsdBytes.h"

#include <functional>
#include <iosfwd>
#include <string>

class CDffWriter
{
public:
    explicit CDffWriter(const CDsdAudio& audio) : m_audio(audio) {}

    // "SLFT" "SRGT" for stereo; "MLFT" "MRGT" "C   " ("LFE ") "LS  " "RS  "
    // for five and six channels; "C   " for mono; else "C000", "C001", ...
    static std::string ChannelId(int channels, int index);
    // 0 stereo, 3 five channels, 4 six channels, 65535 others.
    static uint16_t LoudspeakerSetup(int channels);

    // Appends id, the 64-bit size and the body, and a zero when the size is odd.
    static void PutChunk(DsdBytes& out, const char* id, const DsdBytes& body);
    // The whole "PROP" chunk for this audio and a compression type ("DSD ",
    // "DST ") with its name.
    DsdBytes PropertyChunk(const char* compressionType, const std::string& compressionName) const;

    // "FRM8", "FVER" and prop, then a sound chunk of soundSize bytes whose
    // body writeBody writes (the pad byte is added here).
    static bool WriteForm(std::ostream& out, const DsdBytes& prop, const char* soundId, uint64_t soundSize,
                          const std::function<bool(std::ostream&)>& writeBody);

    // A plain (uncompressed) file. False for no channels, runs of different
    // length or a failed write.
    bool Write(std::ostream& out) const;
    bool WriteFile(const std::string& path) const;

    // Where a plain file's samples start.
    uint64_t DataOffset() const;

private:
    const CDsdAudio& m_audio;
};
