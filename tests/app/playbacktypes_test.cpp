// Category and playback-type names, which playback types a file type may
// use, and the automatic engine choice for one file.
#include "filetypes_test_env.h"

#include "app/CPlaybackTypes.h"
#include "system/KvFilename.h"

#include <string>

using namespace fttest;

namespace
{

// MP4 files of the test say what they hold by name.
int ProbeMediaKind(const wchar_t* path)
{
    const std::wstring p(path);
    if (p.find(L"audio-only") != std::wstring::npos)
        return 'a';
    if (p.find(L"with-video") != std::wstring::npos)
        return 'v';
    return 0;  // not a valid MP4
}

// The disc test gets the whole name: a DVD folder in its path, or a
// "FileType" property of its XMLFN form.
bool ProbeDisc(const wchar_t* name, bool allowAggregateNames)
{
    const KvFilename file(name);
    return allowAggregateNames && (std::wstring(file.GetPath()).find(L"/VIDEO_TS/") != std::wstring::npos ||
                                   file.GetProperty(L"FileType") == L"vob");
}

class PlaybackTypesTest : public FileTypesTest
{
protected:
    void SetUp() override
    {
        FileTypesTest::SetUp();
        Document d;
        d.groups[L"ZWTypes"] = L"mp3;flac;asf;wav";
        d.groups[L"IMGTypes"] = L"jpg;png";
        d.groups[L"DXTypes"] = L"avi;mid;midi;wmv;MKV";
        d.groups[L"RPTypes"] = L"rm";
        d.groups[L"QTTypes"] = L"m4a;aac;m4b;m4p;mov";
        WriteDocument(d);
        KvPlaybackProbes probes = {&ProbeMediaKind, &ProbeDisc};
        KvSetPlaybackProbes(probes);
    }
    void TearDown() override
    {
        KvPlaybackProbes none = {nullptr, nullptr};
        KvSetPlaybackProbes(none);
        FileTypesTest::TearDown();
    }
};

} // namespace

TEST_F(PlaybackTypesTest, ChoiceFollowsTheRulesInOrder)
{
    struct Case
    {
        const wchar_t* path;
        const wchar_t* mediaType;
        int expected;
    };
    const Case cases[] = {
        {L"LIVE://input", L"", 1},
        {L"audiotest://sine", L"", 1},
        {L"rtsp://host/song.mp3", L"", 18},
        {L"/m/show.tqz", L"", 16},
        {L"/m/x.tvlb", L"", 11},
        {L"/m/x.kvtv", L"", 18},
        {L"/m/x.kts", L"", 18},
        {L"/m/x.ktv", L"", 18},
        {L"/dvd/VIDEO_TS/VTS_01_1.ifo", L"", 18},
        {L"<XMLFN Path=\"/m/clip.dat\"><Property Name=\"FileType\" Value=\"vob\"/></XMLFN>", L"", 18},
        {L"/m/x.vcd", L"", 18},
        {L"/m/x.swf", L"", 13},
        {L"/m/unknown.mp4", L"Audio", 1},
        {L"/m/audio-only.mp4", L"Video", 18},
        {L"/m/audio-only.mp4", L"", 1},
        {L"/m/with-video.mp4", L"", 18},
        {L"/m/not-an-mp4.mp4", L"", 18},
        {L"/m/x.jpg", L"", 12},
        {L"/m/x.raw", L"Image", 12},
        {L"/m/x.raw", L"", 7},  // no image library here
        {L"/m/x.mp3", L"", 1},
        {L"/m/x.asf", L"Audio", 1},
        // "asf" is in the engine group but goes on to the later rules.
        {L"/m/x.asf", L"", 7},
        {L"/m/x.avi", L"", 18},
        {L"/m/x.avi", L"audio", 19},
        {L"/m/x.mid", L"Audio", 18},
        {L"/m/x.midi", L"Audio", 18},
        {L"mms://host/stream.xyz", L"", 18},
        {L"mms://host/stream.xyz", L"Audio", 19},
        {L"/m/x.rm", L"Audio", 19},
        {L"/m/x.rm", L"", 18},
        {L"/m/x.m4a", L"", 1},
        {L"/m/x.aac", L"", 1},
        {L"/m/x.m4b", L"", 19},
        {L"/m/x.m4p", L"", 4},
        {L"/m/x.mov", L"", 18},
        {L"/m/x.kvweb", L"", 17},
        {L"/m/x.doc", L"", 7},
        // Literal rules are case-sensitive, group tests are not.
        {L"/m/x.SWF", L"", 7},
        {L"/m/x.TQZ", L"", 7},
        {L"/m/x.MP3", L"", 1},
        {L"/m/x.mkv", L"", 18},
    };
    for (const Case& c : cases)
    {
        KvFilename file(c.path);
        EXPECT_EQ(c.expected, ChoosePlaybackType(file, file.GetExtension(true), c.mediaType))
            << AppTestEnv::Utf8(KvString(c.path)) << " / " << AppTestEnv::Utf8(KvString(c.mediaType));
    }
}

