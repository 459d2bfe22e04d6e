/*
 * Looks up TV series, episodes and banner images, taking its data from XML replies and from one
 * archive per series. A search asks the service directly. Episode and banner lookups go through
 * GetSeriesDataFolder, which brings the cached archive up to date and unpacks it, and then read
 * en.xml or banners.xml from that folder. The mirror lists are shared between clients behind their
 * own lock and have to be loaded first; where both locks are needed, the client's is taken before
 * the cache's. The Read functions walk a document with a cursor, so an entry that was entered is
 * left before the next search.
 */
#include "online/CTheTVDB.h"

#include "core/KvMap.h"
#include "online/KvOnlineSettings.h"
#include "runtime/KvDate.h"
#include "runtime/KvFileDates.h"
#include "runtime/KvLog.h"
#include "system/KvFileSystem.h"
#include "web/CZLib.h"
#include "web/KvXMLDocument.h"

namespace {

// The series' cache folder in the per-user data folder, ending in '/'.
KvString SeriesFolder(int seriesId)
{
    // The text is added without a separator, so the data folder has to end in '/' itself. Series
    // 42 gets "Cache/TheTVDB/Series/42/" below it.
    KvString folder = KvFileSystem::GetDirectoryAppdata();
    folder.AppendFormat(L"Cache/TheTVDB/Series/%d/", seriesId);
    return folder;
}

KvString BannerURL(const KvString& mirror, const KvString& path)
{
    KvString url;
    // Mirror "M" and path "p.jpg" give "M/banners/p.jpg". Slashes are not trimmed, so a mirror
    // ending in '/' would lead to a doubled one.
    url.Format(L"%s/banners/%s", mirror, path);
    return url;
}

} // namespace

CTheTVDB::CTheTVDB() {}

CTheTVDB::~CTheTVDB() {}

bool CTheTVDB::Cancel(bool cancel)
{
    // No client lock is taken here: operations hold it during a transfer, and a cancel from
    // another thread would wait until that transfer is over.
    return m_loader.Cancel(cancel);
}

// --- mirrors ---------------------------------------------------------------------

bool CTheTVDB::LoadMirrors()
{
    // The loader is the client's, so its lock comes first.
    KvMutexLock clientLock(m_lock);
    CTheTVDBMirrors& cache = CTheTVDBMirrors::Get();
    // Held across the request, so a second client waits here and, after a success, finds the lists
    // filled instead of loading them itself.
    KvMutexLock cacheLock(cache.GetLock());
    CTheTVDBMirrors::CLists& lists = cache.GetLists();
    if (lists.complete)
        return true;
    const KvString base = KvGetUsableOnlineSetting(KvOnlineTVDBBaseURL);
    const KvString key = KvGetUsableOnlineSetting(KvOnlineTVDBKey);
    if (!base.IsEmpty() && !key.IsEmpty())
    {
        KvString url;
        url.Format(L"%s/api/%s/mirrors.xml", base, key);
        KvXMLDocument reply;
        if (m_loader.LoadXML(KvFilename(url), reply))
            ReadMirrorList(reply, lists);
    }
    // One usable mirror of each kind is required. Until then the lists do not count as complete
    // and the next call sends the request again.
    lists.complete = lists.xmlMirrors.GetCount() > 0 && lists.bannerMirrors.GetCount() > 0 &&
                     lists.archiveMirrors.GetCount() > 0;
    return lists.complete;
}

void CTheTVDB::ReadMirrorList(KvXMLDocument& reply, CTheTVDBMirrors::CLists& lists)
{
    reply.ResetPosition();
    if (!reply.FindElement(L"Mirrors") || !reply.EnterElement())
        return;
    while (reply.FindElement(L"Mirror"))
    {
        KvString path = reply.GetChildData(L"mirrorpath");
        path.Trim();
        if (path.IsEmpty())
            continue;
        // The mask adds up the kinds a mirror serves: 1 for XML, 2 for banners, 4 for archives. A
        // mask of 7 on a plain http address puts the mirror in the first two lists only.
        const int mask = reply.GetChildData(L"typemask").ToInt();
        // Mirror paths prefix later requests and image URLs: only web
        // addresses are taken, and archives (downloaded data, the key in the
        // path) only over https.
        const bool web = KvIsWebURL(path, true);
        if ((mask & 1) && web)
            lists.xmlMirrors.Add(path);
        if ((mask & 2) && web)
            lists.bannerMirrors.Add(path);
        if ((mask & 4) && KvIsWebURL(path, false))
            lists.archiveMirrors.Add(path);
    }
}

