// dsd-gen: writes a DSF or DSDIFF test file of modulated signals.
//
//   dsd-gen --out FILE [--format dsf|dff] [--rate 64|128] [--channels N]
//           [--seconds S | --bytes N] [--signal SIGNAL]... [--seed N]
//           [--block-size N] [--dst FORM [--dst-checksums] [--dst-frames DIR]]
//
// The format follows the file's extension unless given. SIGNAL is
// "sine[:FREQ[:AMP]]", "silence", "idle" (0x69 bytes), "noise[:AMP]" or
// "random" (bits that skip the modulator); the first --signal feeds channel
// 1, the next channel 2, and the last one the rest (sines moved up by 1.5 per
// channel). Defaults: DSD64, 2 channels, 1 second, sine:1000:0.5, seed 1,
// DSF blocks of 4096 bytes.
//
// --dst writes a DST-compressed DSDIFF file instead, its frames in FORM (see
// tools/dsd-gen/lib/CDstForm.h; "" is the default form); --dst-checksums adds
// a "DSTC" chunk after every frame. --dst-frames also writes every frame to
// DIR/frame-NNNNN.dst, led by one byte that names the shape as the DST fuzz
// target reads it: channels - 1, plus 8 for DSD128.
#include "tools/dsd-gen/lib/CDffWriter.h"
#include "tools/dsd-gen/lib/CDsdModulator.h"
#include "tools/dsd-gen/lib/CDsfWriter.h"
#include "tools/dsd-gen/lib/CDstDffWriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const int kMaxChannels = 6;
// A day of DSD128 is already far beyond what a test needs.
const double kMaxSeconds = 86400.0;

int Usage(const char* why)
{
    std::fprintf(stderr, "dsd-gen: %s\n", why);
    std::fprintf(stderr,
                 "usage: dsd-gen --out FILE [--format dsf|dff] [--rate 64|128] [--channels N]\n"
                 "               [--seconds S | --bytes N] [--signal SIGNAL]... [--seed N] [--block-size N]\n"
                 "               [--dst FORM [--dst-checksums] [--dst-frames DIR]]\n"
                 "SIGNAL: sine[:FREQ[:AMP]] | silence | idle | noise[:AMP] | random\n");
    return 2;
}

bool ParseUnsigned(const char* text, uint64_t& value)
{
    char* end = nullptr;
    if (!text || *text == 0 || *text == '-')
        return false;
    value = std::strtoull(text, &end, 10);
    return *end == 0;
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Each frame as a fuzz seed: the shape byte, then the frame.
bool WriteFrameSeeds(const std::string& dir, const std::vector<CDstEncodedFrame>& frames, int channels,
                     uint32_t rate)
{
    const uint8_t shape = uint8_t((channels - 1) + (rate == kDsd128Rate ? 8 : 0));
    for (size_t i = 0; i < frames.size(); ++i)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "/frame-%05u.dst", unsigned(i));
        std::FILE* f = std::fopen((dir + name).c_str(), "wb");
        if (!f)
            return false;
        const bool ok = std::fputc(shape, f) != EOF &&
                        std::fwrite(frames[i].bytes.data(), 1, frames[i].bytes.size(), f) == frames[i].bytes.size();
        if (std::fclose(f) != 0 || !ok)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string out;
    std::string format;
    uint32_t rate = kDsd64Rate;
    uint64_t channels = 2;
    double seconds = 1.0;
    uint64_t bytes = 0;
    bool haveBytes = false;
    uint64_t seed = 1;
    uint64_t blockSize = CDsfWriter::DefaultBlockSize;
    std::vector<CDsdSignal> signals;
    bool dst = false;
    CDstForm form;
    bool checksums = false;
    std::string frameDir;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--help" || arg == "-h")
        {
            Usage("writes DSD test files");
            return 0;
        }
        if (arg == "--dst-checksums")
        {
            checksums = true;
            continue;
        }
        if (!value)
            return Usage(("missing value after " + arg).c_str());
        ++i;
        uint64_t number = 0;
        if (arg == "--out")
            out = value;
        else if (arg == "--format")
            format = value;
        else if (arg == "--rate")
        {
            if (std::string(value) == "64")
                rate = kDsd64Rate;
            else if (std::string(value) == "128")
                rate = kDsd128Rate;
            else
                return Usage("--rate is 64 or 128");
        }
        else if (arg == "--channels")
        {
            if (!ParseUnsigned(value, channels) || channels < 1 || channels > kMaxChannels)
                return Usage("--channels is 1 to 6");
        }
        else if (arg == "--seconds")
        {
            char* end = nullptr;
            seconds = std::strtod(value, &end);
            if (*end != 0 || !(seconds >= 0.0 && seconds <= kMaxSeconds))
                return Usage("--seconds is 0 to 86400");
        }
        else if (arg == "--bytes")
        {
            if (!ParseUnsigned(value, bytes))
                return Usage("--bytes is a byte count per channel");
            haveBytes = true;
        }
        else if (arg == "--seed")
        {
            if (!ParseUnsigned(value, seed))
                return Usage("--seed is a number");
        }
        else if (arg == "--block-size")
        {
            if (!ParseUnsigned(value, number) || number < 1 || number > (1u << 20))
                return Usage("--block-size is 1 to 1048576");
            blockSize = number;
        }
        else if (arg == "--dst")
        {
            std::string why;
            if (!CDstForm::Parse(value, form, &why))
                return Usage(why.c_str());
            dst = true;
        }
        else if (arg == "--dst-frames")
            frameDir = value;
        else if (arg == "--signal")
        {
            CDsdSignal signal;
            if (!CDsdSignal::Parse(value, signal))
                return Usage((std::string("bad signal ") + value).c_str());
            signals.push_back(signal);
        }
        else
            return Usage(("unknown option " + arg).c_str());
    }
    if (out.empty())
        return Usage("--out is needed");
    if (format.empty())
        format = EndsWith(out, ".dff") ? "dff" : EndsWith(out, ".dsf") ? "dsf" : "";
    if (format != "dsf" && format != "dff")
        return Usage("the format is dsf or dff");
    if ((dst && format != "dff") || (!dst && (checksums || !frameDir.empty())))
        return Usage("--dst writes DSDIFF files; --dst-checksums and --dst-frames go with it");
    if (signals.empty())
        signals.push_back(CDsdSignal());
    if (!haveBytes)
        bytes = static_cast<uint64_t>(std::llround(seconds * rate / 8.0));

    const CDsdAudio audio =
        MakeDsdAudio(signals.data(), int(signals.size()), int(channels), rate, bytes, seed);
    bool written = false;
    if (dst)
    {
        CDstDffWriter writer(audio, form);
        writer.SetChecksums(checksums);
        if (!writer.Problem().empty())
            return Usage(writer.Problem().c_str());
        const std::vector<CDstEncodedFrame> frames = writer.EncodeFrames();
        written = writer.WriteFramesFile(out, frames) && (frameDir.empty() || WriteFrameSeeds(frameDir, frames,
                                                                                          int(channels), rate));
        format = "dff (DST)";
    }
    else if (format == "dsf")
    {
        CDsfWriter writer(audio);
        writer.SetBlockSize(uint32_t(blockSize));
        written = writer.WriteFile(out);
    }
    else
    {
        written = CDffWriter(audio).WriteFile(out);
    }
    if (!written)
    {
        std::fprintf(stderr, "dsd-gen: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("%s: %s, %d channels, %u Hz, %llu bytes per channel\n", out.c_str(), format.c_str(),
                int(channels), unsigned(rate), static_cast<unsigned long long>(bytes));
    return 0;
}
