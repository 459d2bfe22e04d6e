// component_client <install folder> <mask>: loads libKvTools.so of an
// install tree through the sibling-library loader as the program does, has
// it load the tree's product definition, asks the component-availability
// query with the mask and prints "available" or "not available". Exit code
// 0 and 1 for those answers, 2 when the library or the product definition
// did not load.
#include "settings/CProductInfo.h"
#include "system/KvSharedTools.h"

#include "common/KvInstalledToolkit.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: component_client <install folder> <mask>\n");
        return 2;
    }
    setenv("QUORVANE_INSTALL_DIR", (std::string(argv[1]) + "/").c_str(), 1);
    IKvTools* tools = kvtest::LoadInstalledTools(argv[1]);
    if (!tools)
    {
        std::fprintf(stderr, "libKvTools.so did not load\n");
        return 2;
    }
    if (!LoadProductInfo(L"", 1, false, false, 0, 0, 0) || !tools->GetProductInfo(false))
    {
        std::fprintf(stderr, "the product definition did not load\n");
        return 2;
    }
    const bool available = tools->EnsureComponentsInstalled(std::atoi(argv[2]));
    std::printf("%s\n", available ? "available" : "not available");
    std::fflush(stdout);
    CKvSharedToolsHelper::GetInstance().UnloadAll(true);
    return available ? 0 : 1;
}
