// The Last.fm web-service client (API 2.0, XML replies): the user's session
// through the service's desktop authorisation, signed form requests, artist
// pictures and similar artists (cached on disk for 90 days), the submission
// of played tracks on a worker thread, and radio stations.
//
// Every request goes to the service URL of the online settings, and only
// when it is https; requests that must be signed are sent only when the
// shared secret is configured. The session key, the signatures, the secret
// and request bodies are never logged; the key is stored enciphered.
//
// Operations that use the session or the client's loader hold the client's
// recursive lock for their whole run, transfers included; Cancel works
// without it, from any thread. The browser and the message boxes of an
// authorisation run on the calling thread, and for the submission thread on
// the main thread.
#pragma once

#include "core/KvArray.h"
#include "core/KvString.h"
#include "core/KvStringArray.h"
#include "core/KvThread.h"
#include "runtime/KvDate.h"
#include "web/CFileLoader.h"

#include <cstdint>

class CURLParameterMap;
class KvXMLDocument;
class CLastFMSubmitThread;

class CLastFM
{
public:
    // One event of the player: a track that started (now playing) or a play
    // that counted (scrobble).
    class CSubmitInfo
    {
    public:
        enum
        {
            NowPlaying = 0,
            Scrobble = 1
        };
        int32_t type = NowPlaying;
        KvString artist;
        KvString albumArtist;
        KvString album;
        KvString name;      // the track title
        int32_t duration = 0; // whole seconds
        KvDate playDate;    // local time the play started
        KvDate lastAttempt; // local time a transfer last failed; empty when never tried
    };

    // What tuning a station gave.
    class CStationInfo
    {
    public:
        bool tuned = false;
        KvString type;
        KvString name;
        KvString url;
        bool supportsDiscovery = false;
    };

    // Kinds of radio stations, with the station URL each is named by.
    enum LastFMStationType
    {
        SimilarArtists = 0,  // "lastfm://artist/%s/similarartists"
        ArtistFans = 1,      // "lastfm://artist/%s/fans"
        UserLibrary = 2,     // "lastfm://user/%s/library"
        UserNeighbours = 3,  // "lastfm://user/%s/neighbours"
        UserLoved = 4,       // "lastfm://user/%s/loved"
        UserRecommended = 5, // "lastfm://user/%s/recommended"
        GlobalTag = 6        // "lastfm://globaltags/%s"
    };

    // Deletes the obsolete saved authorisation token; reads nothing else.
    CLastFM();
    // Stops the submission thread (cancelling its transfer) and drops the
    // events still queued. No session value is written.
    ~CLastFM();

    // The service URL ("/2.0/" under the configured scheme and host); empty
    // when the setting is not an https URL.
    static KvString GetServiceURL();
    // Sets or clears the cancel flag of the client's loader: the transfer in
    // progress and every later one fail until it is cleared.
    void Cancel(bool cancel);

    // --- session ----------------------------------------------------------------
    // Stores the values; with save also in "Properties" of the user settings
    // (the key enciphered with the session passphrase).
    void SetSession(bool save, const KvString& sessionKey, const KvString& userName, bool subscriber);
    // The session gone, in memory and in the settings.
    void ClearSession();
    // Loads the URL into the reply (a form POST of the parameters, a GET
    // without them) through the loader (null: the client's). True when a
    // Last.fm reply document arrived, whatever its status; errorCode (when
    // given) is then 0 for status "ok", else the reply's error code, and -1
    // when no reply arrived. The codes 4, 9 and 15 drop the session. Nothing
    // is sent to a URL that is not https.
    bool PerformRequest(const KvString& url, KvXMLDocument& reply, const CURLParameterMap* parameters,
                        CFileLoader* loader, int* errorCode = nullptr);
    // Adds "api_sig": the lower-case MD5 of every name and value but
    // "format", "callback" and "api_sig", in the order of the names'
    // character codes, followed by the shared secret. With a method name,
    // "method" is signed as that name. False, adding nothing, without a
    // usable shared secret.
    bool SignRequest(CURLParameterMap& parameters, const KvString& methodName);
    // A token from "auth.getToken"; with one, the authorisation page opens
    // in the browser and a message box waits for the user. Empty on failure.
    KvString RequestToken();
    // Whether a usable session exists: the saved one, else (when allowed) a
    // new one through the browser. A subscriber-only caller without a
    // subscription gets false, and the message when asked.
    bool EnsureSession(bool requireSubscriber, bool showMessage, bool allowAuthorisation);
    // EnsureSession allowing the authorisation; forceNew drops the session first.
    bool Authorize(bool forceNew);
    // The session's user; false (empty, not a subscriber) without a saved
    // session. Never starts an authorisation.
    bool GetUser(KvString& userName, bool& subscriber);
    bool IsSubscriber();

    // --- artist lookups ---------------------------------------------------------
    // Appends the URLs of the artist's pictures whose "original" size covers
    // at least the area in pixels (a missing width or height counts as 0).
    // Always true; a failure leaves the array as it was.
    bool GetArtistImages(KvStringArray& urls, const KvString& artist, int32_t minimumArea);
    // Empties the array, then the names of similar artists matching at least
    // minimumMatch, from the cache (90 days) or the service; fromNetwork
    // (when given) tells which. True when a name was found; only such a
    // reply from the service is cached.
    bool GetSimilarArtists(const KvString& artist, KvStringArray& names, bool* fromNetwork, double minimumMatch);
    // The folder of the similar-artists cache in the per-user data folder.
    static KvString GetSimilarArtistsCacheFolder();
    static constexpr int64_t SimilarArtistsMaximumAge = 7776000;

