// The searches of the image service that read web pages and web-service
// replies: the two stores, the image search, the cover-art page, the
// cover-art list service and the backdrop service.
#include "online/CGetInternetImage.h"

#include "core/KvTextConvert.h"
#include "online/AmazonURLHelper.h"
#include "online/KvOnlineSettings.h"
#include "settings/KvOptionsKey.h"
#include "system/KvSharedTools.h"
#include "web/CFileLoader.h"
#include "web/CURLParameterMap.h"
#include "web/KvXMLDocument.h"

namespace {

KvString TextOf(const wchar_t* text)
{
    return KvString(text ? text : L"");
}

KvString Encoded(const KvString& text)
{
    KvString encoded(text);
    encoded.EncodeURL(L'%');
    return encoded;
}

// A page through the string loader, only from a web address: the loader
// would read a local path or another scheme's resource as well. Configured
// services must be https; addresses taken from pages may be http too.
bool LoadPage(const KvString& address, bool allowPlainHTTP, int encoding, KvString& page)
{
    page.Empty();
    if (!KvIsWebURL(address, allowPlainHTTP))
        return false;
    return page.LoadFromFile(address, encoding);
}

// The text after the marker up to the next double quote, both found from
// start ignoring case; empty when either is missing.
KvString QuotedAfter(const KvString& page, const wchar_t* marker, int start)
{
    const int at = page.FindTextNoCase(marker, start);
    if (at < 0)
        return KvString();
    const int valueStart = at + (int)wcslen(marker);
    const int end = page.Find(L'"', valueStart);
    return end < 0 ? KvString() : page.Mid(valueStart, end - valueStart);
}

const int EightBitEncoding = 1;

} // namespace

// --- the online store ---------------------------------------------------------------

KvString CGetInternetImage::ReadStoreSearchLink(const KvString& page, const KvString& title, bool queryIsComplete)
{
    if (page.FindTextNoCase(L"class=\"resultCount\">Showing") < 0)
        return KvString();
    const int first = page.FindTextNoCase(L"<span class=\"resultindex\">1.</span>");
    if (first < 0)
        return KvString();
    KvString marker = KvString(L"<span class=\"srTitle\">") + title;
    marker.Replace(L"&", L"&amp;");
    int at = page.FindTextNoCase(marker + L"</span>", first);
    if (at < 0)
        at = page.FindTextNoCase(marker, first);
    if (at < 0 && queryIsComplete)
    {
        const int blank = title.Find(L' ');
        at = page.FindTextNoCase(blank < 0 ? title : title.Left(blank), first);
    }
    // A row at the very start of the page is no row of the result list.
    if (at <= 0)
        return KvString();
    return QuotedAfter(page, L"href=\"", at);
}

KvString CGetInternetImage::ReadStoreSearchPicture(const KvString& page)
{
    return QuotedAfter(page, L"registerImage(\"original_image\", \"", 0);
}

wchar_t* CGetInternetImage::GetStoreSearchCover(const wchar_t* query, const wchar_t* title, bool queryIsComplete,
                                                bool* cancel)
{
    const KvString titleText = TextOf(title);
    KvString queryText = TextOf(query);
    if (!queryIsComplete)
    {
        queryText += L"+";
        queryText += titleText;
        queryText.TrimRightChar(L'+');
    }
    queryText.Replace(L" ", L"+");
    KvString address;
    {
        AmazonURLHelper helper;
        address = helper.GetLink(ExternalSearch, queryText) + L"&mode=music";
    }
    KvString page;
    if (!LoadPage(address, false, EightBitEncoding, page) || PollCancelFlag(cancel))
        return SysAllocString(L"");
    const KvString link = ReadStoreSearchLink(page, titleText, queryIsComplete);
    if (!link.IsEmpty())
        LoadPage(link, true, EightBitEncoding, page);
    return SysAllocString(page.IsEmpty() ? KvString() : ReadStoreSearchPicture(page));
}

