// Entry points of the encoder plug-in: the encoder factory and the
// registration of its encoders in the machine settings.
#include "platform/encoder/KvEncoderBase.h"

#include "core/KvString.h"
#include "core/KvTypes.h"
#include "settings/KvOptionsKey.h"
#include "system/KvSharedTools.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>

#define KV_ENCODER_EXPORT extern "C" KV_EXPORT

namespace {

// This library's own file, as the loader opened it.
KvString OwnPath()
{
    Dl_info info;
    if (!dladdr(reinterpret_cast<void*>(&OwnPath), &info) || !info.dli_fname)
        return KvString();
    char resolved[PATH_MAX];
    const char* path = realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
    return KvString::FromUTF8(path);
}

// Without the tool library (a bare host or a test), the settings files of
// the per-user data folder are used directly for the one call; what that
// made is released again, since this library may be unloaded afterwards.
class CDirectOptionsScope
{
public:
    CDirectOptionsScope() : m_direct(!GetTools(true))
    {
        if (m_direct)
            KvSetOptionsHelperFactory(KvCreateDirectOptionsHelper);
    }
    ~CDirectOptionsScope()
    {
        if (!m_direct)
            return;
        KvSetOptionsHelperFactory(nullptr);
        KvResetDirectOptionsHelpers();
    }

private:
    bool m_direct;
};

KvString EncoderKeyPath(const wchar_t* name)
{
    KvString path(L"Plugins\\Encoders\\");
    path += name;
    return path;
}

} // namespace

KV_ENCODER_EXPORT IKvEncoder* CreateEncoder(int32_t index, IKvEncoderCallback* owner)
{
    if (index < 0 || index >= KvGetEncoderCount())
        return nullptr;
    return KvGetEncoderEntry(index)->create(owner);
}

KV_ENCODER_EXPORT int DllRegisterServer()
{
    CDirectOptionsScope options;
    const KvString path = OwnPath();
    if (path.IsEmpty())
        return -1;
    int result = 0;
    for (int i = 0; i < KvGetEncoderCount(); ++i)
    {
        KvOptionsKey key(EncoderKeyPath(KvGetEncoderEntry(i)->name), true);
        if (!key.WriteString(L"Path", path) || !key.WriteInt(L"Index", i) ||
            !key.WriteInt(L"IVersion", KV_ENCODER_INTERFACE_VERSION))
            result = -1;
    }
    return result;
}

KV_ENCODER_EXPORT int DllUnregisterServer()
{
    CDirectOptionsScope options;
    const KvString path = OwnPath();
    KvOptionsKey encoders(L"Plugins\\Encoders", true);
    if (!encoders.IsOpen())
        return -1;
    for (int i = 0; i < KvGetEncoderCount(); ++i)
    {
        // Only registrations that name this library are ours to remove.
        bool ours;
        {
            KvOptionsKey key(EncoderKeyPath(KvGetEncoderEntry(i)->name), true);
            ours = key.ReadString(L"Path", L"") == path;
        }
        if (ours)
            encoders.DeleteSubKey(KvGetEncoderEntry(i)->name);
    }
    return 0;
}
