// The movie database client: finds movies by title and fills a property map
// with a movie's catalogue data (name, description, release date, money,
// IMDb id, genres, rating, keywords, US certification, cast and crew, poster
// and backdrop URLs). Every request is a GET of a JSON reply through the
// client's own loader, sent only when the API URL is https and the key has
// its form. Operations run on the caller's thread under the client's
// recursive lock, held across the transfer; another thread stops a running
// request with GetLoader().Cancel(true), which takes no lock of the client.
#pragma once

#include "core/KvArray.h"
#include "core/KvString.h"
#include "core/KvThread.h"
#include "settings/KvPropertyMap.h"
#include "web/CFileLoader.h"
#include "web/CParseJSON.h"

#include <cstdint>

class CTheMovieDB
{
public:
    // One search result.
    class CResult
    {
    public:
        int m_id = 0;     // "id"; 0 when missing or not a number
        KvString m_name;  // "title", with " (year)" for a well-formed release date
    };
    typedef KvOwnedPtrArray<CResult, false> CResultArray;

    CTheMovieDB();
    ~CTheMovieDB();

    // Appends the results of a title search (the array is not emptied
    // first); true when at least one was appended.
    bool SearchMovies(const KvString& title, CResultArray& results);

    // The per-movie requests. Each returns false at once, sending nothing,
    // for movie id 0, and leaves the map as it was when its request or a
    // required part of the reply fails.
    bool GetDetails(int movieId, KvPropertyMap& properties);
    bool GetKeywords(int movieId, KvPropertyMap& properties);
    bool GetCertification(int movieId, KvPropertyMap& properties);
    bool GetImages(int movieId, KvPropertyMap& properties);
    bool GetCredits(int movieId, KvPropertyMap& properties);
    // Empties the map, then details, keywords, credits, images and
    // certification in this order; stops with false at the first failure
    // or when the loader was cancelled before the next request. What was
    // written before a stop stays.
    bool GetMovieInformation(int movieId, KvPropertyMap& properties);

    // "$" and the amount with a group separator every three digits: "," when
    // the locale's decimal mark is ".", else ".".
    static KvString FormatMoney(int64_t amount);

    // The image URLs of an image array, "|"-separated: the image base URL,
    // "/t/p/original/" and each entry's "file_path" without its leading '/'
    // characters. With the language filter only entries whose "iso_639_1"
    // equals the language (ignoring case; an empty language matches entries
    // without one). An empty filtered list with fall-back is built again
    // for entries without a language, then without the filter.
    static KvString BuildImageURLs(const CParseJSON::CNode* images, const KvString& imageBaseURL, bool firstOnly,
                                   bool languageFilter, const KvString& language, bool fallBack);

    // What each operation takes from its parsed reply. Those returning bool
    // give false, writing nothing, when a required array is missing.
    static bool ReadSearchReply(const CParseJSON& reply, CResultArray& results);
    static void ReadDetailsReply(const CParseJSON& reply, KvPropertyMap& properties);
    static bool ReadKeywordsReply(const CParseJSON& reply, KvPropertyMap& properties);
    static bool ReadCertificationReply(const CParseJSON& reply, KvPropertyMap& properties);
    static bool ReadImagesReply(const CParseJSON& reply, const KvString& imageBaseURL, KvPropertyMap& properties);
    static bool ReadCreditsReply(const CParseJSON& reply, KvPropertyMap& properties);

    // The client's loader, for the owner's cancel flag and transfer settings.
    CFileLoader& GetLoader() { return m_loader; }

private:
    CTheMovieDB(const CTheMovieDB&) = delete;
    CTheMovieDB& operator=(const CTheMovieDB&) = delete;

    struct Parameter
    {
        const wchar_t* name;
        KvString value;
    };

    // Loads the API URL, the path and "api_key" then the parameters in
    // order; false, sending nothing, when the URL or the key is unusable.
    bool LoadReply(const KvString& path, const Parameter* parameters, int count, CParseJSON& reply);
    // LoadReply of "/3/movie/<id>" and the sub-path; false, sending
    // nothing, for movie id 0.
    bool LoadMovieReply(int movieId, const wchar_t* subPath, const Parameter* parameters, int count,
                        CParseJSON& reply);

    KvMutex m_lock;
    CFileLoader m_loader;
};
