#include "settings/KvSettingsDefaults.h"

#include <mutex>
#include <string>

namespace {

const wchar_t* const s_defaults[KvPassphraseCount] = {
    L"Vq7#Lr2!Xw", // store password
    L"Rk4%",       // release channel password
    L"Sm9&Tz3",    // service session key
    L"Plum Harbor Violet Crane",
};

std::mutex s_lock;
std::wstring s_configured[KvPassphraseCount];

bool Known(int id)
{
    return id >= 0 && id < KvPassphraseCount;
}

} // namespace

KvString KvGetDefaultPassphrase(int id)
{
    return Known(id) ? KvString(s_defaults[id]) : KvString();
}

KvString KvGetPassphrase(int id)
{
    if (!Known(id))
        return KvString();
    std::lock_guard<std::mutex> guard(s_lock);
    if (!s_configured[id].empty())
        return KvString(s_configured[id].c_str());
    return KvString(s_defaults[id]);
}

bool KvSetPassphrase(int id, const wchar_t* passphrase)
{
    if (!Known(id))
        return false;
    std::lock_guard<std::mutex> guard(s_lock);
    s_configured[id] = passphrase ? passphrase : L"";
    return true;
}
