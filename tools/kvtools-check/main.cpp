// kvtools-check [install folder]: loads libKvTools.so from the install
// folder through this program's sibling-library loader, as the program and
// the plug-ins do, has it load the product definition (the folder's
// "Default Resources/English/Options.xml", checked with the key built into
// the library) and prints the product's name and version, asks for each
// service, loads the configured skin (the folder's default skin for a fresh
// HOME) and shuts down. Exit code 0 when the library loaded, the product
// definition was accepted, the required services answered and the skin
// loaded; a product definition that is refused ends the program with 1 and
// the reason on stderr.
#include "app/KvApp.h"
#include "core/KvTextConvert.h"
#include "settings/CProductInfo.h"
#include "system/IGetInternetImage.h"
#include "system/IKvSkinning.h"
#include "system/KvProcessInfo.h"
#include "system/KvSharedTools.h"
#include "system/KvSysUtf8.h"
#include "web/CZLib.h"

#include "common/KvToolLibraries.h"

#include <cstdio>
#include <string>

namespace {

int ProgramHostId()
{
    return 1; // the main program's host id
}

struct Service
{
    const char* name;
    bool required;
    bool (*present)(IKvTools* tools);
};

#define KV_SERVICE(label, required, call) {label, required, [](IKvTools* t) { return t->call != nullptr; }}

const Service kServices[] = {
    KV_SERVICE("string helper", true, GetStringHelper(true)),
    KV_SERVICE("global lock manager", true, GetGlobalLockManager(true)),
    KV_SERVICE("translation helper", true, GetTranslationHelper(true)),
    KV_SERVICE("skin manager", true, GetSkinManager(true)),
    KV_SERVICE("product definition", true, GetProductInfo(true)),
    KV_SERVICE("log manager", true, GetLogManager(true)),
    KV_SERVICE("message boxes", false, GetMessageBoxHelper(true)),
    KV_SERVICE("small icons", true, GetSmallIconHelper(true)),
    KV_SERVICE("input plug-in owner", true, GetAudioInputPluginOwner(true)),
    KV_SERVICE("file-type settings", false, GetFileTypeSettings(true)),
    KV_SERVICE("main-thread messages", true, GetMainThreadMessageManager(true)),
    KV_SERVICE("date-time helper", true, GetDateTimeHelper(true)),
    KV_SERVICE("object loader", true, GetComObjectLoader(true)),
    KV_SERVICE("file-system manager", true, GetFileSystemManager(true)),
    KV_SERVICE("UI", true, GetUI(true)),
    KV_SERVICE("power manager", true, GetSystemPowerManager(true)),
};

} // namespace

int main(int argc, char** argv)
{
    KvSetCurrentHostIdProc(&ProgramHostId);
    // A client without an application object: the product definition's
    // load goes through the same seams as in the program.
    KvInstallToolsServiceHooks();
    std::wstring folder;
    kvtool::UseBuildLibraries();
    if (argc > 1)
    {
        folder = KvSysFromUtf8(argv[1]);
        if (!folder.empty() && folder.back() != L'/')
            folder += L'/';
        // The library finds its resources in the folder that is checked.
        setenv("QUORVANE_INSTALL_DIR", argv[1], 1);
        if (CProcessInfo* info = CProcessInfo::GetInstance(true))
            info->SetInstallPath(folder.c_str(), false, false);
    }
    CKvSharedToolsHelper& loader = CKvSharedToolsHelper::GetInstance();
    if (!kvtool::LoadLibraryOrSay("kvtools-check", KV_MODULE_TOOLS))
    {
        std::printf("libKvTools.so: not loaded\n");
        return 1;
    }
    IKvTools* tools = loader.GetTools();
    std::printf("libKvTools.so: loaded, interface version %d\n", tools->GetVersion());
    // As the program starts: ends the process with the reason when the
    // product definition is refused.
    LoadProductInfo(L"", 1, true, false, 0, 0, 0);
    IProductInfo* product = tools->GetProductInfo(false);
    if (!product)
        return 1;
    wchar_t* name = product->GetName(0);
    wchar_t* version = product->GetVersion();
    std::printf("product: %s %s\n", KvSysToUtf8(name ? name : L"").c_str(), KvSysToUtf8(version ? version : L"").c_str());
    SysFreeString(name);
    SysFreeString(version);

    int missing = 0;
    for (const Service& service : kServices)
    {
        const bool present = service.present(tools);
        std::printf("  %-22s %s\n", service.name, present ? "yes" : (service.required ? "MISSING" : "not built"));
        if (service.required && !present)
            ++missing;
    }
    if (CZLib* zlib = tools->CreateZLib())
    {
        std::printf("  %-22s yes\n", "zlib factory");
        // The caller owns it and deletes it through its virtual destructor.
        delete static_cast<IZLib*>(zlib);
    }
    else
    {
        std::printf("  %-22s MISSING\n", "zlib factory");
        ++missing;
    }
    if (IGetInternetImage* images = tools->CreateInternetImage())
    {
        std::printf("  %-22s yes\n", "internet images");
        // The caller owns it and deletes it through its virtual destructor.
        delete images;
    }
    else
    {
        std::printf("  %-22s MISSING\n", "internet images");
        ++missing;
    }
    if (IKvSkinning* skin = tools->GetSkinManager(true))
    {
        const bool loaded = skin->LoadSkin();
        wchar_t* folder = skin->GetSkinFolder();
        std::printf("  %-22s %s\n", "skin", loaded ? KvSysToUtf8(folder ? folder : L"").c_str() : "NOT LOADED");
        tools->Free(folder);
        if (!loaded)
            ++missing;
    }
    void* block = tools->Alloc(16);
    std::printf("  %-22s %s\n", "Alloc and Free", block ? "yes" : "MISSING");
    tools->Free(block);

    loader.UnloadAll(true);
    std::printf("shut down and detached\n");
    return missing == 0 && block ? 0 : 2;
}
