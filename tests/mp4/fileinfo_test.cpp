// File information over hand-made files: duration, both bit rates, the
// description as properties, the codec names, and the answers of a file
// without a usable movie.
#include "MovieSupport.h"

#include "mp4/CMOOVAtom.h"
#include "mp4/CMP4File.h"
#include "mp4/KvCodecTypes.h"
#include "settings/KvPropertyMap.h"

using namespace mp4test;

namespace {

// An "mp4a" entry with an esds: AAC LC, 44.1 kHz stereo, the bit rates given.
std::string AacStsd(uint32_t averageBitrate)
{
    // The lengths in these descriptors are counted by hand. The decoder's 0x11 is 17: five fixed
    // bytes, two bit rates of four and the four bytes of config. The outer 0x19 is 25: three fixed
    // bytes, the 19 of the whole decoder and the last three. A longer config has to raise its own
    // length and both of these.
    const std::string config = "\x05\x02\x12\x10";
    const std::string decoder = std::string("\x04\x11\x40\x15\x00\x18\x00", 7) + BE32(320000) + BE32(averageBitrate) +
                                config;
    const std::string es = std::string("\x03\x19\x00\x01\x00", 5) + decoder + "\x06\x01\x02";
    return FullBox("stsd", 0, 0,
                   BE32(1) + Box("mp4a", Zeros(6) + BE16(1) + Zeros(8) + BE16(2) + BE16(16) + Zeros(4) +
                                             BE16(44100) + BE16(0) + FullBox("esds", 0, 0, es)));
}

// ftyp, then an mdat of the payload size given, then the movie.
std::string File(uint32_t timeScale, uint64_t duration, uint32_t mediaBytes, const std::string& tracks)
{
    // The mdat comes before the movie, so its payload starts at a fixed offset whatever the tracks
    // hold: 28 bytes of ftyp and 8 of box header give the 36 used by AacTrack.
    return Ftyp() + Box("mdat", std::string(mediaBytes, 'm')) + Box("moov", Mvhd(timeScale, duration) + tracks);
}

std::string AacTrack(uint32_t averageBitrate)
{
    return Track(1, 441000, 44100, "soun", Smhd(), ChunkTables(AacStsd(averageBitrate), {36}, {100}));
}

// Takes a file held in memory through the three opening steps, stopping at the first that fails.
// valid has to be checked before the answers are used; when it is false, the tests print the error
// text of file.
struct Opened
{
    Opened(const std::string& bytes, const wchar_t* name)
    {
        valid = file.Attach(new MemoryReader(bytes), name, true) && file.ReadTopLevelAtoms() && file.Validate();
    }
    // The fallback tells a property that was not written from one written as 0.
    std::string Property(const wchar_t* name) const { return kvtest::Narrow(info.GetProperty(name, L"(none)")); }
    CMP4File file;
    KvPropertyMap info;
    bool valid = false;
};

TEST(FileInfo, DurationAndBitRates)
{
    Opened averaged(File(44100, 441000, 1000000, AacTrack(256000)), L"/m/a.m4a");
    ASSERT_TRUE(averaged.valid) << kvtest::Narrow(averaged.file.GetErrorText());
    EXPECT_EQ(averaged.file.GetDurationSeconds(), 10.0);
    EXPECT_EQ(averaged.file.GetAudioBitrate(), 256u);
    // There is no video track here, so this is the plain rate of the media data: 1,000,000 bytes *
    // 8 / 10 s / 1000 = 800.
    EXPECT_EQ(averaged.file.GetVideoBitrate(), 800u);
    ASSERT_TRUE(averaged.file.GetFileInfo(averaged.info));
    EXPECT_EQ(averaged.Property(L"Duration"), "10");
    EXPECT_EQ(averaged.Property(L"Bitrate"), "256");

    // Without an average in the decoder configuration: 1,000,000 bytes of
    // media data over 10 seconds.
    Opened counted(File(44100, 441000, 1000000, AacTrack(0)), L"/m/a.m4a");
    ASSERT_TRUE(counted.valid);
    EXPECT_EQ(counted.file.GetAudioBitrate(), 800u);
    ASSERT_TRUE(counted.file.GetFileInfo(counted.info));
    EXPECT_EQ(counted.Property(L"Bitrate"), "800");
    EXPECT_EQ(counted.Property(L"File Type"), "m4a");
    EXPECT_EQ(counted.Property(L"File Size"), std::to_string(28 + 8 + 1000000 + counted.file.GetMovie()->GetSize()));
    EXPECT_EQ(counted.Property(L"Sample Rate"), "44100");
    EXPECT_EQ(counted.Property(L"Channels"), "2");
    EXPECT_EQ(counted.Property(L"Bit Depth"), "16");
    EXPECT_EQ(counted.Property(L"Media Type"), "Audio");
    EXPECT_EQ(counted.Property(L"Compression"), "MP4 AAC");
    EXPECT_EQ(counted.Property(L"FPS"), "(none)");

    // A movie time scale of 0: no duration, and no rate from the media data.
    Opened timeless(File(0, 441000, 1000000, AacTrack(0)), L"/m/a.m4a");
    ASSERT_TRUE(timeless.valid);
    // -1 stands for an unknown duration. The Duration property is then left out, while the bit
    // rate is still written, as 0.
    EXPECT_EQ(timeless.file.GetDurationSeconds(), -1.0);
    EXPECT_EQ(timeless.file.GetAudioBitrate(), 0u);
    ASSERT_TRUE(timeless.file.GetFileInfo(timeless.info));
    EXPECT_EQ(timeless.Property(L"Duration"), "(none)");
    EXPECT_EQ(timeless.Property(L"Bitrate"), "0");

    // A damaged duration cannot wrap the rate: it stops at the largest value.
    Opened tiny(File(0xFFFFFFFF, 1, 1000000, AacTrack(0)), L"/m/a.m4a");
    ASSERT_TRUE(tiny.valid);
    // One unit of 1/4294967295 s would give about 3.4e16 bit/s. The limit applies to the bits per
    // second before the division by 1000, so the answer is 4294967.
    EXPECT_EQ(tiny.file.GetVideoBitrate(), UINT32_MAX / 1000);
}

TEST(FileInfo, AVideoFileDescribesBothStreams)
{
    // Two frames in a ten-second movie match the 0.2 FPS expected below; 12800 / 512 would give
    // 25.
    const std::string video = Track(2, 10000, 12800, "vide", Vmhd(), ChunkTables(VideoStsd(), {40, 50}, {10, 10}, 512));
    Opened f(File(1000, 10000, 20000, AacTrack(128000) + video), L"/m/clip.m4v");
    ASSERT_TRUE(f.valid) << kvtest::Narrow(f.file.GetErrorText());
    ASSERT_TRUE(f.file.GetFileInfo(f.info));
    EXPECT_EQ(f.Property(L"Media Type"), "Video");
    EXPECT_EQ(f.Property(L"Compression"), "m4v video (video: AVC1, audio: MP4 AAC)");
    EXPECT_EQ(f.Property(L"Width"), "64");
    EXPECT_EQ(f.Property(L"Height"), "48");
    EXPECT_EQ(f.Property(L"FPS"), "0.2");
    // 20000 * 8 / 10 s / 1000 = 16: with a picture the property holds the rate of all media data,
    // not the 128 of the sound.
    EXPECT_EQ(f.Property(L"Bitrate"), "16");
    EXPECT_EQ(f.Property(L"Sample Rate"), "44100");
    EXPECT_EQ(f.Property(L"Duration"), "10");
    EXPECT_EQ(f.file.GetTrackCount(), 2);
}

TEST(FileInfo, AFileWithoutSoundOrPictureWritesNothing)
{
    Opened hint(File(1000, 1, 10, HintTrack(1)), L"/m/hint.mp4");
    ASSERT_TRUE(hint.valid);
    EXPECT_FALSE(hint.file.GetFileInfo(hint.info));
    EXPECT_EQ(hint.info.GetCount(), 0);

    // Never validated: no movie box, and every question answers 0.
    CMP4File empty;
    KvPropertyMap info;
    EXPECT_FALSE(empty.GetFileInfo(info));
    EXPECT_EQ(info.GetCount(), 0);
    // The duration is the exception to the zeros: unknown is -1, as with a time scale of 0.
    EXPECT_EQ(empty.GetDurationSeconds(), -1.0);
    EXPECT_EQ(empty.GetChannels() + empty.GetBitsPerSample() + empty.GetSampleRate() + empty.GetCodecType() +
                  empty.GetAudioTrackCodecType(0) + empty.GetAudioBitrate() + empty.GetVideoBitrate(),
              0u);
    EXPECT_EQ(empty.GetTrackCount() + empty.GetAudioTrackCount(), 0);
    empty.SelectAudioTrack(0);
    EXPECT_EQ(empty.GetFileSize(), 0u);
}

TEST(FileInfo, CodecNames)
{
    struct Case
    {
        uint32_t type;
        const char* name;
    };
    // The values beside the known ones matter as much as the names: 0x5F, 0x6D, 0xFF and 0xFF08
    // must not take a neighbour's name. The values from 0xFF00 up do not fit in one byte, so they
    // cannot clash with the one-byte object types of an esds.
    const Case cases[] = {
        {0x20, "mp4v"},          {0x40, "MP4 AAC"},   {0x60, "MPEG-2 Video"}, {0x61, "MPEG-2 Video"},
        {0x65, "MPEG-2 Video"},  {0x66, "MPEG-2 AAC"}, {0x67, "MPEG-2 AAC"},  {0x68, "MPEG-2 AAC"},
        {0x69, "MPEG-2 Audio"},  {0x6A, "MPEG-1 Video"}, {0x6B, "MPEG-1 Audio"}, {0x6C, "JPEG"},
        {0xFE, "ALAC"},          {0xFF00, "AVC1"},    {0xFF01, "Apple Quicktime Animation"},
        {0xFF02, "SQV3"},        {0xFF03, "twos"},    {0xFF04, "sowt"},       {0xFF05, "SQV1"},
        {0xFF06, "raw"},         {0xFF07, "ulaw"},    {0xFF08, "Unknown codec"}, {0, "Unknown codec"},
        {0x5F, "Unknown codec"}, {0x6D, "Unknown codec"}, {0xFF, "Unknown codec"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kvtest::Narrow(KvString(GetCodecName(c.type))), c.name) << c.type;
}

} // namespace
