// Links into the online store: its music home, browse pages, product pages,
// track samples, reviews, artist pages and three searches, built from a
// fixed table of the store's national sites. The link bases and associate
// tags are online settings (KvOnlineSettings.h); the user's store country is
// kept under "Stores", but every link is built from the first entry
// ("Auto", a copy of the United States site).
#pragma once

#include "core/KvArray.h"
#include "core/KvString.h"

#include <cstdint>

// One national site of the store.
class AmzSite
{
public:
    int32_t countryCode = 0; // Windows country code; 0 for "Auto"
    KvString linkBase;       // ends in "/"
    KvString displayName;    // translated
    KvString associateTag;
    KvString browseNode;     // the digital-music browse node
};

enum AmazonLinkType
{
    Home = 0,
    Browse = 1,
    Product = 2,
    Sample = 3,
    Reviews = 4,
    Artist = 5,
    DigitalMusicSearch = 6,
    ExternalSearch = 7,
    PopularSearch = 8
};

class AmazonURLHelper
{
public:
    AmazonURLHelper();
    virtual ~AmazonURLHelper();

    // The link of the kind for the argument (percent-encoded as UTF-8 here);
    // another kind gives the link base. Empty without a current site.
    KvString GetLink(int32_t kind, KvString argument);
    // The first entry of the table; null when it is empty.
    AmzSite* GetCurrentSite();
    KvString GetLinkBase();
    int GetSiteCount() const { return m_sites.GetCount(); }
    const AmzSite* GetSite(int index) const { return m_sites[index]; }

    // "AmazonCountry" under "Stores" of the user settings, default 0 ("Auto").
    static int32_t LoadCountrySetting();
    static void SaveCountrySetting(int32_t countryCode);

private:
    AmazonURLHelper(const AmazonURLHelper&) = delete;
    AmazonURLHelper& operator=(const AmazonURLHelper&) = delete;

    KvOwnedPtrArray<AmzSite, false> m_sites;
};
