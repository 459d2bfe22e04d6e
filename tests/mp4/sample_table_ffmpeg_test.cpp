// Sample tables of files made by ffmpeg (AAC and ALAC; mono, stereo and
// 5.1; 44.1, 48 and 96 kHz; 16- and 24-bit ALAC), checked against ffprobe:
// codec, channels, rate and bit depth, the decoder configuration bytes, and
// the offset, size and duration of every audio packet, walked in order and
// backwards. The files still write back byte for byte.
#include "FFprobeSupport.h"
#include "SampleTableSupport.h"

#include "mp4/CMDATAtom.h"
#include "mp4/CSOUNAtom.h"
#include "mp4/CSTSDAtom.h"

using namespace mp4test;

namespace {

// Adds nothing to its base; it gives the tests here a suite name of their own.
class FFmpegTables : public FFmpegTest
{
};

// One encoder run. A null sampleFormat leaves the choice to the encoder, and faststart puts the
// moov box before the media data, so that chunk offsets are checked for both orders of the file.
struct Made
{
    const char* name;
    const char* codec;
    int channels;
    int rate;
    const char* sampleFormat;
    bool faststart;
};

TEST_F(FFmpegTables, EveryPacketAndTheStreamAsFFprobeSeesThem)
{
    const Made files[] = {
        {"aac-mono-44100.m4a", "aac", 1, 44100, nullptr, false},
        {"aac-stereo-48000.m4a", "aac", 2, 48000, nullptr, true},
        {"aac-51-48000.m4a", "aac", 6, 48000, nullptr, false},
        {"aac-stereo-96000.m4a", "aac", 2, 96000, nullptr, false},
        {"alac-mono-44100-16.m4a", "alac", 1, 44100, nullptr, false},
        {"alac-stereo-48000-16.m4a", "alac", 2, 48000, nullptr, true},
        {"alac-51-44100-16.m4a", "alac", 6, 44100, nullptr, false},
        {"alac-stereo-96000-24.m4a", "alac", 2, 96000, "s32p", false},
        {"alac-mono-44100-24.m4a", "alac", 1, 44100, "s32p", false},
    };
    for (const Made& f : files)
    {
        const std::string path = File(f.name);
        std::vector<std::string> args = {"-f", "lavfi", "-i",
                                         "sine=frequency=440:duration=1.3:sample_rate=" + std::to_string(f.rate),
                                         "-ac", std::to_string(f.channels), "-c:a", f.codec};
        if (f.sampleFormat)
            args.insert(args.end(), {"-sample_fmt", f.sampleFormat});
        if (f.faststart)
            args.insert(args.end(), {"-movflags", "+faststart"});
        // The output path must come last, as ffmpeg applies options to the file named after them.
        args.push_back(path);
        ASSERT_TRUE(FFmpeg(args)) << f.name;

        CGeneralReader stream;
        ASSERT_TRUE(stream.Open(kvtest::FromUTF8(path), false)) << f.name;
        KvOwnedPtrArray<CAtom, false> atoms;
        std::string error;
        ScanTopLevel(stream, atoms, error);
        ASSERT_EQ(error, "") << f.name;
        // Holds plain pointers to boxes that atoms owns, so it must not be used once atoms is
        // gone. Verify takes the list to drop chunks that lie outside the media data.
        KvPointerArray<CMDATAtom> mediaData;
        for (CMDATAtom* m : FindAll<CMDATAtom>(atoms))
            mediaData.Add(m);
        const std::vector<CSTBLAtom*> tables = FindAll<CSTBLAtom>(atoms);
        ASSERT_EQ(tables.size(), 1u) << f.name;
        CSTBLAtom& stbl = *tables[0];
        ASSERT_EQ(ErrorText([&] { stbl.Verify(&mediaData, 0); }), "") << f.name;

        const Fields stream0 = Probe(path, "a", {"-show_streams", "-show_data"}, path + ".streams");
        const std::string prefix = "streams.stream.0.";
        ASSERT_FALSE(stream0.empty()) << f.name;
        const bool alac = std::string(f.codec) == "alac";
        EXPECT_EQ(stbl.GetMediaKind(), 'a') << f.name;
        EXPECT_EQ(stbl.GetCodecType(), alac ? 0xFEu : 0x40u) << f.name;
        // The values from ffprobe are text, so the numbers are turned into text to compare them. A
        // field that is absent makes at throw, which fails the test.
        EXPECT_EQ(std::to_string(stbl.GetChannels()), stream0.at(prefix + "channels")) << f.name;
        EXPECT_EQ(std::to_string(stbl.GetSampleRate()), stream0.at(prefix + "sample_rate")) << f.name;
        const std::string extradata = DumpBytes(stream0.at(prefix + "extradata"));
        KvBuffer config;
        ASSERT_TRUE(stbl.GetDecoderConfig(config)) << f.name;
        CSOUNAtom* entry = stbl.GetAudioEntry();
        ASSERT_NE(entry, nullptr) << f.name;
        if (alac)
        {
            EXPECT_EQ(std::to_string(stbl.GetBitsPerSample()), stream0.at(prefix + "bits_per_raw_sample")) << f.name;
            // ffmpeg's extradata is the whole cookie box: 12 bytes of header
            // and version, then the 24 cookie bytes.
            ASSERT_EQ(extradata.size(), 36u) << f.name;
            // The configuration is two boxes: 12 bytes of frma, then the 36-byte alac box with 12
            // bytes of header and version and 24 of cookie. That makes 48, and from byte 24 on it
            // must match the extradata from byte 12 on.
            ASSERT_EQ(config.GetLength(), 48) << f.name;
            EXPECT_EQ(Hex(Bytes(config).substr(24)), Hex(extradata.substr(12))) << f.name;
            EXPECT_EQ(Hex(Bytes(config).substr(0, 24)), Hex(BE32(12) + "frmaalac" + BE32(36) + "alac" + BE32(0)))
                << f.name;
        }
        else
        {
            EXPECT_EQ(Hex(Bytes(config)), Hex(extradata)) << f.name;
            // The entry's own fields are what ffmpeg writes for every file.
            EXPECT_EQ(entry->GetEntryChannels(), 2u) << f.name;
            EXPECT_EQ(entry->GetEntrySampleSize(), 16u) << f.name;
            // The field has 16 bits, so 96000 does not fit and the entry holds 0. The table still
            // had to answer 96000 above, and 1 or 6 channels where the entry says 2, so those
            // answers can't come from the entry's own fields.
            EXPECT_EQ(entry->GetEntrySampleRate(), f.rate > 65535 ? 0u : uint32_t(f.rate)) << f.name;
            EXPECT_EQ(stbl.GetBitsPerSample(), 16u) << f.name;
            EXPECT_GT(stbl.GetAverageBitrate(), 0u) << f.name;
        }

        const std::vector<Packet> packets = ProbePackets(path, "a", path + ".packets");
        std::vector<uint64_t> offsets;
        for (uint32_t i = 0; i < packets.size(); ++i)
        {
            offsets.push_back(std::stoull(packets[i].pos));
            uint64_t offset = 0;
            uint32_t size = 0, duration = 0;
            stbl.GetSampleInfo(i, offset, size, duration);
            EXPECT_EQ(std::to_string(offset), packets[i].pos) << f.name << " " << i;
            EXPECT_EQ(std::to_string(size), packets[i].size) << f.name << " " << i;
            EXPECT_EQ(std::to_string(duration), packets[i].duration) << f.name << " " << i;
        }
        // Guards against a loop that compared nothing because no packets were listed. The shortest
        // list is ALAC at 44100 Hz: 57330 samples in frames of 4096 make 14 packets.
        EXPECT_GT(offsets.size(), 10u) << f.name;
        EXPECT_EQ(stbl.GetSampleCount(), offsets.size()) << f.name;
        // The lookups above went through the samples in order; the walks ask in reverse as well,
        // because an answer must not depend on which sample was looked up before.
        const Walks walks = WalkOffsets(stbl);
        EXPECT_EQ(walks.forward, offsets) << f.name;
        EXPECT_EQ(walks.backward, offsets) << f.name;

        // Typed all the way down, the file still writes back unchanged.
        EXPECT_TRUE(WriteAtoms(atoms) == ReadFile(path)) << f.name;
    }
}

} // namespace
