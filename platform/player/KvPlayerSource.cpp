/*
 * Turns a file into a stream of PCM blocks. Open picks the plug-in by file type, loads it, opens
 * the input and ends in ReadFormat, which sets the format, the shift and the declared byte count
 * from numbered queries or from the plug-in's own format record. Read depends on that state: it
 * cuts the plug-in's bytes at sample boundaries, carries the remainder to the next call and runs
 * Justify when the shift is not zero. Failures in opening leave a text in m_error, while Read
 * reports its own by -1 alone.
 */
#include "platform/player/KvPlayerSource.h"

#include "app/CAudioInputPluginOwner.h"
#include "audioinfo/CWaveFormat.h"
#include "platform/encoder/KvSpeakers.h"
#include "core/KvBuffer.h"
#include "settings/KvDllString.h"
#include "system/KvFilename.h"

#include <cstring>
#include <cwchar>
#include <memory>

namespace {

const int kReadBytes = 65536;
const int kMaxChannels = 32;

// The Vorbis comment in which FLAC files name speakers other than those of
// the channel assignment (the flac tool writes it from a WAV's mask).
const wchar_t kFlacChannelMaskField[] = L"WAVEFORMATEXTENSIBLE_CHANNEL_MASK";

// A mask of exactly that many speakers, 0 otherwise.
uint32_t MaskOfCount(uint32_t mask, int channels)
{
    // Each round clears the lowest set bit, so the loop runs once per speaker: 0x3F counts 6 and
    // is kept for 6 channels, but becomes 0 for 2.
    int bits = 0;
    for (uint32_t m = mask; m; m &= m - 1)
        ++bits;
    return bits == channels ? mask : 0;
}

bool IsMP4Type(const KvString& type)
{
    return type == L"m4a" || type == L"mp4" || type == L"m4b" || type == L"aac" || type == L"3ga";
}

// The DSD plug-in counts a channel's 1-bit samples at the DSD rate, eight
// for every PCM frame it delivers at an eighth of that rate.
bool IsDSDType(const KvString& type)
{
    return type == L"dsf" || type == L"dff" || type == L"sacd";
}
const int64_t kDSDSamplesPerFrame = 8;

} // namespace

KvPlayerSource::KvPlayerSource() : m_input(nullptr), m_shift(0), m_totalBytes(0), m_exactLength(true)
{
    std::memset(&m_format, 0, sizeof(m_format));
}

KvPlayerSource::~KvPlayerSource()
{
    delete m_input;
    m_input = nullptr;
    FreePluginLibrary(m_library);
}

bool KvPlayerSource::Fail(const KvString& text)
{
    m_error = text;
    return false;
}

bool KvPlayerSource::Open(const KvFilename& file)
{
    const KvString type = NormalizePluginExtension(file.GetExtension(true));
    // Set before ReadFormat runs, which chooses the default speakers and the DSD frame count by
    // it.
    m_type = type;
    // A DSF file pads its last blocks, which the DSD plug-in does not deliver.
    m_exactLength = !IsMP4Type(type) && !IsDSDType(type);
    const KvString path = FindInputPluginPath(type);
    if (path.IsEmpty())
    {
        KvString text;
        text.AppendFormat(L"No input plug-in is registered for \"%s\" files.", type);
        return Fail(text);
    }
    if (!LoadPluginLibrary(m_library, path))
        return Fail(L"The input plug-in could not be loaded.");
    m_input = GetPluginInputSource(m_library);
    if (!m_input)
        return Fail(L"The input plug-in gave no input source.");
    // Kept as a member because FlacNamedSpeakers opens the same file a second time by this text.
    m_text = file.GetXMLFNText();
    if (m_input->Open(m_text) != 0)
        return Fail(L"The source file could not be opened.");
    return ReadFormat();
}

