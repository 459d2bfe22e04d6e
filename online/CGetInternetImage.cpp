#include "online/CGetInternetImage.h"

#include "core/KvTextConvert.h"
#include "online/CLastFM.h"
#include "online/CTheMovieDB.h"
#include "online/CTheTVDB.h"
#include "settings/KvPropertyMap.h"
#include "web/CFileLoader.h"

namespace {

KvString TextOf(const wchar_t* text)
{
    return KvString(text ? text : L"");
}

// A result block for the caller; never null.
wchar_t* Result(const KvString& text)
{
    return SysAllocString(text);
}

wchar_t* ListResult(const KvStringArray& urls)
{
    return Result(urls.Join(L"|"));
}

} // namespace

IGetInternetImage* KvCreateInternetImage()
{
    return new CGetInternetImage;
}

CGetInternetImage::CGetInternetImage() : m_cancelled(false)
{
}

CGetInternetImage::~CGetInternetImage()
{
    m_movieDatabase.Reset();
    m_tvDatabase.Reset();
    m_lastFM.Reset();
    // The loaders go before the records they point to.
    m_loaders.RemoveAll(true);
    m_cancelRecords.RemoveAll(true);
}

// --- requests in progress -----------------------------------------------------------

CFileLoader* CGetInternetImage::AddLoader()
{
    CancelHelper* record = new CancelHelper;
    CFileLoader* loader = new CFileLoader;
    loader->SetCancelFlagPointer(record);
    KvMutexLock lock(m_lock);
    m_loaders.Add(loader);
    m_cancelRecords.Add(record);
    if (m_cancelled)
        loader->Cancel(true);
    return loader;
}

void CGetInternetImage::RemoveLoader(CFileLoader* loader)
{
    KvMutexLock lock(m_lock);
    for (int i = 0; i < m_loaders.GetCount(); ++i)
    {
        if (m_loaders[i] == loader)
        {
            m_loaders.RemoveAt(i);
            m_cancelRecords.RemoveAt(i);
            return;
        }
    }
}

bool CGetInternetImage::PollCancelFlag(const bool* cancel)
{
    if (cancel && __atomic_load_n(cancel, __ATOMIC_ACQUIRE))
        SetCancel(true);
    return IsCancelled();
}

bool CGetInternetImage::IsCancelled() const
{
    KvMutexLock lock(m_lock);
    return m_cancelled;
}

int CGetInternetImage::GetLoaderCount() const
{
    KvMutexLock lock(m_lock);
    return m_loaders.GetCount();
}

bool CGetInternetImage::HasLastFM() const
{
    KvMutexLock lock(m_lock);
    return m_lastFM.Get() != nullptr;
}

bool CGetInternetImage::HasTVDatabase() const
{
    KvMutexLock lock(m_lock);
    return m_tvDatabase.Get() != nullptr;
}

bool CGetInternetImage::HasMovieDatabase() const
{
    KvMutexLock lock(m_lock);
    return m_movieDatabase.Get() != nullptr;
}

void CGetInternetImage::SetCancel(bool cancel)
{
    KvMutexLock lock(m_lock);
    if (cancel == m_cancelled)
        return;
    m_cancelled = cancel;
    for (int i = 0; i < m_loaders.GetCount(); ++i)
        m_loaders[i]->Cancel(cancel);
    if (CLastFM* lastFM = m_lastFM.Get())
        lastFM->Cancel(cancel);
    if (CTheTVDB* tvDatabase = m_tvDatabase.Get())
        tvDatabase->Cancel(cancel);
    if (CTheMovieDB* movieDatabase = m_movieDatabase.Get())
        movieDatabase->GetLoader().Cancel(cancel);
}

wchar_t* CGetInternetImage::GetNoImage()
{
    return Result(KvString());
}

// --- the clients, made on first use ---------------------------------------------------

CLastFM* CGetInternetImage::GetLastFM()
{
    KvMutexLock lock(m_lock);
    if (!m_lastFM.Get())
        m_lastFM.Set(new CLastFM);
    return m_lastFM.Get();
}

CTheTVDB* CGetInternetImage::GetTVDatabase()
{
    KvMutexLock lock(m_lock);
    if (!m_tvDatabase.Get())
        m_tvDatabase.Set(new CTheTVDB);
    return m_tvDatabase.Get();
}

CTheMovieDB* CGetInternetImage::GetMovieDatabase()
{
    KvMutexLock lock(m_lock);
    if (!m_movieDatabase.Get())
        m_movieDatabase.Set(new CTheMovieDB);
    return m_movieDatabase.Get();
}

// --- lookups through the catalogue clients ----------------------------------------------

wchar_t* CGetInternetImage::GetMovieBackdrops(const wchar_t* title, bool* cancel)
{
    CTheMovieDB* client = GetMovieDatabase();
    KvStringArray urls;
    CTheMovieDB::CResultArray results;
    if (client->SearchMovies(TextOf(title), results) && results.GetCount() > 0 && !PollCancelFlag(cancel))
    {
        // Only the first movie of the reply counts.
        KvPropertyMap properties;
        if (results[0] && client->GetImages(results[0]->m_id, properties))
            urls.Split(properties.GetProperty(L"TheMovieDB: Backdrop URL (!$9@a#)"), L"|", false, true);
    }
    return ListResult(urls);
}

wchar_t* CGetInternetImage::GetLastFMArtistImages(const wchar_t* artist)
{
    KvStringArray urls;
    GetLastFM()->GetArtistImages(urls, TextOf(artist), 250000);
    return ListResult(urls);
}

wchar_t* CGetInternetImage::GetSeriesImages(const wchar_t* seriesName, const wchar_t* bannerType, int seriesId)
{
    return GetBanners(seriesName, bannerType, seriesId, false);
}

wchar_t* CGetInternetImage::GetSeasonImages(const wchar_t* seriesName, const wchar_t* season, int seriesId)
{
    return GetBanners(seriesName, season, seriesId, true);
}

wchar_t* CGetInternetImage::GetBanners(const wchar_t* seriesName, const wchar_t* filter, int seriesId,
                                       bool seasonBanners)
{
    CTheTVDB* client = GetTVDatabase();
    CTheTVDB::CSeriesArray series;
    if (seriesId != 0)
    {
        CTheTVDB::CSeries record;
        record.m_id = seriesId;
        record.m_name = TextOf(seriesName);
        series.Add(record);
    }
    else
    {
        client->SearchSeries(TextOf(seriesName), series);
    }
    KvStringArray urls;
    for (int i = 0; i < series.GetCount(); ++i)
    {
        // Each call empties the list first; a series without pictures
        // hands over to the next one.
        const KvString text = TextOf(filter);
        if (seasonBanners)
            client->GetSeasonBanners(series[i].m_id, urls, text);
        else
            client->GetSeriesBanners(series[i].m_id, urls, text);
        if (urls.GetCount() > 0)
            break;
    }
    return ListResult(urls);
}
