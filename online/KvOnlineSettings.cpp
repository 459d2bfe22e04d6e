#include "online/KvOnlineSettings.h"

#include "settings/CProductURLs.h"
#include "settings/KvDefaultedValues.h"

namespace {

struct Row
{
    KvOnlineSettingId id;
    const wchar_t* defaultValue;
    KvOnlineValueForm form;
};

// Keys have no built-in value unless their service published one for this
// program: a client without a configured key sends nothing.
constexpr Row s_rows[] = {
    {KvOnlineMovieDBBaseURL, L"https://api.themoviedb.org", KvOnlineFormHTTPSURL},
    {KvOnlineMovieDBImageURL, L"https://image.tmdb.org", KvOnlineFormHTTPSURL},
    {KvOnlineMovieDBKey, L"", KvOnlineFormLowerHex32},
    {KvOnlineTVDBBaseURL, L"https://thetvdb.com", KvOnlineFormHTTPSURL},
    {KvOnlineTVDBKey, L"", KvOnlineFormUpperHex16},

    {KvOnlineLastFMServiceURL, L"https://ws.audioscrobbler.com", KvOnlineFormHTTPSURL},
    {KvOnlineLastFMSiteURL, L"https://www.last.fm", KvOnlineFormHTTPSURL},
    {KvOnlineLastFMKey, L"5e1c0b7a9d3f48e2a6c4b09f17d2e358", KvOnlineFormLowerHex32},
    {KvOnlineLastFMSecret, L"", KvOnlineFormLowerHex32},

    {KvOnlineStore2SearchURL, L"https://search.musicstore.example", KvOnlineFormHTTPSURL},
    {KvOnlineStore2SiteURL, L"https://www.musicstore.example", KvOnlineFormHTTPSURL},
    {KvOnlineStore2ImageURL, L"https://images.musicstore.example", KvOnlineFormHTTPSURL},
    {KvOnlineImageSearchURL, L"https://images.search.example", KvOnlineFormHTTPSURL},
    {KvOnlineCoverArtURL, L"https://coverart.tavrin.example", KvOnlineFormHTTPSURL},
    // Empty: derived from the product's lookup host (below).
    {KvOnlineRURAURL, L"", KvOnlineFormHTTPSURL},
    {KvOnlineRURATestURL, L"", KvOnlineFormHTTPSURL},
    {KvOnlineBackdropURL, L"https://backdrops.example", KvOnlineFormHTTPSURL},
    {KvOnlineBackdropKey, L"", KvOnlineFormLowerHex32},
    {KvOnlineStoreLinkUS, L"https://www.amazon.com", KvOnlineFormHTTPSURL},
    {KvOnlineStoreLinkCanada, L"https://www.amazon.ca", KvOnlineFormHTTPSURL},
    {KvOnlineStoreLinkFrance, L"https://www.amazon.fr", KvOnlineFormHTTPSURL},
    {KvOnlineStoreLinkGermany, L"https://www.amazon.de", KvOnlineFormHTTPSURL},
    {KvOnlineStoreLinkUK, L"https://www.amazon.co.uk", KvOnlineFormHTTPSURL},
    {KvOnlineStoreTagUS, L"tavrinus-20", KvOnlineFormToken},
    {KvOnlineStoreTagFrance, L"tavrinfr-21", KvOnlineFormToken},
    {KvOnlineStoreTagGermany, L"tavrinde-21", KvOnlineFormToken},
    {KvOnlineStoreTagUK, L"tavrinuk-21", KvOnlineFormToken},
};

static_assert(sizeof(s_rows) / sizeof(s_rows[0]) == KvOnlineSettingCount, "one row per setting");

constexpr bool RowsInOrder()
{
    for (int i = 0; i < KvOnlineSettingCount; ++i)
        if (s_rows[i].id != i)
            return false;
    return true;
}
static_assert(RowsInOrder(), "the rows follow the enumeration");

struct Defaults
{
    const wchar_t* values[KvOnlineSettingCount];
};

constexpr Defaults MakeDefaults()
{
    Defaults d{};
    for (int i = 0; i < KvOnlineSettingCount; ++i)
        d.values[i] = s_rows[i].defaultValue;
    return d;
}

constexpr Defaults s_defaults = MakeDefaults();
KvDefaultedValues<KvOnlineSettingCount> s_values(s_defaults.values);

bool IsHexKey(const KvString& text, int length, bool upper)
{
    if (text.GetLength() != length)
        return false;
    for (int i = 0; i < length; ++i)
    {
        const wchar_t c = text[i];
        const bool letter = upper ? (c >= L'A' && c <= L'F') : (c >= L'a' && c <= L'f');
        if (!(c >= L'0' && c <= L'9') && !letter)
            return false;
    }
    return true;
}

bool IsToken(const KvString& text)
{
    if (text.IsEmpty() || text.GetLength() > 64)
        return false;
    for (int i = 0; i < text.GetLength(); ++i)
    {
        const wchar_t c = text[i];
        if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'-' ||
              c == L'_' || c == L'.'))
            return false;
    }
    return true;
}

