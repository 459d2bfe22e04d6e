// Last.fm radio: station URLs and the texts a user types or picks for them,
// tuning, playlists, the user's page and the list of recent stations.
#include "online/CLastFM.h"

#include "online/KvOnlineSettings.h"
#include "settings/KvOptionsKey.h"
#include "system/KvSharedTools.h"
#include "web/CURLParameterMap.h"
#include "web/KvOpenURL.h"
#include "web/KvXMLDocument.h"

namespace {

// Loading and saving both use these two names; changing either one leaves the lists already saved
// unread.
const wchar_t* const PropertiesKey = L"Properties";
const wchar_t* const RecentStationsValue = L"Last.fm - Recent Radio Stations";

// The personal stations in the order their names are tried.
const int PersonalKinds[] = {CLastFM::UserNeighbours, CLastFM::UserRecommended, CLastFM::UserLibrary,
                             CLastFM::UserLoved};

// "fan" or "tag" and a blank or ':' in any letter case becomes the prefix
// and the rest without its leading ':' and blanks.
bool NormalizePrefix(KvString& text, const wchar_t* word, const wchar_t* prefix)
{
    // The word alone does not count: "fantasy" and a bare "tag" stay as they are, while "Fan
    // Queen" and "FAN:Queen" both match.
    if (!text.StartsWith(KvString(word) + L" ", true) && !text.StartsWith(KvString(word) + L":", true))
        return false;
    // Three is the length of both words passed in, "fan" and "tag"; a word of another length needs
    // this count changed.
    text.DeleteFromStart(3);
    // Stripping the old separator before adding the prefix keeps a repeated call harmless: "Fan:
    // Queen" is cut to "Queen" and becomes "Fan: Queen" again.
    text.TrimLeftSet(L": ");
    text = KvString(prefix) + text;
    return true;
}

} // namespace

KvString CLastFM::GetStationURL(int kind, const KvString& argument)
{
    const wchar_t* format;
    switch (kind)
    {
    case SimilarArtists:
        format = L"lastfm://artist/%s/similarartists";
        break;
    case ArtistFans:
        format = L"lastfm://artist/%s/fans";
        break;
    case UserLibrary:
        format = L"lastfm://user/%s/library";
        break;
    case UserNeighbours:
        format = L"lastfm://user/%s/neighbours";
        break;
    case UserLoved:
        format = L"lastfm://user/%s/loved";
        break;
    case UserRecommended:
        format = L"lastfm://user/%s/recommended";
        break;
    case GlobalTag:
        format = L"lastfm://globaltags/%s";
        break;
    default:
        // Leaves before the format is used, since it is unset here; a new kind needs its own case
        // above.
        return KvString();
    }
    // Personal stations are filled in with the user when tuned.
    const bool personal = kind >= UserLibrary && kind <= UserRecommended;
    KvString url;
    url.Format(format, personal ? KvString(L"[User]") : argument);
    return url;
}

KvString CLastFM::GetPersonalStationName(int kind)
{
    switch (kind)
    {
    case UserNeighbours:
        return Translate(L"Your Neighbourhood");
    case UserRecommended:
        return Translate(L"Your Recommended");
    case UserLibrary:
        return Translate(L"Your Library");
    case UserLoved:
        return Translate(L"Your Loved");
    default:
        return KvString();
    }
}

void CLastFM::NormalizeStationText(KvString& text)
{
    // The whole text must equal a personal name. Taking over the translated spelling lets
    // GetStationURLForText compare exactly afterwards.
    for (int kind : PersonalKinds)
    {
        const KvString name = GetPersonalStationName(kind);
        if (text.CompareNoCase(name) == 0)
        {
            text = name;
            return;
        }
    }
    // At most one prefix is applied; text matching neither is left alone and later counts as an
    // artist name.
    if (!NormalizePrefix(text, L"fan", L"Fan: "))
        NormalizePrefix(text, L"tag", L"Tag: ");
}

KvString CLastFM::GetStationURLForText(KvString& text)
{
    NormalizeStationText(text);
    for (int kind : PersonalKinds)
    {
        if (text.Compare(GetPersonalStationName(kind)) == 0)
            return GetStationURL(kind, KvString());
    }
    if (text.StartsWith(L"Fan: "))
    {
        text.DeleteFromStart(5);
        return GetStationURL(ArtistFans, text);
    }
    if (text.StartsWith(L"Tag: "))
    {
        text.DeleteFromStart(5);
        return GetStationURL(GlobalTag, text);
    }
    return GetStationURL(SimilarArtists, text);
}

