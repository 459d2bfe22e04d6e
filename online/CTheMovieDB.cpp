/*
 * Fetches movie data as JSON and writes it into a property map or a result list. Each operation
 * takes the lock, lets LoadReply build the address from the settings, the path and the parameters,
 * and hands the parsed reply to a matching Read function. Those functions use neither the lock nor
 * the loader, so they work on any parsed reply. GetMovieInformation chains the five per-movie
 * operations over one map, relying on the lock being recursive.
 */
#include "online/CTheMovieDB.h"

#include "core/KvStringArray.h"
#include "online/KvOnlineSettings.h"
#include "runtime/KvDate.h"
#include "web/CURLParameterMap.h"

namespace {

typedef CParseJSON::CNode Node;

// The "name" of every entry of an array, in reply order.
KvStringArray EntryNames(const Node* array)
{
    KvStringArray names;
    for (int i = 0; array && i < array->GetChildCount(); ++i)
    {
        if (const Node* entry = array->GetChildAt(i))
            names.Add(entry->GetChildValue(L"name"));
    }
    return names;
}

// A top-level money value: set only when above 0.
void SetMoney(const CParseJSON& reply, const wchar_t* key, const wchar_t* property, KvPropertyMap& properties)
{
    const int64_t amount = reply.GetValue(key).ToInt64();
    if (amount > 0)
        properties.SetProperty(property, CTheMovieDB::FormatMoney(amount), false);
}

// One pass of the image list: the filtered entries' URLs.
KvString ImageURLs(const Node* images, const KvString& base, bool firstOnly, bool languageFilter,
                   const KvString& language)
{
    KvStringArray urls;
    for (int i = 0; images && i < images->GetChildCount(); ++i)
    {
        const Node* entry = images->GetChildAt(i);
        if (!entry)
            continue;
        // A null or missing language reads as the empty text.
        if (languageFilter && entry->GetChildValue(L"iso_639_1").CompareNoCase(language) != 0)
            continue;
        KvString path = entry->GetChildValue(L"file_path");
        // "/abc.jpg" becomes "abc.jpg", because the text added in front already ends in '/'.
        path.TrimLeftChar(L'/');
        if (path.IsEmpty())
            continue;
        urls.Add(base + L"/t/p/original/" + path);
        // Skipped entries do not count: this is the first entry that passed the filter and has a
        // path, not simply entry 0.
        if (firstOnly)
            break;
    }
    return urls.Join(L"|");
}

} // namespace

CTheMovieDB::CTheMovieDB() {}

CTheMovieDB::~CTheMovieDB() {}

bool CTheMovieDB::LoadMovieReply(int movieId, const wchar_t* subPath, const Parameter* parameters, int count,
                                 CParseJSON& reply)
{
    if (movieId == 0)
        return false;
    KvString path;
    // Movie 603 with the sub-path "/keywords" gives "/3/movie/603/keywords"; an empty sub-path
    // asks for the movie itself.
    path.Format(L"/3/movie/%d", movieId);
    path += subPath;
    return LoadReply(path, parameters, count, reply);
}

bool CTheMovieDB::LoadReply(const KvString& path, const Parameter* parameters, int count, CParseJSON& reply)
{
    const KvString base = KvGetUsableOnlineSetting(KvOnlineMovieDBBaseURL);
    const KvString key = KvGetUsableOnlineSetting(KvOnlineMovieDBKey);
    if (base.IsEmpty() || key.IsEmpty())
        return false;
    KvString url = base + path;
    SetURLQueryParameter(url, L"api_key", key);
    for (int i = 0; i < count; ++i)
        SetURLQueryParameter(url, parameters[i].name, parameters[i].value);
    return m_loader.LoadJSON(KvFilename(url), reply);
}

// --- search ----------------------------------------------------------------------

bool CTheMovieDB::SearchMovies(const KvString& title, CResultArray& results)
{
    KvMutexLock lock(m_lock);
    // LoadReply reads as many entries as the count says, so the 2 passed below has to follow the
    // size of this array.
    const Parameter parameters[] = {{L"query", title}, {L"language", L"en"}};
    CParseJSON reply;
    if (!LoadReply(L"/3/search/movie", parameters, 2, reply))
        return false;
    return ReadSearchReply(reply, results);
}

