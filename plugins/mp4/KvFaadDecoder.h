// One FAAD2 AAC decoder: opened with double output and no down-mixing,
// initialised from an AudioSpecificConfig (AAC in MP4) or from the start of
// an ADTS stream, then fed one frame at a time. The handle is closed with
// the object.
#pragma once

#include "core/KvTypes.h"

#include <neaacdec.h>

#include <cstddef>
#include <cstdint>

// What FAAD2's own AudioSpecificConfig parser says about a configuration.
struct KvAacConfigInfo
{
    bool frameLength960 = false;
    bool sbrPresent = false;
    bool forceUpSampling = false;
};

class KvFaadDecoder
{
public:
    // The error a decode reports when FAAD2 gave nothing and named no error
    // (no bytes, or no decoder).
    static const unsigned char NoOutputError = 255;

    KvFaadDecoder() = default;
    ~KvFaadDecoder();
    KvFaadDecoder(const KvFaadDecoder&) = delete;
    KvFaadDecoder& operator=(const KvFaadDecoder&) = delete;

    // Opens the decoder (closing an earlier one) and sets 64-bit float
    // output with down-mixing off; false when FAAD2 refuses.
    bool Open();
    bool IsOpen() const { return m_handle != nullptr; }
    // Initialises from an AudioSpecificConfig; false on a negative answer.
    bool InitFromConfig(const KvByte* config, size_t length, uint32_t& sampleRate, uint32_t& channels);
    // Initialises from stream bytes that start with a header; the bytes
    // before the first frame (not negative), or -1 when they do not start one.
    long InitFromStream(const KvByte* bytes, size_t length, uint32_t& sampleRate, uint32_t& channels);
    // Decodes one frame: the doubles it gave (frame.samples of them, over
    // every channel), or null with frame.error set. The memory stays the
    // decoder's until the next call.
    const double* Decode(const KvByte* bytes, size_t length, NeAACDecFrameInfo& frame);
    // After a seek: the decoder forgets its overlap and counts from frame.
    void PostSeekReset(long frame);

    // FAAD2's parse of an AudioSpecificConfig; false when it refuses.
    static bool ParseConfig(const KvByte* config, size_t length, KvAacConfigInfo& info);

private:
    void Close();

    NeAACDecHandle m_handle = nullptr;
};
