// Fixture skins for the skin tests.
//
// SkinTest (SkinTestBase over another fixture, such as the X fixture, for
// programs that need one) gives every test a throw-away HOME and install folder (set as
// QUORVANE_INSTALL_DIR), settings that work without the tool library, and
// writers for what a skin is made of: a skin folder under
// "Skins/Standard View/", the default skin items in the data folder, and
// pictures made with ImageMagick. Programs built with KV_IMAGE_LIB_DIR find
// the built image library in the install folder (a link to it).
#pragma once

#include "common/KvStringTestSupport.h"
#include "common/KvTestSupport.h"
#include "core/KvString.h"
#include "settings/KvOptionsKey.h"
#include "system/KvSharedTools.h"
#include "ui/window/IKvUI.h"
#include "ui/window/KvUI.h"
#include "ui/window/KvWndHooks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) && defined(KV_IMAGE_LIB_DIR)
// fontconfig, under the image library's fonts, keeps its caches behind
// offsets the leak checker cannot follow. One definition per test program.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
#endif

namespace skintest {

inline KvString K(const std::string& utf8)
{
    return kvtest::FromUTF8(utf8);
}

inline std::string N(const KvString& text)
{
    return kvtest::Narrow(text);
}

// A skin description: the root with its attributes around the body.
inline std::string Skin(const std::string& body, const std::string& rootAttributes = "version=\"3\"")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZWMS " + rootAttributes + ">\n" + body + "\n</ZWMS>\n";
}

// A UI service of the test's own with the view size set (written to the
// settings, as the options do), for one scope: the skin reads the UI scale
// from its scaler, and the window code scales through the window hooks,
// which ask the same scaler. Needs the fixture's settings.
class ScopedUIScale
{
public:
    explicit ScopedUIScale(double size) : m_scoped(&m_ui), m_hooks(Hooks())
    {
        m_ui.GetScaler(true)->SetSize(size);
    }

private:
    static int ScaleInt(int value) { return KvGetUIScaler()->ScaleInt(value); }
    static KvWndHooks Hooks()
    {
        KvWndHooks hooks;
        hooks.scaleInt = &ScaleInt;
        return hooks;
    }
    KvUI m_ui;
    KvScopedUI m_scoped;
    KvScopedWndHooks m_hooks;
};

// A new image of the image library (owned by the caller), transparent.
inline IKvImage* NewImage(int width, int height, bool alpha = true)
{
    IKvImage* image = CreateImage();
    if (image && !image->Create(width, height, nullptr, 0, nullptr, alpha))
    {
        delete image;
        image = nullptr;
    }
    return image;
}

template <class Base = ::testing::Test>
class SkinTestBase : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        if (this->IsSkipped() || this->HasFatalFailure())
            return;
        std::filesystem::create_directories(Home());
        std::filesystem::create_directories(Install());
        setenv("HOME", Home().c_str(), 1);
        setenv("QUORVANE_INSTALL_DIR", Install().c_str(), 1);
        KvResetDirectOptionsHelpers();
        if (UseDirectSettings())
            KvSetOptionsHelperFactory(&KvCreateDirectOptionsHelper);
#ifdef KV_IMAGE_LIB_DIR
        std::filesystem::create_symlink(std::string(KV_IMAGE_LIB_DIR) + "libKvImage.so", Install() + "libKvImage.so");
        ASSERT_NE(nullptr, GetImageApp()) << "libKvImage.so did not load from " << KV_IMAGE_LIB_DIR;
#endif
    }
    void TearDown() override
    {
        if (UseDirectSettings())
            KvSetOptionsHelperFactory(nullptr);
        KvResetDirectOptionsHelpers();
        Base::TearDown();
    }
    // Settings straight to the files, as without the tool library; a test
    // that loads the tool library uses its settings instead.
    virtual bool UseDirectSettings() const { return true; }

    std::string Home() const { return m_dir.File("home"); }
    // Ends in "/".
    std::string Install() const { return m_dir.File("install") + "/"; }
    std::string SkinFolder(const std::string& name) const { return Install() + "Skins/Standard View/" + name + "/"; }
    std::string DefaultItemsFolder() const { return Install() + "Data/Default Skin Items/Standard View/"; }

    static void Write(const std::string& path, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        kvtest::WriteFile(path, text);
    }
    // A skin folder with its "main.xml"; the folder (ending in "/").
    std::string WriteSkin(const std::string& name, const std::string& description) const
    {
        Write(SkinFolder(name) + "main.xml", description);
        return SkinFolder(name);
    }
    void WriteDefaultItems(const std::string& description) const
    {
        Write(DefaultItemsFolder() + "main.xml", description);
    }
    // A PNG made by ImageMagick's convert from its arguments (after the
    // output's folder is made); true when it was written.
    static bool MakePicture(const std::string& path, std::vector<std::string> arguments)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        arguments.insert(arguments.begin(), "convert");
        arguments.push_back("PNG32:" + path);
        return kvtest::RunQuiet(arguments) == 0 && std::filesystem::exists(path);
    }
    // A picture of cells side by side, each one colour (ImageMagick names
    // such as "red" or "#00FF00"), every cell width x height.
    static bool MakeCells(const std::string& path, int width, int height, const std::vector<std::string>& colours)
    {
        std::vector<std::string> arguments;
        for (const std::string& colour : colours)
            arguments.push_back("xc:" + colour);
        arguments.insert(arguments.begin(), {"-size", std::to_string(width) + "x" + std::to_string(height)});
        arguments.push_back("+append");
        return MakePicture(path, arguments);
    }

private:
    kvtest::TempDir m_dir{"kvskin-test"};
};

using SkinTest = SkinTestBase<>;

} // namespace skintest
