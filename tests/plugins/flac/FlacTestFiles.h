// FLAC files of the flacsource tests, made at test time by sox and flac, and
// what the reference tools say about them: flac's own decode, the blocks
// metaflac lists and where the audio frames start.
#pragma once

#include "plugins/common/PluginInstallTree.h"

#include "audioinfo/IFFBytes.h"
#include "plugins/flac/CConfigDialog.h"

#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace flactest {

using plugintest::ReadFile;
using plugintest::RunQuiet;
using plugintest::WriteFile;

// Whole bytes of one sample of a bit depth.
inline int ContainerBytes(int bits)
{
    return (bits + 7) / 8;
}

// sox's signal, a different one in each of up to six channels, as raw
// little-endian signed samples of the container width of bits.
inline std::string SoxRaw(const std::string& path, int rate, int bits, int channels, const char* seconds)
{
    const std::vector<std::string> args = {"sox", "-R", "-r", std::to_string(rate), "-c", std::to_string(channels),
                                           "-n", "-b", std::to_string(ContainerBytes(bits) * 8), "-e",
                                           "signed-integer", "-t", "raw", "-L", path, "synth", seconds,
                                           "sine", "300-3000", "sine", "500", "square", "200", "triangle", "350",
                                           "sawtooth", "440", "sine", "800", "vol", "0.9"};
    if (RunQuiet(args) != 0)
        return std::string();
    return ReadFile(path);
}

