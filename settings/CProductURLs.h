// The product URL table: the web addresses of the product by id. Most are
// built on the maker's redirect address with query parameters naming the
// page, the product and its version; the product document may replace any
// of them under "/*/URLS/" or switch one off ("none", "empty"). Nothing is
// cached: answers follow the document as loaded.
#pragma once

#include "core/KvString.h"

class CProductInfo;

// The built-in addresses whose hosts are configuration; one place for them.
struct KvProductURLSettings
{
    // Scheme and host of the maker's redirect script.
    KvString redirectHost;
    // The plug-in pack partner's data folder for this product (ends in "/").
    KvString partnerDataFolder;
    // Scheme and host of the partner's handheld-image redirect.
    KvString partnerHost;
    // Scheme and host of the cover-art and CD lookup service.
    KvString lookupHost;
    // Scheme and host of the web translation service: its page and its
    // home page lie there.
    KvString translationHost;
};
KvProductURLSettings KvGetDefaultProductURLSettings();
KvProductURLSettings KvGetProductURLSettings();
void KvSetProductURLSettings(const KvProductURLSettings& settings);

class CProductURLs
{
public:
    explicit CProductURLs(CProductInfo* product);
    ~CProductURLs();

    // Empty for an empty entry or an id outside the table.
    KvString GetURL(int id);
    KvString GetDependencyURL(const wchar_t* name, const wchar_t* version);

    // The "/*/URLS/<key>" value: false when there is none (address
    // unchanged); "none" and "empty" decide an empty address.
    bool LookupURLOverride(const wchar_t* key, KvString& address);
    // The override of key (type when key is empty), else the redirect base
    // with "type", "prodname" and "version" and the optional command and
    // dependency parameters. False when neither gives an address.
    bool BuildRedirectURL(KvString& address, const wchar_t* type, const wchar_t* key, const wchar_t* command,
                          const wchar_t* dependencyName, const wchar_t* dependencyVersion,
                          const wchar_t* productNameOverride, const wchar_t* versionOverride);

private:
    CProductURLs(const CProductURLs&) = delete;
    CProductURLs& operator=(const CProductURLs&) = delete;

    CProductInfo* m_product;
};
