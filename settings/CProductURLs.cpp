#include "settings/CProductURLs.h"

#include "settings/CProductInfo.h"
#include "web/CURLParameterMap.h"

#include <mutex>

namespace {

enum Kind
{
    kEmpty,
    kRedirect,
    kBuiltIn,
    kOptionsOnly
};

struct URLRow
{
    Kind kind;
    const wchar_t* type;
    const wchar_t* key;
    const wchar_t* command;
    const wchar_t* productName;
    const wchar_t* version;
};

const URLRow kURLs[] = {
    {kRedirect, nullptr, L"Redirect", nullptr, nullptr, nullptr}, // 0: the redirect base itself
    {kRedirect, L"Update", L"UpdateFile", nullptr, nullptr, nullptr},
    {kRedirect, L"WebMedia", nullptr, nullptr, nullptr, nullptr},
    {kRedirect, L"Plugins", nullptr, nullptr, nullptr, nullptr},
    {kRedirect, L"Skins", nullptr, nullptr, nullptr, nullptr},
    {kBuiltIn, nullptr, nullptr, nullptr, nullptr, nullptr}, // 5
    {kBuiltIn, nullptr, nullptr, nullptr, nullptr, nullptr}, // 6
    {kRedirect, L"Vivarazi", nullptr, nullptr, nullptr, nullptr},
    {kRedirect, L"Wiki", nullptr, nullptr, nullptr, nullptr},
    {kEmpty, nullptr, nullptr, nullptr, nullptr, nullptr}, // 9
    {kRedirect, L"WMFInstaller90", nullptr, nullptr, nullptr, nullptr},
    {kRedirect, L"WMFInstaller902k", nullptr, nullptr, nullptr, nullptr},
    {kRedirect, L"WMFInstaller95", nullptr, nullptr, nullptr, nullptr},
    {kRedirect, L"WMFInstaller110", nullptr, nullptr, nullptr, nullptr},
    {kRedirect, L"WMDMInstaller90", nullptr, nullptr, nullptr, nullptr},
    {kRedirect, L"D3DXInstaller943", nullptr, nullptr, nullptr, nullptr},
    {kEmpty, nullptr, nullptr, nullptr, nullptr, nullptr},   // 16
    {kBuiltIn, nullptr, nullptr, nullptr, nullptr, nullptr}, // 17
    {kRedirect, L"FLVSplitter", nullptr, nullptr, nullptr, nullptr},
    {kRedirect, L"FFDShow", nullptr, nullptr, nullptr, nullptr},
    {kRedirect, L"Teenyurl", nullptr, nullptr, nullptr, nullptr},
    {kRedirect, L"Error", nullptr, nullptr, nullptr, nullptr},
    {kBuiltIn, nullptr, nullptr, nullptr, nullptr, nullptr}, // 22
    {kBuiltIn, nullptr, nullptr, nullptr, nullptr, nullptr}, // 23
    {kBuiltIn, nullptr, nullptr, nullptr, nullptr, nullptr}, // 24
    {kRedirect, L"Gallery", nullptr, nullptr, nullptr, nullptr},
    {kRedirect, L"GalleryScript", nullptr, nullptr, nullptr, nullptr},
    {kRedirect, L"GallerySite", nullptr, nullptr, nullptr, nullptr},
    {kRedirect, L"Images", nullptr, nullptr, nullptr, nullptr},
    {kRedirect, L"SuggestScript", nullptr, nullptr, nullptr, nullptr},
    {kRedirect, L"MusicStoreHome", L"AmazonStoreHome", L"Amazon", nullptr, nullptr},
    {kRedirect, L"MusicStoreHome", L"AudibleStoreHome", L"Audible", nullptr, nullptr},
    {kRedirect, L"MusicStoreHome", L"CDBabyStoreHome", L"CDBaby", nullptr, nullptr},
    {kRedirect, L"MusicStoreHome", L"AudioLunchboxStoreHome", L"AudioLunchbox", nullptr, nullptr},
    {kRedirect, L"UninstallNotify", nullptr, nullptr, nullptr, nullptr},
    {kOptionsOnly, nullptr, L"Start", nullptr, nullptr, nullptr},
    {kOptionsOnly, nullptr, L"DrivesAndDevices", nullptr, nullptr, nullptr},
    {kOptionsOnly, nullptr, L"ServicesAndPlugins", nullptr, nullptr, nullptr},
    {kOptionsOnly, nullptr, L"Podcasts", nullptr, nullptr, nullptr},
    {kOptionsOnly, nullptr, L"Suggest", nullptr, nullptr, nullptr},
    {kOptionsOnly, nullptr, L"Logo", nullptr, nullptr, nullptr},
    {kOptionsOnly, nullptr, L"Event", nullptr, nullptr, nullptr},
    {kOptionsOnly, nullptr, L"StoreCachedData", nullptr, nullptr, nullptr},
    {kOptionsOnly, nullptr, L"Help", nullptr, nullptr, nullptr},
    {kRedirect, L"ReleaseChannels", nullptr, nullptr, nullptr, nullptr},
    {kRedirect, L"FirmwareDownloadIndex", nullptr, nullptr, L"BrisaPlayer", L"0"},
    {kRedirect, L"FirmwareDownloadFile", nullptr, nullptr, L"BrisaPlayer", L"0"},
    {kRedirect, L"MusicStoreWebService", L"BrisaWebService", nullptr, nullptr, nullptr},
    {kRedirect, L"MusicStoreHome", L"BrisaStoreHome", L"Brisa", nullptr, nullptr},
    {kRedirect, L"MusicStoreLogin", L"BrisaLogin", nullptr, nullptr, nullptr},
};
static_assert(sizeof(kURLs) / sizeof(kURLs[0]) == 50, "ids 0 to 49");

std::mutex s_settingsLock;
bool s_settingsSet = false;
KvProductURLSettings s_settings;

// Appends "&name=value" with the value percent-encoded.
void AppendParameter(KvString& address, const wchar_t* name, const wchar_t* value)
{
    KvString encoded(value);
    encoded.EncodeURL();
    address.AppendPieces(L"&", name, L"=", encoded);
}

KvString Encoded(const KvString& text)
{
    KvString encoded(text);
    encoded.EncodeURL();
    return encoded;
}

} // namespace

