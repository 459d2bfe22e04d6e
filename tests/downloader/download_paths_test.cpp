// The names a download worker builds from the store's texts: the final name,
// the temporary names of the transfer and the conversion, the conversion
// decision, and the refusals that keep every name inside the download folder.
#include "downloader/QuorvanDownloadPaths.h"
#include "downloader/QuorvanDownloadThread.h"

#include "common/KvStringTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kvtest::Narrow;

// Feeds plain table rows to the name builder and compares what comes back as UTF-8 text.
// MakeRecord turns a row into a download record, Build derives the final, temporary and conversion
// names from it, and Numbered derives a matching set with a number from names already built.
// Folder refusals, the cut to file name length and the textual inside-the-folder check have tests
// of their own. The last tests cover two static helpers, the URL form for the log and the encoder
// chosen for a format. The tests share no state and need no order.
struct Record
{
    const char* artist;
    const char* album;
    int disc;
    // Disc and track form the prefix in two digits each: disc 1, track 5 gives "01-05-", and disc
    // 0, track 7 gives "07-". Track 0 drops the prefix even when the disc is 3.
    int track;
    const char* fileName;
    const char* format;
    // In these tables 1 goes with flac, wav and aiff, and 2 with formats that are filed as they
    // come. With 2 the extension stays and no conversion is expected, even if an output extension
    // is given.
    int status;
};

// Sets just the fields the rows vary; the rest of the record stays as its constructor leaves it.
// The result is returned by value, so a row can build its record inside the call that uses it.
CQuorvane::CDownload MakeRecord(const Record& r)
{
    CQuorvane::CDownload d(1, nullptr);
    d.m_artist = KvString::FromUTF8(r.artist);
    d.m_albumTitle = KvString::FromUTF8(r.album);
    d.m_discNumber = r.disc;
    d.m_trackNumber = r.track;
    d.m_fileName = KvString::FromUTF8(r.fileName);
    d.m_format = KvString::FromUTF8(r.format);
    d.m_status = r.status;
    return d;
}

struct Case
{
    const char* what;
    const char* folder;
    Record record;
    // Extension of the encoder's output. An empty one means there is nothing to convert to, so a
    // wav stays "02-Song.wav".
    const char* outputExtension;
    const char* finalPath;
    // The suffix depends on the status: with 1 the extension is replaced, giving
    // "Song.track_qvdownload", while with 2 it is kept and extended, giving "Song.mp3_qvdownload".
    const char* temporary;
    const char* conversion;
    // True where the status is 1 and the output extension is present and differs from the format.
    // Case does not count as a difference: "FLAC" with "flac" is kept as it is.
    bool convert;
};

