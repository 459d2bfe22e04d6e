// The internet image search service (system/IGetInternetImage.h): the store
// page covers, the image search with its artist substitutions, the two
// cover-art services, the backdrop service, the lookups through the movie,
// TV series and Last.fm clients, and the page media crawler.
//
// Requests go only to configured base URLs that are https; addresses taken
// from pages (product links, crawled pages, links probed for their type)
// are loaded only when they are absolute http or https URLs, so a scraped
// "file:" address or a local path never reaches the string loader, which
// would read local files. Pictures are only named, never downloaded.
//
// Cancellation: the loaders of the requests in progress are registered in
// the object; SetCancel stops their transfers and those of the three
// clients, and while the object is cancelled a new registered loader starts
// cancelled, so its request is not sent. Pages read with the string loader
// cannot be stopped that way; the search stops at its next poll. The lock
// guards the registry, the cancel state and the creation of the clients,
// and is never held during a transfer.
#pragma once

#include "core/KvArray.h"
#include "core/KvString.h"
#include "core/KvStringArray.h"
#include "core/KvThread.h"
#include "system/IGetInternetImage.h"

class CFileLoader;
class CLastFM;
class CTheMovieDB;
class CTheTVDB;
class KvXMLDocument;
struct CancelHelper;

class CGetInternetImage : public IGetInternetImage
{
public:
    CGetInternetImage();
    ~CGetInternetImage() override;

    wchar_t* GetCoverServiceImage(const wchar_t* artist, const wchar_t* title, bool* cancel) override;
    wchar_t* GetRURACoverList(const wchar_t* artist, const wchar_t* album, const wchar_t* toolName,
                              bool* cancel) override;
    wchar_t* GetStoreSearchCover(const wchar_t* query, const wchar_t* title, bool queryIsComplete,
                                 bool* cancel) override;
    wchar_t* GetStorePageCover(const wchar_t* query, const wchar_t* title, bool* cancel) override;
    wchar_t* SearchImages(const wchar_t* query, int sizeClass, int maximumResults, int safeSearch,
                          bool* cancel) override;
    wchar_t* GetNoImage() override;
    wchar_t* GetMovieBackdrops(const wchar_t* title, bool* cancel) override;
    wchar_t* GetBackdropServiceImages(const wchar_t* keywords) override;
    wchar_t* GetArtistImages(const wchar_t* artist, int maximumResults) override;
    wchar_t* GetLastFMArtistImages(const wchar_t* artist) override;
    wchar_t* GetSeriesImages(const wchar_t* seriesName, const wchar_t* bannerType, int seriesId) override;
    wchar_t* GetSeasonImages(const wchar_t* seriesName, const wchar_t* season, int seriesId) override;
    wchar_t* GetPageMediaLinks(const wchar_t* pageURL, int* pageCount, int* foundCount, bool* cancel) override;
    void SetCancel(bool cancel) override;

    // --- requests in progress -------------------------------------------------
    // A new loader with default settings, registered (and cancelled at once
    // while the object is cancelled); end with RemoveLoader.
    CFileLoader* AddLoader();
    // Unregisters and deletes the loader; nothing for one not registered.
    void RemoveLoader(CFileLoader* loader);
    // A set caller's flag cancels the whole object; true when the request
    // must stop.
    bool PollCancelFlag(const bool* cancel);
    bool IsCancelled() const;
    // Loaders registered now.
    int GetLoaderCount() const;
    // Whether each client has been made (they are made on first use).
    bool HasLastFM() const;
    bool HasTVDatabase() const;
    bool HasMovieDatabase() const;

    // --- the image search -----------------------------------------------------------
    // The request address; empty when the service's base URL is not usable.
    static KvString BuildImageSearchURL(const KvString& query, int sizeClass, int safeSearch);
    // The pictures of a result page whose result links start with the
    // marker ("href=", a double quote, the site's "http://" address and
    // "/imgres?"): decoded "imgurl=" values with "://", at most maximum.
    static void ReadImageSearchReply(const KvString& reply, const KvString& resultMarker, int maximum,
                                     KvStringArray& urls);

