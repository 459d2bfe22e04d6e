// A DST encoder for test material: one frame (1/75 s of every channel) at a
// time, in the form asked for. Filters are fitted to the frame's own bits,
// probability tables come from the residuals they leave, and the residuals
// are arithmetic-coded. A coded frame longer than the plain one is sent
// plain, as DST asks, unless the form keeps it coded.
#pragma once

#include "tools/dsd-gen/lib/CDstForm.h"
#include "tools/dsd-gen/lib/CDstFramePlan.h"
#include "tools/dsd-gen/lib/DsdBytes.h"

#include <cstdint>
#include <string>
#include <vector>

struct CDstEncodedFrame
{
    DsdBytes bytes;
    bool coded = false;
};

class CDstEncoder
{
public:
    CDstEncoder(int channels, uint32_t sampleRate, const CDstForm& form);

    // Empty when frames of this form can be made for the channels and rate.
    const std::string& Problem() const { return m_problem; }
    int Channels() const { return m_channels; }
    int BitsPerChannel() const { return m_bitsPerChannel; }
    int BytesPerChannel() const { return m_bitsPerChannel / 8; }
    int FrameBytes() const { return m_channels * BytesPerChannel(); }

    // channels[c] points at channel c's BytesPerChannel() bytes, the first
    // bit in time in bit 7.
    CDstEncodedFrame Encode(const uint8_t* const* channels) const;

    // The reversed seven low bits of a coefficient, plus 1: the probability
    // of the first symbol, whose value a decoder does not use.
    static uint32_t FirstSymbolProbability(int coefficient);

private:
    CDstSegmentationPlan Segmentation(const std::vector<int>& counts, bool perChannel, uint32_t resolution,
                                      int minBits) const;
    CDstMappingPlan Mapping(const std::vector<int>& counts, bool perChannel, int* tables) const;

    const int m_channels;
    int m_bitsPerChannel = 0;
    const CDstForm m_form;
    std::string m_problem;
};
