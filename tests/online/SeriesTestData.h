// The TV series database as the series tests serve it: a state builder for
// the simulator and a series (80348) with its "en.xml" and "banners.xml".
#pragma once

#include "OnlineSimSupport.h"

#include <map>
#include <string>

namespace onlinetest {

// Text as a JSON string literal.
inline std::string Quote(const std::string& text)
{
    std::string out = "\"";
    for (char c : text)
    {
        // Only the quote, the backslash and the newline are escaped, so a"b becomes "a\"b". Other
        // bytes, UTF-8 included, pass unchanged; JSON allows no raw control characters in a
        // string, so the text must not hold tabs or carriage returns.
        switch (c)
        {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        default: out += c; break;
        }
    }
    return out + "\"";
}

struct SeriesArchive
{
    long modified = 1300000000;
    // File name to full file text; Section() quotes both, so raw XML can go in here.
    std::map<std::string, std::string> files;
};

// The simulator state of the series service. Mirror paths may hold
// "{base}", the simulator's own address.
struct SeriesState
{
    // This and searches are JSON text that Section() inserts unquoted, so each must be a complete
    // JSON value or the whole state fails to parse.
    std::string mirrors = R"([{"id": 1, "mirrorpath": "{base}", "typemask": 7}])";
    std::string searches = "{}";
    std::map<int, SeriesArchive> series;

    std::string Json() const { return "{\"tvdb\": " + Section() + "}"; }

    // The service's section alone, to join other services' sections.
    std::string Section() const
    {
        std::string out = "{\"api_key\": " + Quote(SeriesKey) + ", \"mirrors\": " + mirrors +
                          ", \"searches\": " + searches + ", \"series\": {";
        bool first = true;
        for (const auto& s : series)
        {
            // The separator goes before each entry but the first, as JSON allows no trailing
            // comma. The number is quoted because member names must be strings: 80348 gives
            // "80348": {"modified": 1300000000, "files": {...}}.
            out += (first ? "" : ", ") + Quote(std::to_string(s.first)) +
                   ": {\"modified\": " + std::to_string(s.second.modified) + ", \"files\": {";
            bool firstFile = true;
            for (const auto& f : s.second.files)
            {
                out += (firstFile ? "" : ", ") + Quote(f.first) + ": " + Quote(f.second);
                firstFile = false;
            }
            out += "}}";
            first = false;
        }
        // Closes "series" and the section; with no series the text ends in "series": {}}.
        return out + "}}";
    }
};

// The episodes differ on purpose in form: season 0, numbers with a leading zero (01, 02) and
// without (1, 3), list entries with blanks around a name, an escaped ampersand, and elements that
// are present but empty.
const char* const EnXml = R"(<?xml version="1.0" encoding="UTF-8" ?>
<Data>
<Series>
  <id>80348</id>
  <Actors>|A|B|C|</Actors>
  <ContentRating>TV-14</ContentRating>
  <Genre>|Drama|Comedy|</Genre>
  <SeriesName>Chuck</SeriesName>
</Series>
<Episode>
  <SeasonNumber>0</SeasonNumber>
  <EpisodeNumber>1</EpisodeNumber>
  <EpisodeName>Special</EpisodeName>
</Episode>
<Episode>
  <SeasonNumber>01</SeasonNumber>
  <EpisodeNumber>02</EpisodeNumber>
  <EpisodeName>Chuck Versus the Helicopter</EpisodeName>
  <Overview>A rescue &amp; a chase.</Overview>
  <Genre>|Action|</Genre>
  <Writer>|Josh Schwartz| Chris Fedak |</Writer>
  <Director>|McG|</Director>
  <FirstAired>2007-10-01</FirstAired>
  <Rating>8.4</Rating>
  <filename>episodes/80348/2.jpg</filename>
</Episode>
<Episode>
  <SeasonNumber>1</SeasonNumber>
  <EpisodeNumber>3</EpisodeNumber>
  <EpisodeName>Without More</EpisodeName>
  <Rating></Rating>
  <filename></filename>
</Episode>
</Data>
)";

// Season 1 appears both as "1" and "01" and with types in differing case; one banner has an empty
// path, and season 2 has only a wide one.
const char* const BannersXml = R"(<?xml version="1.0" encoding="UTF-8" ?>
<Banners>
<Banner><BannerPath>fanart/original/1.jpg</BannerPath><BannerType>fanart</BannerType><BannerType2>1920x1080</BannerType2></Banner>
<Banner><BannerPath>graphical/1.jpg</BannerPath><BannerType>Series</BannerType><BannerType2>graphical</BannerType2></Banner>
<Banner><BannerPath>seasons/1.jpg</BannerPath><BannerType>season</BannerType><BannerType2>season</BannerType2><Season>1</Season></Banner>
<Banner><BannerPath>seasonswide/1.jpg</BannerPath><BannerType>season</BannerType><BannerType2>seasonwide</BannerType2><Season>1</Season></Banner>
<Banner><BannerPath>seasons/01.jpg</BannerPath><BannerType>Season</BannerType><BannerType2>SEASON</BannerType2><Season>01</Season></Banner>
<Banner><BannerPath></BannerPath><BannerType>series</BannerType></Banner>
<Banner><BannerPath>seasonswide/2.jpg</BannerPath><BannerType>season</BannerType><BannerType2>seasonwide</BannerType2><Season>2</Season></Banner>
</Banners>
)";

// The state with series 80348 and its two files.
inline SeriesState ChuckState()
{
    SeriesState state;
    // Indexing creates the entry, which keeps the default modified value. The caller gets its own
    // copy to alter before calling Json().
    state.series[80348].files = {{"en.xml", EnXml}, {"banners.xml", BannersXml}};
    return state;
}

} // namespace onlinetest
