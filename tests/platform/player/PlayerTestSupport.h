// Helpers of the player tests: the plug-in install tree with the player and
// image libraries linked in beside the tool library, source files made by
// sox, flac and ffmpeg, and what ffmpeg and ffprobe say of a file.
#pragma once

#include "plugins/common/PluginInstallTree.h"
#include "system/IKvPlayer.h"
#include "system/KvFilename.h"

#include <cstdio>
#include <map>

namespace playertest {

using namespace plugintest;

// The player library's objects, deleted at the end.
using EncoderPtr = std::unique_ptr<IKvPlayerEncoder>;
using AnalyzerPtr = std::unique_ptr<IKvPlayerTagAnalyzer>;

class PlayerTest : public PluginTest
{
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        if (HasFatalFailure())
            return;
        // The forwarders load from the install folder.
        for (const char* name : {"libKvPlayer.so", "libKvImage.so"})
        {
            const std::string to = Tree().Install() + name;
            std::error_code error;
            if (!std::filesystem::exists(to))
                std::filesystem::create_symlink(std::string(KV_BUILD_LIB_DIR) + name, to, error);
        }
    }

    // A source file: kind is "flac16", "flac20", "wav8", "wav16", "wav24", "wav6",
    // "wavfloat", "aiff" or "m4a" (Apple Lossless by ffmpeg).
    std::string MakeSource(const std::string& kind)
    {
        const std::string noise = kind == "wav6" ? "0.3" : "0.5";
        auto sox = [&](const std::string& out, const std::vector<std::string>& format,
                       const std::vector<std::string>& after) {
            std::vector<std::string> args = {"sox", "-R", "-n", "-r", "44100"};
            args.insert(args.end(), format.begin(), format.end());
            args.push_back(out);
            for (const char* word : {"synth", "0.7", "whitenoise", "vol", "0.5"})
                args.push_back(word);
            args.insert(args.end(), after.begin(), after.end());
            return RunQuiet(args) == 0;
        };
        const std::string path = File("source-" + kind);
        bool made = false;
        if (kind == "flac16")
            made = sox(path + ".flac", {"-b", "16", "-c", "2"}, {});
        else if (kind == "flac20")
        {
            // sox keeps 20 bits of precision in a 24-bit WAV that is then
            // marked as carrying 20 valid bits, which flac writes as 20-bit.
            const std::string wav = path + ".wav";
            made = sox(wav, {"-b", "24", "-c", "2"}, {"dither", "-p", "20"});
            std::string bytes = ReadFile(wav);
            made = made && bytes.size() > 40 && bytes.compare(20, 2, "\xFE\xFF", 2) == 0;
            if (made)
            {
                bytes[38] = 20;
                WriteFile(wav, bytes);
                made = RunQuiet({"flac", "-s", "-f", wav, "-o", path + ".flac"}) == 0;
            }
        }
        else if (kind == "wav8")
            made = sox(path + ".wav", {"-b", "8", "-c", "2"}, {});
        else if (kind == "wav16")
            made = sox(path + ".wav", {"-b", "16", "-c", "2"}, {});
        else if (kind == "wav24")
            made = sox(path + ".wav", {"-b", "24", "-c", "2"}, {});
        else if (kind == "wav6")
            made = sox(path + ".wav", {"-b", "16", "-c", "6"}, {});
        else if (kind == "wavfloat")
            made = sox(path + ".wav", {"-b", "32", "-e", "floating-point", "-c", "2"}, {});
        else if (kind == "aiff")
            made = sox(path + ".aiff", {"-b", "16", "-c", "2"}, {});
        else if (kind == "m4a")
        {
            const std::string wav = path + ".wav";
            made = sox(wav, {"-b", "16", "-c", "2"}, {}) &&
                   RunQuiet({"ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "alac", path + ".m4a"}) == 0;
        }
        EXPECT_TRUE(made) << kind;
        return path + "." + Extension(kind);
    }
    static std::string Extension(const std::string& kind)
    {
        if (kind.compare(0, 4, "flac") == 0)
            return "flac";
        if (kind.compare(0, 3, "wav") == 0)
            return "wav";
        return kind;
    }

    // A downloaded file as the worker has it: a temporary name without the
    // extension, the type in "FileType".
    std::string AsDownload(const std::string& path, const std::string& type)
    {
        const std::string temporary = path + ".download";
        std::error_code error;
        std::filesystem::copy_file(path, temporary, std::filesystem::copy_options::overwrite_existing, error);
        EXPECT_FALSE(error);
        KvFilename name(Wide(temporary));
        name.SetProperty(L"FileType", Wide(type));
        return Utf8(name.GetXMLFNText());
    }
};

// MD5 of the samples as ffmpeg decodes them to 32-bit integers (depths
// that fill less than their container compare alike).
inline std::string PcmMd5(const std::string& path)
{
    const std::string out = path + ".pcm";
    if (RunQuiet({"ffmpeg", "-v", "error", "-y", "-i", path, "-f", "s32le", out}) != 0)
        return "<ffmpeg failed>";
    const std::string sum = out + ".md5";
    RunQuiet({"md5sum", "-b", out}, sum);
    std::remove(out.c_str());
    return ReadFile(sum).substr(0, 32);
}

// "codec rate channels bits" of the first audio stream, as ffprobe reports
// them (bits: the raw sample bits when given, else the coded ones).
inline std::string Probe(const std::string& path)
{
    const std::string out = path + ".probe";
    if (RunQuiet({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                  "stream=codec_name,sample_rate,channels,bits_per_sample,bits_per_raw_sample", "-of",
                  "default=noprint_wrappers=1", path},
                 out) != 0)
        return "<ffprobe failed>";
    std::istringstream lines(ReadFile(out));
    std::map<std::string, std::string> values;
    for (std::string line; std::getline(lines, line);)
    {
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    std::string bits = values["bits_per_raw_sample"];
    if (bits.empty() || bits == "N/A" || bits == "0")
        bits = values["bits_per_sample"];
    return values["codec_name"] + " " + values["sample_rate"] + " " + values["channels"] + " " + bits;
}

inline std::string Text(const KvString& text)
{
    return Utf8(text);
}

} // namespace playertest
