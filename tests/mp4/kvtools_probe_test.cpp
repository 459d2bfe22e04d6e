// Whether an MP4 file is audio, asked as the program asks: the installed
// libKvTools.so (cmake --install of this build, loaded through the sibling
// loader as tools/kvtools-check loads it) chooses the playback type of
// ffmpeg files through its file-type service, with the MP4 library it
// carries; and this program's own copy of the rule answers the same with
// the same probe installed.
#include "MP4TestSupport.h"

#include "app/CFileTypeSettings.h"
#include "app/CPlaybackTypes.h"
#include "app/IFileTypeSettings.h"
#include "mp4/KvMP4MediaKind.h"

#include "common/KvInstalledToolkit.h"

using namespace mp4test;

namespace {

struct Made
{
    const char* name;
    std::vector<std::string> args;
    int playbackType;
    int audioOnly;
    char kind;
};

class KvToolsProbe : public MP4Test
{
protected:
    void SetUp() override
    {
        MP4Test::SetUp();
        if (!HaveProgram("ffmpeg"))
            GTEST_SKIP() << "ffmpeg is not installed (tools/install-deps.sh)";
        ASSERT_TRUE(m_toolkit.Install());
        setenv("QUORVANE_INSTALL_DIR", (m_toolkit.Folder() + "/").c_str(), 1);
    }
    kvtest::InstalledToolkit m_toolkit{"kvmp4-install"};
};

TEST_F(KvToolsProbe, AudioOnlyMP4FilesGoToTheAudioEngine)
{
    const std::string sine = "sine=frequency=440:duration=1";
    const Made files[] = {
        {"audio only.mp4", {"-f", "lavfi", "-i", sine, "-c:a", "aac"}, PT_AUDIO_ENGINE, 1, 'a'},
        {"alac.mp4", {"-f", "lavfi", "-i", sine, "-c:a", "alac"}, PT_AUDIO_ENGINE, 1, 'a'},
        {"video.mp4",
         {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1", "-f", "lavfi", "-i", sine, "-c:v", "mpeg4",
          "-c:a", "aac", "-shortest"},
         PT_VIDEO_ENGINE, 3, 'v'},
        {"silent video.mp4", {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1", "-c:v", "mpeg4"},
         PT_VIDEO_ENGINE, 3, 'v'},
    };
    std::vector<std::pair<std::string, const Made*>> paths;
    for (const Made& f : files)
    {
        std::vector<std::string> args = f.args;
        args.push_back(File(f.name));
        ASSERT_TRUE(FFmpeg(args)) << f.name;
        paths.push_back({File(f.name), &f});
    }
    // A broken one: the audio file cut inside its moov, and bytes that are
    // no MP4 at all.
    const Made broken = {"broken", {}, PT_VIDEO_ENGINE, 3, 0};
    std::string audio = ReadFile(File("audio only.mp4"));
    WriteFile(File("cut.mp4"), audio.substr(0, audio.size() - 40));
    WriteFile(File("text.mp4"), "not an MP4 file at all");
    paths.push_back({File("cut.mp4"), &broken});
    paths.push_back({File("text.mp4"), &broken});
    paths.push_back({File("missing.mp4"), &broken});

    // This program's own copy of the rule, with the probe the library installs.
    KvPlaybackProbes probes = KvGetPlaybackProbes();
    probes.getMP4MediaKind = &KvGetMP4MediaKind;
    KvSetPlaybackProbes(probes);
    for (const auto& p : paths)
    {
        const KvString path = kvtest::FromUTF8(p.first);
        EXPECT_EQ(KvGetMP4MediaKind(path), p.second->kind) << p.first;
        EXPECT_EQ(KvIsAudioOnlyMP4(path), p.second->audioOnly) << p.first;
        EXPECT_EQ(CFileTypeSettingsArray::IsAudioOnlyMP4(path), p.second->audioOnly) << p.first;
    }

    // The installed library, loaded as a client loads it, answers with the
    // probe it installs itself: this program's is taken away first.
    probes.getMP4MediaKind = nullptr;
    KvSetPlaybackProbes(probes);
    EXPECT_EQ(KvIsAudioOnlyMP4(kvtest::FromUTF8(paths[0].first)), 3);
    IKvTools* tools = m_toolkit.LoadTools();
    ASSERT_NE(tools, nullptr);
    IFileTypeSettingsArray* types = tools->GetFileTypeSettings(true);
    ASSERT_NE(types, nullptr);
    for (const auto& p : paths)
    {
        std::unique_ptr<IFileTypeSettings> settings(types->GetFileTypeSettings(kvtest::FromUTF8(p.first), true, false));
        ASSERT_NE(settings, nullptr) << p.first;
        EXPECT_EQ(settings->GetIntValue(L"Playback Type", 0), p.second->playbackType) << p.first;
    }
}

} // namespace
