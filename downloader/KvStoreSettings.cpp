#include "downloader/KvStoreSettings.h"

#include <atomic>
#include <mutex>
#include <string>

namespace {

// The store simulator reads the secret from the marked line below when it is
// not given one, so keep the marker and the quoted value on one line.
const wchar_t* const s_defaults[KvStoreSettingCount] = {
    L"store.quorvane.com",
    L"Qv8rT2mK",
    L"h7Rk2pLw9Zq4Xn1Vc6Bt3Ms8Fy5Dg0J", // store-sim: service secret
};

static_assert(sizeof(L"Qv8rT2mK") / sizeof(wchar_t) == 8 + 1, "the override token has 8 characters");
static_assert(sizeof(L"h7Rk2pLw9Zq4Xn1Vc6Bt3Ms8Fy5Dg0J") / sizeof(wchar_t) == 31 + 1,
              "the service secret has 31 characters");

std::mutex s_lock;
std::wstring s_configured[KvStoreSettingCount];
std::atomic<bool> s_allowPlainHTTP{false};

bool Known(int id)
{
    return id >= 0 && id < KvStoreSettingCount;
}

} // namespace

KvString KvGetDefaultStoreSetting(int id)
{
    return Known(id) ? KvString(s_defaults[id]) : KvString();
}

KvString KvGetStoreSetting(int id)
{
    if (!Known(id))
        return KvString();
    std::lock_guard<std::mutex> guard(s_lock);
    if (!s_configured[id].empty())
        return KvString(s_configured[id].c_str());
    return KvString(s_defaults[id]);
}

bool KvSetStoreSetting(int id, const wchar_t* value)
{
    if (!Known(id))
        return false;
    std::lock_guard<std::mutex> guard(s_lock);
    s_configured[id] = value ? value : L"";
    return true;
}

void KvSetStoreAllowPlainHTTP(bool allow)
{
    s_allowPlainHTTP.store(allow);
}

bool KvGetStoreAllowPlainHTTP()
{
    return s_allowPlainHTTP.load();
}
