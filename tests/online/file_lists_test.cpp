// What a recognised structure holds: title files, VOB streams, the whole
// structure or disc in playing order, and its size.
#include "DiscTreeSupport.h"

#include "online/CMediaAggregate.h"

#include <algorithm>

using namespace disctest;

namespace {

using Names = std::vector<std::string>;

class FileLists : public DiscTreeTest
{
protected:
    // Takes a folder relative to the test tree. It uses EXPECT because an ASSERT returns without a
    // value and would not compile here; an unrecognised folder is therefore reported by name, and
    // the test goes on with whatever state the aggregate is left in.
    CMediaAggregate Open(const char* folder)
    {
        CMediaAggregate aggregate;
        EXPECT_TRUE(aggregate.InitFromFolder(K(folder))) << folder;
        return aggregate;
    }
};

// The lists are compared in order and without sorting, so the sequence of titles is checked along
// with their names.
TEST_F(FileLists, TitleFilesUpToTheFirstMissingOne)
{
    const std::string dvd = "shelf/movie/VIDEO_TS/";
    const std::string lower = "lower/video_ts/";
    struct Case
    {
        const char* what;
        const char* folder;
        // Title 0 is the VIDEO_TS.IFO of the structure. It goes in front of the numbered titles
        // when asked for, and a Blu-ray gives the same single file either way.
        bool includeTitle0;
        Names files;
    };
    const Case cases[] = {
        {"two titles", "shelf/movie/VIDEO_TS", false, {dvd + "VTS_01_0.IFO", dvd + "VTS_02_0.IFO"}},
        {"with title 0 first", "shelf/movie/VIDEO_TS", true,
         {dvd + "VIDEO_TS.IFO", dvd + "VTS_01_0.IFO", dvd + "VTS_02_0.IFO"}},
        {"three lower-case titles", "lower/video_ts", false,
         {lower + "vts_01_0.ifo", lower + "vts_02_0.ifo", lower + "vts_03_0.ifo"}},
        {"three lower-case titles and title 0", "lower/video_ts", true,
         {lower + "video_ts.ifo", lower + "vts_01_0.ifo", lower + "vts_02_0.ifo", lower + "vts_03_0.ifo"}},
        // One index file stands for every title of a Blu-ray.
        {"Blu-ray", "bluray/BDMV", false, {"bluray/BDMV/index.bdmv"}},
        {"Blu-ray with title 0", "bluray/BDMV", true, {"bluray/BDMV/index.bdmv"}},
    };
    for (const Case& c : cases)
    {
        const CMediaAggregate aggregate = Open(c.folder);
        KvStringArray out;
        // A leftover entry shows that the call replaces the list's contents. If it appended, "two
        // titles" would end with three entries and the comparison with the two expected names
        // would fail.
        out.Add(L"left over");
        EXPECT_EQ(aggregate.GetTitleFiles(out, c.includeTitle0), int(c.files.size())) << c.what;
        EXPECT_EQ(Rel(out), c.files) << c.what;
    }
    // Title 0 is not counted: this folder lists three files with title 0 included, yet its title
    // count is 2.
    EXPECT_EQ(Open("shelf/movie/VIDEO_TS").GetTitleCount(), 2);
    EXPECT_EQ(Open("lower/video_ts").GetTitleCount(), 3);
    EXPECT_EQ(Open("bluray/BDMV").GetTitleCount(), 1);

    // A gap ends the titles: title 3 is not reached without title 2.
    ASSERT_EQ(::unlink(Path("lower/video_ts/vts_02_0.ifo").c_str()), 0);
    // Titles 1 and 3 are still on disk here, and the count is 1, not 2. The folder is opened again
    // after the removal, so the check does not depend on what an earlier aggregate may have kept.
    EXPECT_EQ(Open("lower/video_ts").GetTitleCount(), 1);

    KvStringArray out;
    out.Add(L"left over");
    // An aggregate that was never initialised finds nothing but still empties the caller's list,
    // so the old entry cannot be taken for a result.
    EXPECT_EQ(CMediaAggregate().GetTitleFiles(out, true), 0);
    EXPECT_EQ(out.GetCount(), 0);
    EXPECT_EQ(CMediaAggregate().GetTitleCount(), 0);
}

TEST_F(FileLists, VOBStreamsByTitleAndPart)
{
    const std::string dvd = "shelf/movie/VIDEO_TS/";
    const std::string lower = "lower/video_ts/";
    struct Case
    {
        const char* what;
        const char* folder;
        // -1 walks over all titles, 0 asks for VIDEO_TS.VOB alone, and a positive number asks for
        // that one title. Other numbers, such as -2 or 100, give an empty list and no error.
        int title;
        // Part 0 is the menu stream of a numbered title, such as vts_01_0.vob. VIDEO_TS.VOB does
        // not count as one: "every title" lists it although this flag is false.
        bool includePart0;
        Names files;
    };
    const Case cases[] = {
        {"every title", "shelf/movie/VIDEO_TS", -1, false,
         {dvd + "VIDEO_TS.VOB", dvd + "VTS_01_1.VOB", dvd + "VTS_01_2.VOB", dvd + "VTS_01_3.VOB", dvd + "VTS_02_1.VOB",
          dvd + "VTS_02_2.VOB", dvd + "VTS_02_3.VOB"}},
        // No menu parts here: asking for them changes nothing.
        {"every title with menus", "shelf/movie/VIDEO_TS", -1, true,
         {dvd + "VIDEO_TS.VOB", dvd + "VTS_01_1.VOB", dvd + "VTS_01_2.VOB", dvd + "VTS_01_3.VOB", dvd + "VTS_02_1.VOB",
          dvd + "VTS_02_2.VOB", dvd + "VTS_02_3.VOB"}},
        {"title 2 alone", "shelf/movie/VIDEO_TS", 2, false,
         {dvd + "VTS_02_1.VOB", dvd + "VTS_02_2.VOB", dvd + "VTS_02_3.VOB"}},
        {"title 0 alone", "shelf/movie/VIDEO_TS", 0, true, {dvd + "VIDEO_TS.VOB"}},
        {"a title that is not there", "shelf/movie/VIDEO_TS", 3, false, {}},
        {"a title number past the last", "shelf/movie/VIDEO_TS", 100, false, {}},
        {"a title number below -1", "shelf/movie/VIDEO_TS", -2, false, {}},
        // Title 3 holds only its menu part: without menus the walk ends
        // there, and title 2 comes before it either way.
        {"lower case with menus", "lower/video_ts", -1, true,
         {lower + "vts_01_0.vob", lower + "vts_01_1.vob", lower + "vts_02_1.vob", lower + "vts_02_2.vob",
          lower + "vts_03_0.vob"}},
        {"lower case without menus", "lower/video_ts", -1, false,
         {lower + "vts_01_1.vob", lower + "vts_02_1.vob", lower + "vts_02_2.vob"}},
        {"a title of menus only", "lower/video_ts", 3, false, {}},
        {"a title of menus only, with menus", "lower/video_ts", 3, true, {lower + "vts_03_0.vob"}},
        {"a Blu-ray has none", "bluray/BDMV", -1, true, {}},
    };
    for (const Case& c : cases)
    {
        const CMediaAggregate aggregate = Open(c.folder);
        KvStringArray out;
        out.Add(L"left over");
        EXPECT_EQ(aggregate.GetVOBFiles(out, c.title, c.includePart0), int(c.files.size())) << c.what;
        EXPECT_EQ(Rel(out), c.files) << c.what;
        // The count has to agree with the list for the same arguments, including the cases that
        // give nothing, so a caller may use either one.
        EXPECT_EQ(aggregate.GetVOBCount(c.title, c.includePart0), int(c.files.size())) << c.what;
    }
    EXPECT_EQ(CMediaAggregate().GetVOBCount(-1, true), 0);
}

TEST_F(FileLists, VOBWalksEndAtGaps)
{
    // Title 1 lacks its part 2, so its part 3 is not reached; title 2 is
    // still visited.
    ASSERT_EQ(::unlink(Path("shelf/movie/VIDEO_TS/VTS_01_2.VOB").c_str()), 0);
    // Title 0 is an exception to the rule that an empty title ends the walk. With VIDEO_TS.VOB
    // gone, the walk over all titles still goes on to title 1, as the list below shows.
    ASSERT_EQ(::unlink(Path("shelf/movie/VIDEO_TS/VIDEO_TS.VOB").c_str()), 0);
    const CMediaAggregate aggregate = Open("shelf/movie/VIDEO_TS");
    KvStringArray out;
    aggregate.GetVOBFiles(out, -1, false);
    const std::string dvd = "shelf/movie/VIDEO_TS/";
    // Title 1 gives its part 1 alone, although part 3 is still on disk, and title 2 gives its
    // three parts: four streams in all.
    EXPECT_EQ(Rel(out), (Names{dvd + "VTS_01_1.VOB", dvd + "VTS_02_1.VOB", dvd + "VTS_02_2.VOB", dvd + "VTS_02_3.VOB"}));

    // A title without any stream ends the walk over all titles.
    for (const char* part : {"VTS_01_1.VOB", "VTS_01_3.VOB"})
        ASSERT_EQ(::unlink(Path(dvd + part).c_str()), 0);
    // The aggregate was opened while title 1 still had streams, so the 0 shows that the disk is
    // read at the time of the call. Title 1 is now empty and the walk stops there, before the
    // three streams of title 2. Asking for title 2 by number does not pass through title 1 and
    // still finds them.
    EXPECT_EQ(aggregate.GetVOBCount(-1, true), 0);
    EXPECT_EQ(aggregate.GetVOBCount(2, true), 3);
}

TEST_F(FileLists, SortingPutsADVDIntoPlayingOrder)
{
    struct Case
    {
        const char* what;
        Names input;
        // The order is title by title: the IFO, then the VOB parts by rising number, then the BUP,
        // with the VIDEO_TS files in front. An entry that this walk does not reach is removed from
        // the list. With titles 1, 3 and 5 given, title 2 is missing, so title 1 alone remains. A
        // missing title 0 does not stop the walk.
        Names sorted;
    };
    const Case cases[] = {
        {"a shuffled DVD",
         {"VTS_02_0.BUP", "VTS_01_2.VOB", "VIDEO_TS.BUP", "VTS_02_1.VOB", "VTS_01_0.IFO", "VIDEO_TS.VOB", "VTS_01_1.VOB",
          "VTS_02_0.IFO", "VIDEO_TS.IFO", "VTS_01_0.BUP"},
         {"VIDEO_TS.IFO", "VIDEO_TS.VOB", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_1.VOB", "VTS_01_2.VOB",
          "VTS_01_0.BUP", "VTS_02_0.IFO", "VTS_02_1.VOB", "VTS_02_0.BUP"}},
        {"entries keep their own text", {"vts_01_1.vob", "Vts_01_0.Ifo", "video_ts.ifo", "vts_01_0.vob"},
         {"video_ts.ifo", "Vts_01_0.Ifo", "vts_01_0.vob", "vts_01_1.vob"}},
        {"other names are dropped", {"VIDEO_TS.nfo", "VIDEO_TS.IFO", "cover.jpg", "VTS_01_0.IFO"},
         {"VIDEO_TS.IFO", "VTS_01_0.IFO"}},
        {"a missing title ends the order", {"VTS_05_0.IFO", "VTS_01_0.IFO", "VTS_03_0.IFO", "VTS_05_1.VOB"},
         {"VTS_01_0.IFO"}},
        {"a missing part from 1 ends the parts",
         {"VTS_01_0.IFO", "VTS_01_3.VOB", "VTS_01_1.VOB", "VTS_01_0.BUP"},
         {"VTS_01_0.IFO", "VTS_01_1.VOB", "VTS_01_0.BUP"}},
        {"a missing menu part is passed over", {"VTS_01_2.VOB", "VTS_01_1.VOB", "VTS_01_0.IFO"},
         {"VTS_01_0.IFO", "VTS_01_1.VOB", "VTS_01_2.VOB"}},
        {"a name met twice is moved once", {"VIDEO_TS.IFO", "x/VIDEO_TS.IFO"}, {"VIDEO_TS.IFO"}},
        {"an empty list", {}, {}},
    };
    // The aggregate matters here for being a DVD. The sorted paths lie under "/m/VIDEO_TS/" and
    // not in the opened folder, so the order comes from the names in the list and not from the
    // files of this disc.
    const CMediaAggregate dvd = Open("shelf/movie/VIDEO_TS");
    for (const Case& c : cases)
    {
        KvStringArray list;
        for (const std::string& name : c.input)
            list.Add(kvtest::FromUTF8("/m/VIDEO_TS/" + name));
        dvd.SortDVDFiles(list);
        Names sorted;
        // The prefix "/m/VIDEO_TS/" is 12 characters long, and cutting it leaves the text of the
        // entry. For the doubled name this tells the two apart: the second would show as
        // "x/VIDEO_TS.IFO", so the first one met is the one kept.
        for (int i = 0; i < list.GetCount(); ++i)
            sorted.push_back(kvtest::Narrow(list[i]).substr(12));
        EXPECT_EQ(sorted, c.sorted) << c.what;
    }

    // Only a DVD sorts.
    for (const char* folder : {"bluray/BDMV", ""})
    {
        // The empty folder name stands for an aggregate that was never initialised; it skips
        // InitFromFolder below.
        CMediaAggregate other;
        if (*folder)
        {
            ASSERT_TRUE(other.InitFromFolder(K(folder)));
        }
        KvStringArray list;
        // The list is out of playing order and holds a foreign name, so a sort would show twice:
        // other.txt would be dropped, and VIDEO_TS.IFO would move to the front. Three entries with
        // the VOB still first mean that the list was left alone.
        list.Add(L"/m/VTS_01_1.VOB");
        list.Add(L"/m/other.txt");
        list.Add(L"/m/VIDEO_TS.IFO");
        other.SortDVDFiles(list);
        EXPECT_EQ(list.GetCount(), 3) << folder;
        EXPECT_EQ(kvtest::W(list[0]), L"/m/VTS_01_1.VOB") << folder;
    }
}

TEST_F(FileLists, FilesOfTheStructureOrTheWholeDisc)
{
    const std::string dvd = "shelf/movie/VIDEO_TS/";
    struct Case
    {
        const char* what;
        const char* folder;
        // For a DVD, true gives the recognised files in playing order, 13 here. False gives 17:
        // cover.jpg, the JACKET_P file, VIDEO_TS.nfo and the "disc.inf" come on top.
        bool structureOnly;
        Names files;
        bool sorted; // compared in order, else as sets
    };
    const Case cases[] = {
        {"DVD structure folder", "shelf/movie/VIDEO_TS", true,
         {dvd + "VIDEO_TS.IFO", dvd + "VIDEO_TS.VOB", dvd + "VIDEO_TS.BUP", dvd + "VTS_01_0.IFO", dvd + "VTS_01_1.VOB",
          dvd + "VTS_01_2.VOB", dvd + "VTS_01_3.VOB", dvd + "VTS_01_0.BUP", dvd + "VTS_02_0.IFO", dvd + "VTS_02_1.VOB",
          dvd + "VTS_02_2.VOB", dvd + "VTS_02_3.VOB", dvd + "VTS_02_0.BUP"},
         true},
        // Every file under the disc root, sub-folders included, and the
        // "disc.inf" of the folder above it.
        {"whole DVD", "shelf/movie/VIDEO_TS", false,
         {"shelf/movie/cover.jpg", "shelf/movie/JACKET_P/J00___5L.MP2", dvd + "VIDEO_TS.IFO", dvd + "VIDEO_TS.VOB",
          dvd + "VIDEO_TS.BUP", dvd + "VIDEO_TS.nfo", dvd + "VTS_01_0.IFO", dvd + "VTS_01_0.BUP", dvd + "VTS_01_1.VOB",
          dvd + "VTS_01_2.VOB", dvd + "VTS_01_3.VOB", dvd + "VTS_02_0.IFO", dvd + "VTS_02_0.BUP", dvd + "VTS_02_1.VOB",
          dvd + "VTS_02_2.VOB", dvd + "VTS_02_3.VOB", "shelf/disc.inf"},
         false},
        {"whole Blu-ray", "bluray/BDMV", false,
         {"bluray/BDMV/index.bdmv", "bluray/BDMV/MovieObject.bdmv", "bluray/BDMV/PLAYLIST/00000.mpls",
          "bluray/BDMV/CLIPINF/00000.clpi", "bluray/BDMV/STREAM/00000.m2ts", "bluray/BDMV/STREAM/00001.mts",
          "bluray/BDMV/BACKUP/index.bdmv", "bluray/CERTIFICATE/id.bdmv", "bluray/CERTIFICATE/BACKUP/id.bdmv"},
         false},
        // The structure folder of a Blu-ray is walked too; its "disc.inf"
        // lies in the disc root.
        {"Blu-ray 3D structure folder", "bluray3d/BDMV", true,
         {"bluray3d/BDMV/index.bdmv", "bluray3d/BDMV/STREAM/00000.m2ts", "bluray3d/BDMV/STREAM/SSIF/00000.ssif",
          "bluray3d/disc.inf"},
         false},
    };
    for (const Case& c : cases)
    {
        const CMediaAggregate aggregate = Open(c.folder);
        KvStringArray out;
        out.Add(L"left over");
        EXPECT_EQ(aggregate.GetFiles(out, c.structureOnly), int(c.files.size())) << c.what;
        Names got = Rel(out);
        Names want = c.files;
        // A directory walk gives no fixed order, so both sides are sorted before they are
        // compared. The place of the "disc.inf" has to be checked first, because sorting loses it.
        // A case that expects this file must therefore name it last in its list.
        if (!c.sorted)
        {
            // The walk follows the file system's order, but the "disc.inf" comes last.
            if (!want.empty() && want.back().find("disc.inf") != std::string::npos)
            {
                // Calling back() on an empty vector is undefined, so an empty result has to end
                // the test here.
                ASSERT_FALSE(got.empty()) << c.what;
                EXPECT_EQ(got.back(), want.back()) << c.what;
            }
            std::sort(got.begin(), got.end());
            std::sort(want.begin(), want.end());
        }
        EXPECT_EQ(got, want) << c.what;
    }
    KvStringArray out;
    EXPECT_EQ(CMediaAggregate().GetFiles(out, false), 0);
}

TEST_F(FileLists, TotalSizesAddUpTheListedFiles)
{
    // The expected totals name just the files sized here, so the other listed files of the tree
    // must add nothing. Giving one of them content changes the sums below.
    Sized("shelf/disc.inf", 100);
    Sized("shelf/movie/cover.jpg", 20000);
    Sized("shelf/movie/VIDEO_TS/VIDEO_TS.IFO", 12288);
    Sized("shelf/movie/VIDEO_TS/VTS_01_1.VOB", 1073741824LL);  // 1 GiB, sparse
    Sized("shelf/movie/VIDEO_TS/VTS_02_3.VOB", 3000000000LL); // past 32 bits
    Sized("shelf/movie/VIDEO_TS/VIDEO_TS.nfo", 7);
    const CMediaAggregate dvd = Open("shelf/movie/VIDEO_TS");
    // The structure alone comes to 4073754112 bytes, more than a signed 32-bit number can hold.
    // The cover, the .nfo and the "disc.inf" are left out and join in the whole-disc total, which
    // is 20107 bytes larger.
    EXPECT_EQ(dvd.GetTotalSize(true), 12288LL + 1073741824LL + 3000000000LL);
    EXPECT_EQ(dvd.GetTotalSize(false), 100LL + 20000 + 12288 + 1073741824LL + 3000000000LL + 7);

    Sized("bluray3d/BDMV/STREAM/SSIF/00000.ssif", 4096);
    Sized("bluray3d/disc.inf", 5);
    // Unlike the DVD's, the "disc.inf" of a Blu-ray counts with the structure, so its 5 bytes are
    // in this total.
    EXPECT_EQ(Open("bluray3d/BDMV").GetTotalSize(true), 4096 + 5);
    EXPECT_EQ(CMediaAggregate().GetTotalSize(false), 0);
}

TEST_F(FileLists, AStructureFolderBehindALinkIsListedWithTheWholeDisc)
{
    // A copy whose structure folder lives elsewhere, as a link in its disc
    // root: "linked/VIDEO_TS" and "linked/BDMV" point into "store/".
    Make({"store/dvd/VIDEO_TS.IFO", "store/dvd/VTS_01_0.IFO", "store/dvd/VTS_01_1.VOB", "store/dvd/VTS_01_0.BUP",
          "store/bd/index.bdmv", "store/bd/STREAM/00000.m2ts", "linked/dvd/cover.jpg", "linked/bd/"});
    ASSERT_EQ(symlink(Path("store/dvd").c_str(), Path("linked/dvd/VIDEO_TS").c_str()), 0);
    ASSERT_EQ(symlink(Path("store/bd").c_str(), Path("linked/bd/BDMV").c_str()), 0);
    Sized("store/dvd/VTS_01_1.VOB", 3000000000LL);
    Sized("linked/dvd/cover.jpg", 20);

    const std::string dvd = "linked/dvd/VIDEO_TS/";
    const CMediaAggregate linked = Open("linked/dvd/VIDEO_TS");
    KvStringArray structure, whole;
    // The files are named by their path through the link, "linked/dvd/VIDEO_TS/", and not by the
    // place in "store/" where they lie.
    ASSERT_EQ(linked.GetFiles(structure, true), 4);
    EXPECT_EQ(Rel(structure),
              (Names{dvd + "VIDEO_TS.IFO", dvd + "VTS_01_0.IFO", dvd + "VTS_01_1.VOB", dvd + "VTS_01_0.BUP"}));
    // The four structure files and cover.jpg. A walk that passed over linked folders would find
    // the cover alone.
    EXPECT_EQ(linked.GetFiles(whole, false), 5);
    Names got = Rel(whole);
    std::sort(got.begin(), got.end());
    // The expected names are written in byte order, in which capitals come before small letters,
    // because just the result is sorted here. A new name has to go in at its sorted place.
    EXPECT_EQ(got, (Names{dvd + "VIDEO_TS.IFO", dvd + "VTS_01_0.BUP", dvd + "VTS_01_0.IFO", dvd + "VTS_01_1.VOB",
                          "linked/dvd/cover.jpg"}));
    // The size is that of the file behind the link: the 3000000000 bytes set on the store's VOB
    // count in full, plus the 20 of the cover.
    EXPECT_EQ(linked.GetTotalSize(false), 3000000000LL + 20);
    EXPECT_EQ(linked.GetTotalSize(true), 3000000000LL);

    const CMediaAggregate bluray = Open("linked/bd/BDMV");
    // The list still holds the five DVD files from above, so a count of 2 also shows that it was
    // emptied first.
    ASSERT_EQ(bluray.GetFiles(whole, false), 2);
    got = Rel(whole);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (Names{"linked/bd/BDMV/STREAM/00000.m2ts", "linked/bd/BDMV/index.bdmv"}));
}

TEST_F(FileLists, DVDFilesOfAnyFolder)
{
    KvStringArray out;
    out.Add(L"left over");
    // This is a static call that needs no recognised structure. Files are taken by extension in
    // any case, whatever their base name, and MOVIE.VOB and movie.vob stay two entries. The test
    // tree thus needs a file system that tells case apart.
    EXPECT_TRUE(CMediaAggregate::GetDVDFiles(K("loose"), out));
    Names got = Rel(out);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (Names{"loose/Clip.Vob", "loose/MOVIE.VOB", "loose/lone.ifo", "loose/movie.vob"}));

    // Sub-folders are not entered.
    EXPECT_FALSE(CMediaAggregate::GetDVDFiles(K("shelf/movie"), out));
    EXPECT_EQ(out.GetCount(), 0);
    EXPECT_FALSE(CMediaAggregate::GetDVDFiles(K("nowhere"), out));
    EXPECT_EQ(CMediaAggregate::GetDVDFiles(K("shelf/movie/VIDEO_TS"), out), true);
    // All files of the folder except VIDEO_TS.nfo, the same number as the structure listing of
    // this disc.
    EXPECT_EQ(out.GetCount(), 13);
}

} // namespace