// --- the series cache --------------------------------------------------------------

KvString CTheTVDB::GetSeriesDataFolder(int seriesId)
{
    KvMutexLock lock(m_lock);
    if (seriesId == 0)
        return KvString();
    const KvString key = KvGetUsableOnlineSetting(KvOnlineTVDBKey);
    if (key.IsEmpty() || !LoadMirrors())
        return KvString();
    KvString mirror;
    {
        CTheTVDBMirrors& cache = CTheTVDBMirrors::Get();
        // The address is copied out under the cache lock, which is released at the end of this
        // block, so the download does not hold up other clients.
        KvMutexLock cacheLock(cache.GetLock());
        const CTheTVDBMirrors::CLists& lists = cache.GetLists();
        if (lists.archiveMirrors.GetCount() > 0)
            mirror = lists.archiveMirrors[0];
    }
    // The returns up to here leave an existing cache folder alone; from the request on, a failure
    // deletes it.
    if (mirror.IsEmpty())
        return KvString();

    KvString url;
    url.Format(L"%s/api/%s/series/%d/all/en.zip", mirror, key, seriesId);
    const KvString folder = SeriesFolder(seriesId);
    const KvString archive = folder + L"en.zip";
    // Taken before the request, as the download may replace the file; 0.0 is treated below as
    // having no earlier archive.
    const double before = GetFileModifiedDate(KvFilename(archive)).GetValue();

    KvString result;
    KvFilename target(archive);
    if (m_loader.LoadToFile(KvFilename(url), target, CFileLoader::ModeIfModified))
    {
        // Not replaced: the service said 304 (or the loader found the same
        // archive) and the file kept its date. The date alone cannot tell a
        // new archive written within the same second.
        const bool unchanged = before != 0.0 && m_loader.GetStatusCode().ToInt() == 304 &&
                               GetFileModifiedDate(KvFilename(archive)).GetValue() == before;
        // Reusing the folder relies on an existing archive having been unpacked. The deletion
        // below keeps that true, as it removes the archive together with the unpacked files after
        // a failed unpacking.
        if (unchanged)
            result = folder;
        else
        {
            CZLib zlib;
            if (zlib.UnzipArchive(archive, folder, false))
                result = folder;
        }
    }
    // A failed or cancelled download or unpacking leaves no cached data.
    if (result.IsEmpty())
        KvFileSystem::DeleteDirectory(folder);
    return result;
}

// --- search ----------------------------------------------------------------------

bool CTheTVDB::SearchSeries(const KvString& name, CSeriesArray& series)
{
    KvMutexLock lock(m_lock);
    series.RemoveAll();
    if (!LoadMirrors())
        return false;
    const KvString base = KvGetUsableOnlineSetting(KvOnlineTVDBBaseURL);
    if (base.IsEmpty())
        return false;
    // The name goes into a query value, where a raw '&' would end it early.
    KvString encoded(name);
    encoded.EncodeURL(L'%');
    KvString url;
    url.Format(L"%s/api/GetSeries.php?seriesname=%s&language=all", base, encoded);
    KvXMLDocument reply;
    if (!m_loader.LoadXML(KvFilename(url), reply))
        return false;
    return ReadSearchReply(reply, series);
}