bool KvPlayerSource::ReadFormat()
{
    const int64_t rate = GetInputInfoInt64(m_input, 8, 0);
    const int64_t channels = GetInputInfoInt64(m_input, 9, 0);
    const int64_t bits = GetInputInfoInt64(m_input, 10, 0);
    if (rate <= 0 || rate > 0x7FFFFFFF || channels <= 0 || channels > kMaxChannels || bits <= 0 || bits > 64)
        return Fail(L"The source's audio format is not valid.");

    // Rounds up to whole bytes: 20 bits go into a 24-bit container, which makes the shift below 4;
    // 16 bits stay 16 with no shift.
    int container = int((bits + 7) / 8 * 8);
    int valid = int(bits);
    // Without a record, 64 bits are doubles: no plug-in delivers integers
    // that wide (mp4source decodes AAC to doubles).
    int tag = bits == 64 ? KvWaveFormatFloat : KvWaveFormatPCM;
    uint32_t mask = DefaultSpeakers(int(channels));
    m_shift = tag == KvWaveFormatFloat ? 0 : container - valid;
    // The record, where a plug-in gives one, describes the bytes as they
    // come: samples already left-justified, float or integer, the speakers.
    KvBuffer record;
    const KvString text = GetInputInfoText(m_input, 30, L"");
    if (!text.IsEmpty() && text.DecodeBase64(record) && record.GetLength() == int64_t(sizeof(CWaveFormat)))
    {
        CWaveFormat format;
        std::memcpy(&format, record.GetData(), sizeof(format));
        // The channel counts are compared first: channels is at least 1 here, so the modulo and
        // the division below cannot divide by zero.
        if (format.channels != channels || format.blockAlign == 0 || format.blockAlign % format.channels != 0)
            return Fail(L"The source's audio format is not valid.");
        // A block of 8 bytes for 2 channels gives 32-bit containers, whatever the bit count
        // queried above said.
        container = format.blockAlign / format.channels * 8;
        valid = format.validBitsPerSample ? format.validBitsPerSample : format.bitsPerSample;
        if (valid <= 0 || valid > container)
            valid = container;
        const bool isFloat = format.formatTag == KvWaveFormatFloat ||
                             (format.formatTag == KvWaveFormatExtensible &&
                              format.subFormat == GetSubFormatForTag(KvWaveFormatFloat));
        tag = isFloat ? KvWaveFormatFloat : KvWaveFormatPCM;
        // The record's speakers, when the file named them.
        mask = format.channelMask;
        m_shift = 0;
    }
    // Justify assembles a sample in 32 bits, so wider containers pass only as floating point,
    // which is never shifted.
    if (container > 32 && tag != KvWaveFormatFloat)
        return Fail(L"The source's audio format is not valid.");

    KvEncoderWaveFormat& f = m_format.format;
    f.formatTag = KV_ENCODER_FORMAT_EXTENSIBLE;
    f.channels = uint16_t(channels);
    f.samplesPerSec = uint32_t(rate);
    f.blockAlign = uint16_t(channels * container / 8);
    f.avgBytesPerSec = f.samplesPerSec * f.blockAlign;
    f.bitsPerSample = uint16_t(container);
    f.extraSize = KV_ENCODER_EXTENSIBLE_EXTRA;
    m_format.validBitsPerSample = uint16_t(valid);
    m_format.channelMask = mask;
    const CWaveFormatGUID guid = GetSubFormatForTag(tag);
    static_assert(sizeof(guid) == sizeof(m_format.subFormat), "a subformat is 16 bytes");
    std::memcpy(m_format.subFormat, &guid, sizeof(guid));

    int64_t frames = GetInputInfoInt64(m_input, 12, 0);
    if (IsDSDType(m_type))
        frames /= kDSDSamplesPerFrame;
    // The limit is tested by division so that the product cannot overflow. For DSD, 2,822,400
    // counted samples are 352,800 frames, at 6 bytes each 2,116,800 bytes. A count that is missing
    // or too large becomes 0, the value for an unknown length.
    m_totalBytes = frames > 0 && frames < INT64_MAX / f.blockAlign ? frames * f.blockAlign : 0;
    return true;
}

