// The base URLs and access keys of the online services, in one table: each
// row has a built-in default that the program's configuration or a test may
// replace, and the form a value must have before a client uses it. Keys
// travel inside requests, so none is ever written to the log; only a key
// that its service publishes for this program has a built-in value, a
// secret never has one.
//
// A new service adds its rows at the end of the enumeration and of the
// table in KvOnlineSettings.cpp.
#pragma once

#include "core/KvString.h"

enum KvOnlineSettingId
{
    // Movie database: scheme and host of the API; request paths start with
    // the API version ("/3/...").
    KvOnlineMovieDBBaseURL = 0,
    // Movie database: scheme and host of the image server.
    KvOnlineMovieDBImageURL = 1,
    // Movie database: the API key, 32 lower-case hexadecimal characters.
    KvOnlineMovieDBKey = 2,
    // TV series database: scheme and host of the mirror list and the search.
    KvOnlineTVDBBaseURL = 3,
    // TV series database: the API key, 16 upper-case hexadecimal characters.
    KvOnlineTVDBKey = 4,

    // Last.fm: scheme and host of the web service; every request goes to
    // "/2.0/" there.
    KvOnlineLastFMServiceURL,
    // Last.fm: scheme and host of the web site, under which the
    // authorisation page and the user pages lie.
    KvOnlineLastFMSiteURL,
    // Last.fm: the API key, 32 lower-case hexadecimal characters; the one
    // issued to this program is built in.
    KvOnlineLastFMKey,
    // Last.fm: the shared secret issued with the key (32 lower-case
    // hexadecimal characters). Only signs requests: never sent, stored or
    // logged. Without it signed requests are not sent.
    KvOnlineLastFMSecret,

    // Internet image search: scheme and host of the second music store's
    // search page ("/retail/searchresults.asp").
    KvOnlineStore2SearchURL,
    // Second music store: scheme and host put in front of the product
    // links of its search page.
    KvOnlineStore2SiteURL,
    // Second music store: scheme and host of its large product pictures
    // ("/db_assets/large_images/...").
    KvOnlineStore2ImageURL,
    // Image search service: scheme and host of "/images"; its result links
    // name the same host in plain "http://" form.
    KvOnlineImageSearchURL,
    // Cover-art page: scheme and host of "/duzedi_get_coverart.php".
    KvOnlineCoverArtURL,
    // Cover-art list service ("/cgi-bin/CoverArtGetList.cgi") and its test
    // endpoint ("/cgi-bin/test/..."). Without a configured value they
    // follow the product's cover-art and CD lookup host, the test endpoint
    // on port 8888 of that host.
    KvOnlineRURAURL,
    KvOnlineRURATestURL,
    // Backdrop service: scheme and host of "/api/<key>/...".
    KvOnlineBackdropURL,
    // Backdrop service: the API key, 32 lower-case hexadecimal characters.
    KvOnlineBackdropKey,
    // The online store's national sites: the link bases (scheme and host,
    // every link path follows a '/').
    KvOnlineStoreLinkUS,
    KvOnlineStoreLinkCanada,
    KvOnlineStoreLinkFrance,
    KvOnlineStoreLinkGermany,
    KvOnlineStoreLinkUK,
    // The store's associate tags put into its tagged links.
    KvOnlineStoreTagUS,
    KvOnlineStoreTagFrance,
    KvOnlineStoreTagGermany,
    KvOnlineStoreTagUK,

    KvOnlineSettingCount
};

// What a row's value must look like to be used.
enum KvOnlineValueForm
{
    KvOnlineFormHTTPSURL,   // an absolute https URL with a host
    KvOnlineFormLowerHex32, // 32 characters of 0-9 a-f
    KvOnlineFormUpperHex16, // 16 characters of 0-9 A-F
    KvOnlineFormToken       // 1 to 64 of A-Z a-z 0-9 '-' '_' '.', so it can go into a URL as it is
};

// The configured value, else the default; empty for an unknown id.
KvString KvGetOnlineSetting(int id);
KvString KvGetDefaultOnlineSetting(int id);
// Null or empty goes back to the default. False for an unknown id.
bool KvSetOnlineSetting(int id, const wchar_t* value);
// The form of a row; KvOnlineFormHTTPSURL for an unknown id.
KvOnlineValueForm KvGetOnlineSettingForm(int id);

// The value when it has its row's form, else empty (a client then sends
// nothing). A URL loses its trailing '/' characters, as request paths are
// appended to it.
KvString KvGetUsableOnlineSetting(int id);

// Whether text is an absolute https URL with a host, or with allowPlainHTTP
// also an http one. Nothing else is a web address here: other schemes,
// relative texts and local paths are not, and neither is a text with white
// space or control characters.
bool KvIsWebURL(const KvString& text, bool allowPlainHTTP);