// --- the second music store ----------------------------------------------------------

KvString CGetInternetImage::ReadStorePageLink(const KvString& page, const KvString& title)
{
    const KvString marker = L"class=\"medBlueText\"><b>";
    int at = page.FindTextNoCase(marker + title);
    if (at < 0)
        at = page.FindTextNoCase(marker + title.Left(4));
    const int start = at - 128;
    if (start <= 0)
        return KvString();
    return QuotedAfter(page, L"href=\"", start);
}

KvString CGetInternetImage::ReadStorePagePicture(const KvString& page, const KvString& picturePrefix)
{
    const int at = page.FindTextNoCase(picturePrefix);
    if (at < 0 || picturePrefix.IsEmpty())
        return KvString();
    KvString picture = page.Mid(at, 128);
    picture.TruncateAtChar(L'"');
    picture.TruncateAtChar(L'\'');
    return picture;
}

wchar_t* CGetInternetImage::GetStorePageCover(const wchar_t* query, const wchar_t* title, bool* cancel)
{
    const KvString titleText = TextOf(title);
    KvString queryText = TextOf(query);
    if (queryText.IsEmpty())
        queryText = titleText;
    // Encoded so that an "&", "#" or "%" in a title stays inside the value.
    queryText.EncodeURL(L'%');
    queryText.Replace(L"%20", L"+");
    const KvString searchBase = KvGetUsableOnlineSetting(KvOnlineStore2SearchURL);
    const KvString siteBase = KvGetUsableOnlineSetting(KvOnlineStore2SiteURL);
    const KvString imageBase = KvGetUsableOnlineSetting(KvOnlineStore2ImageURL);
    if (searchBase.IsEmpty() || siteBase.IsEmpty() || imageBase.IsEmpty())
        return SysAllocString(L"");
    KvString page;
    const KvString address =
        searchBase + L"/retail/searchresults.asp?search_store=6&querytype=music&qu=" + queryText + L"&loc=109";
    if (!LoadPage(address, false, EightBitEncoding, page) || PollCancelFlag(cancel))
        return SysAllocString(L"");
    const KvString link = ReadStorePageLink(page, titleText);
    // The link is a path of the store's site: anything else would put
    // another host behind the site's name.
    if (!link.StartsWith(L"/"))
        return SysAllocString(L"");
    if (!LoadPage(siteBase + link, false, EightBitEncoding, page) || PollCancelFlag(cancel))
        return SysAllocString(L"");
    return SysAllocString(ReadStorePagePicture(page, imageBase + L"/db_assets/large_images/"));
}

// --- the image search -------------------------------------------------------------------

KvString CGetInternetImage::BuildImageSearchURL(const KvString& query, int sizeClass, int safeSearch)
{
    const KvString base = KvGetUsableOnlineSetting(KvOnlineImageSearchURL);
    if (base.IsEmpty())
        return base;
    KvString text(query);
    text.Replace(L"&", L"");
    text.Replace(L" ", L"+");
    while (text.Find(L"++") >= 0)
        text.Replace(L"++", L"+");
    text.EncodeURL(L'%');
    const wchar_t* size;
    switch (sizeClass)
    {
    case 1:
        size = L"&tbs=isch:1,isz:i";
        break;
    case 2:
        size = L"&tbs=isch:1,isz:m";
        break;
    case 3:
        size = L"&tbs=isch:1,isz:l";
        break;
    default:
        size = L"&tbs=isch:1";
        break;
    }
    return base + L"/images?q=" + text + size + (safeSearch == 0 ? L"&safe=off" : L"") +
           L"&lh=en&gbv=2&sa=1&aq=f&aqi=g10&biw=1280&bih=1024";
}