bool CTheTVDB::ReadSearchReply(KvXMLDocument& reply, CSeriesArray& series)
{
    reply.ResetPosition();
    if (!reply.FindElement(L"Data") || !reply.EnterElement())
        return false;
    // One entry per series and language: each series once, at its first entry.
    KvMap<int, int, int, int> indexOf;
    while (reply.FindElement(L"Series"))
    {
        if (!reply.EnterElement())
            continue;
        const int id = reply.GetTopElementData(L"seriesid").ToInt();
        if (id != 0)
        {
            // Entries 5/en, 5/de and 7/en give two series: 5 with both languages and the name and
            // overview of its "en" entry, and 7 with one language. The index stays negative if Add
            // fails, and the language is then dropped.
            int index = -1;
            if (!indexOf.Lookup(id, index))
            {
                CSeries entry;
                entry.m_id = id;
                entry.m_name = reply.GetTopElementData(L"SeriesName");
                entry.m_overview = reply.GetTopElementData(L"Overview");
                index = series.Add(entry);
                if (index >= 0)
                {
                    if (int* slot = indexOf.FindOrAdd(id))
                        *slot = index;
                }
            }
            if (index >= 0)
                series[index].m_languages.Add(reply.GetTopElementData(L"Language"));
        }
        // Runs for entries with id 0 too; otherwise the next search would start inside the entry.
        reply.LeaveElement();
    }
    return series.GetCount() > 0;
}

// --- episode information ---------------------------------------------------------

bool CTheTVDB::GetEpisodeInformation(int seriesId, int season, int episode, KvPropertyMap& properties)
{
    CLogScope scope(KV_LOG_IMPORT, L"CTheTVDB::GetEpisodeInformation");
    scope.LogFormat4(L"Looking up episode information for series %d, season %d, episode %d", seriesId, season,
                     episode);
    properties.RemoveAll();
    const KvString folder = GetSeriesDataFolder(seriesId);
    if (folder.IsEmpty())
    {
        scope.Log(L"Series data folder is not available.");
        return false;
    }
    KvXMLDocument file;
    // GetSeriesDataFolder has loaded the mirror lists by now, so the first banner mirror can be
    // asked for.
    const bool result = file.LoadFile(folder + L"en.xml") &&
                        ReadEpisodeFile(file, seriesId, season, episode,
                                        CTheTVDBMirrors::Get().GetFirstBannerMirror(), properties, &scope);
    scope.SetResult(result ? 1 : 0);
    return result;
}

bool CTheTVDB::ReadEpisodeFile(KvXMLDocument& file, int seriesId, int season, int episode,
                               const KvString& bannerMirror, KvPropertyMap& properties, CLogScope* scope)
{
    file.ResetPosition();
    if (!file.FindElement(L"Data") || !file.EnterElement())
        return false;
    if (scope)
        scope->Log(L"Parsing series XML.");
    // The series' own values are written before the episode is looked for, so they stay in the map
    // even when the result is false for lack of a match.
    properties.SetPropertyInt(L"TheTVDB Series ID", seriesId);
    if (file.FindElement(L"series") && file.EnterElement())
    {
        properties.SetProperty(L"Actors", CleanListText(file.GetTopElementData(L"Actors"), false), true);
        properties.SetProperty(L"Access Rating", file.GetTopElementData(L"ContentRating"), true);
        properties.SetProperty(L"Genre", CleanListText(file.GetTopElementData(L"Genre"), true), true);
        file.LeaveElement();
    }

    // Every episode in document order, wherever the series record stands.
    file.ResetPosition();
    if (!file.FindElement(L"Data") || !file.EnterElement())
        return false;
    while (file.FindElement(L"episode"))
    {
        if (!file.EnterElement())
            continue;
        // Read as integers, so "01" is season 1.
        if (file.GetTopElementData(L"SeasonNumber").ToInt() != season ||
            file.GetTopElementData(L"EpisodeNumber").ToInt() != episode)
        {
            file.LeaveElement();
            continue;
        }
        if (scope)
            scope->Log(L"Found matching episode.");
        properties.SetProperty(L"Name", file.GetTopElementData(L"EpisodeName"), true);
        properties.SetProperty(L"Description", file.GetTopElementData(L"Overview"), true);
        // An episode without a genre keeps the series' genre.
        const KvString genre = CleanListText(file.GetTopElementData(L"Genre"), true);
        if (!genre.IsEmpty())
            properties.SetProperty(L"Genre", genre, true);
        properties.SetProperty(L"Screenwriter", CleanListText(file.GetTopElementData(L"Writer"), false), true);
        properties.SetProperty(L"Director", CleanListText(file.GetTopElementData(L"Director"), false), true);
        KvDate date;
        if (date.SetFromText(file.GetTopElementData(L"FirstAired"), false))
            properties.SetProperty(L"Date", date.GetNumberText(), false);
        const KvString rating = file.GetTopElementData(L"Rating");
        if (!rating.IsEmpty())
            properties.SetProperty(L"Critic Rating", L"TVDB " + rating, true);
        const KvString image = file.GetTopElementData(L"filename");
        // The record holds a path relative to the mirror's banner folder, so the full address is
        // built here.
        if (!image.IsEmpty())
            properties.SetProperty(L"Image File", BannerURL(bannerMirror, image), false);
        file.LeaveElement();
        // The first match ends the search; a later entry with the same numbers is not read.
        return true;
    }
    return false;
}

