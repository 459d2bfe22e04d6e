// The page media crawler: the audio, image and video links of a page and of
// the pages of its site that it links to, found in the raw page text.
#include "online/CGetInternetImage.h"

#include "app/CFileTypeSettings.h"
#include "app/CKvToolsApp.h"
#include "core/KvTextConvert.h"
#include "online/KvOnlineSettings.h"
#include "system/IKvTools.h"
#include "system/KvFilename.h"

namespace {

const int MaximumResults = 50;
const int MaximumDepth = 1;

// The crawl of one call: its lists, limits and the caller's counters.
class CCrawlSink : public CGetInternetImage::ILinkSink
{
public:
    CCrawlSink(CGetInternetImage& owner, int maximumResults, int maximumDepth, KvStringArray& results,
               KvStringArray& visited, int depth, int* pageCount, int* foundCount, bool* cancel)
        : m_owner(owner), m_maximumResults(maximumResults), m_maximumDepth(maximumDepth), m_results(results),
          m_visited(visited), m_depth(depth), m_pageCount(pageCount), m_foundCount(foundCount), m_cancel(cancel)
    {
    }

    bool Continue() override
    {
        return !m_owner.PollCancelFlag(m_cancel) && m_results.GetCount() < m_maximumResults;
    }
    bool OnLink(const KvString& link, const wchar_t* typeHint) override
    {
        return m_owner.HandleLink(link, m_maximumResults, m_maximumDepth, m_results, m_visited, m_depth,
                                  m_pageCount, m_foundCount, m_cancel, typeHint);
    }
    bool IsVisited(const KvString& link) override { return m_visited.Contains(link, false); }

private:
    CGetInternetImage& m_owner;
    int m_maximumResults;
    int m_maximumDepth;
    KvStringArray& m_results;
    KvStringArray& m_visited;
    int m_depth;
    int* m_pageCount;
    int* m_foundCount;
    bool* m_cancel;
};

void Count(int* counter)
{
    if (counter)
        ++*counter;
}

// The site root of an address that ends in a folder: scheme, "://", host
// and the "/" after the host.
KvString SiteRootOf(const KvString& address)
{
    const int scheme = address.Find(L"://");
    if (scheme < 0)
        return KvString();
    const int slash = address.Find(L'/', scheme + 3);
    return slash < 0 ? address + L"/" : address.Left(slash + 1);
}

} // namespace

wchar_t* CGetInternetImage::GetPageMediaLinks(const wchar_t* pageURL, int* pageCount, int* foundCount, bool* cancel)
{
    // The file-type service also turns the servers' content types into
    // file types, so it must exist before the first link is probed.
    GetMediaGroup(KvString());
    KvStringArray results;
    KvStringArray visited;
    CrawlPage(KvString(pageURL ? pageURL : L""), MaximumResults, MaximumDepth, results, visited, 0, pageCount,
              foundCount, cancel);
    return SysAllocString(results.Join(L"|"));
}

void CGetInternetImage::CrawlPage(const KvString& address, int maximumResults, int maximumDepth,
                                  KvStringArray& results, KvStringArray& visited, int depth, int* pageCount,
                                  int* foundCount, bool* cancel)
{
    Count(pageCount);
    KvString url(address);
    if (url.Find(L"://") < 0)
        url = L"http://" + url;
    if (url.Find(L'/', url.Find(L"://") + 3) < 0)
        url += L"/";
    const KvString folder = url.Left(url.ReverseFind(L'/') + 1);
    const KvString siteRoot = SiteRootOf(url);
    // Only web pages are read: the string loader would open a local file or
    // another scheme's resource just as well.
    KvString page;
    if (KvIsWebURL(url, true))
        page.LoadFromFile(url, 0);
    CCrawlSink sink(*this, maximumResults, maximumDepth, results, visited, depth, pageCount, foundCount, cancel);
    ScanPage(page, folder, siteRoot, sink);
}

