// The internet image search service of the tool library (IKvTools slot 21):
// album covers, artist pictures, movie backdrops, TV series and season
// images and the media links of a web page, found on the web and handed
// back as addresses; the pictures themselves are never downloaded.
//
// Every operation runs on the calling thread. Texts go in as zero-terminated
// wide texts (null counts as empty) and come back as SysAllocString blocks
// (core/KvTextConvert.h) that the caller frees with SysFreeString; a result
// is never null, empty when nothing was found. A list result holds the
// addresses joined by "|", in the order found. A cancel flag is a
// caller-owned bool (may be null): set when a download ends, it cancels the
// whole object, as SetCancel(true) does, until SetCancel(false).
//
// The object belongs to the caller, who deletes it through the virtual
// destructor. The slot order is a binary contract between deliverables:
// never reorder, insert or remove operations.
#pragma once

class IGetInternetImage
{
public:
    virtual ~IGetInternetImage() {}                                                               // 0, 1

    // One picture of an album from the cover-art page.
    virtual wchar_t* GetCoverServiceImage(const wchar_t* artist, const wchar_t* title, bool* cancel) = 0; // 2
    // Every picture the cover-art list service knows of an album; empty
    // items stay in the list.
    virtual wchar_t* GetRURACoverList(const wchar_t* artist, const wchar_t* album, const wchar_t* toolName,
                                      bool* cancel) = 0;                                          // 3
    // The large product picture of the online store's result row whose
    // title matches; without queryIsComplete the title is added to the query.
    virtual wchar_t* GetStoreSearchCover(const wchar_t* query, const wchar_t* title, bool queryIsComplete,
                                         bool* cancel) = 0;                                       // 4
    // The same from the second music store (the title is searched when the
    // query is empty).
    virtual wchar_t* GetStorePageCover(const wchar_t* query, const wchar_t* title, bool* cancel) = 0; // 5
    // Full-size pictures of the image search service. Size class 1, 2, 3:
    // small, medium, large, anything else: any size; safeSearch 0 turns the
    // service's filter off. At most maximumResults addresses.
    virtual wchar_t* SearchImages(const wchar_t* query, int sizeClass, int maximumResults, int safeSearch,
                                  bool* cancel) = 0;                                              // 6
    // Always the empty text.
    virtual wchar_t* GetNoImage() = 0;                                                             // 7
    // The backdrops of the first movie the movie database finds.
    virtual wchar_t* GetMovieBackdrops(const wchar_t* title, bool* cancel) = 0;                    // 8
    // The backdrop service's full-size pictures filed under the keywords.
    virtual wchar_t* GetBackdropServiceImages(const wchar_t* keywords) = 0;                        // 9
    // Large pictures of a performer from the image search, with the
    // substitute search text of "ArtistSearch.txt" when it lists one.
    virtual wchar_t* GetArtistImages(const wchar_t* artist, int maximumResults) = 0;               // 10
    // Last.fm pictures of the artist of at least 250000 pixels.
    virtual wchar_t* GetLastFMArtistImages(const wchar_t* artist) = 0;                             // 11
    // Banners of a series (seriesId 0: found by name) of the banner type.
    virtual wchar_t* GetSeriesImages(const wchar_t* seriesName, const wchar_t* bannerType, int seriesId) = 0; // 12
    // Banners of one season of a series (seriesId 0: found by name).
    virtual wchar_t* GetSeasonImages(const wchar_t* seriesName, const wchar_t* season, int seriesId) = 0; // 13
    // Audio, image and video links of a page and of the pages of its site
    // that it links to (one level, at most 50). The counters (may be null)
    // grow by the pages crawled and the links found.
    virtual wchar_t* GetPageMediaLinks(const wchar_t* pageURL, int* pageCount, int* foundCount,
                                       bool* cancel) = 0;                                         // 14
    // Sets or clears the object's cancel state: transfers in progress stop,
    // and while it is set every search answers empty.
    virtual void SetCancel(bool cancel) = 0;                                                       // 15
};