// The cover-art list service lives on the product's lookup host unless it
// is configured; its test endpoint is port 8888 of that host.
KvString DerivedDefault(int id)
{
    if (id != KvOnlineRURAURL && id != KvOnlineRURATestURL)
        return s_values.GetDefault(id);
    KvString host = KvGetProductURLSettings().lookupHost;
    host.TrimRightChar(L'/');
    if (id == KvOnlineRURAURL || !KvIsWebURL(host, true))
        return host;
    // Scheme and host without a port, then the test port.
    const int hostStart = host.Find(L"://") + 3;
    const int slash = host.Find(L'/', hostStart);
    KvString authority = slash < 0 ? host : host.Left(slash);
    const int bracket = authority.ReverseFind(L']');
    const int colon = authority.ReverseFind(L':');
    if (colon >= hostStart && colon > bracket)
        authority = authority.Left(colon);
    return authority + L":8888";
}

} // namespace

KvString KvGetDefaultOnlineSetting(int id)
{
    return DerivedDefault(id);
}

KvString KvGetOnlineSetting(int id)
{
    const KvString value = s_values.Get(id);
    return value.IsEmpty() ? DerivedDefault(id) : value;
}

bool KvSetOnlineSetting(int id, const wchar_t* value)
{
    return s_values.Set(id, value);
}

KvOnlineValueForm KvGetOnlineSettingForm(int id)
{
    return id >= 0 && id < KvOnlineSettingCount ? s_rows[id].form : KvOnlineFormHTTPSURL;
}

KvString KvGetUsableOnlineSetting(int id)
{
    if (id < 0 || id >= KvOnlineSettingCount)
        return KvString();
    KvString value = KvGetOnlineSetting(id);
    switch (s_rows[id].form)
    {
    case KvOnlineFormHTTPSURL:
        value.TrimRightChar(L'/');
        return KvIsWebURL(value, false) ? value : KvString();
    case KvOnlineFormLowerHex32:
        return IsHexKey(value, 32, false) ? value : KvString();
    case KvOnlineFormUpperHex16:
        return IsHexKey(value, 16, true) ? value : KvString();
    case KvOnlineFormToken:
        return IsToken(value) ? value : KvString();
    }
    return KvString();
}

bool KvIsWebURL(const KvString& text, bool allowPlainHTTP)
{
    int hostStart;
    if (text.StartsWith(L"https://", true))
        hostStart = 8;
    else if (allowPlainHTTP && text.StartsWith(L"http://", true))
        hostStart = 7;
    else
        return false;
    for (int i = 0; i < text.GetLength(); ++i)
    {
        if (text[i] <= L' ' || text[i] == 0x7f)
            return false;
    }
    // A host must follow: not an empty one, nor a path straight away.
    return hostStart < text.GetLength() && text[hostStart] != L'/' && text[hostStart] != L'?' &&
           text[hostStart] != L'#';
}
