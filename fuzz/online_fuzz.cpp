// libFuzzer target over the catalogue clients' reply readers. The first byte
// chooses the reply: the movie database's JSON replies (search, details,
// keywords, releases, images, casts) or the series database's XML (mirror
// list, search reply, "en.xml", "banners.xml"); the rest, read as UTF-8, is
// the reply. What the readers produce is checked against what they promise.
#include "online/CTheMovieDB.h"
#include "online/CTheTVDB.h"
#include "web/CParseJSON.h"
#include "web/KvXMLDocument.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Aborts so that libFuzzer records the input as a crash; unlike assert, it still works when NDEBUG
// is defined.
void Check(bool ok)
{
    if (!ok)
        abort();
}

const wchar_t* const Base = L"https://images.example";

// Runs one movie reader on a map that already holds one property. A reader that returns false must
// leave the count at 1, so a failed reply adds nothing, and whatever a reader returns, the last
// check wants that property unchanged. The search case fills an array instead and returns before
// that check.
void Movie(int which, const KvString& text)
{
    CParseJSON reply;
    reply.Parse(text);
    KvPropertyMap map;
    map.SetProperty(L"Kept", L"x");
    switch (which)
    {
    case 0:
    {
        CTheMovieDB::CResultArray results;
        const bool found = CTheMovieDB::ReadSearchReply(reply, results);
        Check(found == (results.GetCount() > 0));
        for (int i = 0; i < results.GetCount(); ++i)
            Check(results[i] != nullptr);
        return;
    }
    case 1:
        CTheMovieDB::ReadDetailsReply(reply, map);
        break;
    case 2:
        if (!CTheMovieDB::ReadKeywordsReply(reply, map))
            Check(map.GetCount() == 1);
        break;
    case 3:
        if (!CTheMovieDB::ReadCertificationReply(reply, map))
            Check(map.GetCount() == 1);
        break;
    case 4:
        if (!CTheMovieDB::ReadImagesReply(reply, Base, map))
            Check(map.GetCount() == 1);
        else
        {
            // Every URL is on the image host.
            const KvString poster = map.GetProperty(L"TheMovieDB: Poster URL (!$9@a#)");
            // Success does not promise a poster, so an empty value passes; any other must begin
            // with Base followed by the original-size path, whatever the reply held.
            Check(poster.IsEmpty() || poster.StartsWith(L"https://images.example/t/p/original/"));
        }
        break;
    default:
        if (!CTheMovieDB::ReadCreditsReply(reply, map))
            Check(map.GetCount() == 1);
        break;
    }
    Check(map.GetProperty(L"Kept") == L"x");
}

void Series(int which, const KvString& text)
{
    KvXMLDocument reply;
    reply.SetDocument(text);
    switch (which)
    {
    case 0:
    {
        CTheTVDBMirrors::CLists lists;
        CTheTVDB::ReadMirrorList(reply, lists);
        for (int i = 0; i < lists.archiveMirrors.GetCount(); ++i)
            Check(lists.archiveMirrors[i].StartsWith(L"https://", true));
        // Looser than the archive check above: this prefix admits both http and https addresses.
        for (int i = 0; i < lists.bannerMirrors.GetCount(); ++i)
            Check(lists.bannerMirrors[i].StartsWith(L"http", true));
        return;
    }
    case 1:
    {
        CTheTVDB::CSeriesArray series;
        const bool found = CTheTVDB::ReadSearchReply(reply, series);
        Check(found == (series.GetCount() > 0));
        for (int i = 0; i < series.GetCount(); ++i)
        {
            Check(series[i].m_id != 0 && series[i].m_languages.GetCount() > 0);
            // Compares each id with all earlier ones, so a series listed twice in the reply must
            // come out as one entry.
            for (int j = 0; j < i; ++j)
                Check(series[j].m_id != series[i].m_id);
        }
        return;
    }
    case 2:
    {
        KvPropertyMap map;
        // The length of the text picks season 0, 1 or 2: 7 characters give season 1. Nothing is
        // checked afterwards, so this case only finds crashes and hangs.
        const int season = text.GetLength() % 3;
        CTheTVDB::ReadEpisodeFile(reply, 80348, season, 1, L"https://banners.example", map, nullptr);
        return;
    }
    default:
    {
        KvStringArray urls;
        // Two values of which land here, so both settings of the flag are run: 3 passes true, 4
        // passes false.
        const bool found =
            CTheTVDB::ReadBannerFile(reply, L"https://banners.example", (which & 1) != 0, L"1", urls);
        Check(found == (urls.GetCount() > 0));
        for (int i = 0; i < urls.GetCount(); ++i)
            Check(urls[i].StartsWith(L"https://banners.example/banners/"));
        return;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte is read below, so empty input must leave here; the upper limit also bounds
    // the pairwise id comparison.
    if (size == 0 || size > 65536)
        return 0;
    KvString text;
    text.SetFromBytes(data + 1, (int64_t)size - 1, 2);
    // Six movie cases and five series cases make 11. A first byte of 20 gives 9, which becomes
    // series case 3, the banner reader with its flag set. A new case must change this modulus and
    // the split below together.
    const int which = data[0] % 11;
    if (which < 6)
        Movie(which, text);
    else
        Series(which - 6, text);
    return 0;
}