bool CLastFM::TuneStation(KvString& stationURL, CStationInfo& station)
{
    KvMutexLock lock(m_lock);
    // Reset first, so that every failure below leaves tuned false, which is also the return value.
    station = CStationInfo();
    if (stationURL.IsEmpty() || !EnsureSession(true, true, true))
        return false;
    // Must follow EnsureSession, which may only now have obtained the user name, and precede
    // signing, because the signature covers the station value.
    stationURL.ReplaceNoCase(L"[User]", m_userName);
    CURLParameterMap parameters;
    parameters.Set(L"method", L"radio.tune");
    parameters.Set(L"station", stationURL);
    parameters.Set(L"api_key", KvGetUsableOnlineSetting(KvOnlineLastFMKey));
    parameters.Set(L"sk", m_sessionKey);
    KvXMLDocument reply;
    // The method name is empty because "method" is already among the parameters. PerformRequest is
    // also true for an error reply; without a "station" in it, the station stays untuned.
    if (SignRequest(parameters, KvString()) && PerformRequest(GetServiceURL(), reply, &parameters, &m_loader))
        ReadStation(reply, station);
    return station.tuned;
}

KvString CLastFM::GetPlaylist(const CStationInfo& station)
{
    KvMutexLock lock(m_lock);
    // The station is checked first, so an untuned one never starts an authorisation.
    if (!station.tuned || station.url.IsEmpty() || !EnsureSession(true, true, true))
        return KvString();
    // The playlist is of the station last tuned in the session, and
    // discovery is asked for whatever the station says.
    CURLParameterMap parameters;
    parameters.Set(L"method", L"radio.getPlaylist");
    parameters.Set(L"discovery", L"1");
    parameters.Set(L"rtp", L"1");
    parameters.Set(L"bitrate", L"128");
    parameters.Set(L"buylinks", L"false");
    parameters.Set(L"speed_multiplier", L"2.0");
    parameters.Set(L"api_key", KvGetUsableOnlineSetting(KvOnlineLastFMKey));
    parameters.Set(L"sk", m_sessionKey);
    KvXMLDocument reply;
    if (!SignRequest(parameters, KvString()) || !PerformRequest(GetServiceURL(), reply, &parameters, &m_loader))
        return KvString();
    return ReadPlaylist(reply);
}

bool CLastFM::OpenUserPage()
{
    KvString userName;
    {
        // The lock covers only the copy of the name, so it is not held while the browser is
        // started.
        KvMutexLock lock(m_lock);
        userName = m_userName;
    }
    const KvString site = KvGetUsableOnlineSetting(KvOnlineLastFMSiteURL);
    if (userName.IsEmpty() || site.IsEmpty())
        return false;
    // The name comes from the service: as one part of the page's path.
    userName.EncodeURL(L'%');
    return OpenURLInBrowser(site + L"/user/" + userName);
}

// --- recent stations -----------------------------------------------------------------

KvStringArray CLastFM::LoadRecentStations()
{
    KvOptionsKey key(PropertiesKey);
    KvStringArray recent;
    recent.FromTokenText(key.ReadString(RecentStationsValue, L""));
    return recent;
}

KvString CLastFM::AddRecentStation(const KvString& text, KvStringArray& recent)
{
    KvString station(text);
    NormalizeStationText(station);
    // Inserting at the front before removing duplicates makes the new spelling win: "Queen",
    // "Muse" plus "muse" becomes "muse", "Queen".
    recent.InsertAt(0, station);
    recent.RemoveDuplicates();
    // Trimming comes after the duplicates are gone: with ten saved, replaying one of them drops
    // nothing, while a new one makes eleven and pushes out the oldest.
    if (recent.GetCount() > RecentStationCount)
        recent.RemoveAt(RecentStationCount, recent.GetCount() - RecentStationCount);
    KvOptionsKey key(PropertiesKey);
    // The caller's list replaces the saved one entirely, so it must have been loaded beforehand.
    key.WriteString(RecentStationsValue, recent.ToTokenText());
    return station;
}

KvStringArray CLastFM::GetStationChoices(const KvStringArray& recent)
{
    KvStringArray choices(recent);
    for (int kind : PersonalKinds)
        choices.Add(GetPersonalStationName(kind));
    // A personal station played recently keeps its place among the recent ones, and its later
    // entry goes.
    choices.RemoveDuplicates();
    return choices;
}
