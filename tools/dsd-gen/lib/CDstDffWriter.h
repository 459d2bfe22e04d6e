// Writes DST-compressed DSDIFF files: the header of CDffWriter with "CMPR"
// "DST " ("DST Encoded"), then the sound chunk "DST " holding "FRTE" (the
// frame count and the frame rate 75), one "DSTF" chunk per frame (padded to
// an even size) and, when asked, a "DSTC" chunk after each frame with a
// CRC-32 of its DSD bytes, which readers may pass over. Audio that does not
// fill its last frame is padded there with the idle pattern 0x69.
#pragma once

#include "tools/dsd-gen/lib/CDsdAudio.h"
#include "tools/dsd-gen/lib/CDstEncoder.h"

#include <iosfwd>
#include <string>
#include <vector>

class CDstDffWriter
{
public:
    enum
    {
        FrameRate = 75
    };

    CDstDffWriter(const CDsdAudio& audio, const CDstForm& form);

    // Empty when the audio can be written in this form.
    std::string Problem() const;
    void SetChecksums(bool on) { m_checksums = on; }
    int FrameCount() const;
    // Frame index's DSD bytes of every channel, the last one padded.
    std::vector<std::vector<uint8_t>> FrameChannels(int index) const;

    // Every frame, encoded on several threads.
    std::vector<CDstEncodedFrame> EncodeFrames() const;
    bool WriteFrames(std::ostream& out, const std::vector<CDstEncodedFrame>& frames) const;
    bool Write(std::ostream& out) const;
    bool WriteFile(const std::string& path) const;
    bool WriteFramesFile(const std::string& path, const std::vector<CDstEncodedFrame>& frames) const;

private:
    const CDsdAudio& m_audio;
    CDstEncoder m_encoder;
    bool m_checksums = false;
};
