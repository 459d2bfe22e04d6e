// Recognising DVD and Blu-ray structures on disk, their names, types, disc
// roots and siblings, over trees of empty files in the letter cases that
// copies of real discs use.
#include "DiscTreeSupport.h"

#include "online/CMediaAggregate.h"
#include "system/KvFilename.h"

using namespace disctest;

namespace {

// The fixture adds nothing to its base; it gives the tests here their suite name. The type numbers
// used throughout are 1 for a DVD, 2 for a Blu-ray, 3 for a Blu-ray 3D and 0 for no aggregate.
class Aggregate : public DiscTreeTest
{
};

TEST_F(Aggregate, FoldersAreRecognisedOnlyAsStructureFolders)
{
    struct Case
    {
        const char* what;
        std::string folder;
        bool ok;
        int type;
        // Empty for a refused folder. For an accepted one it ends in a single separator, whether
        // the input had none, one or two: both VIDEO_TS and VIDEO_TS// come back as VIDEO_TS/.
        const char* structure; // the aggregate's folder
    };
    // The folder handed in must be the structure folder itself. The parent shelf/movie is refused
    // although it holds a complete DVD, and the letter case found on disk, such as Video_Ts, is
    // kept in the result rather than turned into capitals.
    const Case cases[] = {
        {"DVD folder", "shelf/movie/VIDEO_TS", true, 1, "shelf/movie/VIDEO_TS/"},
        {"DVD folder with its separator twice", "shelf/movie/VIDEO_TS//", true, 1, "shelf/movie/VIDEO_TS/"},
        {"lower-case DVD", "lower/video_ts/", true, 1, "lower/video_ts/"},
        {"mixed-case structure folder", "mixed/Video_Ts", true, 1, "mixed/Video_Ts/"},
        {"DVD with only the backup", "backup/VIDEO_TS", true, 1, "backup/VIDEO_TS/"},
        {"Blu-ray", "bluray/BDMV", true, 2, "bluray/BDMV/"},
        {"Blu-ray 3D", "bluray3d/BDMV/", true, 3, "bluray3d/BDMV/"},
        {"the disc root above VIDEO_TS", "shelf/movie", false, 0, ""},
        {"the disc root above BDMV", "bluray", false, 0, ""},
        {"index under the short name only", "shortindex/BDMV", false, 0, ""},
        {"folder of loose files", "loose", false, 0, ""},
        {"missing folder", "nowhere/VIDEO_TS", false, 0, ""},
    };
    for (const Case& c : cases)
    {
        // A new object for each row keeps a refused row honest: its type 0 and empty folder cannot
        // be hidden or caused by what the row before left behind. Reuse of one object is checked
        // separately after the loop.
        CMediaAggregate aggregate;
        EXPECT_EQ(aggregate.InitFromFolder(K(c.folder)), c.ok) << c.what;
        EXPECT_EQ(aggregate.IsValid(), c.ok) << c.what;
        EXPECT_EQ(aggregate.GetType(), c.type) << c.what;
        EXPECT_EQ(Rel(aggregate.GetFolder()), c.structure) << c.what;
    }
    CMediaAggregate aggregate;
    // Empty text and a null pointer are ordinary failures that return false, so callers may pass
    // on a path they never filled.
    EXPECT_FALSE(aggregate.InitFromFolder(L""));
    EXPECT_FALSE(aggregate.InitFromFolder(nullptr));
    // A failed initialisation leaves the aggregate empty.
    ASSERT_TRUE(aggregate.InitFromFolder(K("bluray/BDMV")));
    // The same object held the Blu-ray a moment ago, with type 2 and a folder. Type 0 and an empty
    // folder afterwards show that a failed call clears the old state instead of keeping it.
    EXPECT_FALSE(aggregate.InitFromFolder(K("loose")));
    EXPECT_EQ(aggregate.GetType(), 0);
    EXPECT_TRUE(aggregate.GetFolder().IsEmpty());
}

TEST_F(Aggregate, FilesNameTheirStructure)
{
    // Both texts name the same path and differ in the property alone. With MediaAggregate 3 the
    // name gives type 3, without it type 0, because the extension bluray3d is not accepted as an
    // aggregate type by itself.
    const KvString bluray3dWithProperty = WithProperties("bluray3d/BDMV/index.bluray3d;1", {{L"MediaAggregate", L"3"}});
    const KvString plainBluray3d = K("bluray3d/BDMV/index.bluray3d;1");
    struct Case
    {
        const char* what;
        KvString file;
        int type;
    };
    // The folder has to be a real structure, but the file named in it need not exist: VTS_09_9.VOB
    // still leads to the DVD. The reverse does not hold, since a vob or a .dvd;1 name in the
    // folder loose finds no structure. For a Blu-ray the index and the aggregate name lead to the
    // disc, while a stream below STREAM does not.
    const Case cases[] = {
        {"title stream", K("shelf/movie/VIDEO_TS/VTS_01_1.VOB"), 1},
        {"the main information file", K("shelf/movie/VIDEO_TS/VIDEO_TS.IFO"), 1},
        {"a backup", K("shelf/movie/VIDEO_TS/VTS_02_0.BUP"), 1},
        {"lower-case member", K("lower/video_ts/vts_02_2.vob"), 1},
        {"a member name that is not on disk", K("shelf/movie/VIDEO_TS/VTS_09_9.VOB"), 1},
        {"DVD aggregate name", K("shelf/movie/VIDEO_TS/VIDEO_TS.dvd;1"), 1},
        {"DVD aggregate name in capitals", K("shelf/movie/VIDEO_TS/VIDEO_TS.DVD;1"), 1},
        {"Blu-ray index", K("bluray/BDMV/index.bdmv"), 2},
        {"Blu-ray index in capitals", K("bluray/BDMV/INDEX.BDMV"), 2},
        {"Blu-ray aggregate name", K("bluray/BDMV/index.bluray;1"), 2},
        {"Blu-ray aggregate name, mixed case", K("bluray/BDMV/index.BluRay;1"), 2},
        {"3D aggregate name with its property", bluray3dWithProperty, 3},
        {"3D aggregate name without it", plainBluray3d, 0},
        {"3D disc's index", K("bluray3d/BDMV/index.bdmv"), 3},
        {"a stream of a Blu-ray", K("bluray/BDMV/STREAM/00000.m2ts"), 0},
        {"a picture beside the DVD files", K("shelf/movie/VIDEO_TS/VIDEO_TS.nfo"), 0},
        {"a vob outside a structure", K("loose/movie.vob"), 0},
        {"an upper-case VOB outside a structure", K("loose/MOVIE.VOB"), 0},
        {"a DVD aggregate name without a DVD", K("loose/VIDEO_TS.dvd;1"), 0},
        {"an empty text", KvString(), 0},
    };
    for (const Case& c : cases)
    {
        CMediaAggregate aggregate;
        // The table has no column for success. It is derived from the type, so each row with type
        // 0 also demands that the call returns false.
        EXPECT_EQ(aggregate.InitFromFile(c.file), c.type != 0) << c.what;
        EXPECT_EQ(aggregate.GetType(), c.type) << c.what;
        // The constructor from a file text does the same.
        EXPECT_EQ(CMediaAggregate(c.file).GetType(), c.type) << c.what;
    }
}

TEST_F(Aggregate, AggregateNamesAndTypes)
{
    struct NameCase
    {
        const wchar_t* folder;
        int type;
        const wchar_t* name;
    };
    // The name is put together from the folder text and the type. A missing final separator is
    // added, so /m/VIDEO_TS and /m/VIDEO_TS/ give the same name for type 1. A type outside 1 to 3
    // gives an empty text, which callers have to expect before they use the result as a path.
    const NameCase names[] = {
        {L"/m/VIDEO_TS/", 1, L"/m/VIDEO_TS/VIDEO_TS.dvd;1"},
        {L"/m/BDMV/", 2, L"/m/BDMV/index.bluray;1"},
        {L"/m/BDMV/", 3, L"/m/BDMV/index.bluray3d;1"},
        {L"/m/VIDEO_TS", 1, L"/m/VIDEO_TS/VIDEO_TS.dvd;1"},
        {L"/m/VIDEO_TS/", 0, L""},
        {L"/m/VIDEO_TS/", 4, L""},
        {L"/m/VIDEO_TS/", -1, L""},
    };
    for (const NameCase& c : names)
        EXPECT_EQ(kvtest::W(CMediaAggregate::MakeAggregateName(c.folder, c.type)), c.name) << c.type;

    struct ExtensionCase
    {
        const wchar_t* extension;
        int type;
    };
    // The version suffix ;1 is optional and letter case is ignored, but anything after it spoils
    // the match: dvd;1 gives 1 and dvd;1;2 gives 0. Both spellings of bluray3d give 0, so a 3D
    // disc can be told from its name only when the MediaAggregate property comes with it.
    const ExtensionCase extensions[] = {
        {L"DVD;1", 1}, {L"dvd", 1},      {L"dvd;1", 1},    {L"BluRay", 2}, {L"bluray;1", 2}, {L"bluray3d", 0},
        {L"bluray3d;1", 0}, {L"iso", 0}, {L"dvd;1;2", 0}, {L";1", 0},     {L"", 0},
    };
    for (const ExtensionCase& c : extensions)
        EXPECT_EQ(CMediaAggregate::GetAggregateTypeFromExtension(c.extension), c.type) << kvtest::Narrow(c.extension);
    // Null counts as an extension that names no aggregate, the same as the empty text in the
    // table.
    EXPECT_EQ(CMediaAggregate::GetAggregateTypeFromExtension(nullptr), 0);

    // The property wins; without it the extension of the path alone counts,
    // not a "FileType" property.
    struct TypeCase
    {
        const char* what;
        KvString name;
        int type;
    };
    // A property of 0 counts as not set. MediaAggregate 3 on a .dvd;1 name gives 3, but
    // MediaAggregate 0 on a .bluray;1 name falls back to the extension and gives 2.
    const TypeCase types[] = {
        {"DVD name", L"/m/VIDEO_TS/VIDEO_TS.dvd;1", 1},
        {"Blu-ray name", L"/m/BDMV/index.bluray;1", 2},
        {"property over the extension", WithProperties("x/VIDEO_TS.dvd;1", {{L"MediaAggregate", L"3"}}), 3},
        {"property 0 leaves the extension", WithProperties("x/index.bluray;1", {{L"MediaAggregate", L"0"}}), 2},
        {"file type is not the extension", WithProperties("x/a.iso", {{L"FileType", L"dvd"}}), 0},
        {"plain file", L"/m/a.mp3", 0},
    };
    for (const TypeCase& c : types)
        EXPECT_EQ(CMediaAggregate::GetAggregateType(KvFilename(c.name)), c.type) << c.what;

    // The way back from a member file to the name of its whole disc: any recognised file will do,
    // and its own name is replaced. VTS_01_1.VOB becomes VIDEO_TS.dvd;1 in the same folder.
    CMediaAggregate dvd(K("shelf/movie/VIDEO_TS/VTS_01_1.VOB"));
    EXPECT_EQ(Rel(dvd.GetAggregateName()), "shelf/movie/VIDEO_TS/VIDEO_TS.dvd;1");
    EXPECT_EQ(Rel(CMediaAggregate(K("bluray/BDMV/index.bdmv")).GetAggregateName()), "bluray/BDMV/index.bluray;1");
    EXPECT_EQ(Rel(CMediaAggregate(K("bluray3d/BDMV/index.bdmv")).GetAggregateName()),
              "bluray3d/BDMV/index.bluray3d;1");
    // With no type there is nothing to build a name from, so an empty aggregate answers with an
    // empty text.
    EXPECT_TRUE(CMediaAggregate().GetAggregateName().IsEmpty());
}

TEST_F(Aggregate, ExtensionClassesIgnoreCase)
{
    struct Case
    {
        const wchar_t* extension;
        bool dvd, index, main, playlist;
    };
    // These tests look at the extension alone, without a folder. The main file is ifo for a DVD
    // and bdmv for a Blu-ray, so those rows are true in two columns. Unlike the aggregate type
    // lookup, they do not strip a version suffix: ifo;1 matches none of the classes. The short
    // form bdm does not count as an index either.
    const Case cases[] = {
        {L"ifo", true, false, true, false},   {L"IFO", true, false, true, false},
        {L"vob", true, false, false, false},  {L"VoB", true, false, false, false},
        {L"bup", true, false, false, false},  {L"BUP", true, false, false, false},
        {L"bdmv", false, true, true, false},  {L"BDMV", false, true, true, false},
        {L"mpls", false, false, false, true}, {L"MPLS", false, false, false, true},
        {L"bdm", false, false, false, false}, {L"m2ts", false, false, false, false},
        {L"", false, false, false, false},    {L"ifo;1", false, false, false, false},
    };
    for (const Case& c : cases)
    {
        const std::string what = kvtest::Narrow(c.extension);
        EXPECT_EQ(CMediaAggregate::IsDVDExtension(c.extension), c.dvd) << what;
        EXPECT_EQ(CMediaAggregate::IsBluRayIndexExtension(c.extension), c.index) << what;
        EXPECT_EQ(CMediaAggregate::IsMainFileExtension(c.extension), c.main) << what;
        EXPECT_EQ(CMediaAggregate::IsPlaylistExtension(c.extension), c.playlist) << what;
    }
    // Null is answered with false here too, like the empty extension in the table.
    EXPECT_FALSE(CMediaAggregate::IsDVDExtension(nullptr));
}

TEST_F(Aggregate, WhichFilesAreDVDFiles)
{
    struct Case
    {
        const char* what;
        KvString name;
        // Expected when the second argument of IsDVDFile is true, so that names with the extension
        // or file type dvd count as well. The two columns differ for those rows and for no others.
        bool withAggregateNames;
        bool withoutThem;
    };
    // The extension vob in plain lower case is ambiguous and needs a structure folder around it:
    // loose/movie.vob is refused and bluray/BDMV/extra.vob accepted. Any other spelling, such as
    // VOB or Vob, counts everywhere, and so do ifo and bup, even for missing files. A FileType
    // property takes the place of the extension under the same rules, which is why lone.ifo with
    // file type mp3 is refused while song.mp3 with file type VOB is accepted.
    const Case cases[] = {
        {"upper-case stream in a DVD", K("shelf/movie/VIDEO_TS/VTS_01_1.VOB"), true, true},
        {"lower-case stream in a DVD", K("lower/video_ts/vts_01_1.vob"), true, true},
        {"lower-case vob name not on disk, in a DVD", K("shelf/movie/VIDEO_TS/extra.vob"), true, true},
        {"vob inside a Blu-ray structure folder", K("bluray/BDMV/extra.vob"), true, true},
        {"lower-case vob outside", K("loose/movie.vob"), false, false},
        {"upper-case VOB outside", K("loose/MOVIE.VOB"), true, true},
        {"mixed-case Vob outside", K("loose/Clip.Vob"), true, true},
        {"vob in a folder that does not exist", K("nowhere/a.vob"), false, false},
        {"ifo anywhere", K("loose/lone.ifo"), true, true},
        {"bup anywhere, even missing", K("nowhere/a.bup"), true, true},
        {"DVD aggregate name", K("shelf/movie/VIDEO_TS/VIDEO_TS.dvd;1"), true, false},
        {"DVD aggregate name without a DVD", K("nowhere/VIDEO_TS.dvd;1"), true, false},
        {"Blu-ray aggregate name", K("bluray/BDMV/index.bluray;1"), false, false},
        {"Blu-ray index", K("bluray/BDMV/index.bdmv"), false, false},
        {"file type vob inside a DVD",
         WithProperties("shelf/movie/VIDEO_TS/clip.dat", {{L"FileType", L"vob"}}), true, true},
        {"file type vob outside", WithProperties("loose/song.mp3", {{L"FileType", L"vob"}}), false, false},
        {"file type VOB outside", WithProperties("loose/song.mp3", {{L"FileType", L"VOB"}}), true, true},
        {"file type ifo", WithProperties("loose/song.mp3", {{L"FileType", L"ifo"}}), true, true},
        {"file type over a member extension", WithProperties("loose/lone.ifo", {{L"FileType", L"mp3"}}), false, false},
        {"file type dvd", WithProperties("loose/song.mp3", {{L"FileType", L"dvd"}}), true, false},
        {"relative vob", L"movie.vob", false, false},
        {"empty", KvString(), false, false},
    };
    for (const Case& c : cases)
    {
        const KvFilename name(c.name);
        EXPECT_EQ(CMediaAggregate::IsDVDFile(name, true), c.withAggregateNames) << c.what;
        EXPECT_EQ(CMediaAggregate::IsDVDFile(name, false), c.withoutThem) << c.what;
        // The probe of the playback choice reads the same from the text.
        EXPECT_EQ(KvIsDVDFileText(c.name, true), c.withAggregateNames) << c.what;
    }
    // The text form takes a raw pointer, so null is possible here and has to mean that the file is
    // no DVD file.
    EXPECT_FALSE(KvIsDVDFileText(nullptr, true));
}

TEST_F(Aggregate, DiscFoldersHaveTheirTitleFile)
{
    // Like InitFromFolder, this wants the structure folder and not the disc root above it, so
    // shelf/movie fails although shelf/movie/VIDEO_TS passes. A final separator makes no
    // difference.
    EXPECT_TRUE(CMediaAggregate::IsDiscFolder(K("shelf/movie/VIDEO_TS")));
    EXPECT_TRUE(CMediaAggregate::IsDiscFolder(K("lower/video_ts/")));
    EXPECT_TRUE(CMediaAggregate::IsDiscFolder(K("bluray/BDMV")));
    EXPECT_FALSE(CMediaAggregate::IsDiscFolder(K("shelf/movie")));
    EXPECT_FALSE(CMediaAggregate::IsDiscFolder(K("loose")));
    EXPECT_FALSE(CMediaAggregate::IsDiscFolder(L""));
}

TEST_F(Aggregate, TitleFilesAreFoundInAnyLetterCase)
{
    struct Case
    {
        const char* what;
        const char* folder;
        unsigned title;
        const char* file;
    };
    // On a DVD the number picks the file: 0 is VIDEO_TS.IFO, 1 is VTS_01_0.IFO and 3 would be
    // VTS_03_0.IFO, which this disc lacks, so the result is empty. A Blu-ray has one index for all
    // titles and ignores the number, even 1000. The result carries the spelling found on disk, as
    // in vts_03_0.ifo.
    const Case cases[] = {
        {"DVD title 0", "shelf/movie/VIDEO_TS", 0, "shelf/movie/VIDEO_TS/VIDEO_TS.IFO"},
        // Built as "VTS_01_0.ifo", stored in capitals.
        {"DVD title 1", "shelf/movie/VIDEO_TS", 1, "shelf/movie/VIDEO_TS/VTS_01_0.IFO"},
        {"DVD title 2", "shelf/movie/VIDEO_TS", 2, "shelf/movie/VIDEO_TS/VTS_02_0.IFO"},
        {"DVD missing title", "shelf/movie/VIDEO_TS", 3, ""},
        {"DVD title past the last number", "shelf/movie/VIDEO_TS", 100, ""},
        {"lower-case title 0", "lower/video_ts", 0, "lower/video_ts/video_ts.ifo"},
        {"lower-case title 3", "lower/video_ts", 3, "lower/video_ts/vts_03_0.ifo"},
        {"Blu-ray title 0", "bluray/BDMV", 0, "bluray/BDMV/index.bdmv"},
        {"Blu-ray any title", "bluray/BDMV", 57, "bluray/BDMV/index.bdmv"},
        {"Blu-ray past the last number", "bluray/BDMV", 1000, "bluray/BDMV/index.bdmv"},
    };
    for (const Case& c : cases)
    {
        CMediaAggregate aggregate;
        // The assertion ends the whole test at the first folder that is not recognised, later rows
        // included. On an empty aggregate the title lookup below would give an empty text, which
        // could pass for a missing title.
        ASSERT_TRUE(aggregate.InitFromFolder(K(c.folder))) << c.what;
        EXPECT_EQ(Rel(aggregate.GetTitleFile(c.title)), c.file) << c.what;
    }
    EXPECT_TRUE(CMediaAggregate().GetTitleFile(0).IsEmpty());

    // The file goes away after recognition: every call asks the disk again.
    CMediaAggregate dvd;
    ASSERT_TRUE(dvd.InitFromFolder(K("shelf/movie/VIDEO_TS")));
    // This has to stay behind the table, whose row for DVD title 2 still needs the file. The
    // aggregate is also set up before the removal, so a file list remembered from that moment
    // would show itself by a result that is not empty.
    ASSERT_EQ(::unlink(Path("shelf/movie/VIDEO_TS/VTS_02_0.IFO").c_str()), 0);
    EXPECT_TRUE(dvd.GetTitleFile(2).IsEmpty());
}

TEST_F(Aggregate, StructureNamesDiscRootsAndRelativePaths)
{
    struct Case
    {
        const char* what;
        const char* folder;
        const wchar_t* name;
        const wchar_t* separated;
        const char* root;
    };
    // The structure name depends on the type and not on the disk: a folder spelled Video_Ts still
    // answers VIDEO_TS, and types 2 and 3 share BDMV. The disc root is cut from the real folder
    // path and keeps its spelling.
    const Case cases[] = {
        {"DVD", "shelf/movie/VIDEO_TS", L"VIDEO_TS", L"/VIDEO_TS/", "shelf/movie/"},
        {"lower-case DVD", "lower/video_ts", L"VIDEO_TS", L"/VIDEO_TS/", "lower/"},
        {"mixed-case DVD", "mixed/Video_Ts", L"VIDEO_TS", L"/VIDEO_TS/", "mixed/"},
        {"Blu-ray", "bluray/BDMV", L"BDMV", L"/BDMV/", "bluray/"},
        {"Blu-ray 3D", "bluray3d/BDMV", L"BDMV", L"/BDMV/", "bluray3d/"},
    };
    for (const Case& c : cases)
    {
        CMediaAggregate aggregate;
        ASSERT_TRUE(aggregate.InitFromFolder(K(c.folder))) << c.what;
        EXPECT_EQ(kvtest::W(aggregate.GetStructureFolderName(false)), c.name) << c.what;
        EXPECT_EQ(kvtest::W(aggregate.GetStructureFolderName(true)), c.separated) << c.what;
        EXPECT_EQ(Rel(aggregate.GetDiscRoot()), c.root) << c.what;
    }
    // Without a structure there is no root to cut away, so GetRelativePath hands the path back
    // unchanged instead of returning an empty text.
    CMediaAggregate empty;
    EXPECT_TRUE(empty.GetStructureFolderName(true).IsEmpty());
    EXPECT_TRUE(empty.GetDiscRoot().IsEmpty());
    EXPECT_EQ(kvtest::W(empty.GetRelativePath(L"/a/b")), L"/a/b");

    CMediaAggregate dvd;
    ASSERT_TRUE(dvd.InitFromFolder(K("shelf/movie/VIDEO_TS")));
    // Paths are relative to the disc root, not to the structure folder, so the VIDEO_TS/ part
    // stays in the result. The comparison ignores letter case, which lets shelf/MOVIE/cover.jpg
    // become cover.jpg. A path on another disc comes back whole, so a caller cannot take every
    // result for a relative path.
    EXPECT_EQ(kvtest::W(dvd.GetRelativePath(K("shelf/movie/VIDEO_TS/VTS_01_1.VOB"))), L"VIDEO_TS/VTS_01_1.VOB");
    EXPECT_EQ(kvtest::W(dvd.GetRelativePath(K("shelf/MOVIE/cover.jpg"))), L"cover.jpg");
    EXPECT_EQ(Rel(dvd.GetRelativePath(K("lower/video_ts/vts_01_1.vob"))), "lower/video_ts/vts_01_1.vob");
    EXPECT_EQ(kvtest::W(dvd.GetRelativePath(L"")), L"");
}

TEST_F(Aggregate, DiscRootOfAStructureFolderWithAnotherName)
{
    // Only a trailing structure folder name is taken off; a DVD whose files
    // lie in a folder of another name is its own disc root.
    Make({"copy/VIDEO_TS.d/VIDEO_TS.IFO", "copy/my_VIDEO_TS/VIDEO_TS.IFO"});
    // Both folders are recognised because of the VIDEO_TS.IFO inside them, whatever their own name
    // is. One name starts with VIDEO_TS and the other ends with it, so cutting the root by a plain
    // prefix or suffix match would fail here: my_VIDEO_TS would leave copy/my_ behind.
    for (const char* folder : {"copy/VIDEO_TS.d/", "copy/my_VIDEO_TS/"})
    {
        CMediaAggregate aggregate;
        ASSERT_TRUE(aggregate.InitFromFolder(K(folder))) << folder;
        EXPECT_EQ(Rel(aggregate.GetDiscRoot()), folder);
    }
}

TEST_F(Aggregate, MembersAreTheDVDFilesOfTheStructureFolder)
{
    CMediaAggregate dvd;
    ASSERT_TRUE(dvd.InitFromFolder(K("shelf/movie/VIDEO_TS")));
    struct Case
    {
        const char* what;
        KvString path;
        bool member;
    };
    // Membership is decided from the path: the file must lie directly in the structure folder,
    // compared without letter case, and have a DVD extension. It need not exist, as VTS_07_1.vob
    // shows. The same name one level deeper, below x, is refused.
    const Case cases[] = {
        {"stream", K("shelf/movie/VIDEO_TS/VTS_01_1.VOB"), true},
        {"folder in another case", K("shelf/movie/video_ts/VTS_01_1.VOB"), true},
        {"backup", K("shelf/movie/VIDEO_TS/VTS_01_0.BUP"), true},
        {"a name not on disk", K("shelf/movie/VIDEO_TS/VTS_07_1.vob"), true},
        {"other file of the folder", K("shelf/movie/VIDEO_TS/VIDEO_TS.nfo"), false},
        {"file of the disc root", K("shelf/movie/cover.jpg"), false},
        {"DVD file of another disc", K("lower/video_ts/vts_01_1.vob"), false},
        {"in a sub-folder", K("shelf/movie/VIDEO_TS/x/VTS_01_1.VOB"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dvd.IsMemberFile(c.path), c.member) << c.what;

    // Blu-ray files are never members, not even the index.
    CMediaAggregate bluray;
    ASSERT_TRUE(bluray.InitFromFolder(K("bluray/BDMV")));
    EXPECT_FALSE(bluray.IsMemberFile(K("bluray/BDMV/index.bdmv")));
    EXPECT_FALSE(bluray.IsMemberFile(K("bluray/BDMV/STREAM/00000.m2ts")));
    // An empty aggregate has no members, even for a path that belongs to a real DVD.
    EXPECT_FALSE(CMediaAggregate().IsMemberFile(K("shelf/movie/VIDEO_TS/VTS_01_1.VOB")));
}

TEST_F(Aggregate, AggregateNamesResolveToTheirTitleFile)
{
    struct Case
    {
        const char* what;
        KvString name;
        bool ok;
        const char* path;
        int type;
    };
    // Resolving replaces the path of an aggregate name by title file 0 as it is spelled on disk,
    // so VIDEO_TS.dvd;1 in the lower-case folder ends at video_ts.ifo. A refused name keeps its
    // path, and the type column is then not looked at.
    const Case cases[] = {
        {"DVD name", K("shelf/movie/VIDEO_TS/VIDEO_TS.dvd;1"), true, "shelf/movie/VIDEO_TS/VIDEO_TS.IFO", 1},
        {"lower-case DVD", K("lower/video_ts/VIDEO_TS.dvd;1"), true, "lower/video_ts/video_ts.ifo", 1},
        {"Blu-ray name", K("bluray/BDMV/index.bluray;1"), true, "bluray/BDMV/index.bdmv", 2},
        {"3D name with its property", WithProperties("bluray3d/BDMV/index.bluray3d;1", {{L"MediaAggregate", L"3"}}),
         true, "bluray3d/BDMV/index.bdmv", 3},
        // The name's own type is carried, not the folder's.
        {"Blu-ray name of a 3D disc", K("bluray3d/BDMV/index.bluray;1"), true, "bluray3d/BDMV/index.bdmv", 2},
        {"3D name without the property", K("bluray3d/BDMV/index.bluray3d;1"), false, "bluray3d/BDMV/index.bluray3d;1",
         0},
        {"DVD name without a DVD", K("loose/VIDEO_TS.dvd;1"), false, "loose/VIDEO_TS.dvd;1", 0},
        {"a member file is no aggregate name", K("shelf/movie/VIDEO_TS/VTS_01_1.VOB"), false,
         "shelf/movie/VIDEO_TS/VTS_01_1.VOB", 0},
    };
    for (const Case& c : cases)
    {
        KvFilename name(c.name);
        // The name starts with flag 7 and the call passes 3. The two values differ so that the
        // checks below can tell a flag that was replaced from one that was left alone.
        name.Set(c.name, 7);
        EXPECT_EQ(CMediaAggregate::ResolveAggregateFilename(name, 3), c.ok) << c.what;
        EXPECT_EQ(Rel(name.GetPath()), c.path) << c.what;
        if (c.ok)
        {
            // Rows that succeed have a type from 1 to 3, so the default 0 makes a missing property
            // fail the check.
            EXPECT_EQ(name.GetPropertyInt(L"MediaAggregate", 0), c.type) << c.what;
            EXPECT_EQ(name.GetFlag(), 3) << c.what;
            // The 3D row already arrives with a MediaAggregate property. A count of one shows that
            // the value is replaced there and not added a second time.
            EXPECT_EQ(name.GetPropertyCount(), 1) << c.what;
        }
        else
        {
            // A failed call must leave the name as it came, flag included, so that the caller can
            // go on with it as an ordinary file.
            EXPECT_EQ(name.GetFlag(), 7) << c.what;
        }
    }
}

TEST_F(Aggregate, MemberFilesBecomeAggregateNames)
{
    struct Case
    {
        const char* what;
        KvString path;
        bool ok;
        const char* result;
    };
    // The opposite direction of resolving. The new file name has a fixed spelling, so a member of
    // lower/video_ts gives VIDEO_TS.dvd;1 in capitals behind the lower-case folder. A text that is
    // already an aggregate name is refused, although InitFromFile accepts it, so false does not
    // mean that no disc is there.
    const Case cases[] = {
        {"stream", K("shelf/movie/VIDEO_TS/VTS_01_1.VOB"), true, "shelf/movie/VIDEO_TS/VIDEO_TS.dvd;1"},
        {"lower-case member", K("lower/video_ts/vts_01_0.ifo"), true, "lower/video_ts/VIDEO_TS.dvd;1"},
        {"Blu-ray index", K("bluray/BDMV/index.bdmv"), true, "bluray/BDMV/index.bluray;1"},
        {"3D index", K("bluray3d/BDMV/index.bdmv"), true, "bluray3d/BDMV/index.bluray3d;1"},
        {"vob outside", K("loose/movie.vob"), false, "loose/movie.vob"},
        {"aggregate name", K("shelf/movie/VIDEO_TS/VIDEO_TS.dvd;1"), false, "shelf/movie/VIDEO_TS/VIDEO_TS.dvd;1"},
        {"stream of a Blu-ray", K("bluray/BDMV/STREAM/00000.m2ts"), false, "bluray/BDMV/STREAM/00000.m2ts"},
    };
    for (const Case& c : cases)
    {
        // The call rewrites its argument, so each row works on a copy. When it returns false the
        // text must still be the input.
        KvString path = c.path;
        EXPECT_EQ(CMediaAggregate::ToAggregateName(path), c.ok) << c.what;
        EXPECT_EQ(Rel(path), c.result) << c.what;
    }
}

TEST_F(Aggregate, SiblingFilesInTheStructureFolderOrTheDiscRoot)
{
    // One extra file beside the DVD members and one in the root of the Blu-ray, so that both
    // places of the search have something to find on either kind of disc.
    Make({"shelf/movie/VIDEO_TS/notes.txt", "bluray/disc.inf"});
    struct Case
    {
        const char* what;
        KvString name;
        const wchar_t* file;
        const char* found;
    };
    // A plain file name is matched without letter case and returned as spelled on disk: COVER.JPG
    // finds cover.jpg. A name with a folder in it must match exactly, so jacket_p finds nothing
    // where JACKET_P does. The extension or file type of the starting name settles which structure
    // folder is expected, and x.ifo in BDMV therefore gets no disc root.
    const Case cases[] = {
        {"beside the member", K("shelf/movie/VIDEO_TS/VTS_01_1.VOB"), L"notes.txt", "shelf/movie/VIDEO_TS/notes.txt"},
        {"in the disc root", K("shelf/movie/VIDEO_TS/VTS_01_1.VOB"), L"cover.jpg", "shelf/movie/cover.jpg"},
        {"in another letter case", K("shelf/movie/VIDEO_TS/VTS_01_1.VOB"), L"COVER.JPG", "shelf/movie/cover.jpg"},
        {"beside a Blu-ray index", K("bluray/BDMV/index.bdmv"), L"MovieObject.bdmv", "bluray/BDMV/MovieObject.bdmv"},
        {"in a Blu-ray disc root", K("bluray/BDMV/index.bdmv"), L"disc.inf", "bluray/disc.inf"},
        {"a path below the disc root", K("shelf/movie/VIDEO_TS/VTS_01_1.VOB"), L"JACKET_P/J00___5L.MP2",
         "shelf/movie/JACKET_P/J00___5L.MP2"},
        {"a path is not respelled", K("shelf/movie/VIDEO_TS/VTS_01_1.VOB"), L"jacket_p/J00___5L.MP2", ""},
        {"missing", K("shelf/movie/VIDEO_TS/VTS_01_1.VOB"), L"none.txt", ""},
        // Only a folder named after the structure has a disc root to look in.
        {"member outside a structure", K("shelf/movie/JACKET_P/x.vob"), L"cover.jpg", ""},
        {"DVD name in a Blu-ray folder", K("bluray/BDMV/x.ifo"), L"disc.inf", ""},
        {"not a structure file", K("shelf/movie/VIDEO_TS/VIDEO_TS.nfo"), L"notes.txt", ""},
        {"the file type decides", WithProperties("shelf/movie/VIDEO_TS/a.dat", {{L"FileType", L"ifo"}}), L"cover.jpg",
         "shelf/movie/cover.jpg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rel(CMediaAggregate::FindSiblingFile(KvFilename(c.name), c.file)), c.found) << c.what;
}

TEST_F(Aggregate, DriveRootStructuresAndDrives)
{
    struct Case
    {
        const wchar_t* path;
        int type;
        bool root;
    };
    // A test on the text alone: one drive letter, a colon, the structure folder and the final
    // separator, with nothing before or after. Letter case is ignored. The folder must fit the
    // type, so D:/BDMV/ fails for type 1, while type 0 is accepted with VIDEO_TS.
    const Case cases[] = {
        {L"D:/VIDEO_TS/", 1, true},   {L"d:/video_ts/", 1, true},   {L"D:/VIDEO_TS/", 0, true},
        {L"D:/BDMV/", 2, true},       {L"E:/bdmv/", 3, true},       {L"D:/BDMV/", 1, false},
        {L"D:/VIDEO_TS/", 2, false},  {L"/x/D:/VIDEO_TS/", 1, false}, {L"DD:/VIDEO_TS/", 1, false},
        {L":/VIDEO_TS/", 1, false},   {L"D:/VIDEO_TS", 1, false},   {L"/media/dvd/VIDEO_TS/", 1, false},
        {L"", 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CMediaAggregate::IsDriveRootStructure(c.path, c.type), c.root) << kvtest::Narrow(c.path) << " "
                                                                                << c.type;
    EXPECT_FALSE(CMediaAggregate::IsDriveRootStructure(nullptr, 1));

    // Drives cannot be asked for on this platform, even one holding a DVD.
    EXPECT_FALSE(CMediaAggregate::IsDVDDrive(K("shelf/movie")));
    EXPECT_FALSE(CMediaAggregate::IsDVDDrive(L"/"));
    CMediaAggregate aggregate;
    // The aggregate is filled first on purpose: the failing drive call below then has something to
    // clear, and the empty state afterwards cannot be left over from construction.
    ASSERT_TRUE(aggregate.InitFromFolder(K("shelf/movie/VIDEO_TS")));
    EXPECT_FALSE(aggregate.InitFromDVDDriveName(K("shelf/movie")));
    EXPECT_FALSE(aggregate.IsValid());
    EXPECT_TRUE(aggregate.GetFolder().IsEmpty());
}

} // namespace
