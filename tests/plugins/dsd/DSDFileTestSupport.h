// Helpers of the DSD reader tests: DSF and DSDIFF files of tools/dsd-gen's
// writers in memory or on disk, hand-shaped files around sound data built
// with the byte builders of the audio file tests, the reader opened over an
// exact-size memory reader, the output read whole in pieces of a given size,
// and ffmpeg's decoding of a file as doubles.
#pragma once

#include "plugins/dsd/CDSDFile.h"
#include "plugins/dsd/KvDSDSettings.h"
#include "tools/dsd-gen/lib/CDffWriter.h"
#include "tools/dsd-gen/lib/CDsdModulator.h"
#include "tools/dsd-gen/lib/CDsfWriter.h"
#include "tools/dsd-gen/lib/CDstDffWriter.h"

#include "DSDPoolTestSupport.h"
#include "audioinfo/IFFBytes.h"
#include "common/KvMemoryReader.h"
#include "common/KvStringTestSupport.h"

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace dsdfile {

using namespace ifftest;

// Channel 1 a sine, channel 2 noise, the rest further sines.
inline CDsdAudio Audio(int channels, uint32_t rate, uint64_t bytesPerChannel, uint64_t seed = 3)
{
    CDsdSignal signals[2];
    CDsdSignal::Parse("sine:1000:0.5", signals[0]);
    CDsdSignal::Parse("noise:0.3", signals[1]);
    return MakeDsdAudio(signals, 2, channels, rate, bytesPerChannel, seed);
}

inline std::string Dsf(const CDsdAudio& audio, uint32_t blockSize = CDsfWriter::DefaultBlockSize)
{
    std::ostringstream out;
    CDsfWriter writer(audio);
    writer.SetBlockSize(blockSize);
    EXPECT_TRUE(writer.Write(out));
    return out.str();
}

inline std::string Dff(const CDsdAudio& audio)
{
    std::ostringstream out;
    EXPECT_TRUE(CDffWriter(audio).Write(out));
    return out.str();
}

inline std::string DstDff(const CDsdAudio& audio, const std::string& form = "")
{
    CDstForm parsed;
    EXPECT_TRUE(CDstForm::Parse(form, parsed));
    CDstDffWriter writer(audio, parsed);
    EXPECT_EQ("", writer.Problem());
    std::ostringstream out;
    EXPECT_TRUE(writer.Write(out));
    return out.str();
}

// The channels' bytes interleaved, as a DSDIFF file holds them.
inline std::string Interleaved(const CDsdAudio& audio)
{
    std::string bytes;
    for (size_t b = 0; b < audio.BytesPerChannel(); ++b)
    {
        for (const std::vector<uint8_t>& c : audio.channels)
            bytes += char(c[b]);
    }
    return bytes;
}

// A DSF file around the given sound data: the header (metadata offset as
// given), the fmt chunk and the data chunk.
struct DsfShape
{
    uint32_t channels = 2;
    uint32_t rate = 2822400;
    uint32_t bits = 1;
    uint32_t blockSize = 4096;
    uint64_t metadataOffset = 0;
    std::string metadata;
};

inline std::string HandDsf(const DsfShape& s, const std::string& data)
{
    const std::string fmt = "fmt " + LE64(52) + LE32(1) + LE32(0) + LE32(2) + LE32(s.channels) + LE32(s.rate) +
                            LE32(s.bits) + LE64(data.size() * 8 / (s.channels ? s.channels : 1)) +
                            LE32(s.blockSize) + LE32(0);
    const std::string body = fmt + "data" + LE64(12 + data.size()) + data;
    const uint64_t total = 28 + body.size() + s.metadata.size();
    uint64_t offset = s.metadataOffset;
    if (!s.metadata.empty() && offset == 0)
        offset = 28 + body.size();
    return "DSD " + LE64(28) + LE64(total) + LE64(offset) + body + s.metadata;
}

// A DSDIFF chunk: identifier, 64-bit size, body (no pad byte).
inline std::string DffChunk(const std::string& id, const std::string& body)
{
    return id + BE64(body.size()) + body;
}

inline std::string DffProp(const std::string& subChunks)
{
    return DffChunk("PROP", "SND " + subChunks);
}

inline std::string DffForm(const std::string& chunks)
{
    return "FRM8" + BE64(4 + chunks.size()) + "DSD " + chunks;
}

inline std::string Fs(uint32_t rate)
{
    return DffChunk("FS  ", BE32(rate));
}

inline std::string Chnl(unsigned channels)
{
    std::string ids;
    for (unsigned c = 0; c < channels; ++c)
        ids += "C" + std::string(1, char('0' + c / 100 % 10)) + char('0' + c / 10 % 10) + char('0' + c % 10);
    return DffChunk("CHNL", BE16(channels) + ids);
}

inline std::string Cmpr(const std::string& type)
{
    return DffChunk("CMPR", type + "\x0b" + "not encoded");
}

// A memory reader that stays here; the file under test borrows it.
struct OpenedFile
{
    kvtest::MemoryReader reader;
    CDSDFile file;
    bool opened = false;

    OpenedFile(const std::string& bytes, const std::string& name, int mode = 0) : reader(bytes)
    {
        opened = file.Open(&reader, false, mode, KvFilename(kvtest::FromUTF8(name).GetString()));
    }
};

// The whole output, read in pieces of the given size.
inline std::string ReadAll(CDSDFile& file, int64_t piece = 65536)
{
    std::string out;
    std::vector<char> buffer(size_t(piece) + 64, '\xEE');
    for (;;)
    {
        const int64_t got = file.ReadBytes(buffer.data(), piece);
        if (got <= 0)
            break;
        EXPECT_LE(got, piece);
        for (size_t i = size_t(piece); i < buffer.size(); ++i)
        {
            if (buffer[i] != '\xEE')
            {
                ADD_FAILURE() << "a read of " << piece << " bytes wrote past them";
                return out;
            }
        }
        out.append(buffer.data(), size_t(got));
    }
    return out;
}

inline std::vector<double> Doubles(const std::string& bytes)
{
    std::vector<double> values(bytes.size() / sizeof(double));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(double));
    return values;
}

// ffmpeg's decoding of a DSD file as interleaved 64-bit floats; empty when
// ffmpeg failed.
inline std::vector<double> FfmpegDoubles(const std::string& path, const kvtest::TempDir& dir)
{
    const std::string out = dir.File("ffmpeg.f64");
    if (kvtest::RunQuiet({"ffmpeg", "-v", "error", "-y", "-i", path, "-f", "f64le", "-c:a", "pcm_f64le", out}) != 0)
        return {};
    return Doubles(kvtest::ReadFile(out));
}

} // namespace dsdfile