bool CTheMovieDB::ReadSearchReply(const CParseJSON& reply, CResultArray& results)
{
    const Node* list = reply.FindNode(L"results");
    if (!list)
        return false;
    // Tracks this reply alone: results may already hold entries of an earlier search, so its count
    // would not tell.
    bool appended = false;
    for (int i = 0; i < list->GetChildCount(); ++i)
    {
        const Node* entry = list->GetChildAt(i);
        if (!entry)
            continue;
        CResult* result = new CResult;
        result->m_id = entry->GetChildValue(L"id").ToInt();
        result->m_name = entry->GetChildValue(L"title");
        const KvString date = entry->GetChildValue(L"release_date");
        // "1999-03-31" adds " (1999)" to the title; an empty or partial date leaves the title as
        // it is.
        if (date.MatchesPattern(L"\\#\\#\\#\\#-\\#\\#-\\#\\#"))
            result->m_name.AppendFormat(L" (%s)", date.Left(4));
        // The array owns the entry once Add succeeds. On a negative index it does not, so the
        // entry is deleted here and the loop goes on with the next.
        if (results.Add(result) < 0)
        {
            delete result;
            continue;
        }
        appended = true;
    }
    return appended;
}

// --- per movie -------------------------------------------------------------------

bool CTheMovieDB::GetDetails(int movieId, KvPropertyMap& properties)
{
    KvMutexLock lock(m_lock);
    const Parameter parameters[] = {{L"language", L"en"}};
    CParseJSON reply;
    if (!LoadMovieReply(movieId, L"", parameters, 1, reply))
        return false;
    // Details have no required field: once the reply is loaded the result is true, even if no
    // property could be filled.
    ReadDetailsReply(reply, properties);
    return true;
}

void CTheMovieDB::ReadDetailsReply(const CParseJSON& reply, KvPropertyMap& properties)
{
    properties.SetProperty(L"Name", reply.GetValue(L"title"), true);
    properties.SetProperty(L"Description", reply.GetValue(L"overview"), true);
    KvDate date;
    if (date.SetFromText(reply.GetValue(L"release_date"), false))
        properties.SetProperty(L"Date", date.GetNumberText(), false);
    SetMoney(reply, L"budget", L"Budget", properties);
    SetMoney(reply, L"revenue", L"Gross Revenue", properties);
    properties.SetProperty(L"IMDb ID", reply.GetValue(L"imdb_id"), true);
    properties.SetProperty(L"Genre", EntryNames(reply.FindNode(L"Genres")).Join(L"; "), true);
    const double rating = KvString::ParseDouble(reply.GetValue(L"vote_average"));
    // A rating of 0 is not written; 8.21 becomes "TMDb 8.2 / 10".
    if (rating != 0.0)
    {
        KvString text;
        text.Format(L"TMDb %.1f / 10", rating);
        properties.SetProperty(L"Critic Rating", text, false);
    }
}

bool CTheMovieDB::GetKeywords(int movieId, KvPropertyMap& properties)
{
    KvMutexLock lock(m_lock);
    CParseJSON reply;
    return LoadMovieReply(movieId, L"/keywords", nullptr, 0, reply) && ReadKeywordsReply(reply, properties);
}

bool CTheMovieDB::ReadKeywordsReply(const CParseJSON& reply, KvPropertyMap& properties)
{
    const Node* list = reply.FindNode(L"keywords");
    // Only a missing array fails. An empty one goes on and returns true with an empty joined text.
    if (!list)
        return false;
    KvStringArray names = EntryNames(list);
    for (int i = 0; i < names.GetCount(); ++i)
        names[i].MakeTitleCase(1);
    properties.SetProperty(L"Keywords", names.Join(L"; "), true);
    return true;
}

bool CTheMovieDB::GetCertification(int movieId, KvPropertyMap& properties)
{
    KvMutexLock lock(m_lock);
    CParseJSON reply;
    return LoadMovieReply(movieId, L"/releases", nullptr, 0, reply) && ReadCertificationReply(reply, properties);
}

bool CTheMovieDB::ReadCertificationReply(const CParseJSON& reply, KvPropertyMap& properties)
{
    const Node* list = reply.FindNode(L"countries");
    if (!list)
        return false;
    // Every US entry writes in turn: the last one decides.
    for (int i = 0; i < list->GetChildCount(); ++i)
    {
        const Node* entry = list->GetChildAt(i);
        if (entry && entry->GetChildValue(L"iso_3166_1").CompareNoCase(L"US") == 0)
            properties.SetProperty(L"MPAA Rating", entry->GetChildValue(L"certification"), true);
    }
    // A reply without a US entry still counts as a success, so GetMovieInformation does not fail
    // over it.
    return true;
}

bool CTheMovieDB::GetImages(int movieId, KvPropertyMap& properties)
{
    KvMutexLock lock(m_lock);
    const KvString imageBase = KvGetUsableOnlineSetting(KvOnlineMovieDBImageURL);
    CParseJSON reply;
    // The chain checks the image address first, so without one no request is sent.
    return !imageBase.IsEmpty() && LoadMovieReply(movieId, L"/images", nullptr, 0, reply) &&
           ReadImagesReply(reply, imageBase, properties);
}

