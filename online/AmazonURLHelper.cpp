#include "online/AmazonURLHelper.h"

#include "online/KvOnlineSettings.h"
#include "settings/KvOptionsKey.h"
#include "system/KvSharedTools.h"

namespace {

const wchar_t* const StoresKey = L"Stores";
const wchar_t* const CountryValue = L"AmazonCountry";

// A configured link base ending in "/"; empty when it is not an https URL.
KvString LinkBase(int id)
{
    const KvString base = KvGetUsableOnlineSetting(id);
    return base.IsEmpty() ? base : base + L"/";
}

} // namespace

AmazonURLHelper::AmazonURLHelper()
{
    const KvString usBase = LinkBase(KvOnlineStoreLinkUS);
    const KvString usTag = KvGetUsableOnlineSetting(KvOnlineStoreTagUS);
    struct Row
    {
        const wchar_t* name;
        int32_t countryCode;
        KvString linkBase;
        KvString tag;
        const wchar_t* node;
    };
    const Row rows[] = {
        {L"Auto", 0, usBase, usTag, L"163856011"},
        {L"Canada", 2, LinkBase(KvOnlineStoreLinkCanada), usTag, L"163856011"},
        {L"France", 33, LinkBase(KvOnlineStoreLinkFrance), KvGetUsableOnlineSetting(KvOnlineStoreTagFrance),
         L"77196031"},
        {L"Germany", 49, LinkBase(KvOnlineStoreLinkGermany), KvGetUsableOnlineSetting(KvOnlineStoreTagGermany),
         L"77195031"},
        {L"United Kingdom", 44, LinkBase(KvOnlineStoreLinkUK), KvGetUsableOnlineSetting(KvOnlineStoreTagUK),
         L"77197031"},
        {L"United States", 1, usBase, usTag, L"163856011"},
    };
    for (const Row& row : rows)
    {
        AmzSite* site = new AmzSite;
        site->countryCode = row.countryCode;
        site->linkBase = row.linkBase;
        site->displayName = Translate(row.name);
        site->associateTag = row.tag;
        site->browseNode = row.node;
        m_sites.Add(site);
    }
}

AmazonURLHelper::~AmazonURLHelper() = default;

AmzSite* AmazonURLHelper::GetCurrentSite()
{
    return m_sites.GetCount() > 0 ? m_sites[0] : nullptr;
}

KvString AmazonURLHelper::GetLinkBase()
{
    const AmzSite* site = GetCurrentSite();
    return site ? site->linkBase : KvString();
}

KvString AmazonURLHelper::GetLink(int32_t kind, KvString argument)
{
    const AmzSite* site = GetCurrentSite();
    if (!site)
        return KvString();
    argument.EncodeURL(L'%');
    const KvString& tag = site->associateTag;
    KvString path;
    switch (kind)
    {
    case Browse:
        if (site->countryCode == 2)
            path = L"s/ref=nb_sb_noss?url=search-alias%3Dpopular&keywords=&x=12&y=13&tag=" + tag;
        else
            path.Format(L"b?ie=UTF8&node=%s&tag=%s", site->browseNode, tag);
        break;
    case Product:
        path.Format(L"dp/%s", argument);
        break;
    case Sample:
        path.Format(L"gp/dmusic/get_sample_url.html/ref=dm_dp_trk?ie=UTF8&tag=%s&ASIN=%s&DownloadLocation=WEBSITE",
                    tag, argument);
        break;
    case Reviews:
        path = L"review/product/" + argument + L"/ref=sr_1_1_cm_cr_acr_txt?%5Fencoding=UTF8&showViewpoints=1";
        break;
    case Artist:
        path.Format(L"dp/artist-redirect/%s", argument);
        break;
    case DigitalMusicSearch:
        path.Format(L"s/ref=nb_ss_gw?url=search-alias=digital-music&ie=UTF8&tag=%s&field-keywords=%s",
                    tag, argument);
        break;
    case ExternalSearch:
        path.Format(L"exec/obidos/external-search?keyword=%s", argument);
        break;
    case PopularSearch:
        path = L"s/ref=nb_ss_gw?url=search-alias%3Dpopular&tag=" + tag + L"&field-keywords=" + argument;
        break;
    default: // Home and unknown kinds
        break;
    }
    return site->linkBase + path;
}

int32_t AmazonURLHelper::LoadCountrySetting()
{
    KvOptionsKey key(StoresKey);
    return key.ReadInt(CountryValue, 0);
}

void AmazonURLHelper::SaveCountrySetting(int32_t countryCode)
{
    KvOptionsKey key(StoresKey);
    key.WriteInt(CountryValue, countryCode);
}