void CGetInternetImage::ReadImageSearchReply(const KvString& reply, const KvString& resultMarker, int maximum,
                                             KvStringArray& urls)
{
    KvStringArray pieces;
    reply.GetAllBetween(pieces, resultMarker, L"\"", false, 0, true);
    int accepted = 0;
    for (int i = 0; i < pieces.GetCount() && accepted < maximum; ++i)
    {
        KvString candidate = pieces[i].GetBetweenOrRest(L"imgurl=", L"&amp;", false);
        candidate.DecodeURL(L'%', false, false);
        if (candidate.IsEmpty() || candidate.Find(L"://") < 0)
            continue;
        urls.Add(candidate);
        ++accepted;
    }
}

wchar_t* CGetInternetImage::SearchImages(const wchar_t* query, int sizeClass, int maximumResults, int safeSearch,
                                         bool* cancel)
{
    const KvString address = BuildImageSearchURL(TextOf(query), sizeClass, safeSearch);
    KvStringArray urls;
    if (address.IsEmpty())
        return SysAllocString(L"");
    CFileLoader* loader = AddLoader();
    loader->AddHeader(L"User-Agent", L"Mozilla/5.0 (compatible; MSIE 10.0; Windows NT 6.2; WOW64; Trident/6.0)");
    loader->SetOption(L"NO_COOKIE", L"1");
    KvString reply;
    if (loader->LoadToString(KvFilename(address), reply, 0) && !PollCancelFlag(cancel))
    {
        // The result links name the service's site in its plain http form.
        const KvString base = KvGetUsableOnlineSetting(KvOnlineImageSearchURL);
        const KvString host = base.MidFrom(base.Find(L"://") + 3);
        ReadImageSearchReply(reply, L"href=\"http://" + host + L"/imgres?", maximumResults, urls);
    }
    RemoveLoader(loader);
    return SysAllocString(urls.Join(L"|"));
}

wchar_t* CGetInternetImage::GetArtistImages(const wchar_t* artist, int maximumResults)
{
    const KvString artistText = TextOf(artist);
    KvString search = artistText;
    KvString substitutions;
    if (substitutions.LoadFromFile(GetResourceFilename(L"ArtistSearch.txt", 0), 0))
    {
        // Records of three lines: the name, the text to search instead and
        // a line not read.
        KvStringArray lines;
        lines.Split(substitutions, L"\r\n", false, true);
        for (int i = 0; lines.GetCount() >= 2 && i < lines.GetCount() - 1; i += 3)
        {
            if (lines[i].CompareNoCase(artistText) == 0)
            {
                search = lines[i + 1];
                break;
            }
        }
    }
    return SearchImages(search, 3, maximumResults, 1, nullptr);
}

// --- the cover-art services --------------------------------------------------------------

KvString CGetInternetImage::ReadCoverServiceReply(const KvString& reply)
{
    KvString picture;
    if (reply.FindTextNoCase(L"<img src='") >= 0)
    {
        picture = reply.GetBetweenOrRest(L"<img src='", L"'>", false);
        picture.Trim();
        return picture;
    }
    // Without the marker only a bare address is a picture; anything else
    // is the service's error page.
    picture = reply;
    picture.Trim();
    return KvIsWebURL(picture, true) ? picture : KvString();
}

wchar_t* CGetInternetImage::GetCoverServiceImage(const wchar_t* artist, const wchar_t* title, bool* cancel)
{
    const KvString base = KvGetUsableOnlineSetting(KvOnlineCoverArtURL);
    if (base.IsEmpty())
        return SysAllocString(L"");
    const KvString address = base + L"/duzedi_get_coverart.php?title=" + Encoded(TextOf(title)) + L"&artist=" +
                             Encoded(TextOf(artist));
    KvString reply;
    if (!LoadPage(address, false, EightBitEncoding, reply) || PollCancelFlag(cancel))
        return SysAllocString(L"");
    return SysAllocString(ReadCoverServiceReply(reply));
}

