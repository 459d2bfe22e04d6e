// The real loader and the installed library: libKvImage.so from the install
// tree exports exactly its four entry points, the start-up libraries get past
// the image step, and without the library every accessor answers null.
#include "ImageTestSupport.h"

#include "common/KvInstalledToolkit.h"

#include <algorithm>
#include <sstream>

using namespace imagetest;

namespace {

class LoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("HOME", m_home.Path().c_str(), 1);
        setenv("QUORVANE_INSTALL_DIR", (m_empty.Path() + "/").c_str(), 1);
    }

    TempDir m_home{"kvimage-home"};
    TempDir m_empty{"kvimage-empty"};
};

TEST_F(LoaderTest, WithoutTheLibraryEveryAccessorAnswersNull)
{
    CKvSharedToolsHelper::GetInstance().UnloadModule(KV_MODULE_IMAGE);
    const std::string picture = m_home.File("a.png");
    WriteFile(picture, std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(GetImageApp(), nullptr);
    EXPECT_EQ(CreateImage(), nullptr);
    EXPECT_EQ(LoadImageFile(Wide(picture).c_str()), nullptr);
    EXPECT_EQ(LoadImage(L"image:Logo"), nullptr);
    EXPECT_EQ(LoadImage(Wide(picture).c_str()), nullptr);
    EXPECT_EQ(GetFontManager(), nullptr);
    EXPECT_FALSE(IsImageLibraryFile(Wide(picture).c_str()));
    EXPECT_FALSE(CKvSharedToolsHelper::GetInstance().IsModuleLoaded(KV_MODULE_IMAGE));
}

TEST_F(LoaderTest, TheInstalledLibraryLoadsAndExportsOnlyItsEntryPoints)
{
    kvtest::InstalledToolkit install("kvimage-install");
    ASSERT_TRUE(install.Install());
    const std::string library = install.File("libKvImage.so");

    const std::string listing = m_home.File("exports.txt");
    ASSERT_EQ(kvtest::RunQuiet({"nm", "-D", "--defined-only", "--format=posix", library}, listing), 0);
    std::istringstream lines(ReadFile(listing));
    std::vector<std::string> names;
    for (std::string line; std::getline(lines, line);)
        names.push_back(line.substr(0, line.find(' ')));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Attach", "Detach", "GetKvImageDLL", "ReleaseKvImageDLL"}));

    const std::wstring folder = Wide(install.Folder() + "/");
    static CKvSharedToolsHelper& helper = *new CKvSharedToolsHelper(); // kept, as the loader's own is
    ASSERT_TRUE(helper.LoadModule(KV_MODULE_IMAGE, folder.c_str()));
    KvGetKvImageDLLProc proc = reinterpret_cast<KvGetKvImageDLLProc>(helper.GetModuleProc(KV_MODULE_IMAGE, "GetKvImageDLL"));
    ASSERT_NE(proc, nullptr);
    IKvImageApp* app = proc();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->GetInterfaceVersion(), KV_IMAGE_INTERFACE_VERSION);
    ImagePtr image(app->CreateImage());
    ASSERT_TRUE(image && image->Create(2, 2, nullptr, 0, nullptr, false));
    image->SetPixel(1, 1, 0xFF102030u);
    EXPECT_EQ(image->GetPixel(1, 1), 0xFF102030u);
    EXPECT_NE(app->GetFontManager(), nullptr);
    EXPECT_EQ(helper.GetModuleProc(KV_MODULE_IMAGE, "CreateImage"), nullptr);
    helper.UnloadModule(KV_MODULE_IMAGE);
    EXPECT_FALSE(helper.IsModuleLoaded(KV_MODULE_IMAGE));

    // Start-up loads the image, reader and tool libraries in this order.
    // They stay loaded, as in a running program: the tool library's services
    // live until the process ends.
    EXPECT_TRUE(helper.LoadStartupLibraries(folder.c_str()));
    EXPECT_TRUE(helper.IsModuleLoaded(KV_MODULE_IMAGE));
    EXPECT_TRUE(helper.IsModuleLoaded(KV_MODULE_READER));
    EXPECT_TRUE(helper.IsModuleLoaded(KV_MODULE_TOOLS));
}

} // namespace
