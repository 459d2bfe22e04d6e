// The controls tests' fixture: a throw-away HOME and install folder with
// settings straight to its files, the built image library (programs built
// with KV_IMAGE_LIB_DIR), the headless native side, a manual clock and a
// host window 400 x 300. Skins are written at test time: a "main.xml" and
// pictures of flat colours made with ImageMagick, loaded into a skin manager
// of the test's own.
#pragma once

#include "ui/window/CompositeTestSupport.h"

#include "common/KvStringTestSupport.h"
#include "runtime/KvClock.h"
#include "settings/KvOptionsKey.h"
#include "ui/skin/CAUIManager.h"
#include "ui/window/CGDIBuffer.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ctltest {

using kvtest::Describe;
using kvtest::FakeNativeSide;
using kvtest::HostWnd;
using kvtest::ManualClock;

inline KvString K(const std::string& utf8)
{
    return kvtest::FromUTF8(utf8);
}

class ControlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(Home());
        std::filesystem::create_directories(Install());
        setenv("HOME", Home().c_str(), 1);
        setenv("QUORVANE_INSTALL_DIR", Install().c_str(), 1);
        KvResetDirectOptionsHelpers();
        KvSetOptionsHelperFactory(&KvCreateDirectOptionsHelper);
#ifdef KV_IMAGE_LIB_DIR
        std::filesystem::create_symlink(std::string(KV_IMAGE_LIB_DIR) + "libKvImage.so", Install() + "libKvImage.so");
        ASSERT_NE(nullptr, GetImageApp()) << "libKvImage.so did not load from " << KV_IMAGE_LIB_DIR;
#endif
        host.rect = KvRect(0, 0, 400, 300);
        host.Create();
    }
    void TearDown() override
    {
        host.Destroy();
        KvSetOptionsHelperFactory(nullptr);
        KvResetDirectOptionsHelpers();
    }

    bool HasImages() const
    {
#ifdef KV_IMAGE_LIB_DIR
        return true;
#else
        return false;
#endif
    }

    std::string Home() const { return m_dir.File("home"); }
    std::string Install() const { return m_dir.File("install") + "/"; }
    std::string SkinFolder() const { return Install() + "Skins/Standard View/Fixture/"; }

    // The skin's body inside its root, with the pictures made before; loaded
    // into the test's skin manager.
    bool LoadSkin(const std::string& body)
    {
        const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZWMS version=\"3\">\n" + body +
                                 "\n</ZWMS>\n";
        std::filesystem::create_directories(SkinFolder());
        kvtest::WriteFile(SkinFolder() + "main.xml", text);
        return skin.LoadSkinFolder(K(SkinFolder()));
    }
    // A picture of cells side by side in the skin folder, each one colour
    // (ImageMagick names or "#RRGGBB"), every cell width x height.
    bool MakeCells(const std::string& name, int width, int height, const std::vector<std::string>& colours) const
    {
        std::vector<std::string> arguments{"convert", "-size", std::to_string(width) + "x" + std::to_string(height)};
        for (const std::string& colour : colours)
            arguments.push_back("xc:" + colour);
        arguments.push_back("+append");
        return MakePicture(name, arguments);
    }
    // A picture made by ImageMagick's convert with the arguments (convert
    // first), written as a 32-bit PNG into the skin folder.
    bool MakePicture(const std::string& name, std::vector<std::string> arguments) const
    {
        std::filesystem::create_directories(SkinFolder());
        const std::string path = SkinFolder() + name;
        arguments.push_back("PNG32:" + path);
        return kvtest::RunQuiet(arguments) == 0 && std::filesystem::exists(path);
    }

    // An off-screen buffer of the size, transparent, for painting a control.
    static bool MakeBuffer(CGDIBuffer& buffer, int width, int height)
    {
        return buffer.Create(width, height, nullptr, 0, nullptr, false, false) && buffer.IsReady();
    }

    kvtest::TempDir m_dir{"kvcontrols-test"};
    FakeNativeSide native;
    ManualClock clock;
    KvScopedClock scopedClock{&clock};
    CAUIManager skin;
    HostWnd host;
};

// For tests that paint or read skin pictures: skipped without the built
// image library. A subclass's SetUp calls this one first and stops when it
// skipped or failed.
class ImageControlsTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        if (HasFatalFailure())
            return;
        if (!HasImages())
            GTEST_SKIP() << "the image library is not built";
    }
    bool Stopped() const { return IsSkipped() || HasFatalFailure(); }
};

}  // namespace ctltest
