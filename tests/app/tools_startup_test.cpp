// What the real libKvTools.so sets up when it is loaded: the build's public
// key for the product definition, the file loader behind the core types' file
// loads, and the translation of product strings. Each scenario runs in a
// child process so that it meets a freshly loaded library.
#include "app_test_env.h"

#include "common/KvStringTestSupport.h"

#include "app/CTranslationHelper.h"
#include "settings/CProductInfo.h"
#include "system/IKvTools.h"
#include "system/KvSharedTools.h"

#include <dlfcn.h>

namespace
{

using kvtest::TakeText;

class ToolsStartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The signed product definition the build made, and a translation.
        const std::string resources = m_env.Install() + "Default Resources/English/";
        std::filesystem::create_directories(resources);
        std::filesystem::create_symlink(std::string(KV_TEST_DATA_DIR) + "Default Resources/English/Options.xml",
                                        resources + "Options.xml");
        AppTestEnv::WriteFile(m_env.Install() + "Data/Languages/Spanish/Language.txt",
                              "\xEF\xBB\xBFPlaying Now\r\nReproduciendo\r\n");
        AppTestEnv::WriteFile(m_env.Install() + "Data/Languages/German/Language.txt",
                              "Playing Now\r\nWird gespielt\r\n");
    }

    AppTestEnv m_env;
};

TEST_F(ToolsStartupTest, TheLibraryChecksItsProductDefinitionLoadsURLsAndTranslatesStrings)
{
    const std::string options = m_env.Install() + "Default Resources/English/Options.xml";
    auto scenario = [&] {
        int flags = RTLD_LAZY | RTLD_LOCAL;
#ifndef KV_NO_DEEPBIND
        flags |= RTLD_DEEPBIND;
#endif
        void* handle = dlopen(m_env.ToolsPath().c_str(), flags);
        KV_CHILD_CHECK(handle != nullptr);
        auto attach = reinterpret_cast<KvAttachProc>(dlsym(handle, "Attach"));
        auto getTools = reinterpret_cast<KvGetKvToolsDLLProc>(dlsym(handle, "GetKvToolsDLL"));
        KV_CHILD_CHECK(attach && getTools && attach(5) == 1);
        IKvTools* tools = getTools(KV_TOOLS_INTERFACE_VERSION);
        tools->AddClient(false, 1);
        IProductInfo* product = tools->GetProductInfo(true);
        KV_CHILD_CHECK(product != nullptr);

        // The installed file, checked with the key the library was built with.
        wchar_t* error = nullptr;
        KV_CHILD_CHECK(product->Load(nullptr, &error, false, nullptr, nullptr));
        KV_CHILD_CHECK(TakeText(product->GetName(0)) == L"Quorvane Downloader");
        // A file:// name goes through the file loader.
        const std::wstring url = L"file://" + std::wstring(AppTestEnv::Wide(options).GetString());
        KV_CHILD_CHECK(product->Load(nullptr, &error, true, url.c_str(), nullptr));
        KV_CHILD_CHECK(TakeText(product->GetVersion()) == L"1.0.0");
        SysFreeString(error);

        // Product strings are translated by the library's translation helper.
        ITranslationHelper* translation = tools->GetTranslationHelper(true);
        KV_CHILD_CHECK(translation != nullptr);
        translation->SetLanguage(L"Spanish", false, true);
        KV_CHILD_CHECK(TakeText(product->GetString(PD_STRING_PLAYING_NOW, true)) == L"Reproduciendo");
        translation->SetLanguage(L"German", false, true);
        KV_CHILD_CHECK(TakeText(product->GetString(PD_STRING_PLAYING_NOW, true)) == L"Wird gespielt");
        KV_CHILD_CHECK(TakeText(product->GetString(PD_STRING_PLAYING_NOW, false)) == L"Playing Now");
        tools->Shutdown(1);
        return 0;
    };
    EXPECT_EQ(0, RunInChild(scenario));
}

} // namespace
