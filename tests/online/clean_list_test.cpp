// Lists of paths in which every DVD and Blu-ray structure stands once, with
// unresolved structure files removed or kept.
#include "DiscTreeSupport.h"

#include "online/CMediaAggregate.h"
#include "online/IKvCleanStringArrayController.h"

#include <vector>

using namespace disctest;

namespace {

// Holds the row type and the check shared by the DVD and Blu-ray tables, so both kinds of disc are
// run through the same two modes.
class CleanList : public DiscTreeTest
{
protected:
    // One list cleaned without and with keeping what cannot be resolved;
    // the results are names under the base.
    struct Case
    {
        const char* what;
        std::vector<KvString> input;
        std::vector<std::string> removing; // the result without keep
        std::vector<std::string> keeping;  // the result with keep
    };
    // Cleaning changes the list in place, so each mode builds its own from the untouched input.
    // Otherwise the second pass would see a list that is already clean, and entries removed by the
    // first pass could not be kept by the second.
    void Check(const Case& c)
    {
        for (bool keep : {false, true})
        {
            KvStringArray list;
            for (const KvString& entry : c.input)
                list.Add(entry);
            // True is expected for every row, including the empty list and lists whose members
            // could not be resolved. The return value therefore does not tell whether anything was
            // changed.
            EXPECT_TRUE(CMediaAggregate::CleanStringArray(list, keep));
            EXPECT_EQ(Rel(list), keep ? c.keeping : c.removing) << c.what << (keep ? " (keep)" : "");
        }
    }
};

TEST_F(CleanList, DVDFoldersStandOnceAtTheirFirstMember)
{
    const KvString fileTypeVob = WithProperties("shelf/movie/VIDEO_TS/clip.dat", {{L"FileType", L"vob"}});
    // The first member of a DVD is replaced by the title file and later members are dropped. In
    // the interleaved row, entries 0 and 1 become the two title files while entries 2 and 3 go, so
    // the order of first appearance stays. The backup row still yields the name VIDEO_TS.IFO.
    // Entries that are DVD files by name but have no structure vanish unless kept, and when kept
    // they are not merged: the repeated lone.ifo stands twice.
    const std::vector<Case> cases = {
        {"one DVD folder",
         {K("loose/song.mp3"), K("shelf/movie/VIDEO_TS/VTS_01_0.IFO"), K("shelf/movie/VIDEO_TS/VIDEO_TS.IFO"),
          K("shelf/movie/VIDEO_TS/VIDEO_TS.BUP"), K("shelf/movie/VIDEO_TS/VTS_01_1.VOB"), K("loose/camera.mts")},
         {"loose/song.mp3", "shelf/movie/VIDEO_TS/VIDEO_TS.IFO", "loose/camera.mts"},
         {"loose/song.mp3", "shelf/movie/VIDEO_TS/VIDEO_TS.IFO", "loose/camera.mts"}},
        {"two DVD folders, interleaved",
         {K("lower/video_ts/vts_02_1.vob"), K("shelf/movie/VIDEO_TS/VTS_01_1.VOB"), K("lower/video_ts/video_ts.ifo"),
          K("shelf/movie/VIDEO_TS/VTS_02_0.BUP")},
         {"lower/video_ts/video_ts.ifo", "shelf/movie/VIDEO_TS/VIDEO_TS.IFO"},
         {"lower/video_ts/video_ts.ifo", "shelf/movie/VIDEO_TS/VIDEO_TS.IFO"}},
        {"a folder spelled in another case is the same folder",
         {K("shelf/movie/VIDEO_TS/VTS_01_1.VOB"), K("shelf/movie/video_ts/VTS_01_2.VOB")},
         {"shelf/movie/VIDEO_TS/VIDEO_TS.IFO"},
         {"shelf/movie/VIDEO_TS/VIDEO_TS.IFO"}},
        {"a DVD aggregate name",
         {K("shelf/movie/VIDEO_TS/VIDEO_TS.dvd;1"), K("shelf/movie/VIDEO_TS/VTS_02_2.VOB")},
         {"shelf/movie/VIDEO_TS/VIDEO_TS.IFO"},
         {"shelf/movie/VIDEO_TS/VIDEO_TS.IFO"}},
        {"a name whose file type is vob", {fileTypeVob}, {"shelf/movie/VIDEO_TS/VIDEO_TS.IFO"},
         {"shelf/movie/VIDEO_TS/VIDEO_TS.IFO"}},
        {"a DVD that kept only its backup", {K("backup/VIDEO_TS/VTS_01_1.VOB"), K("backup/VIDEO_TS/VIDEO_TS.BUP")},
         {"backup/VIDEO_TS/VIDEO_TS.IFO"},
         {"backup/VIDEO_TS/VIDEO_TS.IFO"}},
        {"a lone ifo", {K("loose/lone.ifo"), K("loose/song.mp3")}, {"loose/song.mp3"},
         {"loose/lone.ifo", "loose/song.mp3"}},
        {"a lower-case vob outside a structure stays", {K("loose/movie.vob")}, {"loose/movie.vob"},
         {"loose/movie.vob"}},
        {"an upper-case VOB outside a structure", {K("loose/MOVIE.VOB"), K("loose/Clip.Vob")}, {},
         {"loose/MOVIE.VOB", "loose/Clip.Vob"}},
        {"a DVD aggregate name without a DVD", {K("loose/VIDEO_TS.dvd;1")}, {}, {"loose/VIDEO_TS.dvd;1"}},
        {"unresolved members repeat", {K("loose/lone.ifo"), K("loose/MOVIE.VOB"), K("loose/lone.ifo")}, {},
         {"loose/lone.ifo", "loose/MOVIE.VOB", "loose/lone.ifo"}},
        {"an empty list", {}, {}, {}},
    };
    for (const Case& c : cases)
        Check(c);
}

TEST_F(CleanList, BluRayDiscsStandOnceAsTheirIndex)
{
    // A disc is found through a whole folder name in the path, such as BDMV or CERTIFICATE, so
    // xBDMV and BDMV.txt do not count. In the first row eight of nine entries shrink to one index
    // at the place of the first. Files ending in .mts are left alone even inside a disc. Entries
    // beside a short index.bdm stay in both modes, whereas those without any index are removed
    // unless kept.
    const std::vector<Case> cases = {
        {"every file of a disc",
         {K("loose/song.mp3"), K("bluray/BDMV/STREAM/00000.m2ts"), K("bluray/BDMV/CLIPINF/00000.clpi"),
          K("bluray/BDMV/PLAYLIST/00000.mpls"), K("bluray/BDMV/index.bdmv"), K("bluray/BDMV/MovieObject.bdmv"),
          K("bluray/BDMV/BACKUP/index.bdmv"), K("bluray/CERTIFICATE/id.bdmv"), K("bluray/CERTIFICATE/BACKUP/id.bdmv")},
         {"loose/song.mp3", "bluray/BDMV/index.bdmv"},
         {"loose/song.mp3", "bluray/BDMV/index.bdmv"}},
        {"mts files stay", {K("bluray/BDMV/STREAM/00001.mts"), K("bluray/BDMV/STREAM/00000.m2ts")},
         {"bluray/BDMV/STREAM/00001.mts", "bluray/BDMV/index.bdmv"},
         {"bluray/BDMV/STREAM/00001.mts", "bluray/BDMV/index.bdmv"}},
        {"a certificate file first", {K("bluray/CERTIFICATE/id.bdmv"), K("bluray/BDMV/index.bdmv")},
         {"bluray/BDMV/index.bdmv"},
         {"bluray/BDMV/index.bdmv"}},
        {"the marker folder in another case", {K("bluray/bdmv/STREAM/00000.m2ts")}, {"bluray/BDMV/index.bdmv"},
         {"bluray/BDMV/index.bdmv"}},
        {"two discs", {K("bluray3d/BDMV/STREAM/SSIF/00000.ssif"), K("bluray/BDMV/STREAM/00000.m2ts"),
                       K("bluray3d/BDMV/index.bdmv")},
         {"bluray3d/BDMV/index.bdmv", "bluray/BDMV/index.bdmv"},
         {"bluray3d/BDMV/index.bdmv", "bluray/BDMV/index.bdmv"}},
        {"only the short index", {K("shortindex/BDMV/STREAM/00000.m2ts"), K("shortindex/BDMV/index.bdm")},
         {"shortindex/BDMV/STREAM/00000.m2ts", "shortindex/BDMV/index.bdm"},
         {"shortindex/BDMV/STREAM/00000.m2ts", "shortindex/BDMV/index.bdm"}},
        {"no index at all", {K("noindex/BDMV/STREAM/00000.m2ts"), K("noindex/FAB!/x.dat"), K("loose/song.mp3")},
         {"loose/song.mp3"},
         {"noindex/BDMV/STREAM/00000.m2ts", "noindex/FAB!/x.dat", "loose/song.mp3"}},
        {"a marker that is only part of a name", {K("loose/BDMV.txt"), K("loose/xBDMV/a.m2ts")},
         {"loose/BDMV.txt", "loose/xBDMV/a.m2ts"},
         {"loose/BDMV.txt", "loose/xBDMV/a.m2ts"}},
        {"a DVD and a Blu-ray", {K("bluray/BDMV/STREAM/00000.m2ts"), K("shelf/movie/VIDEO_TS/VTS_01_1.VOB")},
         {"bluray/BDMV/index.bdmv", "shelf/movie/VIDEO_TS/VIDEO_TS.IFO"},
         {"bluray/BDMV/index.bdmv", "shelf/movie/VIDEO_TS/VIDEO_TS.IFO"}},
    };
    for (const Case& c : cases)
        Check(c);

    // An XMLFN entry is placed by its path, not by its text.
    KvStringArray list;
    list.Add(WithProperties("bluray/BDMV/STREAM/00000.m2ts", {{L"MediaType", L"Video"}}));
    CMediaAggregate::CleanStringArray(list, false);
    EXPECT_EQ(Rel(list), std::vector<std::string>{"bluray/BDMV/index.bdmv"});
}

// A list of the caller's own kind, behind the interface.
class VectorList : public IKvCleanStringArrayController
{
public:
    explicit VectorList(std::vector<KvString> entries) : m_entries(std::move(entries)) {}
    int GetCount() override { return int(m_entries.size()); }
    // Returns a reference into the vector, so a caller can rewrite an entry in place. The index is
    // not checked, and a removal at or before that entry makes the reference invalid.
    KvString& GetAt(int index) override { return m_entries[size_t(index)]; }
    // The call is counted before the range check, so a removal with a bad index raises the counter
    // without changing the list.
    void RemoveAt(int index) override
    {
        ++removals;
        if (index >= 0 && index < GetCount())
            m_entries.erase(m_entries.begin() + index);
    }
    std::vector<KvString> m_entries;
    int removals = 0;
};

TEST_F(CleanList, AnyListBehindTheInterface)
{
    // Five entries of two discs and one song. VTS_01_1.VOB and the stream are the first of their
    // discs and turn into VIDEO_TS.IFO and index.bdmv. VTS_01_2.VOB and the old index are then
    // surplus, which leaves three.
    VectorList list({K("shelf/movie/VIDEO_TS/VTS_01_1.VOB"), K("shelf/movie/VIDEO_TS/VTS_01_2.VOB"),
                     K("bluray/BDMV/STREAM/00000.m2ts"), K("loose/song.mp3"), K("bluray/BDMV/index.bdmv")});
    EXPECT_TRUE(CMediaAggregate::CleanStringArray(list, false));
    std::vector<std::string> names;
    for (const KvString& e : list.m_entries)
        names.push_back(Rel(e));
    EXPECT_EQ(names, (std::vector<std::string>{"shelf/movie/VIDEO_TS/VIDEO_TS.IFO", "bluray/BDMV/index.bdmv",
                                               "loose/song.mp3"}));
    // Two calls for two surplus entries. The replacements are written through GetAt and must not
    // appear here as removals, because the class offers no way to insert an entry again.
    EXPECT_EQ(list.removals, 2);

    // The array adapter ignores removals outside the array.
    KvStringArray array;
    array.Add(L"a");
    // The adapter works on the array itself and not on a copy, as the write through GetAt below
    // shows, so the array has to outlive it.
    KvCleanStringArrayController adapter(&array);
    // With one entry, 1 is the first index past the end and -1 lies before the start, so both
    // edges of the range are tried.
    adapter.RemoveAt(1);
    adapter.RemoveAt(-1);
    EXPECT_EQ(adapter.GetCount(), 1);
    adapter.GetAt(0) = L"b";
    EXPECT_EQ(kvtest::W(array[0]), L"b");
    adapter.RemoveAt(0);
    EXPECT_EQ(array.GetCount(), 0);
}

} // namespace