// --- banners ---------------------------------------------------------------------

bool CTheTVDB::GetSeriesBanners(int seriesId, KvStringArray& urls, const KvString& bannerType)
{
    return GetBanners(seriesId, false, bannerType, urls);
}

bool CTheTVDB::GetSeasonBanners(int seriesId, KvStringArray& urls, const KvString& season)
{
    return GetBanners(seriesId, true, season, urls);
}

bool CTheTVDB::GetBanners(int seriesId, bool seasonBanners, const KvString& filter, KvStringArray& urls)
{
    urls.RemoveAll();
    const KvString folder = GetSeriesDataFolder(seriesId);
    if (folder.IsEmpty())
        return false;
    KvXMLDocument file;
    if (!file.LoadFile(folder + L"banners.xml"))
        return false;
    return ReadBannerFile(file, CTheTVDBMirrors::Get().GetFirstBannerMirror(), seasonBanners, filter, urls);
}

bool CTheTVDB::ReadBannerFile(KvXMLDocument& file, const KvString& bannerMirror, bool seasonBanners,
                              const KvString& bannerTypeOrSeason, KvStringArray& urls)
{
    file.ResetPosition();
    if (!file.FindElement(L"Banners") || !file.EnterElement())
        return false;
    while (file.FindElement(L"Banner"))
    {
        if (!file.EnterElement())
            continue;
        const KvString type = file.GetTopElementData(L"BannerType");
        bool take;
        // Season banners need both type fields to say "season" and the season to match as text, so
        // "01" does not find "1". For series banners the type alone decides, and an empty filter
        // takes every banner that has a path, season ones included.
        if (seasonBanners)
            take = type.CompareNoCase(L"season") == 0 &&
                   file.GetTopElementData(L"BannerType2").CompareNoCase(L"season") == 0 &&
                   file.GetTopElementData(L"Season").CompareNoCase(bannerTypeOrSeason) == 0;
        else
            take = bannerTypeOrSeason.IsEmpty() || type.CompareNoCase(bannerTypeOrSeason) == 0;
        if (take)
        {
            const KvString path = file.GetTopElementData(L"BannerPath");
            if (!path.IsEmpty())
                urls.Add(BannerURL(bannerMirror, path));
        }
        file.LeaveElement();
    }
    // The list is not emptied here but in GetBanners; entries already in it would make the result
    // true.
    return urls.GetCount() > 0;
}

// --- list texts --------------------------------------------------------------------

KvString CTheTVDB::CleanListText(const KvString& text, bool firstOnly)
{
    KvString list(text);
    // The outer bars go first: "|Drama|Comedy|" becomes "Drama|Comedy", giving "Drama" for
    // firstOnly and "Drama; Comedy" otherwise. Without the trim the first bar would be at 0 and
    // firstOnly would return an empty text.
    list.TrimChar(L'|');
    if (firstOnly)
    {
        const int bar = list.Find(L'|');
        return bar >= 0 ? list.Left(bar) : list;
    }
    KvStringArray items;
    items.Split(list, L"|", true);
    return items.Join(L"; ");
}
