/*
 * Stateless helpers that turn decoded samples into PCM bytes, and host texts into file paths and
 * comment keys. PackSamples takes the sample width from ContainerBytes and leaves the work to the
 * Interleave instance of that width. For a path that SplitTrackPath finds to name a track,
 * MapFieldToKey has to come before AddTrackSuffix: "Name" becomes TITLE and then TITLE[3], whereas
 * "Name[3]" would match no row of the map.
 */
#include "plugins/flac/CDecoderCommon.h"

namespace flacsource {

namespace {

const wchar_t kTrackMark[] = L".flac;";
// Counts the semicolon. For "a.flac;3" the mark is found at 1, the number starts at 7 and the path
// is the first 6 characters, "a.flac".
const int kTrackMarkLength = 6;

struct KeyMapping
{
    const wchar_t* name;
    const wchar_t* key;
};
// In this order, each on the result of the one before.
const KeyMapping kKeyMap[] = {
    {L"Name", L"TITLE"},
    {L"Track #", L"TRACKNUMBER"},
    {L"Replay Gain", L"replaygain_track_gain"},
    {L"Peak Level", L"replaygain_track_peak"},
    {L"Disc #", L"DISCNUMBER"},
    {L"ORGANIZATION", L"KV_ORGANIZATION"},
    {L"Publisher", L"ORGANIZATION"},
    {L"Embedded CUE", L"cuesheet"},
};

// Holds host names as well as comment keys, so that a name gets its suffix whether or not it was
// mapped before.
const wchar_t* const kPerTrackKeys[] = {L"Name", L"Track #", L"Artist", L"Genre", L"Lyrics", L"TITLE",
                                        L"TRACKNUMBER"};

template <int Width>
void Interleave(const int32_t* const channels[], uint32_t samples, uint32_t channelCount, int32_t bias, KvByte* out)
{
    for (uint32_t i = 0; i < samples; ++i)
        for (uint32_t c = 0; c < channelCount; ++c)
        {
            // The sum is unsigned because it may wrap, which signed arithmetic must not: -1 with
            // bias 128 gives 127, -128 gives 0.
            const uint32_t v = uint32_t(channels[c][i]) + uint32_t(bias);
            out[0] = KvByte(v);
            if (Width > 1)
                out[1] = KvByte(v >> 8);
            if (Width > 2)
                out[2] = KvByte(v >> 16);
            if (Width > 3)
                out[3] = KvByte(v >> 24);
            out += Width;
        }
}

} // namespace

uint32_t CDecoderCommon::ContainerBytes(uint32_t bitsPerSample)
{
    // 20 bits give 27 / 8 = 3 bytes; 33 bits give 5, which is refused as 0.
    const uint32_t bytes = (bitsPerSample + 7) / 8;
    return bytes <= 4 ? bytes : 0;
}

bool CDecoderCommon::PackSamples(const int32_t* const channels[], uint32_t samples, bool unsigned8,
                                 uint32_t channelCount, uint32_t bitsPerSample, KvByte* destination,
                                 uint32_t* bytesWritten)
{
    const uint32_t width = ContainerBytes(bitsPerSample);
    if (width == 0 || !channels || !destination)
        return false;
    switch (width)
    {
    case 1:
        // Adding 128 modulo 256 is the same byte as subtracting it.
        Interleave<1>(channels, samples, channelCount, unsigned8 ? 128 : 0, destination);
        break;
    case 2:
        Interleave<2>(channels, samples, channelCount, 0, destination);
        break;
    case 3:
        Interleave<3>(channels, samples, channelCount, 0, destination);
        break;
    // Only width 4 gets here: 0 was turned away above and ContainerBytes returns no more than 4.
    default:
        Interleave<4>(channels, samples, channelCount, 0, destination);
        break;
    }
    // The count is optional. The caller's buffer must hold this many bytes, as no size is passed
    // in: 4096 samples of 2 channels at 24 bits take 24576.
    if (bytesWritten)
        *bytesWritten = samples * channelCount * width;
    return true;
}

bool CDecoderCommon::SplitTrackPath(const KvString& text, KvString& path, int& trackNumber)
{
    const int at = text.Find(kTrackMark);
    if (at < 0)
    {
        path = text;
        trackNumber = -1;
        return false;
    }
    trackNumber = text.MidFrom(at + kTrackMarkLength).ToInt();
    path = text.Left(at + kTrackMarkLength - 1);
    return true;
}

KvString CDecoderCommon::MapFieldToKey(const KvString& name)
{
    KvString key = name;
    // The loop goes on after a match, so the row for ORGANIZATION must stay above the one for
    // Publisher; the other way round Publisher would end at KV_ORGANIZATION.
    for (const KeyMapping& mapping : kKeyMap)
        if (key.CompareNoCase(mapping.name) == 0)
            key = mapping.key;
    return key;
}

KvString CDecoderCommon::AddTrackSuffix(const KvString& key, int trackNumber)
{
    for (const wchar_t* perTrack : kPerTrackKeys)
        if (key.CompareNoCase(perTrack) == 0)
            return key + KvString::MakeFormatted(L"[%d]", trackNumber);
    return key;
}

} // namespace flacsource
