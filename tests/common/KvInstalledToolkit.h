// The tool library of an install tree (cmake --install of this build),
// loaded through the sibling loader as the program loads it.
#pragma once

#include "app/KvApp.h"
#include "system/IKvTools.h"
#include "system/KvProcessInfo.h"
#include "system/KvSharedTools.h"

#include "common/KvStringTestSupport.h"

#include <string>

namespace kvtest {

inline int InstalledToolsHostId()
{
    return 1;
}

// The libKvTools.so of the install folder, or null when it does not load.
// It stays loaded: unloading it would drop the process-lifetime objects of
// its own copies of the lower libraries.
inline IKvTools* LoadInstalledTools(const std::string& installFolder)
{
    KvSetCurrentHostIdProc(&InstalledToolsHostId);
    KvInstallToolsServiceHooks();
    const KvString folder = FromUTF8(installFolder + "/");
    if (CProcessInfo* info = CProcessInfo::GetInstance(true))
        info->SetInstallPath(folder, false, false);
    CKvSharedToolsHelper& loader = CKvSharedToolsHelper::GetInstance();
    if (!loader.LoadToolsLibrary(folder))
        return nullptr;
    return loader.GetTools();
}

} // namespace kvtest