// A WAVE_FORMAT_EXTENSIBLE file whose samples (left-justified in their
// containers) carry validBits bits, which flac then encodes at that depth.
inline std::string ExtensibleWave(const std::string& samples, int rate, int channels, int validBits)
{
    using namespace ifftest;
    const unsigned width = unsigned(ContainerBytes(validBits));
    const unsigned align = width * unsigned(channels);
    const std::string pcmGuid("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 16);
    // The usual speakers: flac refuses more than two channels without them.
    const uint32_t mask = channels == 1 ? 0x4 : channels == 2 ? 0x3 : channels == 6 ? 0x3F : 0;
    const std::string fmt = LE16(0xFFFE) + LE16(unsigned(channels)) + LE32(uint32_t(rate)) +
                            LE32(uint32_t(rate) * align) + LE16(align) + LE16(width * 8) + LE16(22) +
                            LE16(unsigned(validBits)) + LE32(mask) + pcmGuid;
    return Riff(Chunk("fmt ", fmt) + Chunk("data", samples));
}

// Each little-endian sample of width bytes shifted by shift bits: right
// (arithmetically) when shift > 0, left when shift < 0.
inline std::string ShiftSamples(const std::string& bytes, int width, int shift)
{
    std::string out(bytes);
    for (size_t i = 0; i + size_t(width) <= out.size(); i += size_t(width))
    {
        int32_t v = 0;
        for (int b = 0; b < width; ++b)
            v |= int32_t(uint8_t(out[i + size_t(b)])) << (8 * b);
        v = int32_t(uint32_t(v) << (32 - 8 * width)) >> (32 - 8 * width);
        v = shift > 0 ? v >> shift : int32_t(uint32_t(v) << -shift);
        for (int b = 0; b < width; ++b)
            out[i + size_t(b)] = char(uint32_t(v) >> (8 * b));
    }
    return out;
}

// A FLAC file of sox's signal at any depth from 8 to 24 bits: sox makes the
// samples, flac encodes them (depths between whole bytes through a WAVE
// that names the valid bits). flacArgs go to flac. False when a tool failed.
inline bool MakeFlac(const std::string& path, int rate, int bits, int channels, const char* seconds = "0.3",
                     const std::vector<std::string>& flacArgs = {})
{
    const std::string raw = path + ".raw";
    const std::string wave = path + ".wav";
    std::string samples = SoxRaw(raw, rate, bits, channels, seconds);
    unlink(raw.c_str());
    if (samples.empty())
        return false;
    const int width = ContainerBytes(bits);
    const int spare = width * 8 - bits;
    // The low bits below the depth are zero, as in a file of that depth.
    if (spare > 0)
        samples = ShiftSamples(ShiftSamples(samples, width, spare), width, -spare);
    if (bits == 8)
        for (char& c : samples)
            c = char(uint8_t(c) ^ 0x80); // WAVE's 8-bit samples are unsigned
    WriteFile(wave, ExtensibleWave(samples, rate, channels, bits));
    std::vector<std::string> args = {"flac", "-s", "-f"};
    args.insert(args.end(), flacArgs.begin(), flacArgs.end());
    args.insert(args.end(), {wave, "-o", path});
    const bool ok = RunQuiet(args) == 0;
    unlink(wave.c_str());
    return ok;
}

// What flac decodes: raw little-endian signed samples for whole-byte depths.
// flac writes no raw output for the depths between; its WAVE output holds
// those samples at the top of their containers, so they are shifted back.
inline std::string FlacDecode(const std::string& path, int bits)
{
    const std::string out = path + ".decoded";
    const int width = ContainerBytes(bits);
    const int spare = width * 8 - bits;
    std::string bytes;
    if (spare == 0)
    {
        if (RunQuiet({"flac", "-s", "-d", "-f", "--force-raw-format", "--endian=little", "--sign=signed", path, "-o",
                      out}) == 0)
            bytes = ReadFile(out);
    }
    else if (RunQuiet({"flac", "-s", "-d", "-f", path, "-o", out}) == 0)
    {
        const std::string wave = ReadFile(out);
        const size_t data = wave.find("data");
        if (data != std::string::npos)
            bytes = ShiftSamples(wave.substr(data + 8), width, spare);
    }
    unlink(out.c_str());
    return bytes;
}

// One metadata block as metaflac lists it.
struct Block
{
    int type = -1;
    long long length = -1;
};

// The blocks metaflac lists, in file order.
inline std::vector<Block> ListBlocks(const std::string& path, const std::vector<std::string>& extra = {})
{
    std::vector<std::string> args = {"metaflac", "--list"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(path);
    const std::string listing = path + ".list";
    std::vector<Block> blocks;
    if (RunQuiet(args, listing) != 0)
        return blocks;
    std::istringstream lines(ReadFile(listing));
    unlink(listing.c_str());
    std::string line;
    while (std::getline(lines, line))
    {
        // A picture lists its own "type" too: the block's comes first. An
        // application block's data runs into the next block's first line.
        if (line.find("METADATA block #") != std::string::npos)
            blocks.push_back(Block());
        else if (blocks.empty())
            continue;
        else if (line.rfind("  type: ", 0) == 0 && blocks.back().type < 0)
            blocks.back().type = std::stoi(line.substr(8));
        else if (line.rfind("  length: ", 0) == 0 && blocks.back().length < 0)
            blocks.back().length = std::stoll(line.substr(10));
    }
    return blocks;
}

// The first frame's offset: "fLaC", then each block's 4-byte header and data.
inline long long FirstFrameOffset(const std::string& path)
{
    long long offset = 4;
    const std::vector<Block> blocks = ListBlocks(path);
    if (blocks.empty())
        return -1;
    for (const Block& block : blocks)
        offset += 4 + block.length;
    return offset;
}

inline long long FileSize(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (long long)st.st_size : -1;
}

inline ino_t Inode(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The bytes of the audio frames (from the first frame to the end).
inline std::string AudioFrames(const std::string& path)
{
    const long long offset = FirstFrameOffset(path);
    const std::string bytes = ReadFile(path);
    return offset > 0 && size_t(offset) <= bytes.size() ? bytes.substr(size_t(offset)) : std::string();
}

// flac -t: the stream decodes and its MD5 matches.
inline bool FlacTestPasses(const std::string& path)
{
    return RunQuiet({"flac", "-s", "-t", path}) == 0;
}

// The comments as metaflac exports them: "NAME=value" lines in block order.
inline std::string MetaflacTags(const std::string& path)
{
    const std::string out = path + ".tags";
    const std::string tags =
        RunQuiet({"metaflac", "--no-utf8-convert", "--export-tags-to=-", path}, out) == 0 ? ReadFile(out)
                                                                                          : "metaflac failed";
    unlink(out.c_str());
    return tags;
}

// The comments as mutagen reads them, in the same form as MetaflacTags.
inline std::string MutagenTags(const std::string& path)
{
    const std::string out = path + ".mutagen";
    const std::string script = "import sys\nfrom mutagen.flac import FLAC\n"
                               "for key, value in FLAC(sys.argv[1]).tags or []:\n"
                               "    sys.stdout.buffer.write((key + '=' + value + '\\n').encode('utf-8'))\n";
    const std::string tags =
        RunQuiet({"/usr/bin/python3", "-c", script, path}, out) == 0 ? ReadFile(out) : "mutagen failed";
    unlink(out.c_str());
    return tags;
}

// The fixture of the FLAC tests over any plug-in test fixture: files made
// in the test's folder, objects of the loaded plug-in opened on them, and
// the plug-in's settings, back to their defaults after each test.
template <class Base>
class FlacTestOf : public Base
{
protected:
    void TearDown() override
    {
        KvOptionsKey key(flacsource::CConfigDialog::SettingsKey);
        key.DeleteValue(L"Decode Through Errors");
        key.DeleteValue(L"Remove Image Block");
        Base::TearDown();
    }
    static void SetSetting(const wchar_t* name, int value)
    {
        KvOptionsKey key(flacsource::CConfigDialog::SettingsKey);
        ASSERT_TRUE(key.WriteInt(name, value));
    }
    // A stereo 16-bit file at 44,100 Hz (frames of 4,096 samples).
    std::string MakeStereo(const std::string& name, const std::vector<std::string>& flacArgs = {},
                           const char* seconds = "0.5")
    {
        const std::string path = this->File(name);
        EXPECT_TRUE(MakeFlac(path, 44100, 16, 2, seconds, flacArgs)) << name;
        return path;
    }
    std::unique_ptr<IKvAudioInput> OpenInput(const std::string& path)
    {
        std::unique_ptr<IKvAudioInput> input = this->Plugin("flac").Input();
        EXPECT_TRUE(input);
        if (input)
        {
            EXPECT_EQ(0, input->Open(plugintest::Wide(path))) << path;
        }
        return input;
    }
    std::unique_ptr<IKvAudioFileInfo> OpenInfo(const std::string& path, int expect = 1)
    {
        std::unique_ptr<IKvAudioFileInfo> info = this->Plugin("flac").FileInfo();
        EXPECT_TRUE(info);
        if (info)
        {
            EXPECT_EQ(expect, info->Open(plugintest::Wide(path))) << path;
        }
        return info;
    }
};

typedef FlacTestOf<plugintest::PluginTest> FlacTest;

} // namespace flactest