    // --- the store pages --------------------------------------------------------------
    // The product link of the online store's result page for the title;
    // empty when the page is not a result list or no row matches.
    static KvString ReadStoreSearchLink(const KvString& page, const KvString& title, bool queryIsComplete);
    // The "original_image" picture of a store page; empty when none.
    static KvString ReadStoreSearchPicture(const KvString& page);
    // The product link of the second store's result page (relative to its
    // site), empty when the title's row is not found far enough in.
    static KvString ReadStorePageLink(const KvString& page, const KvString& title);
    // The large picture of the second store's product page: at most 128
    // characters from the prefix, cut at the first quote.
    static KvString ReadStorePagePicture(const KvString& page, const KvString& picturePrefix);

    // --- the cover-art and backdrop services --------------------------------------------
    // The picture of a cover-art reply: between "<img src='" and "'>", else
    // the trimmed reply when it is one absolute http or https URL.
    static KvString ReadCoverServiceReply(const KvString& reply);
    // The "URL" of every "CoverArt" of the "RURA" root (empty ones too);
    // false when the root is missing.
    static bool ReadRURAReply(KvXMLDocument& reply, KvStringArray& urls);
    // The download addresses of the pictures filed under the keywords.
    static void ReadBackdropReply(KvXMLDocument& reply, const KvString& keywords, const KvString& baseURL,
                                  const KvString& key, KvStringArray& urls);

    // --- the page crawler ---------------------------------------------------------------
    // What the crawler does with the links of a page.
    class ILinkSink
    {
    public:
        // Before every tag; false stops the pass.
        virtual bool Continue() = 0;
        // A link and its type hint (empty: ask its server); true when it
        // was accepted as media or crawled as a page.
        virtual bool OnLink(const KvString& link, const wchar_t* typeHint) = 0;
        // Whether the link was classified already.
        virtual bool IsVisited(const KvString& link) = 0;

    protected:
        ~ILinkSink() = default;
    };
    // The three passes over a page (image tags, link tags, frames).
    static void ScanPage(const KvString& page, const KvString& folder, const KvString& siteRoot, ILinkSink& sink);
    void CrawlPage(const KvString& address, int maximumResults, int maximumDepth, KvStringArray& results,
                   KvStringArray& visited, int depth, int* pageCount, int* foundCount, bool* cancel);
    bool HandleLink(const KvString& link, int maximumResults, int maximumDepth, KvStringArray& results,
                    KvStringArray& visited, int depth, int* pageCount, int* foundCount, bool* cancel,
                    const wchar_t* typeHint);
    // The value of the attribute after start, resolved against the page's
    // folder (ending in "/"); a value starting with "/" goes to the site
    // root. "javascript:" values stay as they are.
    static KvString GetLinkAttribute(const KvString& page, const wchar_t* marker, int start, const KvString& folder);
    // The link's file type: asked of its server for an http or https link,
    // else taken from the name, without a request.
    static KvString GetLinkType(const KvString& link);
    // The media group of a file type from the tool library's file-type
    // service ("Audio", "Image", "Video", ...); "Unknown" without it.
    static KvString GetMediaGroup(const KvString& type);

private:
    CGetInternetImage(const CGetInternetImage&) = delete;
    CGetInternetImage& operator=(const CGetInternetImage&) = delete;

    CLastFM* GetLastFM();
    CTheTVDB* GetTVDatabase();
    CTheMovieDB* GetMovieDatabase();
    // The series' banners (seasonBanners: of one season) as a result.
    wchar_t* GetBanners(const wchar_t* seriesName, const wchar_t* filter, int seriesId, bool seasonBanners);

    mutable KvMutex m_lock;
    bool m_cancelled;
    KvOwnedPtrArray<CFileLoader, false> m_loaders;
    // Each loader's cancel record, at the loader's index: a record of its
    // own stays set across the load's start, which clears the loader's.
    KvOwnedPtrArray<CancelHelper, false> m_cancelRecords;
    KvOwnedPtr<CLastFM> m_lastFM;
    KvOwnedPtr<CTheTVDB> m_tvDatabase;
    KvOwnedPtr<CTheMovieDB> m_movieDatabase;
};

// The service locator's maker of slot 21.
IGetInternetImage* KvCreateInternetImage();