// For FLAC the speakers named in the file win over those implied by the channel count, but only if
// their number matches. For the MP4 types, the text "0" from query 29 selects the ALAC layouts and
// any other the AAC ones.
uint32_t KvPlayerSource::DefaultSpeakers(int channels)
{
    if (channels < 1 || channels > 8)
        return 0;
    if (m_type == L"flac")
    {
        const uint32_t named = MaskOfCount(FlacNamedSpeakers(), channels);
        return named ? named : KvFlacSpeakers(channels);
    }
    if (IsMP4Type(m_type))
        return GetInputInfoText(m_input, 29, L"1") == L"0" ? KvAlacSpeakers(channels) : KvAacSpeakers(channels);
    return 0;
}

uint32_t KvPlayerSource::FlacNamedSpeakers()
{
    std::unique_ptr<IKvAudioFileInfo> info(GetPluginFileInfo(m_library));
    if (!info || !info->Open(m_text))
        return 0;
    KvString text;
    KvDllString out(text);
    const bool named = info->GetField(kFlacChannelMaskField, out) != 0;
    info->Close();
    // Written as hexadecimal ("0x003F").
    text.Trim();
    // Or-ing 0x20 folds "X" to "x", so both prefixes are taken; three characters are the least
    // that hold a digit after the prefix.
    if (!named || text.GetLength() < 3 || text.GetAt(0) != L'0' || (text.GetAt(1) | 0x20) != L'x')
        return 0;
    // An overlong number saturates in wcstoull and is refused by the 32-bit limit; text without
    // hexadecimal digits gives 0, the same as no mask.
    const unsigned long long mask = std::wcstoull(text.GetString() + 2, nullptr, 16);
    return mask > 0xFFFFFFFFull ? 0 : uint32_t(mask);
}

// Works in place and expects count to be whole samples, as Read passes it; integer samples only,
// since floats have a shift of 0.
void KvPlayerSource::Justify(uint8_t* bytes, size_t count) const
{
    const size_t width = m_format.format.bitsPerSample / 8;
    // 8-bit samples are unsigned, wider ones signed little-endian.
    const int32_t bias = width == 1 ? 128 : 0;
    for (size_t at = 0; at + width <= count; at += width)
    {
        uint32_t value = 0;
        for (size_t b = 0; b < width; ++b)
            value |= uint32_t(bytes[at + b]) << (8 * b);
        // The bias is taken off so that the shift scales around silence. With 6 valid bits in 8, a
        // byte of 130 is 2 above the middle and becomes 8 above, 136; a 20-bit 0x12345 in 24 bits
        // becomes 0x123450.
        value = uint32_t((int64_t(value) - bias) << m_shift) + uint32_t(bias);
        for (size_t b = 0; b < width; ++b)
            bytes[at + b] = uint8_t(value >> (8 * b));
    }
}

int KvPlayerSource::Read(std::vector<uint8_t>& buffer)
{
    if (!m_input)
        return -1;
    const size_t width = m_format.format.bitsPerSample / 8;
    for (;;)
    {
        // The bytes left over last time go to the front, and the plug-in reads in behind them.
        buffer.assign(m_carry.begin(), m_carry.end());
        const size_t kept = buffer.size();
        buffer.resize(kept + kReadBytes);
        const int got = m_input->Read(buffer.data() + kept, kReadBytes);
        if (got < 0)
            return -1;
        const size_t total = kept + size_t(got);
        // With 3-byte samples, 65,536 bytes give 65,535 whole and 1 carried; the next full read
        // makes 65,537, of which 2 are carried.
        const size_t whole = total / width * width;
        m_carry.assign(buffer.begin() + long(whole), buffer.begin() + long(total));
        buffer.resize(whole);
        if (got == 0)
        {
            // A sample cut short at the end is not audio.
            if (!m_carry.empty())
                return -1;
            return 0;
        }
        // Less than one sample has come so far; returning 0 here would tell the caller that the
        // source has ended.
        if (whole == 0)
            continue;
        if (m_shift > 0)
            Justify(buffer.data(), whole);
        return int(whole);
    }
}