bool CGetInternetImage::ReadRURAReply(KvXMLDocument& reply, KvStringArray& urls)
{
    reply.ResetPosition();
    if (!reply.FindElement(L"RURA"))
        return false;
    if (!reply.EnterElement())
        return true;
    while (reply.FindElement(L"CoverArt"))
        urls.Add(reply.GetChildData(L"URL"));
    reply.LeaveElement();
    return true;
}

wchar_t* CGetInternetImage::GetRURACoverList(const wchar_t* artist, const wchar_t* album, const wchar_t* toolName,
                                             bool* cancel)
{
    KvOptionsKey settings(L"RURA");
    const bool test = settings.ReadInt(L"Test URLs", 0) != 0;
    const KvString base = KvGetUsableOnlineSetting(test ? KvOnlineRURATestURL : KvOnlineRURAURL);
    if (base.IsEmpty())
        return SysAllocString(L"");
    KvString address;
    address.Format(test ? L"/cgi-bin/test/CoverArtGetList.cgi?Artist=%s&Album=%s&Tool=%s"
                        : L"/cgi-bin/CoverArtGetList.cgi?Artist=%s&Album=%s&Tool=%s",
                   Encoded(TextOf(artist)), Encoded(TextOf(album)), Encoded(TextOf(toolName)));
    address = base + address;
    KvStringArray urls;
    CFileLoader* loader = AddLoader();
    KvXMLDocument reply;
    if (loader->LoadXML(KvFilename(address), reply, EightBitEncoding))
    {
        reply.ResetPosition();
        if (reply.FindElement(L"RURA") && !PollCancelFlag(cancel))
            ReadRURAReply(reply, urls);
    }
    RemoveLoader(loader);
    return SysAllocString(urls.Join(L"|"));
}

// --- the backdrop service ------------------------------------------------------------------

void CGetInternetImage::ReadBackdropReply(KvXMLDocument& reply, const KvString& keywords, const KvString& baseURL,
                                          const KvString& key, KvStringArray& urls)
{
    reply.ResetPosition();
    if (!reply.FindElement(L"search") || !reply.EnterElement() || !reply.FindElement(L"images") ||
        !reply.EnterElement())
        return;
    while (reply.FindElement(L"image"))
    {
        const KvString id = reply.GetChildData(L"id");
        if (id.IsEmpty())
            continue;
        // Pictures found through an alias are filed under another name.
        if (reply.GetChildData(L"mb_name").CompareNoCase(keywords) == 0)
            urls.Add(baseURL + L"/api/" + key + L"/download/" + id + L"/fullsize");
    }
}

wchar_t* CGetInternetImage::GetBackdropServiceImages(const wchar_t* keywords)
{
    const KvString base = KvGetUsableOnlineSetting(KvOnlineBackdropURL);
    if (base.IsEmpty())
        return SysAllocString(L"");
    // A key of the wrong form is left out: it would change the path.
    const KvString key = KvGetUsableOnlineSetting(KvOnlineBackdropKey);
    const KvString keywordText = TextOf(keywords);
    CURLParameterMap parameters;
    parameters.Set(L"keywords", keywordText);
    parameters.Set(L"default_operator", L"and");
    parameters.Set(L"fields", L"mb_name,mb_alias");
    parameters.Set(L"inc", L"mb_name");
    parameters.Set(L"limit", L"20");
    parameters.Set(L"encoding", L"UTF-8");
    parameters.Set(L"dmin_w", L"640");
    parameters.Set(L"dmin_h", L"360");
    const KvString address = base + L"/api/" + key + L"/searchXML?" + parameters.ToText(true);
    KvStringArray urls;
    CFileLoader* loader = AddLoader();
    KvString text;
    loader->LoadToString(KvFilename(address), text, 0);
    KvXMLDocument reply;
    if (!IsCancelled() && reply.SetDocument(text))
        ReadBackdropReply(reply, keywordText, base, key, urls);
    RemoveLoader(loader);
    return SysAllocString(urls.Join(L"|"));
}
