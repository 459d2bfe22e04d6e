// libFuzzer target over the internet image search's reading functions. The
// first byte chooses the input: the online store's result page and product
// page, the second store's result and product pages, the image search's
// result page, the cover-art reply, the cover-art list (XML), the backdrop
// search (XML) or a page of the crawler, whose links are classified by name
// without a request. The rest, read as UTF-8, is the input. What the
// readers produce is checked against what they promise.
#include "online/CGetInternetImage.h"
#include "core/KvStringGlobals.h"
#include "online/KvOnlineSettings.h"
#include "system/KvFilename.h"
#include "web/KvXMLDocument.h"

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool ok)
{
    if (!ok)
        abort();
}

bool IsLinkForm(const KvString& link)
{
    return link.StartsWith(L"http://", true) || link.StartsWith(L"https://", true) ||
           link.StartsWith(L"javascript:", true);
}

// Collects the links of a crawled page, classified by name only.
class Sink : public CGetInternetImage::ILinkSink
{
public:
    bool Continue() override { return m_links.GetCount() < 50; }
    bool OnLink(const KvString& link, const wchar_t* typeHint) override
    {
        // Every resolved value is absolute or a script, never a local path.
        Check(link.IsEmpty() || IsLinkForm(link));
        if (link.IsEmpty() || m_links.Contains(link, false))
            return false;
        KvFilename name(link);
        name.DetectFileType(false, false);
        m_links.Add(link);
        return typeHint && *typeHint && name.GetExtension() == L"jpg";
    }
    bool IsVisited(const KvString& link) override { return m_links.Contains(link, false); }

    KvStringArray m_links;
};

void Read(int which, const KvString& text)
{
    switch (which)
    {
    case 0:
    {
        const KvString link = CGetInternetImage::ReadStoreSearchLink(text, L"Red & Blue", text.GetLength() % 2 == 0);
        Check(link.Find(L'"') < 0);
        Check(CGetInternetImage::ReadStoreSearchPicture(text).Find(L'"') < 0);
        break;
    }
    case 1:
    {
        Check(CGetInternetImage::ReadStorePageLink(text, L"Night Songs").Find(L'"') < 0);
        const KvString prefix = L"https://pictures.example/db_assets/large_images/";
        const KvString picture = CGetInternetImage::ReadStorePagePicture(text, prefix);
        Check(picture.IsEmpty() || (picture.GetLength() <= 128 && picture.StartsWith(prefix, true) &&
                                    picture.Find(L'"') < 0 && picture.Find(L'\'') < 0));
        break;
    }
    case 2:
    {
        KvStringArray urls;
        CGetInternetImage::ReadImageSearchReply(text, L"href=\"http://images.example/imgres?", 5, urls);
        Check(urls.GetCount() <= 5);
        for (int i = 0; i < urls.GetCount(); ++i)
            Check(urls[i].Find(L"://") >= 0);
        break;
    }
    case 3:
    {
        const KvString picture = CGetInternetImage::ReadCoverServiceReply(text);
        // Trimmed: no white space at either end.
        Check(picture.IsEmpty() || (!KvIsSpaceChar(picture[0]) && !KvIsSpaceChar(picture[picture.GetLength() - 1])));
        if (text.FindTextNoCase(L"<img src='") < 0)
            Check(picture.IsEmpty() || KvIsWebURL(picture, true));
        break;
    }
    case 4:
    {
        KvXMLDocument reply;
        reply.SetDocument(text);
        KvStringArray urls;
        urls.Add(L"kept");
        if (!CGetInternetImage::ReadRURAReply(reply, urls))
            Check(urls.GetCount() == 1);
        Check(urls[0] == L"kept");
        break;
    }
    case 5:
    {
        KvXMLDocument reply;
        reply.SetDocument(text);
        KvStringArray urls;
        const KvString base = L"https://backdrops.example";
        CGetInternetImage::ReadBackdropReply(reply, L"Band", base, L"key", urls);
        for (int i = 0; i < urls.GetCount(); ++i)
            Check(urls[i].StartsWith(L"https://backdrops.example/api/key/download/") &&
                  urls[i].EndsWith(L"/fullsize") && urls[i].GetLength() > 52);
        break;
    }
    default:
    {
        Sink sink;
        CGetInternetImage::ScanPage(text, L"https://site.example/folder/", L"https://site.example/", sink);
        Check(sink.m_links.GetCount() <= 50);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 65536)
        return 0;
    KvString text;
    text.SetFromBytes(data + 1, (int64_t)size - 1, 2);
    Read(data[0] % 7, text);
    return 0;
}
