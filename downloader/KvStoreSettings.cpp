#include "downloader/KvStoreSettings.h"

#include "settings/KvDefaultedValues.h"

#include <atomic>

namespace {

// The store simulator reads the secret from the marked line below when it is
// not given one, so keep the marker and the quoted value on one line.
const wchar_t* const s_defaults[KvStoreSettingCount] = {
    L"store.quorvane.com",
    L"Qv8rT2mK",
    L"h7Rk2pLw9Zq4Xn1Vc6Bt3Ms8Fy5Dg0J", // store-sim: service secret
    L"https://help.nuvalo.com/downloader/Help_en-US.aspx",
    L"https://www.quorvane.com/help/downloader",
    L"https://www.tavrin.com/quorvane-downloader",
    L"www.tavrin.com",
};

static_assert(sizeof(L"Qv8rT2mK") / sizeof(wchar_t) == 8 + 1, "the override token has 8 characters");
static_assert(sizeof(L"h7Rk2pLw9Zq4Xn1Vc6Bt3Ms8Fy5Dg0J") / sizeof(wchar_t) == 31 + 1,
              "the service secret has 31 characters");

KvDefaultedValues<KvStoreSettingCount> s_values(s_defaults);
std::atomic<bool> s_allowPlainHTTP{false};

} // namespace

KvString KvGetDefaultStoreSetting(int id)
{
    return s_values.GetDefault(id);
}

KvString KvGetStoreSetting(int id)
{
    return s_values.Get(id);
}

bool KvSetStoreSetting(int id, const wchar_t* value)
{
    return s_values.Set(id, value);
}

void KvSetStoreAllowPlainHTTP(bool allow)
{
    s_allowPlainHTTP.store(allow);
}

bool KvGetStoreAllowPlainHTTP()
{
    return s_allowPlainHTTP.load();
}
