// The installed toolkit: an install folder of the tool library under /tmp
// for the tests that load it as a client program does. Install() fills it
// with this build by cmake --install; Link() puts links to built files in
// it instead. The folder goes with the object; Shared() is the test
// program's own, kept across its tests and removed once they have run (a
// test may end the process with _exit after them, which runs no destructor).
//
//   kvtest::InstalledToolkit toolkit("kvskin-install");
//   ASSERT_TRUE(toolkit.Install());
//   IKvTools* tools = toolkit.LoadTools();
#pragma once

#include "app/KvApp.h"
#include "system/IKvTools.h"
#include "system/KvProcessInfo.h"
#include "system/KvSharedTools.h"

#include "common/KvStringTestSupport.h"
#include "common/KvTestSupport.h"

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

class InstalledToolkit
{
public:
    // An empty install folder, "install" in /tmp/<prefix>-XXXXXX.
    explicit InstalledToolkit(const char* prefix);
    InstalledToolkit(const InstalledToolkit&) = delete;
    InstalledToolkit& operator=(const InstalledToolkit&) = delete;

    // The test program's own install folder, made on first use.
    static InstalledToolkit& Shared(const char* prefix);

    // cmake --install of this build into the folder; false when it failed.
    bool Install();
    // A link at name (inside the folder, its parent folders made) to target.
    void Link(const std::string& target, const std::string& name);

    // The install folder, without the trailing "/", and a path inside it.
    const std::string& Folder() const { return m_folder; }
    std::string File(const std::string& name) const { return m_folder + "/" + name; }
    // The throw-away folder that holds it, for what a test writes beside it.
    const TempDir& Dir() const { return m_dir; }

    // The tool library of the folder, loaded as the program loads it.
    IKvTools* LoadTools() const { return LoadInstalledTools(m_folder); }

    // Removes the folder with all it holds now, not at the end of the object.
    void Remove();

private:
    TempDir m_dir;
    std::string m_folder;
};

} // namespace kvtest