KvProductURLSettings KvGetDefaultProductURLSettings()
{
    KvProductURLSettings settings;
    settings.redirectHost = L"https://www.tavrin.example";
    settings.partnerDataFolder = L"https://data.tavrin.example/partner/";
    settings.partnerHost = L"https://data.tavrin.example";
    settings.lookupHost = L"https://rura.tavrin.example";
    settings.translationHost = L"https://translate.google.com";
    return settings;
}

KvProductURLSettings KvGetProductURLSettings()
{
    std::lock_guard<std::mutex> guard(s_settingsLock);
    if (!s_settingsSet)
    {
        s_settings = KvGetDefaultProductURLSettings();
        s_settingsSet = true;
    }
    return s_settings;
}

void KvSetProductURLSettings(const KvProductURLSettings& settings)
{
    std::lock_guard<std::mutex> guard(s_settingsLock);
    s_settings = settings;
    s_settingsSet = true;
}

CProductURLs::CProductURLs(CProductInfo* product) : m_product(product)
{
}

CProductURLs::~CProductURLs()
{
}

bool CProductURLs::LookupURLOverride(const wchar_t* key, KvString& address)
{
    if (!key || !*key || !m_product)
        return false;
    KvString path(L"/*/URLS/");
    path += key;
    KvString text = m_product->GetOptionString(path, L"", false, true);
    if (text.IsEmpty())
        return false;
    if (text.CompareNoCase(L"none") == 0 || text.CompareNoCase(L"empty") == 0)
        address.Empty();
    else
        address = text;
    return true;
}

bool CProductURLs::BuildRedirectURL(KvString& address, const wchar_t* type, const wchar_t* key,
                                    const wchar_t* command, const wchar_t* dependencyName,
                                    const wchar_t* dependencyVersion, const wchar_t* productNameOverride,
                                    const wchar_t* versionOverride)
{
    if (!key || !*key)
        key = type;
    if (LookupURLOverride(key, address))
        return true;
    KvString base = GetURL(0);
    if (base.IsEmpty())
        return false;
    address = base;
    SetURLQueryParameter(address, L"type", type ? type : L"");
    KvString name = productNameOverride && *productNameOverride
                        ? KvString(productNameOverride)
                        : (m_product ? m_product->GetNameString(2) : KvString());
    SetURLQueryParameter(address, L"prodname", name);
    KvString version = versionOverride && *versionOverride
                           ? KvString(versionOverride)
                           : (m_product ? m_product->GetVersionString() : KvString());
    SetURLQueryParameter(address, L"version", version);
    // Appended values are encoded too, so that a value can never add
    // parameters of its own.
    if (command && *command)
        AppendParameter(address, L"command", command);
    if (dependencyName && *dependencyName)
    {
        AppendParameter(address, L"dependency_name", dependencyName);
        if (dependencyVersion && *dependencyVersion)
            AppendParameter(address, L"dependency_version", dependencyVersion);
    }
    return true;
}

KvString CProductURLs::GetURL(int id)
{
    KvString address;
    if (id < 0 || id >= int(sizeof(kURLs) / sizeof(kURLs[0])))
        return address;
    const URLRow& row = kURLs[id];
    if (id == 0)
    {
        if (!LookupURLOverride(L"Redirect", address))
            address = KvGetProductURLSettings().redirectHost + L"/cgi-bin/redirects/PD/v18/redirect.pl?";
        return address;
    }
    switch (row.kind)
    {
    case kRedirect:
        BuildRedirectURL(address, row.type, row.key, row.command, nullptr, nullptr, row.productName, row.version);
        break;
    case kOptionsOnly:
        LookupURLOverride(row.key, address);
        break;
    case kBuiltIn:
    {
        KvProductURLSettings settings = KvGetProductURLSettings();
        switch (id)
        {
        case 5:
            address = settings.partnerDataFolder;
            break;
        case 6:
            address = GetURL(5);
            if (!address.IsEmpty())
                address += L"plugins/in_tqz.zwp";
            break;
        case 17:
            address = settings.partnerDataFolder + L"plugins/canonsdk.zwp";
            break;
        case 22:
        {
            KvString name = m_product ? m_product->GetNameString(2) : KvString();
            KvString version = m_product ? m_product->GetVersionString() : KvString();
            address = settings.partnerHost;
            address.AppendFormat(L"/cgi-bin/data/redirect.cgi?type=hhimages&version=1&prodname=%s&prodversion=%s"
                                 L"&file=",
                                 Encoded(name), Encoded(version));
            break;
        }
        case 23:
            address = settings.lookupHost + L"/cgi-bin/CDLookup.cgi";
            break;
        case 24:
            address = settings.lookupHost + L"/cgi-bin/CDAdd.cgi";
            break;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
    return address;
}

KvString CProductURLs::GetDependencyURL(const wchar_t* name, const wchar_t* version)
{
    KvString address;
    BuildRedirectURL(address, L"dependency", nullptr, nullptr, name, version, nullptr, nullptr);
    return address;
}
