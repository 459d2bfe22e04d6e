// DVD files go to the video engine, asked as the program asks: the installed
// libKvTools.so (cmake --install of this build, loaded through the sibling
// loader) chooses the playback type through its file-type service with the
// disc test it carries; and this program's own copy of the rule answers the
// same with the same probe installed.
#include "DiscTreeSupport.h"

#include "app/CFileTypeSettings.h"
#include "app/CPlaybackTypes.h"
#include "app/IFileTypeSettings.h"
#include "online/CMediaAggregate.h"
#include "system/KvFilename.h"

#include "common/KvInstalledToolkit.h"

#include <memory>

using namespace disctest;

namespace {

class KvToolsPlayback : public DiscTreeTest
{
protected:
    void SetUp() override
    {
        DiscTreeTest::SetUp();
        ASSERT_TRUE(m_toolkit.Install());
        setenv("QUORVANE_INSTALL_DIR", (m_toolkit.Folder() + "/").c_str(), 1);
    }
    kvtest::InstalledToolkit m_toolkit{"kvdisc-install"};
};

TEST_F(KvToolsPlayback, DVDFilesAndNamesPlayAsVideo)
{
    // The file-type service keeps its answers by path without regard to
    // case, so the upper-case file has a name of its own.
    Make({"elsewhere/TRAILER.VOB"});
    struct Case
    {
        const char* what;
        KvString name;
        bool video;
    };
    const Case cases[] = {
        {"a lower-case vob inside a DVD", K("lower/video_ts/vts_01_1.vob"), true},
        {"an upper-case VOB anywhere", K("elsewhere/TRAILER.VOB"), true},
        {"a name of file type vob inside a DVD",
         WithProperties("shelf/movie/VIDEO_TS/clip.dat", {{L"FileType", L"vob"}}), true},
        {"a DVD aggregate name", K("shelf/movie/VIDEO_TS/VIDEO_TS.dvd;1"), true},
        {"an ifo anywhere", K("loose/lone.ifo"), true},
        {"a lone lower-case vob", K("loose/movie.vob"), false},
        {"a name of file type vob outside", WithProperties("loose/clip.dat", {{L"FileType", L"vob"}}), false},
        {"a Blu-ray aggregate name", K("bluray/BDMV/index.bluray;1"), false},
    };

    // This program's own copy of the rule, with the probe the library installs.
    KvPlaybackProbes probes = KvGetPlaybackProbes();
    probes.isDiscStructureFile = &KvIsDVDFileText;
    KvSetPlaybackProbes(probes);
    for (const Case& c : cases)
    {
        const KvFilename file(c.name);
        EXPECT_EQ(ChoosePlaybackType(file, file.GetExtension(true), L"") == PT_VIDEO_ENGINE, c.video) << c.what;
    }

    // The installed library answers with the probe it installs itself:
    // this program's is taken away first.
    probes.isDiscStructureFile = nullptr;
    KvSetPlaybackProbes(probes);
    IKvTools* tools = m_toolkit.LoadTools();
    ASSERT_NE(tools, nullptr);
    IFileTypeSettingsArray* types = tools->GetFileTypeSettings(true);
    ASSERT_NE(types, nullptr);
    for (const Case& c : cases)
    {
        std::unique_ptr<IFileTypeSettings> settings(types->GetFileTypeSettings(c.name, true, false));
        ASSERT_NE(settings, nullptr) << c.what;
        EXPECT_EQ(settings->GetIntValue(L"Playback Type", 0) == PT_VIDEO_ENGINE, c.video) << c.what;
    }
}

} // namespace
