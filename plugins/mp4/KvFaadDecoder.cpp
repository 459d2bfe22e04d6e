/*
 * Wraps one FAAD2 decoder handle and resolves the library's functions when they are first needed.
 * Opening creates and configures the handle, one of the two init calls then reports sample rate
 * and channel count, and packets or frames are decoded after that. Parsing a configuration needs
 * the library but no handle, so it can come before opening. All decoder objects share one library
 * and one function table.
 */
#include "plugins/mp4/KvFaadDecoder.h"

#include "core/KvLateLibrary.h"

#include <climits>

namespace {

// FAAD2, opened when the first AAC stream is decoded: the plug-in is loaded
// at every registration and for files of every kind, most of them not AAC.
struct CFaadApi
{
    // decltype takes each signature from FAAD2's header without calling the function, so the
    // pointers match the declarations. The leading colons name the global function, not the member
    // of the same name.
    decltype(&::NeAACDecOpen) NeAACDecOpen;
    decltype(&::NeAACDecClose) NeAACDecClose;
    decltype(&::NeAACDecGetCurrentConfiguration) NeAACDecGetCurrentConfiguration;
    decltype(&::NeAACDecSetConfiguration) NeAACDecSetConfiguration;
    decltype(&::NeAACDecInit) NeAACDecInit;
    decltype(&::NeAACDecInit2) NeAACDecInit2;
    decltype(&::NeAACDecDecode) NeAACDecDecode;
    decltype(&::NeAACDecPostSeekReset) NeAACDecPostSeekReset;
    decltype(&::NeAACDecAudioSpecificConfig) NeAACDecAudioSpecificConfig;
};

KvLateLibrary g_faad(KV_FAAD_SONAME);
CFaadApi g_api;

// The functions, FAAD2 opened at the first call; null when it cannot be.
const CFaadApi* Faad()
{
    const bool loaded = g_faad.Load([](KvLateLibrary& l) {
        // The chain stops at the first function that does not resolve and yields false, so callers
        // test only the table pointer, not each entry.
        return KV_LATE_RESOLVE(l, g_api, NeAACDecOpen) && KV_LATE_RESOLVE(l, g_api, NeAACDecClose) &&
               KV_LATE_RESOLVE(l, g_api, NeAACDecGetCurrentConfiguration) &&
               KV_LATE_RESOLVE(l, g_api, NeAACDecSetConfiguration) && KV_LATE_RESOLVE(l, g_api, NeAACDecInit) &&
               KV_LATE_RESOLVE(l, g_api, NeAACDecInit2) && KV_LATE_RESOLVE(l, g_api, NeAACDecDecode) &&
               KV_LATE_RESOLVE(l, g_api, NeAACDecPostSeekReset) &&
               KV_LATE_RESOLVE(l, g_api, NeAACDecAudioSpecificConfig);
    });
    return loaded ? &g_api : nullptr;
}

// FAAD2's calls take non-const buffers and unsigned long lengths.
unsigned char* Mutable(const KvByte* bytes)
{
    return const_cast<unsigned char*>(reinterpret_cast<const unsigned char*>(bytes));
}
unsigned long Length(size_t length)
{
    // Where unsigned long has 32 bits and size_t 64, a plain cast would turn 0x100000001 into 1;
    // the length is capped instead.
    return length > ULONG_MAX ? ULONG_MAX : static_cast<unsigned long>(length);
}

} // namespace

KvFaadDecoder::~KvFaadDecoder()
{
    Close();
}

void KvFaadDecoder::Close()
{
    // A handle exists only once FAAD2 was opened.
    if (m_handle)
        Faad()->NeAACDecClose(m_handle);
    // Cleared so that a later Close, from Open or the destructor, does not free the handle again.
    m_handle = nullptr;
}

bool KvFaadDecoder::Open()
{
    // Opening again replaces the earlier handle, which would otherwise leak.
    Close();
    const CFaadApi* faad = Faad();
    if (!faad)
        return false;
    m_handle = faad->NeAACDecOpen();
    if (!m_handle)
        return false;
    NeAACDecConfigurationPtr config = faad->NeAACDecGetCurrentConfiguration(m_handle);
    if (!config)
        return false;
    // Decode casts FAAD2's output to double, so it depends on this format.
    config->outputFormat = FAAD_FMT_DOUBLE;
    // Multichannel streams keep their channels instead of being mixed down to stereo.
    config->downMatrix = 0;
    return faad->NeAACDecSetConfiguration(m_handle, config) != 0;
}

bool KvFaadDecoder::InitFromConfig(const KvByte* config, size_t length, uint32_t& sampleRate, uint32_t& channels)
{
    if (!m_handle || !config || length == 0)
        return false;
    unsigned long rate = 0;
    unsigned char count = 0;
    if (Faad()->NeAACDecInit2(m_handle, Mutable(config), Length(length), &rate, &count) < 0)
        return false;
    // Rate and channels are written only on success; after a failure the caller's values are
    // unchanged.
    sampleRate = rate > UINT32_MAX ? UINT32_MAX : uint32_t(rate);
    channels = count;
    return true;
}

long KvFaadDecoder::InitFromStream(const KvByte* bytes, size_t length, uint32_t& sampleRate, uint32_t& channels)
{
    if (!m_handle || !bytes || length == 0)
        return -1;
    unsigned long rate = 0;
    unsigned char count = 0;
    // On success FAAD2 returns how many bytes to skip before the first frame, which the caller
    // receives; any negative result becomes -1.
    const long skip = Faad()->NeAACDecInit(m_handle, Mutable(bytes), Length(length), &rate, &count);
    if (skip < 0)
        return -1;
    sampleRate = rate > UINT32_MAX ? UINT32_MAX : uint32_t(rate);
    channels = count;
    return skip;
}

const double* KvFaadDecoder::Decode(const KvByte* bytes, size_t length, NeAACDecFrameInfo& frame)
{
    // Cleared first, so a caller may read the sample and channel counts even when nothing was
    // decoded.
    frame = NeAACDecFrameInfo();
    if (!m_handle || !bytes || length == 0)
    {
        frame.error = NoOutputError;
        return nullptr;
    }
    void* out = Faad()->NeAACDecDecode(m_handle, &frame, Mutable(bytes), Length(length));
    // FAAD2 gives no output without an error code for some refusals.
    if (!out && frame.error == 0)
        frame.error = NoOutputError;
    // The samples stay in FAAD2's own memory and must be used or copied before the next decode.
    return frame.error != 0 ? nullptr : static_cast<const double*>(out);
}

void KvFaadDecoder::PostSeekReset(long frame)
{
    if (m_handle)
        Faad()->NeAACDecPostSeekReset(m_handle, frame);
}

bool KvFaadDecoder::ParseConfig(const KvByte* config, size_t length, KvAacConfigInfo& info)
{
    const CFaadApi* faad = Faad();
    if (!config || length == 0 || !faad)
        return false;
    mp4AudioSpecificConfig parsed = mp4AudioSpecificConfig();
    if (faad->NeAACDecAudioSpecificConfig(Mutable(config), Length(length), &parsed) < 0)
        return false;
    // The result is filled only after a successful parse, and each flag counts as set only when it
    // is exactly 1.
    info.frameLength960 = parsed.frameLengthFlag == 1;
    info.sbrPresent = parsed.sbr_present_flag == 1;
    info.forceUpSampling = parsed.forceUpSampling == 1;
    return true;
}