    // --- submission -------------------------------------------------------------
    // Queues the event, taking it over (false only for null), and starts the
    // submission thread when none runs. A now-playing event replaces the
    // now-playing events still queued.
    bool Submit(CSubmitInfo* info);
    // On the main thread, when the thread has ended: deletes it when it is
    // still the client's thread.
    void OnSubmitThreadFinished(CLastFMSubmitThread* thread);
    // Events waiting in the queue; whether a submission thread is held.
    int GetQueuedCount();
    bool HasSubmitThread();
    // A scrobble that failed (no reply, or the service deferred it) is sent
    // again only once this many seconds have passed.
    static constexpr int RetryIntervalSeconds = 1800;
    // The two settings of the feature, read and written on each call.
    static bool GetAutoScrobble();
    static void SetAutoScrobble(bool on);
    static KvString GetScrobbleFilter();
    static void SetScrobbleFilter(const KvString& filter);

    // --- radio ------------------------------------------------------------------
    // The station URL of a kind filled with the argument (not encoded);
    // empty for an unknown kind.
    static KvString GetStationURL(int kind, const KvString& argument);
    // The display name of a personal station (kinds 2 to 5), translated;
    // empty for other kinds.
    static KvString GetPersonalStationName(int kind);
    // A personal station name in any letter case becomes its translated
    // form; "fan" or "tag" followed by a blank or ':' becomes "Fan: " or
    // "Tag: " and the rest without leading ':' and blanks. Idempotent.
    static void NormalizeStationText(KvString& text);
    // Normalises the text and gives its station URL; the fan and tag forms
    // lose their prefix in the text. Personal stations carry "[User]".
    static KvString GetStationURLForText(KvString& text);
    // Tunes the station (a subscriber's session needed; "[User]" in the URL
    // becomes the user name, in the caller's text too). True when tuned.
    bool TuneStation(KvString& stationURL, CStationInfo& station);
    // The next XSPF playlist of the station last tuned; empty on failure and,
    // without a request, for a station that was not tuned.
    KvString GetPlaylist(const CStationInfo& station);
    // The user's page on the web site in the browser; false, starting
    // nothing, before a session was loaded.
    bool OpenUserPage();

    // The recent stations, newest first, as saved.
    static KvStringArray LoadRecentStations();
    // What the station picker stores when a station is played: the text
    // normalised, put first in the list (a repeat in any letter case leaves
    // its old place), at most ten kept, and the list saved. Gives the
    // normalised text.
    static KvString AddRecentStation(const KvString& text, KvStringArray& recent);
    static constexpr int RecentStationCount = 10;
    // The picker's choices: the recent stations, then the personal ones,
    // each once (ignoring case).
    static KvStringArray GetStationChoices(const KvStringArray& recent);

    // --- what is read from replies ----------------------------------------------
    // False when the reply is not an "lfm" document; else errorCode is 0 for
    // status "ok" (any letter case), else the code of its "error" (-1 for a
    // failure without a code).
    static bool ReadStatus(KvXMLDocument& reply, int& errorCode);
    // The "token" of an "ok" reply; empty otherwise.
    static KvString ReadToken(KvXMLDocument& reply);
    // The "session" of a reply; false when there is none or it has no key.
    static bool ReadSession(KvXMLDocument& reply, KvString& key, KvString& userName, bool& subscriber);
    static void ReadArtistImages(KvXMLDocument& reply, KvStringArray& urls, int32_t minimumArea);
    // Appends; true when a name was appended.
    static bool ReadSimilarArtists(KvXMLDocument& reply, KvStringArray& names, double minimumMatch);
    // Fills the station from a reply's "station"; false, leaving it, when
    // there is none.
    static bool ReadStation(KvXMLDocument& reply, CStationInfo& station);
    // The XSPF playlist of a reply with a "playlist": that element's own
    // markup, after the reply's XML declaration when it has one; empty when
    // there is none or the parser found it unended or broken inside.
    static KvString ReadPlaylist(KvXMLDocument& reply);

private:
    friend class CLastFMSubmitThread;

    CLastFM(const CLastFM&) = delete;
    CLastFM& operator=(const CLastFM&) = delete;

    // The event's request, signed; false when it cannot be (no session or no
    // secret). Called with the lock held.
    bool BuildSubmitRequest(const CSubmitInfo& info, CURLParameterMap& parameters);
    // Whether a code means the service deferred the request (rate limit,
    // service offline or temporarily unavailable).
    static bool IsTemporaryError(int errorCode);

    KvMutex m_lock;
    // The loader's cancel flag: set, it stays until cleared (the loader's
    // own flag would be cleared by the next load).
    CancelHelper m_cancel;
    CFileLoader m_loader;
    KvString m_sessionKey;
    KvString m_userName;
    bool m_subscriber;
    typedef KvOwnedPtrArray<CSubmitInfo> CSubmitQueue;
    CSubmitQueue m_submitQueue;
    KvOwnedPtr<CLastFMSubmitThread> m_submitThread;
};