bool CTheMovieDB::ReadImagesReply(const CParseJSON& reply, const KvString& imageBaseURL, KvPropertyMap& properties)
{
    const Node* posters = reply.FindNode(L"posters");
    const Node* backdrops = reply.FindNode(L"backdrops");
    // Both arrays are checked before the first write, so the two properties are written together
    // or not at all.
    if (!posters || !backdrops)
        return false;
    // One poster is wanted, English if possible. The backdrop call below takes the entries with a
    // path whatever their language, and without the filter a fall-back would have nothing to do.
    properties.SetProperty(L"TheMovieDB: Poster URL (!$9@a#)",
                           BuildImageURLs(posters, imageBaseURL, true, true, L"en", true), false);
    properties.SetProperty(L"TheMovieDB: Backdrop URL (!$9@a#)",
                           BuildImageURLs(backdrops, imageBaseURL, false, false, KvString(), false), false);
    return true;
}

KvString CTheMovieDB::BuildImageURLs(const Node* images, const KvString& imageBaseURL, bool firstOnly,
                                     bool languageFilter, const KvString& language, bool fallBack)
{
    KvString urls = ImageURLs(images, imageBaseURL, firstOnly, languageFilter, language);
    // With language "en" and two entries, one "de" and one without a language, the first pass
    // finds nothing and the second takes the one without. Were only the "de" entry there, the
    // third pass would take it.
    if (urls.IsEmpty() && languageFilter && !language.IsEmpty() && fallBack)
    {
        // Images without a language, then any image.
        urls = ImageURLs(images, imageBaseURL, firstOnly, true, KvString());
        if (urls.IsEmpty())
            urls = ImageURLs(images, imageBaseURL, firstOnly, false, KvString());
    }
    return urls;
}

bool CTheMovieDB::GetCredits(int movieId, KvPropertyMap& properties)
{
    KvMutexLock lock(m_lock);
    CParseJSON reply;
    return LoadMovieReply(movieId, L"/casts", nullptr, 0, reply) && ReadCreditsReply(reply, properties);
}

bool CTheMovieDB::ReadCreditsReply(const CParseJSON& reply, KvPropertyMap& properties)
{
    const Node* cast = reply.FindNode(L"cast");
    const Node* crew = reply.FindNode(L"crew");
    if (!cast || !crew)
        return false;
    // The position here is the index into byJob, and the writes below use the numbers 0 to 2
    // directly, so a changed order has to be carried through to them.
    static const wchar_t* const jobs[] = {L"Director", L"Author", L"Producer"};
    KvStringArray byJob[3];
    for (int i = 0; i < crew->GetChildCount(); ++i)
    {
        const Node* entry = crew->GetChildAt(i);
        if (!entry)
            continue;
        const KvString job = entry->GetChildValue(L"job");
        for (int j = 0; j < 3; ++j)
        {
            // The whole job text has to match, so "Executive Producer" is not listed as a
            // producer. A person with two crew entries can appear under two jobs.
            if (job.CompareNoCase(jobs[j]) == 0)
            {
                byJob[j].Add(entry->GetChildValue(L"name"));
                break;
            }
        }
    }
    properties.SetProperty(L"Actors", EntryNames(cast).Join(L"; "), true);
    properties.SetProperty(L"Author", byJob[1].Join(L"; "), true);
    properties.SetProperty(L"Producer", byJob[2].Join(L"; "), true);
    properties.SetProperty(L"Director", byJob[0].Join(L"; "), true);
    return true;
}

// --- everything ------------------------------------------------------------------

bool CTheMovieDB::GetMovieInformation(int movieId, KvPropertyMap& properties)
{
    // Held for the whole run, so another thread's operation on this client cannot come between two
    // steps; each step locks again, which the recursive lock allows.
    KvMutexLock lock(m_lock);
    // Happens before movieId is checked, so a call with id 0 also leaves the map empty.
    properties.RemoveAll();
    // A cancel that came between two requests ends the run too.
    return GetDetails(movieId, properties) && !m_loader.IsCancelled() && GetKeywords(movieId, properties) &&
           !m_loader.IsCancelled() && GetCredits(movieId, properties) && !m_loader.IsCancelled() &&
           GetImages(movieId, properties) && !m_loader.IsCancelled() && GetCertification(movieId, properties);
}

KvString CTheMovieDB::FormatMoney(int64_t amount)
{
    KvString digits;
    // 1234567 gives "$1,234,567" where the decimal mark is ".", and "$1.234.567" where it is ",".
    digits.SetInt64(amount, 0, 10, KvString::IntThousands);
    return L"$" + digits;
}