void CGetInternetImage::ScanPage(const KvString& page, const KvString& folder, const KvString& siteRoot,
                                 ILinkSink& sink)
{
    // Image tags: the link around a picture (the next "href=" of the page)
    // first, the picture itself when that is not taken.
    for (int i = page.FindTextNoCase(L"<img"); i >= 0 && sink.Continue(); i = page.FindTextNoCase(L"<img", i + 1))
    {
        const KvString src = GetLinkAttribute(page, L"src=", i, folder);
        const KvString href = GetLinkAttribute(page, L"href=", i, folder);
        if (src.IsEmpty())
            continue;
        if (!sink.OnLink(href, L"") && !sink.IsVisited(src))
            sink.OnLink(src, L"jpg");
    }
    // Link tags and frames count only inside the page's site.
    for (int i = page.FindTextNoCase(L"<a "); i >= 0 && sink.Continue(); i = page.FindTextNoCase(L"<a ", i + 1))
    {
        const KvString href = GetLinkAttribute(page, L"href=", i, folder);
        if (!href.IsEmpty() && href.StartsWith(siteRoot, true))
            sink.OnLink(href, L"");
    }
    for (int i = page.FindTextNoCase(L"<frame "); i >= 0 && sink.Continue();
         i = page.FindTextNoCase(L"<frame ", i + 1))
    {
        const KvString src = GetLinkAttribute(page, L"src=", i, folder);
        if (!src.IsEmpty() && src.StartsWith(siteRoot, true))
            sink.OnLink(src, L"html");
    }
}

bool CGetInternetImage::HandleLink(const KvString& link, int maximumResults, int maximumDepth, KvStringArray& results,
                                   KvStringArray& visited, int depth, int* pageCount, int* foundCount, bool* cancel,
                                   const wchar_t* typeHint)
{
    if (link.IsEmpty() || visited.Contains(link, false))
        return false;
    const KvString type = typeHint && *typeHint ? KvString(typeHint) : GetLinkType(link);
    const KvString group = GetMediaGroup(type);
    if (group == L"Audio" || group == L"Image" || group == L"Video")
    {
        visited.Add(link);
        results.Add(link);
        Count(foundCount);
        return true;
    }
    if (type == L"html" || type == L"htm")
    {
        // At the maximum depth the link stays unvisited, so that the
        // picture of an image tag is still tried.
        if (depth >= maximumDepth)
            return false;
        visited.Add(link);
        CrawlPage(link, maximumResults, maximumDepth, results, visited, depth + 1, pageCount, foundCount, cancel);
        return true;
    }
    visited.Add(link);
    return false;
}

KvString CGetInternetImage::GetLinkAttribute(const KvString& page, const wchar_t* marker, int start,
                                             const KvString& folder)
{
    const int at = page.FindTextNoCase(marker, start);
    if (at < 0)
        return KvString();
    const int close = page.Find(L'>', at);
    const int blank = page.Find(L' ', at);
    if (close < 0 || blank < 0)
        return KvString();
    const int valueStart = at + (int)wcslen(marker);
    const int end = close < blank ? close : blank;
    KvString value = end > valueStart ? page.Mid(valueStart, end - valueStart) : KvString();
    value.Trim();
    value.TrimChar(L'"');
    if (value.StartsWith(L"javascript:", true))
        return value;
    if (value.StartsWith(L"http://", true) || value.StartsWith(L"https://", true))
        return value;
    if (value.StartsWith(L"/"))
    {
        const KvString root = SiteRootOf(folder);
        return root.IsEmpty() ? folder + value.MidFrom(1) : root + value.MidFrom(1);
    }
    return folder + value;
}

KvString CGetInternetImage::GetLinkType(const KvString& link)
{
    KvFilename name(link);
    // Only web links are asked for their type; anything else is named by
    // its extension, without a request.
    name.DetectFileType(false, KvIsWebURL(link, true));
    return name.GetExtension();
}

KvString CGetInternetImage::GetMediaGroup(const KvString& type)
{
    IKvTools* tools = KvGetLocalTools();
    CFileTypeSettingsArray* service = tools ? tools->GetFileTypeSettings(true) : nullptr;
    if (!service)
        return KvString(L"Unknown");
    wchar_t* group = static_cast<IFileTypeSettingsArray*>(service)->GetMediaGroup(type);
    KvString text(group ? group : L"Unknown");
    SysFreeString(group);
    return text;
}
