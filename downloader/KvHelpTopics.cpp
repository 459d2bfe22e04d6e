#include "downloader/KvHelpTopics.h"

#include "app/CTranslationHelper.h"
#include "core/KvTextConvert.h"
#include "downloader/KvStoreSettings.h"
#include "settings/CProductInfo.h"
#include "system/KvSharedTools.h"
#include "web/KvOpenURL.h"

namespace {

// Product URL table entries.
enum
{
    WikiURL = 8,
    HelpURL = 43,
};

const wchar_t s_brandedEditionOption[] = L"/*/SpecialFeatures/NuvaloStyle";

// Topic numbers and their page names. Topic 0 is the help's start page.
// The other topics are pages of the maker's media product help, which this
// program does not ship, so they have no page here.
const struct
{
    int topic;
    const wchar_t* page;
} s_topics[] = {
    {0, L""},
};

KvString TakeBlock(wchar_t* block)
{
    KvString text(block ? block : L"");
    SysFreeString(block);
    return text;
}

KvString ProductURL(int id)
{
    CProductInfo* info = GetProductInfo(true);
    return info ? TakeBlock(info->GetURL(id)) : KvString();
}

bool IsSpanishInterface()
{
    CTranslationHelper* translation = GetTranslationHelper(true);
    return translation && TakeBlock(translation->GetLanguage()).CompareNoCase(L"Spanish") == 0;
}

} // namespace

bool GetWikiHelpPage(int topic, KvString& page)
{
    for (const auto& row : s_topics)
    {
        if (row.topic == topic)
        {
            page = row.page;
            return true;
        }
    }
    return false;
}

bool ShowWikiHelpTopic(int topic)
{
    const KvString help = ProductURL(HelpURL);
    if (!help.IsEmpty() && OpenURLInBrowser(help))
        return true;
    KvString address = ProductURL(WikiURL);
    KvString page;
    if (address.IsEmpty() || !GetWikiHelpPage(topic, page))
        return false;
    address += L"&command=";
    address += page;
    return OpenURLInBrowser(address);
}

bool ShowHelpTopic(int topic)
{
    CProductInfo* info = GetProductInfo(true);
    const int branded = info ? info->GetCustomOptionInt(s_brandedEditionOption, 0) : 0;
    if (branded == 0)
        return ShowWikiHelpTopic(topic);
    KvString address = KvGetStoreSetting(KvStoreBrandedHelpPage);
    if (IsSpanishInterface())
        address.ReplaceNoCase(L"_en-US.aspx", L".aspx");
    return OpenURLInBrowser(address);
}
