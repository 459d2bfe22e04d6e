#include "system/KvServerLibrary.h"

#include "system/KvLibrary.h"
#include "system/KvSysLog.h"
#include "system/KvSysUtf8.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace {

typedef int (*ServerRegistrationProc)();

// Holds the working directory at construction and goes back to it at the
// end, through a descriptor: the folder may have been renamed meanwhile.
class CWorkingDirectoryKeeper
{
public:
    CWorkingDirectoryKeeper() : m_fd(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~CWorkingDirectoryKeeper()
    {
        if (m_fd < 0)
            return;
        if (fchdir(m_fd) != 0)
            KvSysLog(L"RegisterServerLibrary", L"the working directory could not be restored");
        close(m_fd);
    }
    bool IsKept() const { return m_fd >= 0; }

private:
    CWorkingDirectoryKeeper(const CWorkingDirectoryKeeper&) = delete;
    CWorkingDirectoryKeeper& operator=(const CWorkingDirectoryKeeper&) = delete;
    int m_fd;
};

} // namespace

bool RegisterServerLibrary(const wchar_t* path, bool registerIt)
{
    if (!path || path[0] != L'/')
        return false;
    const std::string file = KvSysToUtf8(path);
    const std::string folder = file.substr(0, file.rfind('/') + 1);
    CWorkingDirectoryKeeper keeper;
    // Without a way back the caller's directory would be lost.
    if (!keeper.IsKept() || chdir(folder.c_str()) != 0)
        return false;
    KvLibrary library;
    if (!library.Load(path, KvLibrary::KV_LOAD_LAZY | KvLibrary::KV_LOAD_EXAMINE))
        return false;
    ServerRegistrationProc proc = reinterpret_cast<ServerRegistrationProc>(
        library.GetProcAddress(registerIt ? "DllRegisterServer" : "DllUnregisterServer"));
    const bool ok = proc && proc() >= 0;
    library.Unload();
    return ok;
}
