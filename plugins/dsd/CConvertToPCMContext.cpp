/*
 * Keeps two parallel arrays, decimators and filters, with one entry a channel, so one index names
 * the same channel in both. The constructor looks up the low-pass mode's entry once and designs a
 * separate filter from it for each channel. The destructor frees just the decimators; the filter
 * array owns its filters.
 */
#include "plugins/dsd/CConvertToPCMContext.h"

// Indexed by the setting value, so the rows must stay in the order of the DSD_LOWPASS_ constants.
const KvDSDLowPassMode g_DSDLowPassModes[DSD_LOWPASS_MODE_COUNT] = {
    {DSD_LOWPASS_SAFE, L"Safe (24kHz @ 48dB/octave)", true, IIR_BUTTERWORTH_LOWPASS_8, 24000.0},
    {DSD_LOWPASS_MEDIUM, L"Medium (30kHz @ 24dB/octave)", true, IIR_BUTTERWORTH_LOWPASS_4, 30000.0},
    {DSD_LOWPASS_PERMISSIVE, L"Permissive (50kHz @ 24dB/octave)", true, IIR_BUTTERWORTH_LOWPASS_4, 50000.0},
    {DSD_LOWPASS_OFF, L"Off (external low-pass strongly recommended)", false, 0, 0.0},
};

const KvDSDLowPassMode& GetDSDLowPassModeEntry(uint32_t mode)
{
    // A negative setting arrives as a huge unsigned number, so this one test covers it too: -1
    // becomes 4294967295 and gets the Safe row.
    return mode < DSD_LOWPASS_MODE_COUNT ? g_DSDLowPassModes[mode] : g_DSDLowPassModes[DSD_LOWPASS_SAFE];
}

CDSDFile::CConvertToPCMContext::CConvertToPCMContext(int channels, int sampleRate, uint32_t lowPassType)
    : m_channels(channels), m_sampleRate(sampleRate), m_lowPassType(lowPassType)
{
    const KvDSDLowPassMode& mode = GetDSDLowPassModeEntry(lowPassType);
    for (int c = 0; c < channels; ++c)
    {
        m_decimators.Add(dsd2pcm_ctx_new());
        CIIRFilter* filter = nullptr;
        if (mode.hasFilter)
        {
            filter = new CIIRFilter();
            // The result is not examined: only a rate below 1000 Hz, which a
            // damaged header alone gives, fails; that filter stays silent.
            filter->Design(mode.filterType, sampleRate, mode.cutoff, 0.0, 1.0, true);
        }
        // Null is added for a mode without a filter, so the indexes stay in step with
        // m_decimators.
        m_filters.Add(filter);
    }
}

CDSDFile::CConvertToPCMContext::~CConvertToPCMContext()
{
    for (int c = 0; c < m_decimators.GetCount(); ++c)
        dsd2pcm_ctx_delete(m_decimators[c]);
}

void CDSDFile::CConvertToPCMContext::Restart()
{
    for (int c = 0; c < m_decimators.GetCount(); ++c)
    {
        if (m_decimators[c])
            dsd2pcm_ctx_restart(m_decimators[c]);
    }
    for (int c = 0; c < m_filters.GetCount(); ++c)
    {
        if (m_filters[c])
            m_filters[c]->ResetState();
    }
}
