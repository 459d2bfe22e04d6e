// Super Audio CD images through dsdsource.so as the host loads it: the PCM of
// a track through tools/kvplugin-check equals the PCM of its DSDIFF twin,
// plain and DST, the track named by the file name's number; a track's file
// information; the image's tables through a local file reader of the reader
// library.
#include "DSDPluginTestSupport.h"

#include "SacdTestSupport.h"

using namespace dsdplugin;

namespace {

class SacdPluginTest : public DSDPluginTest
{
protected:
    // The PCM that the check tool wrote for the file; empty when it failed.
    std::string Pcm(const std::string& file, const std::string& name, std::string* out = nullptr)
    {
        std::string text;
        const int status = Check({file, "--pcm", File(name)}, text);
        EXPECT_EQ(0, status) << text;
        if (out)
            *out = text;
        return status == 0 ? ReadFile(File(name)) : std::string();
    }
};

TEST_F(SacdPluginTest, TheTracksPCMIsThatOfItsDSDIFFTwinPlainAndDST)
{
    kvtest::TempDir dir("kvsacd-plugin");
    using namespace sacdtest;
    // Stereo: a plain track; multichannel: a DST track of six channels.
    Area stereo;
    stereo.source = PlainDff(dir, "stereo.dff", 2, 40);
    stereo.tracks = {{"Plain", 40}};
    Area six;
    six.kind = "multichannel";
    six.dst = true;
    six.source = DstFrames(dir, "six.dff", 6, 30, 4, "segments=2");
    six.tracks = {{"DST", 30}};
    six.maxPacket = 1500;
    Spec spec;
    spec.sectorSize = 2064;
    spec.areas = {stereo, six};
    const Image image = Build(spec, dir, "disc.sacd");
    ASSERT_TRUE(image.built);
    Area dstStereo;
    dstStereo.dst = true;
    dstStereo.source = DstFrames(dir, "dst.dff", 2, 50, 5);
    dstStereo.tracks = {{"DST stereo", 50}};
    Spec dstSpec;
    dstSpec.areas = {dstStereo};
    const Image dstImage = Build(dstSpec, dir, "dst.iso");
    ASSERT_TRUE(dstImage.built);

    struct Case
    {
        const char* what;
        std::string file;
        std::string twin;
        const char* channels;
    } cases[] = {
        {"a plain stereo track", TrackName(image.path, 1), stereo.source, "GetInfo 9: 2"},
        {"a DST track of six channels", TrackName(image.path, 2), dir.File("six.dff"), "GetInfo 9: 6"},
        {"a DST stereo track", TrackName(dstImage.path, 1), dir.File("dst.dff"), "GetInfo 9: 2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string out;
        const std::string ours = Pcm(c.file, "image.f64", &out);
        EXPECT_TRUE(Has(out, c.channels)) << out;
        EXPECT_TRUE(Has(out, "GetInfo 8: 352800")) << out;
        const std::string theirs = Pcm(c.twin, "twin.f64");
        ASSERT_FALSE(theirs.empty());
        EXPECT_EQ(theirs.size(), ours.size());
        EXPECT_TRUE(ours == theirs);
    }

    // Without a track number the image does not open.
    std::string out;
    EXPECT_NE(0, Check({image.path}, out));
    EXPECT_TRUE(Has(out, "Open: -1")) << out;
}

TEST_F(SacdPluginTest, TheFileInformationOfATrackHasItsFieldsAndNoTag)
{
    kvtest::TempDir dir("kvsacd-plugin");
    using namespace sacdtest;
    Area stereo;
    stereo.source = PlainDff(dir, "stereo.dff", 2, 5);
    stereo.tracks = {{"Short", 2}, {"Longer", 3}};
    Area five;
    five.kind = "multichannel";
    five.source = PlainDff(dir, "five.dff", 5, 4, 11);
    five.tracks = {{"Five", 4}};
    Spec spec;
    spec.sectorSize = 2064;
    spec.areas = {stereo, five};
    const Image image = Build(spec, dir, "disc.iso");
    ASSERT_TRUE(image.built);
    struct Case
    {
        int number;
        const BuiltArea& area;
        int track;
        const char* channels;
    } cases[] = {
        {2, image.areas[0], 1, "2"},
        {3, image.areas[1], 0, "5"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.number);
        const BuiltTrack& t = c.area.tracks[size_t(c.track)];
        std::unique_ptr<IKvAudioFileInfo> info = Plugin("sacd").FileInfo();
        ASSERT_TRUE(info);
        ASSERT_EQ(1, info->Open(Wide(TrackName(image.path, c.number))));
        KvString seconds;
        seconds.SetDouble(t.frames / 75.0, 16);
        EXPECT_EQ(Utf8(seconds), Field(*info, L"Duration"));
        EXPECT_EQ(c.channels, Field(*info, L"Channels"));
        EXPECT_EQ("2822400", Field(*info, L"Sample Rate"));
        EXPECT_EQ("1", Field(*info, L"Bit Depth"));
        EXPECT_EQ("DSD", Field(*info, L"Compression"));
        // The track's sectors, raw ones counted whole.
        EXPECT_EQ(std::to_string(t.start * 2064) + "-" + std::to_string(t.end * 2064),
                  Field(*info, L"UITS Media Hash Byte Range"));
        // An image holds no tag: nothing to read, set or remove.
        EXPECT_EQ("<0>", Field(*info, L"Name"));
        EXPECT_EQ(0, info->SetField(L"UITS Payload", L"<uits/>"));
        EXPECT_EQ(-1, info->Command(0));
        EXPECT_EQ(1, info->Close());
    }
    std::unique_ptr<IKvAudioFileInfo> info = Plugin("sacd").FileInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(0, info->Open(Wide(image.path))) << "no track number";
    EXPECT_EQ(0, info->Open(Wide(TrackName(image.path, 4))));
}

TEST_F(SacdPluginTest, TheImagesTablesThroughALocalFileReader)
{
    kvtest::TempDir dir("kvsacd-plugin");
    using namespace sacdtest;
    Area stereo;
    stereo.source = PlainDff(dir, "stereo.dff", 2, 3);
    stereo.tracks = {{"Eins", 1}, {"Zwei", 2}};
    Spec spec;
    spec.discTitle = "Über";
    spec.areas = {stereo};
    const Image image = Build(spec, dir, "disc.iso");
    ASSERT_TRUE(image.built);
    CSacdIso iso;
    ASSERT_TRUE(iso.OpenFile(kvtest::FromUTF8(image.path)));
    EXPECT_EQ("Über", kvtest::Narrow(iso.GetDiscTitle()));
    ASSERT_EQ(2, iso.GetTrackCount());
    EXPECT_EQ("Zwei", kvtest::Narrow(iso.GetTrack(1).name));
    EXPECT_FALSE(iso.OpenFile(kvtest::FromUTF8(dir.File("missing.iso"))));
}

} // namespace
