// What PCM output of one DSD stream needs per channel: a DSD-to-PCM
// decimator and the low-pass filter chosen by the "Low-pass mode" setting,
// both at the stream's PCM rate (the DSD rate / 8). Building one costs a
// filter design per channel, so finished contexts wait in a pool
// (CConvertToPCMContextPool) for the next file of the same shape.
#pragma once

#include "core/KvArray.h"
#include "plugins/dsd/CDSDFile.h"
#include "plugins/dsd/CIIRFilter.h"
#include "plugins/dsd/dsd2pcm.h"

#include <cstdint>

// One value of the "Low-pass mode" setting, its text and the filter it
// designs (gain 0, Q 1, state reset).
struct KvDSDLowPassMode
{
    int value;
    const wchar_t* text;
    bool hasFilter;
    uint32_t filterType;
    double cutoff;
};

enum
{
    DSD_LOWPASS_SAFE = 0,
    DSD_LOWPASS_MEDIUM = 1,
    DSD_LOWPASS_PERMISSIVE = 2,
    DSD_LOWPASS_OFF = 3,
    DSD_LOWPASS_MODE_COUNT = 4,
};

extern const KvDSDLowPassMode g_DSDLowPassModes[DSD_LOWPASS_MODE_COUNT];

// The entry for a setting value; unknown values design as "Safe".
const KvDSDLowPassMode& GetDSDLowPassModeEntry(uint32_t mode);

class CDSDFile::CConvertToPCMContext
{
public:
    // A decimator and a filter (none for "Off") for each channel. A channel
    // whose decimator could not be allocated holds null.
    CConvertToPCMContext(int channels, int sampleRate, uint32_t lowPassType);
    ~CConvertToPCMContext();

    CConvertToPCMContext(const CConvertToPCMContext&) = delete;
    CConvertToPCMContext& operator=(const CConvertToPCMContext&) = delete;

    int GetChannels() const { return m_channels; }
    int GetSampleRate() const { return m_sampleRate; }
    uint32_t GetLowPassType() const { return m_lowPassType; }
    bool Matches(int channels, int sampleRate, uint32_t lowPassType) const
    {
        return channels == m_channels && sampleRate == m_sampleRate && lowPassType == m_lowPassType;
    }

    dsd2pcm_ctx_s* GetDecimator(int channel) const { return m_decimators[channel]; }
    // Null in low-pass mode "Off".
    CIIRFilter* GetFilter(int channel) const { return m_filters[channel]; }

    // Back to the state of a new context: every decimator primed with the
    // idle pattern, every filter's history cleared. For jumps in the stream
    // and for a context that starts a new file.
    void Restart();

private:
    int32_t m_channels;
    int32_t m_sampleRate;
    uint32_t m_lowPassType;
    // Freed with dsd2pcm_ctx_delete (C allocator), so not an owning array.
    KvPointerArray<dsd2pcm_ctx_s> m_decimators;
    KvOwnedPtrArray<CIIRFilter> m_filters;
};