TEST_F(PlaybackTypesTest, AudioOnlyMP4NeedsAValidFile)
{
    EXPECT_EQ(1, KvIsAudioOnlyMP4(L"/m/audio-only.mp4"));
    EXPECT_EQ(3, KvIsAudioOnlyMP4(L"/m/with-video.mp4"));
    EXPECT_EQ(3, KvIsAudioOnlyMP4(L"/m/broken.mp4"));
    KvPlaybackProbes none = {nullptr, nullptr};
    KvSetPlaybackProbes(none);
    EXPECT_EQ(3, KvIsAudioOnlyMP4(L"/m/audio-only.mp4"));
}

TEST(PlaybackTypeNames, TablesAndTheirEnds)
{
    EXPECT_EQ(L"Audio", W(FileTypeCategoryName(0, false)));
    EXPECT_EQ(L"Playlists", W(FileTypeCategoryName(4, true)));
    EXPECT_EQ(L"Other", W(FileTypeCategoryName(5, false)));
    EXPECT_EQ(L"", W(FileTypeCategoryName(6, true)));
    EXPECT_EQ(L"", W(FileTypeCategoryName(-1, false)));
    EXPECT_EQ(L"Data", W(FileTypeCategoryKey(3)));
    EXPECT_EQ(L"", W(FileTypeCategoryKey(4)));
    EXPECT_EQ(L"", W(FileTypeCategoryKey(-1)));

    EXPECT_EQ(L"Automatic", W(PlaybackTypeName(0)));
    EXPECT_EQ(L"External Program (default)", W(PlaybackTypeName(7)));
    EXPECT_EQ(L"Tavrin audio engine (using FFmpeg)", W(PlaybackTypeName(19)));
    EXPECT_EQ(L"", W(PlaybackTypeName(20)));
    EXPECT_EQ(L"", W(PlaybackTypeName(-1)));
}

TEST(PlaybackTypeAvailability, ByCategoryAndName)
{
    const wchar_t* const windowsMedia = L"Windows Media (asx,asf,wm)";
    const wchar_t* const realMedia = L"RealMedia (rm,rp,rmm,rmx,smi,smil,rmj)";
    struct Case
    {
        int category;
        const wchar_t* name;
        int type;
        bool expected;
    };
    const Case cases[] = {
        {1, L"JPEG", 0, true},    {1, L"JPEG", 7, true},    {1, L"JPEG", 8, true},   {1, L"JPEG", 17, true},
        {0, L"MP3", 1, true},     {2, L"AVI", 1, false},    {2, L"AVI", 18, true},   {1, L"JPEG", 18, false},
        {0, L"MP3", 18, true},    {5, windowsMedia, 18, true}, {5, realMedia, 18, true},
        {5, L"Windows Media", 18, false}, {5, L"windows media (asx,asf,wm)", 18, false},
        {0, L"MP3", 19, true},    {2, L"AVI", 19, false},   {5, realMedia, 19, true},
        {0, L"MP3", 4, false},    {0, L"MP3", 12, false},   {0, L"MP3", 20, false},  {0, L"MP3", -1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, IsPlaybackTypeAvailableFor(c.category, c.name, c.type))
            << c.category << " " << AppTestEnv::Utf8(KvString(c.name)) << " " << c.type;
}
