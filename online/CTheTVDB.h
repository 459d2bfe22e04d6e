// The TV series database client: the process-wide mirror lists, the search
// for series by name, the per-series cache of the series archive "en.zip"
// (downloaded conditionally into "Cache/TheTVDB/Series/<id>/" of the
// per-user data folder and unpacked there), and what is read from the
// unpacked files: one episode's values from "en.xml" and banner URLs from
// "banners.xml".
//
// Requests go only to an https service URL with a key of its form; archives
// come only from an https archive mirror. Any thread may call a client; its
// recursive lock is held across the transfers, and Cancel from another
// thread stops the running transfer without taking it.
#pragma once

#include "core/KvArray.h"
#include "core/KvString.h"
#include "core/KvStringArray.h"
#include "core/KvThread.h"
#include "online/CTheTVDBMirrors.h"
#include "settings/KvPropertyMap.h"
#include "web/CFileLoader.h"

class CLogScope;
class KvXMLDocument;

class CTheTVDB
{
public:
    // One search result.
    class CSeries
    {
    public:
        int m_id = 0;             // "seriesid"
        KvString m_name;          // "SeriesName" of the series' first entry
        KvString m_overview;      // "Overview" of the series' first entry
        KvStringArray m_languages; // "Language" of every entry of the series, in reply order
    };
    typedef KvArray<CSeries, const CSeries&, false> CSeriesArray;

    CTheTVDB();
    virtual ~CTheTVDB();

    // Sets or clears the loader's cancel flag; always true.
    bool Cancel(bool cancel);
    // Fills the process-wide mirror lists when they are not complete yet;
    // true when they are complete.
    bool LoadMirrors();
    // Brings the series' cache folder up to date with one conditional
    // request and gives it (ending in '/'), or empty. An unchanged archive
    // is not unpacked again; any failure deletes the folder.
    KvString GetSeriesDataFolder(int seriesId);
    // Empties the array, then finds series by name in every language; true
    // when at least one was found.
    bool SearchSeries(const KvString& name, CSeriesArray& series);

    // Empties the map and sets the series values and the values of the
    // episode of that season and number; true when the episode was found.
    bool GetEpisodeInformation(int seriesId, int season, int episode, KvPropertyMap& properties);
    // Empties the array, then the URLs of the series' banners of that type
    // ("BannerType", ignoring case; empty: every banner); true when any.
    bool GetSeriesBanners(int seriesId, KvStringArray& urls, const KvString& bannerType);
    // As GetSeriesBanners for the season banners ("BannerType" and
    // "BannerType2" "season") of one season, compared as text ("1" is not "01").
    bool GetSeasonBanners(int seriesId, KvStringArray& urls, const KvString& season);

    // A list value "|a|b|" as "a; b", or only "a" with firstOnly.
    static KvString CleanListText(const KvString& text, bool firstOnly);

    // What each operation takes from its parsed reply or file.
    // Mirrors: appends every usable "Mirror" of a "Mirrors" list.
    static void ReadMirrorList(KvXMLDocument& reply, CTheTVDBMirrors::CLists& lists);
    static bool ReadSearchReply(KvXMLDocument& reply, CSeriesArray& series);
    // "en.xml": the series values, then the matching episode's; scope, when
    // given, takes the log lines of the reading.
    static bool ReadEpisodeFile(KvXMLDocument& file, int seriesId, int season, int episode,
                                const KvString& bannerMirror, KvPropertyMap& properties, CLogScope* scope);
    // "banners.xml": with seasonBanners the season banners of season, else
    // the banners of bannerType (empty: all).
    static bool ReadBannerFile(KvXMLDocument& file, const KvString& bannerMirror, bool seasonBanners,
                               const KvString& bannerTypeOrSeason, KvStringArray& urls);

    // The client's loader, for its transfer settings.
    CFileLoader& GetLoader() { return m_loader; }

private:
    CTheTVDB(const CTheTVDB&) = delete;
    CTheTVDB& operator=(const CTheTVDB&) = delete;

    bool GetBanners(int seriesId, bool seasonBanners, const KvString& filter, KvStringArray& urls);

    KvMutex m_lock;
    CFileLoader m_loader;
};
