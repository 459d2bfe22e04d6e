#include "system/KvLibrary.h"

#include "system/KvProcessInfo.h"
#include "system/KvSysLog.h"
#include "system/KvSysUtf8.h"

#include <dlfcn.h>

#include <string>

namespace {

// The attach serial is process-wide (shared by every module through the
// process block), so each library's host id is unique in the process.
int NextAttachSerial()
{
    CProcessInfo* info = CProcessInfo::GetInstance(true);
    return info ? info->NextAttachSerial() : 0;
}

} // namespace

KvLibrary::KvLibrary() : m_handle(nullptr), m_attachSerial(0) {}

KvLibrary::~KvLibrary()
{
    Unload();
}

bool KvLibrary::Load(const wchar_t* path, int mode)
{
    Unload();
    if (!path || !*path)
    {
        KvSysLog(L"KvLibrary::Load", L"No library path");
        return false;
    }
    int flags = RTLD_LAZY;
    if (mode & KV_LOAD_KEEP)
        flags |= RTLD_NODELETE;
#ifndef KV_NO_DEEPBIND
    if (!(mode & KV_LOAD_LAZY))
        flags |= RTLD_DEEPBIND;
#endif
    const std::string narrow = KvSysToUtf8(path);
    dlerror();
    void* handle = dlopen(narrow.c_str(), flags);
    if (!handle)
    {
        const char* error = dlerror();
        const std::wstring text = KvSysFromUtf8(error ? error : "unknown error");
        KvSysLog(L"KvLibrary::Load", L"Error loading %ls: %ls", path, text.c_str());
        return false;
    }
    m_handle = handle;
    try
    {
        typedef int (*AttachProc)(int);
        if (AttachProc attach = reinterpret_cast<AttachProc>(dlsym(m_handle, "Attach")))
        {
            m_attachSerial = NextAttachSerial();
            attach(m_attachSerial);
        }
    }
    catch (...)
    {
        // A library whose Attach failed is not usable: close it again.
        KvSysLog(L"KvLibrary::Load", L"Exception in Attach of %ls", path);
        dlclose(m_handle);
        m_handle = nullptr;
        m_attachSerial = 0;
        return false;
    }
    return true;
}

int KvLibrary::Unload()
{
    if (!m_handle)
        return 0;
    void* handle = m_handle;
    try
    {
        typedef int (*DetachProc)();
        if (DetachProc detach = reinterpret_cast<DetachProc>(dlsym(handle, "Detach")))
            detach();
    }
    catch (...)
    {
        KvSysLog(L"KvLibrary::Unload", L"Exception in Detach");
    }
    m_handle = nullptr;
    m_attachSerial = 0;
    return dlclose(handle);
}

void* KvLibrary::GetProcAddress(const char* name) const
{
    if (!m_handle || !name || !*name)
        return nullptr;
    return dlsym(m_handle, name);
}

void* KvLibrary::GetProcAddress(const wchar_t* name) const
{
    if (!m_handle || !name)
        return nullptr;
    return GetProcAddress(KvSysToUtf8(name).c_str());
}
