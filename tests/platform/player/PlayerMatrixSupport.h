// What the conversion tests make and measure: short multichannel source files
// of every kind the store sells, made by ffmpeg, sox and flac in the layouts
// those formats know and tagged by mutagen as a store tags them; a
// conversion with the worker's own tag copy; and what ffmpeg, ffprobe and
// mutagen then read back.
#pragma once

#include "PlayerTestSupport.h"

#include "common/KvChannelCompare.h"

#include "downloader/QuorvanDownloadThread.h"
#include "settings/KvDllString.h"

#include <cmath>
#include <cstring>

namespace playertest {

using kvtest::BestOffset;
using kvtest::ChannelDifference;

// How the samples of a source kind are stored.
enum class Samples
{
    Integer,   // 16 or 24 bits
    Integer32, // 32-bit integers
    Float,     // 32-bit floats
    Aac        // lossy: decoded to doubles
};

// Where the speakers of a kind come from.
enum class Speakers
{
    Flac,     // the channel assignment of FLAC, which names no others
    Alac,     // Apple Lossless' default layouts
    Aac,      // AAC's channel configurations
    Declared, // the WAV file's channel mask, as ffmpeg writes it
    None      // AIFF without a channel layout chunk: none declared
};

struct SourceKind
{
    const char* name;
    // The file type the worker gives the download ("FileType").
    const char* type;
    Samples samples;
    int bits;
    Speakers speakers;
};

const SourceKind kSourceKinds[] = {
    // flac names the speakers of the WAV it encodes where they are not
    // those of its channel assignment (5.0 and 5.1 with the pair at the back).
    {"flac16", "flac", Samples::Integer, 16, Speakers::Declared},
    {"flac24", "flac", Samples::Integer, 24, Speakers::Declared},
    {"wav16", "wav", Samples::Integer, 16, Speakers::Declared},
    {"wav24", "wav", Samples::Integer, 24, Speakers::Declared},
    {"wav32", "wav", Samples::Integer32, 32, Speakers::Declared},
    {"wavfloat", "wav", Samples::Float, 32, Speakers::Declared},
    {"aiff16", "aiff", Samples::Integer, 16, Speakers::None},
    {"aiff32", "aiff", Samples::Integer32, 32, Speakers::None},
    {"aifffloat", "aiff", Samples::Float, 32, Speakers::None},
    {"alac", "m4a", Samples::Integer, 16, Speakers::Alac},
    {"aac", "m4a", Samples::Aac, 64, Speakers::Aac},
};

const int kChannelCounts[] = {1, 2, 3, 5, 6, 8};

struct TargetKind
{
    const wchar_t* encoder;
    const char* extension;
    // The file type the worker gives the output.
    const char* type;
};

const TargetKind kTargets[] = {
    {L"FLAC Encoder", "flac", "flac"},
    {L"Apple Lossless Audio Codec (ALAC)", "m4a", "m4a"},
    {L"Uncompressed Wave", "wav", "wav"},
    {L"AIFF Encoder", "aiff", "aiff"},
};

// ffprobe's names of the channel masks of these tests.
inline std::string LayoutName(uint32_t mask, int channels)
{
    switch (mask)
    {
    case 0x4:
        return "mono";
    case 0x3:
        return "stereo";
    case 0x7:
        return "3.0";
    case 0x37:
        return "5.0";
    case 0x607:
        return "5.0(side)";
    case 0x3F:
        return "5.1";
    case 0x60F:
        return "5.1(side)";
    case 0x63F:
        return "7.1";
    case 0xFF:
        return "7.1(wide)";
    default:
        // A header that names no speakers: ffprobe says so, or takes the
        // plain layout of one and two channels as the implied one.
        return channels == 1 ? "mono" : channels == 2 ? "stereo" : "unknown";
    }
}

// The speakers a kind's files carry, by channel count.
inline uint32_t SpeakersOf(Speakers speakers, int channels)
{
    static const uint32_t kFlac[9] = {0, 0x4, 0x3, 0x7, 0x33, 0x607, 0x60F, 0x70F, 0x63F};
    static const uint32_t kAlac[9] = {0, 0x4, 0x3, 0x7, 0x107, 0x37, 0x3F, 0x13F, 0xFF};
    static const uint32_t kAac[9] = {0, 0x4, 0x3, 0x7, 0x107, 0x37, 0x3F, 0, 0x63F};
    if (channels < 1 || channels > 8)
        return 0;
    switch (speakers)
    {
    case Speakers::Flac:
        return kFlac[channels];
    case Speakers::Alac:
        return kAlac[channels];
    case Speakers::Aac:
    case Speakers::Declared:
        return kAac[channels];
    case Speakers::None:
        break;
    }
    return 0;
}

// The ffmpeg layout a source of the kind is made in.
inline std::string MadeLayout(Speakers speakers, int channels)
{
    const uint32_t mask = SpeakersOf(speakers == Speakers::None ? Speakers::Declared : speakers, channels);
    return LayoutName(mask, channels);
}

// A different tone in every channel with a little noise under it, so every
// bit of a deep sample counts; the LFE channel of a layout with one (the
// fourth of 5.1 and 7.1) gets a low tone that AAC keeps.
inline std::string SignalOf(const std::string& layout, int channels, double seconds)
{
    std::string exprs;
    const bool lfe = layout == "5.1" || layout == "7.1" || layout == "7.1(wide)";
    for (int i = 0; i < channels; ++i)
    {
        const int hertz = lfe && i == 3 ? 60 : 300 + 170 * i;
        exprs += (i ? "|" : "") + std::string("0.45*sin(2*PI*") + std::to_string(hertz) +
                 "*t)+0.04*(random(0)-0.5)";
    }
    return "aevalsrc=exprs=" + exprs + ":s=44100:d=" + std::to_string(seconds) + ":c=" + layout;
}

inline std::string PlayerTagsScript()
{
    return std::string(KV_PLAYER_TEST_DIR) + "/player_tags.py";
}

// A 16 by 12 PNG picture.
inline bool MakePicture(const std::string& path)
{
    return RunQuiet({"convert", "-size", "16x12", "xc:#3060c0", path}) == 0;
}

// Makes a source of the kind and channel count at path (without extension;
// the answer is the file made, empty when a tool failed) and tags it with
// the nine fields, the date given, and the picture as its cover.
inline std::string MakeTaggedSource(const SourceKind& kind, int channels, const std::string& base,
                                    const std::string& picture, const std::string& date, double seconds = 0.25)
{
    const std::string layout = MadeLayout(kind.speakers, channels);
    const std::string signal = SignalOf(layout, channels, seconds);
    auto ffmpeg = [&](const std::vector<std::string>& codec, const std::string& out) {
        std::vector<std::string> args = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", signal};
        args.insert(args.end(), codec.begin(), codec.end());
        args.push_back(out);
        return RunQuiet(args) == 0;
    };
    const std::string name = kind.name;
    std::string path;
    bool made = false;
    if (name == "flac16" || name == "flac24")
    {
        // flac takes the speakers of the WAV ffmpeg writes.
        const std::string wav = base + ".wav";
        path = base + ".flac";
        made = ffmpeg({"-c:a", kind.bits == 24 ? "pcm_s24le" : "pcm_s16le"}, wav) &&
               RunQuiet({"flac", "-s", "-f", "--no-padding", wav, "-o", path}) == 0;
    }
    else if (std::string(kind.type) == "wav")
    {
        const char* codec = kind.samples == Samples::Float ? "pcm_f32le"
                            : kind.bits == 32               ? "pcm_s32le"
                            : kind.bits == 24               ? "pcm_s24le"
                                                            : "pcm_s16le";
        path = base + ".wav";
        made = ffmpeg({"-c:a", codec}, path);
    }
    else if (std::string(kind.type) == "aiff")
    {
        // sox writes AIFF (AIFF-C for floats) without a layout chunk.
        const std::string wav = base + "-sox.wav";
        path = base + ".aiff";
        const char* codec = kind.samples == Samples::Float ? "pcm_f32le" : kind.bits == 32 ? "pcm_s32le" : "pcm_s16le";
        std::vector<std::string> sox = {"sox", "-R", wav};
        if (kind.samples == Samples::Float)
            sox.insert(sox.end(), {"-e", "floating-point", "-b", "32", "-t", "aifc"});
        sox.push_back(path);
        made = ffmpeg({"-c:a", codec}, wav) && RunQuiet(sox) == 0;
    }
    else if (name == "alac")
    {
        path = base + ".m4a";
        made = ffmpeg({"-c:a", "alac", "-sample_fmt", "s16p"}, path);
    }
    else if (name == "aac")
    {
        path = base + ".m4a";
        made = ffmpeg({"-c:a", "aac", "-aac_pns", "0", "-b:a", std::to_string(64 * channels) + "k"}, path);
    }
    made = made && RunQuiet({"/usr/bin/python3", PlayerTagsScript(), "write", path, picture, date}) == 0;
    return made ? path : std::string();
}

// A stereo DSF file of tools/dsd-gen at path (without extension), tagged as
// MakeTaggedSource tags; the file made, empty when a tool failed.
inline std::string MakeTaggedDsf(const std::string& base, const std::string& picture, const std::string& date,
                                 double seconds = 0.25)
{
    const std::string path = base + ".dsf";
    const bool made = RunQuiet({KV_DSD_GEN, "--out", path, "--seconds", std::to_string(seconds), "--signal",
                                "sine:440:0.4", "--signal", "sine:660:0.4"}) == 0 &&
                      RunQuiet({"/usr/bin/python3", PlayerTagsScript(), "write", path, picture, date}) == 0;
    return made ? path : std::string();
}

// The samples ffmpeg decodes: integers as left-justified 32-bit values,
// everything else as doubles; empty when ffmpeg failed.
inline std::vector<double> DecodedSamples(const std::string& path, bool asDoubles, const std::string& scratch)
{
    std::vector<double> out;
    // This ffmpeg decodes FLAC of at most 24 bits: flac decodes FLAC, into
    // a WAV file that ffmpeg then reads.
    std::string input = path;
    if (path.size() > 5 && path.compare(path.size() - 5, 5, ".flac") == 0)
    {
        input = scratch + ".wav";
        if (RunQuiet({"flac", "-s", "-d", "-f", path, "-o", input}) != 0)
            return out;
    }
    const int decoded =
        RunQuiet({"ffmpeg", "-v", "error", "-y", "-i", input, "-f", asDoubles ? "f64le" : "s32le", scratch});
    if (input != path)
        std::remove(input.c_str());
    if (decoded != 0)
        return out;
    const std::string bytes = ReadFile(scratch);
    std::remove(scratch.c_str());
    const size_t width = asDoubles ? 8 : 4;
    out.resize(bytes.size() / width);
    for (size_t i = 0; i < out.size(); ++i)
    {
        if (asDoubles)
            std::memcpy(&out[i], bytes.data() + i * 8, 8);
        else
        {
            int32_t v;
            std::memcpy(&v, bytes.data() + i * 4, 4);
            out[i] = double(v);
        }
    }
    return out;
}

// ffprobe's channel layout of the first audio stream; for the headers of
// one and two channels that name no speakers (the plain WAV and AIFF ones)
// it says "unknown", which is taken as the layout they imply.
inline std::string ProbedLayout(const std::string& path)
{
    const std::string out = path + ".layout";
    if (RunQuiet({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "stream=channels,channel_layout",
                  "-of", "csv=p=0", path},
                 out) != 0)
        return "<ffprobe failed>";
    std::string text = ReadFile(out);
    std::remove(out.c_str());
    while (!text.empty() && (text.back() == '\n' || text.back() == ','))
        text.pop_back();
    const size_t comma = text.find(',');
    const std::string layout = comma == std::string::npos ? text : text.substr(comma + 1);
    if (layout == "unknown" && (text.compare(0, 2, "1,") == 0 || text.compare(0, 2, "2,") == 0))
        return LayoutName(0, text[0] - '0');
    return layout;
}

// What mutagen reads of each file: field name to value, and "cover" to the
// picture's size ("0" for none).
inline std::map<std::string, std::map<std::string, std::string>> MutagenTags(const std::vector<std::string>& paths,
                                                                             const std::string& scratch)
{
    std::map<std::string, std::map<std::string, std::string>> tags;
    std::vector<std::string> args = {"/usr/bin/python3", PlayerTagsScript(), "read"};
    args.insert(args.end(), paths.begin(), paths.end());
    if (RunQuiet(args, scratch) != 0)
        return tags;
    std::istringstream lines(ReadFile(scratch));
    std::string current;
    for (std::string line; std::getline(lines, line);)
    {
        if (line.compare(0, 3, "== ") == 0)
            current = line.substr(3);
        else if (line.find('=') != std::string::npos)
            tags[current][line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    }
    return tags;
}

// The nine fields mutagen should find after a copy, the date as its year.
inline std::map<std::string, std::string> ExpectedFields(const std::string& date)
{
    return {{"artist", "Mira Calder \xC3\xA9"}, {"album", "Harbor Lights"},   {"name", "Movement \xC3\xBC" "ber"},
            {"date", date.substr(0, 4)},        {"genre", "Ambient"},         {"track", "5"},
            {"disc", "2"},                      {"composer", "Ana Ortiz"}, {"albumartist", "Various Artists"}};
}

// A file name with its type in "FileType", as the worker names downloads
// and conversion outputs.
inline std::wstring Typed(const std::string& path, const std::string& type)
{
    KvFilename name(Wide(path));
    name.SetProperty(L"FileType", Wide(type));
    return std::wstring(name.GetXMLFNText().GetString());
}

// One conversion as the download worker runs it: the player's encoder, then
// the worker's copy of the tags and the cover through two analyzers. The
// encoder's last error when it fails, "tags not saved" when the copy did not
// reach the file, else empty.
inline std::string ConvertLikeTheWorker(const std::string& source, const std::string& sourceType,
                                        const std::string& output, const TargetKind& target)
{
    std::unique_ptr<IKvPlayerEncoder> encoder(CreatePlayerEncoder());
    if (!encoder || !encoder->Initialize(0))
        return "no encoder";
    const std::wstring from = Typed(source, sourceType);
    if (encoder->Convert(from.c_str(), Wide(output), 2, nullptr, nullptr, target.encoder, L"File Conversion", 0) != 1)
    {
        KvString error;
        KvDllString out(error);
        encoder->GetProperty(L"Last Error", out);
        return "conversion failed: " + Utf8(error);
    }
    std::unique_ptr<IKvPlayerTagAnalyzer> sourceTags(CreatePlayerTagAnalyzer());
    std::unique_ptr<IKvPlayerTagAnalyzer> outputTags(CreatePlayerTagAnalyzer());
    const std::wstring to = Typed(output, target.type);
    if (!sourceTags || !outputTags || sourceTags->Open(from.c_str()) != 1 || outputTags->Open(to.c_str()) != 1 ||
        !sourceTags->GetTags(0) || !outputTags->GetTags(0))
        return "no analyzers";
    return QuorvanDownloadThread::CopyTags(*sourceTags->GetTags(0), *outputTags->GetTags(0), KvString())
               ? std::string()
               : std::string("tags not saved");
}

} // namespace playertest