TEST(DownloadPaths, NamesFollowTheStoreTextsAndStayInsideTheFolder)
{
    // Two rows show that the prefix joins the name before empty names are replaced. A name of "."
    // becomes "_" with track 0, but with track 3 it becomes "03-", which is already a usable name.
    // Slashes inside a text turn into underscores, so the artist "../../x" ends as the single
    // folder ".._.._x" and cannot lead upwards.
    const Case cases[] = {
        {"the worked example", "/m", {"A", "B", 1, 5, "Song.flac", "flac", 1}, "flac", "/m/A/B/01-05-Song.flac",
         "/m/A/B/01-05-Song.track_qvdownload", "/m/A/B/01-05-Song.qvconvert", false},
        {"folder with its own slashes", "/m///", {"A", "B", 1, 5, "Song.flac", "FLAC", 1}, "flac",
         "/m/A/B/01-05-Song.flac", "/m/A/B/01-05-Song.track_qvdownload", "/m/A/B/01-05-Song.qvconvert", false},
        {"track 0: no prefix, whatever the disc", "/m", {"A", "B", 3, 0, "Song.flac", "flac", 1}, "flac",
         "/m/A/B/Song.flac", "/m/A/B/Song.track_qvdownload", "/m/A/B/Song.qvconvert", false},
        {"disc 0, track 7", "/m", {"A", "B", 0, 7, "Song.flac", "flac", 1}, "flac", "/m/A/B/07-Song.flac",
         "/m/A/B/07-Song.track_qvdownload", "/m/A/B/07-Song.qvconvert", false},
        {"empty artist and album", "/m", {"", "", 0, 0, "Song.flac", "flac", 1}, "flac",
         "/m/Unknown Artist/Unknown Album/Song.flac", "/m/Unknown Artist/Unknown Album/Song.track_qvdownload",
         "/m/Unknown Artist/Unknown Album/Song.qvconvert", false},
        {"a blank before the dot goes", "/m", {"A", "B", 0, 0, "Song .flac", "flac", 1}, "flac", "/m/A/B/Song.flac",
         "/m/A/B/Song.track_qvdownload", "/m/A/B/Song.qvconvert", false},
        {"WAV bought as ALAC", "/m", {"A", "B", 0, 2, "Song.wav", "wav", 1}, "m4a", "/m/A/B/02-Song.m4a",
         "/m/A/B/02-Song.track_qvdownload", "/m/A/B/02-Song.qvconvert", true},
        {"no encoder extension: kept", "/m", {"A", "B", 0, 2, "Song.wav", "wav", 1}, "", "/m/A/B/02-Song.wav",
         "/m/A/B/02-Song.track_qvdownload", "/m/A/B/02-Song.qvconvert", false},
        {"unsupported format keeps its extension", "/m", {"A", "B", 0, 1, "Song.mp3", "mp3", 2}, "flac",
         "/m/A/B/01-Song.mp3", "/m/A/B/01-Song.mp3_qvdownload", "/m/A/B/01-Song.qvconvert", false},
        {"a dot in the album is no extension", "/m", {"A", "Vol. 2", 0, 0, "Song", "wav", 1}, "aiff",
         "/m/A/Vol. 2/Song.aiff", "/m/A/Vol. 2/Song.track_qvdownload", "/m/A/Vol. 2/Song.qvconvert", true},
        {"climbing artist and rooted album", "/m", {"../../x", "/etc", 0, 1, "../passwd.mp3", "mp3", 2}, "",
         "/m/.._.._x/_etc/01-.._passwd.mp3", "/m/.._.._x/_etc/01-.._passwd.mp3_qvdownload",
         "/m/.._.._x/_etc/01-.._passwd.qvconvert", false},
        {"dot parts", "/m", {".", "..", 0, 0, "..", "mp3", 2}, "", "/m/_/_/_.mp3", "/m/_/_/_.mp3_qvdownload",
         "/m/_/_/_.qvconvert", false},
        // A name without an extension of its own takes the format's.
        {"a name of one dot", "/m", {"A", "B", 0, 0, ".", "flac", 1}, "flac", "/m/A/B/_.flac",
         "/m/A/B/_.track_qvdownload", "/m/A/B/_.qvconvert", false},
        {"an empty name", "/m", {"A", "B", 0, 0, "", "FLAC", 1}, "flac", "/m/A/B/_.flac", "/m/A/B/_.track_qvdownload",
         "/m/A/B/_.qvconvert", false},
        {"an empty name, converted", "/m", {"A", "B", 0, 0, "", "wav", 1}, "m4a", "/m/A/B/_.m4a",
         "/m/A/B/_.track_qvdownload", "/m/A/B/_.qvconvert", true},
        {"a dot after the track number", "/m", {"A", "B", 0, 3, ".", "wav", 1}, "wav", "/m/A/B/03-.wav",
         "/m/A/B/03-.track_qvdownload", "/m/A/B/03-.qvconvert", false},
        {"a trailing dot", "/m", {"A", "B", 0, 0, "Song.", "aiff", 1}, "", "/m/A/B/Song.aiff",
         "/m/A/B/Song.track_qvdownload", "/m/A/B/Song.qvconvert", false},
        {"no extension, unsupported", "/m", {"A", "B", 0, 0, "Song", "mp3", 2}, "", "/m/A/B/Song.mp3",
         "/m/A/B/Song.mp3_qvdownload", "/m/A/B/Song.qvconvert", false},
        {"a format that would climb", "/m", {"A", "B", 0, 0, "", "../x", 2}, "", "/m/A/B/_._x",
         "/m/A/B/_._x_qvdownload", "/m/A/B/_.qvconvert", false},
        // A store text cannot make a file manager show another name.
        {"direction overrides and controls", "/m",
         {"\u202EMira\u2066", "Li\tghts\u202D", 0, 1, "Song\u202E\u0085.flac", "flac", 1}, "flac",
         "/m/Mira/Lights/01-Song.flac", "/m/Mira/Lights/01-Song.track_qvdownload", "/m/Mira/Lights/01-Song.qvconvert",
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        QuorvanDownloadPaths paths;
        // A refusal ends the test here, because the comparisons below would then look at names
        // that were not built.
        ASSERT_TRUE(paths.Build(KvString::FromUTF8(c.folder), MakeRecord(c.record),
                                KvString::FromUTF8(c.outputExtension)));
        EXPECT_EQ(Narrow(paths.finalPath), c.finalPath);
        EXPECT_EQ(Narrow(paths.temporaryDownload), c.temporary);
        EXPECT_EQ(Narrow(paths.conversionOutput), c.conversion);
        EXPECT_EQ(paths.convert, c.convert);
        // The folder is compared with one closing slash for the "/m///" row too, so that row also
        // proves that surplus slashes are dropped.
        for (const KvString* name : {&paths.finalPath, &paths.temporaryDownload, &paths.conversionOutput})
            EXPECT_TRUE(QuorvanDownloadPaths::IsInsideFolder(*name, L"/m/")) << Narrow(*name);
    }
}

// The number goes between stem and extension, so number 12 turns "02-Song.m4a" into "02-Song
// (12).m4a". The names of one set carry the same number, which keeps the temporary files of two
// alike-named tracks apart as well as their final files.
TEST(DownloadPaths, NumberedNamesPutTheNumberBeforeEveryExtension)
{
    struct Numbered
    {
        const char* what;
        Record record;
        const char* outputExtension;
        int number;
        const char* finalPath;
        const char* temporary;
        const char* conversion;
        // The claim sits beside the final file as a hidden name: a dot, the numbered stem and
        // ".qvclaim" in place of the extension.
        const char* claim;
    } cases[] = {
        {"the first choice is the plain name", {"A", "B", 1, 1, "Intro.flac", "flac", 1}, "flac", 1,
         "/m/A/B/01-01-Intro.flac", "/m/A/B/01-01-Intro.track_qvdownload", "/m/A/B/01-01-Intro.qvconvert",
         "/m/A/B/.01-01-Intro.qvclaim"},
        {"the second", {"A", "B", 1, 1, "Intro.flac", "flac", 1}, "flac", 2, "/m/A/B/01-01-Intro (2).flac",
         "/m/A/B/01-01-Intro (2).track_qvdownload", "/m/A/B/01-01-Intro (2).qvconvert",
         "/m/A/B/.01-01-Intro (2).qvclaim"},
        {"converted", {"A", "B", 0, 2, "Song.wav", "wav", 1}, "m4a", 12, "/m/A/B/02-Song (12).m4a",
         "/m/A/B/02-Song (12).track_qvdownload", "/m/A/B/02-Song (12).qvconvert", "/m/A/B/.02-Song (12).qvclaim"},
        {"unsupported", {"A", "B", 0, 1, "Song.mp3", "mp3", 2}, "", 999, "/m/A/B/01-Song (999).mp3",
         "/m/A/B/01-Song (999).mp3_qvdownload", "/m/A/B/01-Song (999).qvconvert", "/m/A/B/.01-Song (999).qvclaim"},
    };
    for (const Numbered& c : cases)
    {
        SCOPED_TRACE(c.what);
        QuorvanDownloadPaths plain, paths;
        ASSERT_TRUE(plain.Build(L"/m", MakeRecord(c.record), KvString::FromUTF8(c.outputExtension)));
        // Numbered writes into a second object and leaves the plain names alone, so one built set
        // can serve for trying several numbers.
        ASSERT_TRUE(plain.Numbered(c.number, paths));
        EXPECT_EQ(Narrow(paths.finalPath), c.finalPath);
        EXPECT_EQ(Narrow(paths.temporaryDownload), c.temporary);
        EXPECT_EQ(Narrow(paths.conversionOutput), c.conversion);
        EXPECT_EQ(Narrow(paths.claim), c.claim);
        // The number changes names only; the conversion decision must come across unchanged.
        EXPECT_EQ(paths.convert, plain.convert);
    }
    // Numbers run from 1 to MaximumNumber. Zero, one past the maximum and a set without built
    // names are refused.
    QuorvanDownloadPaths plain, paths;
    ASSERT_TRUE(plain.Build(L"/m", MakeRecord({"A", "B", 0, 0, "s.flac", "flac", 1}), L"flac"));
    EXPECT_FALSE(plain.Numbered(0, paths));
    EXPECT_FALSE(plain.Numbered(QuorvanDownloadPaths::MaximumNumber + 1, paths));
    EXPECT_FALSE(QuorvanDownloadPaths().Numbered(2, paths)) << "nothing built";

    // A name cut to fit is cut further for its number, never past 255 bytes.
    const std::string longName(300, 'a');
    // The joined string behind c_str() is a temporary that lives until the whole expression ends,
    // so the pointer in the record is still good while MakeRecord and Build run.
    ASSERT_TRUE(plain.Build(L"/m", MakeRecord({"A", "B", 0, 0, (longName + ".flac").c_str(), "flac", 1}), L"flac"));
    ASSERT_TRUE(plain.Numbered(999, paths));
    for (const KvString* name : {&paths.finalPath, &paths.temporaryDownload, &paths.conversionOutput, &paths.claim})
    {
        const std::string text = Narrow(*name);
        // Counts the bytes after the last slash, which is the length a file system limits. The
        // claim has to fit its leading dot, " (999)" and ".qvclaim" into the same 255.
        EXPECT_LE(text.size() - text.rfind('/') - 1, 255u) << text;
    }
    // An "a" straight before the number shows that the long text gave way while number and
    // extension stayed whole.
    EXPECT_NE(Narrow(paths.finalPath).find("a (999).flac"), std::string::npos) << Narrow(paths.finalPath);
}

// Only a path from the root will do. "~/m" is refused as well, because the tilde is not expanded
// to a home folder.
TEST(DownloadPaths, FoldersThatAreNotAbsoluteAreRefused)
{
    for (const char* folder : {"", "m", "./m", "~/m"})
    {
        QuorvanDownloadPaths paths;
        EXPECT_FALSE(paths.Build(KvString::FromUTF8(folder), MakeRecord({"A", "B", 0, 0, "s.flac", "flac", 1}), L""))
            << folder;
        // A refused Build must leave no final name behind that a caller could go on to use.
        EXPECT_TRUE(paths.finalPath.IsEmpty());
    }
}

// Artist, album and name are 300 bytes each, so each folder level needs the cut as well as the
// file name.
TEST(DownloadPaths, LongTextsAreShortenedWithRoomForTheSuffixes)
{
    const std::string longText(300, 'a');
    QuorvanDownloadPaths paths;
    ASSERT_TRUE(paths.Build(L"/m", MakeRecord({longText.c_str(), longText.c_str(), 0, 0, (longText + ".flac").c_str(),
                                               "flac", 1}),
                            L"flac"));
    EXPECT_TRUE(paths.finalPath.StartsWith(L"/m/"));
    // The cut must take bytes from the stem and leave the five characters of ".flac" at the end.
    EXPECT_EQ(Narrow(paths.finalPath).substr(Narrow(paths.finalPath).size() - 5), ".flac");
    // Each part fits a file name even with the longest temporary suffix.
    std::string temporary = Narrow(paths.temporaryDownload);
    // Starts behind the leading slash and measures from slash to slash. The last part has no slash
    // after it, so the end of the text closes it.
    size_t start = 1;
    while (start < temporary.size())
    {
        size_t end = temporary.find('/', start);
        if (end == std::string::npos)
            end = temporary.size();
        EXPECT_LE(end - start, 255u) << temporary;
        start = end + 1;
    }
}

// The check works on the text of the path. "/m/a/../../x" begins with the folder and is still
// refused for its dot parts, and "/mx/a" fails because the folder's closing slash is part of the
// comparison. The folder itself, empty parts and a trailing slash do not count as inside.
TEST(DownloadPaths, InsideFolderCheck)
{
    struct
    {
        const char* path;
        bool inside;
    } cases[] = {{"/m/a/b/c", true},  {"/m/", false},     {"/m/a/../../x", false}, {"/m/a/./b", false},
                 {"/m/a//b", false},  {"/mx/a", false},   {"/m/..", false},        {"/m/a/b/", false},
                 {"/m/a b/c.d", true}};
    for (const auto& c : cases)
        EXPECT_EQ(QuorvanDownloadPaths::IsInsideFolder(KvString::FromUTF8(c.path), L"/m/"), c.inside) << c.path;
}

// The text is cut at the first "?" or "#", so a token in the query stays out of the log while the
// path still tells which file was asked for.
TEST(DownloadPaths, TheLogGetsTheURLWithoutItsQuery)
{
    EXPECT_EQ(Narrow(QuorvanDownloadPaths::URLForLog(L"https://h/files/1/2?token=secret&x=1")), "https://h/files/1/2");
    EXPECT_EQ(Narrow(QuorvanDownloadPaths::URLForLog(L"https://h/f#frag")), "https://h/f");
    EXPECT_EQ(Narrow(QuorvanDownloadPaths::URLForLog(L"https://h/f")), "https://h/f");
}

// Letter case is ignored, but the word must match in full: "aiff" has an encoder and "aif" has
// none. An empty name means there is no encoder for the format.
TEST(DownloadPaths, ConversionTargets)
{
    const std::pair<const char*, const char*> cases[] = {{"flac", "FLAC Encoder"},
                                                         {"ALAC", "Apple Lossless Audio Codec (ALAC)"},
                                                         {"aiff", "AIFF Encoder"},
                                                         {"Wav", "Uncompressed Wave"},
                                                         {"mp3", ""},
                                                         {"", ""},
                                                         {"aif", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(Narrow(QuorvanDownloadThread::EncoderNameForConvert(KvString::FromUTF8(c.first))), c.second)
            << c.first;
}

} // namespace
