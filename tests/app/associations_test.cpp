// The association tables: loading the document with its plug-in and product
// additions, the excluded entries, lookups of groups, MIME records and media
// groups, and the fatal end of a document that cannot be used.
#include "filetypes_test_env.h"

using namespace fttest;

namespace
{

// The expected strings and counts in the tests below follow from this data, so a changed entry
// shifts several of them. With three Audio descriptions, a fourth in the plug-in test shows that
// exactly one was added.
Document SampleDocument()
{
    Document d;
    // The doubled semicolon yields an empty piece, which has to vanish, so three entries remain.
    // "Data File (dat)" stays although the bare word "dat" is dropped from the engine group.
    d.groups[L"DescriptionTypes/Audio"] = L"MPEG Audio (mp3,mp2);FLAC (flac);;Data File (dat)";
    d.groups[L"DescriptionTypes/Image"] = L"JPEG Image (jpg,jpeg)";
    // "Odd Entry" has no bracketed list. It appears among all descriptions but not among the
    // playable ones.
    d.groups[L"DescriptionTypes/Video"] = L"Windows Media (asx,asf,wm);Odd Entry";
    d.groups[L"DescriptionTypes/Playlist"] = L"Playlist (m3u,pls)";
    d.groups[L"DescriptionTypes/Unknown"] = L"Unknown Thing (zzz)";
    d.groups[L"DefaultFileTypes"] = L"mp3;flac";
    // This value does not show up in group 8, where the first test expects the contents of group
    // 7.
    d.groups[L"DefaultAssocFileTypes"] = L"wav";
    // Seven pieces, of which DAT, mpp and two empty ones are dropped. FLAC keeps its letter case
    // and ends up at index 2, which the FindInGroup checks rely on.
    d.groups[L"ZWTypes"] = L"mp3;mp2;FLAC;DAT;mpp;;";
    d.groups[L"IMGTypes"] = L"jpg;jpeg";
    d.groups[L"DXTypes"] = L"asf;MPP";
    d.groups[L"OTTypes"] = L"m3u";
    // Two types in one record: GetMimeType answers with the first, while FindMimeInfoByType also
    // matches the second.
    d.mime.push_back({L"Audio", {L"mp3", L"audio/mpeg;audio/x-mpeg"}});
    d.mime.push_back({L"Audio", {L"flac", L"audio/flac"}});
    d.mime.push_back({L"Image", {L"jpg", L"image/jpeg"}});
    d.mime.push_back({L"Video", {L"asf", L"video"}});
    return d;
}

// A death test can match only what the child writes to stderr, so the caption, the text and the
// lock state at the moment of the message are all printed there. The temporaries behind c_str()
// live until fprintf returns.
void ShowOnStderr(const wchar_t* text, const wchar_t* caption)
{
    fprintf(stderr, "caption=[%s] lockHeld=%d text=[%s]\n", AppTestEnv::Utf8(KvString(caption)).c_str(),
            CFileAssociationTables::IsLockHeldByCurrentThread() ? 1 : 0, AppTestEnv::Utf8(KvString(text)).c_str());
}

class AssociationsTest : public FileTypesTest
{
};

} // namespace

TEST_F(AssociationsTest, LoadsGroupsWithoutExcludedEntries)
{
    WriteDocument(SampleDocument());
    CFileAssociations fa;
    KvStringArray group;

    struct Case
    {
        int group;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {FA_GROUP_AUDIO, L"MPEG Audio (mp3,mp2)|FLAC (flac)|Data File (dat)"},
        {FA_GROUP_IMAGE, L"JPEG Image (jpg,jpeg)"},
        {FA_GROUP_DATA, L""},
        {FA_GROUP_DEFAULT_TYPES, L"mp3|flac"},
        // Group 8 is a copy of group 7 when the product names nothing.
        {FA_GROUP_DEFAULT_ASSOC_TYPES, L"mp3|flac"},
        // "dat", "mpp" and empty pieces go in any letter case.
        {FA_GROUP_ZW, L"mp3|mp2|FLAC"},
        {FA_GROUP_DX, L"asf"},
        {FA_GROUP_OT, L"m3u"},
        {FA_GROUP_ALL_DESCRIPTIONS, L"MPEG Audio (mp3,mp2)|FLAC (flac)|Data File (dat)|JPEG Image (jpg,jpeg)|"
                                    L"Windows Media (asx,asf,wm)|Odd Entry|Playlist (m3u,pls)|Unknown Thing (zzz)"},
    };
    for (const Case& c : cases)
    {
        // With false as the third argument the product's features play no part, so the groups show
        // what was loaded.
        EXPECT_TRUE(fa.GetGroup(c.group, group, false));
        EXPECT_EQ(c.expected, Joined(group)) << "group " << c.group;
    }

    // Out-of-range numbers give an empty copy.
    for (int bad : {15, -1})
    {
        // The leftover entry proves that GetGroup clears the array even for a bad number. The
        // result is still true, so a caller cannot recognise a bad number by it.
        group.Add(L"left over");
        EXPECT_TRUE(fa.GetGroup(bad, group, false));
        EXPECT_EQ(0, group.GetCount());
    }
}

// A hidden group looks just like an empty one: the call returns true and the array has no entries.
// Audio stays visible without either of the features set below.
TEST_F(AssociationsTest, FeatureTestHidesGroupsTheProductLacks)
{
    WriteDocument(SampleDocument());
    CFileAssociations fa;
    KvStringArray group;
    EXPECT_TRUE(fa.GetGroup(FA_GROUP_OT, group, true));
    EXPECT_EQ(0, group.GetCount());
    EXPECT_TRUE(fa.GetGroup(FA_GROUP_IMAGE, group, true));
    EXPECT_EQ(0, group.GetCount());
    EXPECT_TRUE(fa.GetGroup(FA_GROUP_AUDIO, group, true));
    EXPECT_EQ(3, group.GetCount());

    // The tables are already loaded here, yet the next calls see the new features. The feature
    // check therefore belongs to the query and not to the load.
    Features() = {2, 18};
    EXPECT_TRUE(fa.GetGroup(FA_GROUP_OT, group, true));
    EXPECT_EQ(L"m3u", Joined(group));
    EXPECT_TRUE(fa.GetGroup(FA_GROUP_IMG, group, true));
    EXPECT_EQ(L"jpg|jpeg", Joined(group));
}

// Each registration probes one rule, and only WAV passes them all. It joins the Audio descriptions
// as "WAV (wav)" and the engine group as "wav", so the extension is lowered while the plug-in's
// name keeps its case.
TEST_F(AssociationsTest, InputPluginsJoinAudioAndEngineGroups)
{
    Document d = SampleDocument();
    WriteDocument(d);
    RegisterPlugin(L"WAV", 4);
    RegisterPlugin(L"Wav", 4);       // differs only in case: skipped once WAV is there
    RegisterPlugin(L"flac", 4);      // already in ZWTypes
    // An excluded word is refused from a plug-in just as it is from the document.
    RegisterPlugin(L"MPP", 4);
    // Has the right interface version and still adds nothing, as the counts of four below show.
    RegisterPlugin(L"audiotest", 4);
    RegisterPlugin(L"OGG", 3);       // wrong interface version
    {
        // A plug-in key with a path but no version value is skipped too. The block closes the key
        // before the tables are queried.
        KvOptionsKey noVersion(L"Plugins\\Input\\APE", true);
        noVersion.WriteString(L"Path", L"/nowhere/ape.so");
    }

    CFileAssociations fa;
    KvStringArray audio, engine, all;
    fa.GetGroup(FA_GROUP_AUDIO, audio, false);
    fa.GetGroup(FA_GROUP_ZW, engine, false);
    fa.GetAllDescriptions(all);
    // The document's entries keep their places, so mp2 is still at index 1 after the plug-in has
    // joined.
    EXPECT_EQ(1, engine.Find(L"mp2"));
    EXPECT_NE(-1, audio.Find(L"WAV (wav)"));
    EXPECT_NE(-1, all.Find(L"WAV (wav)"));
    EXPECT_NE(-1, engine.Find(L"wav"));
    // Exactly one plug-in entry was added.
    EXPECT_EQ(4, audio.GetCount()) << Joined(audio);
    // mp3, mp2 and FLAC from the document plus wav. A second flac or an accepted MPP would make it
    // five.
    EXPECT_EQ(4, engine.GetCount()) << Joined(engine);
}

// The product's names replace the document's "mp3;flac" rather than adding to them, and the
// exclusions still apply: of "ogg;DAT;wma" only ogg and wma remain.
TEST_F(AssociationsTest, ProductDefinitionGivesDefaultGroups)
{
    WriteDocument(SampleDocument());
    ProductOptions()[L"/*/Product/DefaultFileTypes"] = L"ogg;DAT;wma";
    CFileAssociations fa;
    KvStringArray group;
    fa.GetGroup(FA_GROUP_DEFAULT_TYPES, group, false);
    EXPECT_EQ(L"ogg|wma", Joined(group));
    fa.GetGroup(FA_GROUP_DEFAULT_ASSOC_TYPES, group, false);
    EXPECT_EQ(L"ogg|wma", Joined(group));

    // Dropping the shared tables makes the next GetGroup load afresh and pick up the option set
    // below. The existing fa object carries on with the new tables.
    CFileAssociationTables::DiscardInstance();
    // Once the product names its own list, group 8 is no longer a copy of group 7.
    ProductOptions()[L"/*/Product/DefaultAssocFileTypes"] = L"mp3";
    fa.GetGroup(FA_GROUP_DEFAULT_ASSOC_TYPES, group, false);
    EXPECT_EQ(L"mp3", Joined(group));
}

// A document with a usable root and version but no content is valid: it loads as empty groups and
// does not end the process. The version text is kept as written.
TEST_F(AssociationsTest, RootOnlyDocumentLoadsEmpty)
{
    Document d;
    d.version = L"2.5";
    WriteDocument(d);
    CFileAssociations fa;
    KvStringArray group;
    for (int i = 0; i < FA_GROUP_COUNT; ++i)
    {
        fa.GetGroup(i, group, false);
        EXPECT_EQ(0, group.GetCount()) << i;
    }
    EXPECT_EQ(nullptr, fa.FindMimeInfoByExtension(L"mp3"));
    EXPECT_EQ(L"2.5", W(CFileAssociationTables::GetInstance()->GetVersionText()));
}

TEST_F(AssociationsTest, MimeAndMediaGroupLookups)
{
    WriteDocument(SampleDocument());
    CFileAssociations fa;

    struct GroupCase
    {
        const wchar_t* extension;
        const wchar_t* group;
    };
    // GetMediaGroup drops a single leading dot. "..mp3" becomes ".mp3", which matches no record,
    // and a miss or an empty extension gives "Unknown".
    const GroupCase groups[] = {
        {L"mp3", L"Audio"}, {L".mp3", L"Audio"}, {L"MP3", L"Audio"}, {L"..mp3", L"Unknown"},
        {L"jpg", L"Image"}, {L"ogg", L"Unknown"}, {L"", L"Unknown"},
    };
    for (const GroupCase& c : groups)
        EXPECT_EQ(c.group, W(fa.GetMediaGroup(c.extension))) << c.extension;

    struct MimeCase
    {
        const wchar_t* extension;
        bool wildcard;
        const wchar_t* expected;
    };
    const MimeCase mimes[] = {
        {L"mp3", false, L"audio/mpeg"},
        {L"mp3", true, L"audio/*"},
        {L"asf", true, L"video/*"},
        {L"asf", false, L"video"},
        // Each of the two steps drops one dot.
        {L"..mp3", false, L"audio/mpeg"},
        {L"ogg", false, L"application/octet-stream"},
    };
    for (const MimeCase& c : mimes)
        EXPECT_EQ(c.expected, W(fa.GetMimeType(c.extension, L"application/octet-stream", c.wildcard)))
            << c.extension;

    KvStringArray types;
    EXPECT_TRUE(fa.GetMimeTypes(L"mp3", types, true));
    // Each listed type is turned into its wildcard form separately and equal results are not
    // merged, so the two audio types give the same text twice.
    EXPECT_EQ(L"audio/*|audio/*", Joined(types));
    EXPECT_FALSE(fa.GetMimeTypes(L"ogg", types, false));
    // The array still held two entries from the call before, so a miss has to empty it.
    EXPECT_EQ(0, types.GetCount());

    const CMimeInfo* byType = fa.FindMimeInfoByType(L"AUDIO/X-MPEG");
    ASSERT_NE(nullptr, byType);
    EXPECT_EQ(L"mp3", W(byType->extension));
    EXPECT_EQ(nullptr, fa.FindMimeInfoByType(L"audio/x"));  // whole pieces only
    EXPECT_EQ(nullptr, fa.FindMimeInfoByType(L"audio"));
}

TEST_F(AssociationsTest, DescriptionExtensionsAndTextFiles)
{
    struct Case
    {
        const wchar_t* entry;
        const wchar_t* expected;
    };
    // A list is recognised only between a space with an opening bracket and a closing bracket.
    // Commas and semicolons both separate. An entry without such a list comes back whole as a
    // single item.
    const Case cases[] = {
        {L"Windows Media (asx,asf,wm)", L"asx|asf|wm"},
        {L"JPEG Image (jpg,jpeg)", L"jpg|jpeg"},
        {L"Mixed (a;b,c)", L"a|b|c"},
        {L"Odd Entry", L"Odd Entry"},
        {L"Unclosed (abc", L"Unclosed (abc"},
        {L"NoSpace(abc)", L"NoSpace(abc)"},
    };
    KvStringArray out;
    for (const Case& c : cases)
    {
        EXPECT_TRUE(CFileAssociations::GetDescriptionExtensions(c.entry, out));
        EXPECT_EQ(c.expected, Joined(out)) << c.entry;
    }

    KvStringArray entries, collected;
    entries.Add(L"A (x,Y)");
    entries.Add(L"B (y,z)");
    collected.Add(L"kept");
    CFileAssociations::CollectExtensions(entries, collected, false);
    // "y" is skipped because "Y" was collected first; duplicates are found regardless of letter
    // case and the first spelling stays.
    EXPECT_EQ(L"kept|x|Y|z", Joined(collected));
    // With true the array is cleared first, so "kept" disappears.
    CFileAssociations::CollectExtensions(entries, collected, true);
    EXPECT_EQ(L"x|Y|z", Joined(collected));

    // "txt" counts even inside a longer word, as in "aTxTb", while "nfo" must be the whole
    // extension: "nfox" is refused below.
    for (const wchar_t* yes : {L"xml", L"XSPF.XML", L"txt", L"aTxTb", L"nfo", L"NFO"})
        EXPECT_TRUE(CFileAssociations::IsTextFileExtension(yes)) << yes;
    for (const wchar_t* no : {L"nfox", L"mp3", L"", L"xm"})
        EXPECT_FALSE(CFileAssociations::IsTextFileExtension(no)) << no;
    EXPECT_FALSE(CFileAssociations::IsExtensionAssociated(L"mp3"));
}

// A description is playable when an engine group knows one of its extensions. "Windows Media
// (asx,asf,wm)" gets in through asf alone, while the dat, zzz and bracketless entries fall out.
TEST_F(AssociationsTest, PlayableDescriptionsNeedAnEngineGroup)
{
    WriteDocument(SampleDocument());
    CFileAssociations fa;
    KvStringArray out;
    fa.GetPlayableDescriptions(out);
    EXPECT_EQ(L"MPEG Audio (mp3,mp2)|FLAC (flac)|JPEG Image (jpg,jpeg)|Windows Media (asx,asf,wm)|"
              L"Playlist (m3u,pls)",
              Joined(out));
    fa.GetPlayableExtensions(out);
    // Extensions come from the descriptions that were kept, so asx and wm are listed although no
    // engine group names them.
    EXPECT_EQ(L"mp3|mp2|flac|jpg|jpeg|asx|asf|wm|m3u|pls", Joined(out));
    EXPECT_EQ(2, fa.FindInGroup(FA_GROUP_ZW, L"flac", true));
    EXPECT_EQ(-1, fa.FindInGroup(FA_GROUP_ZW, L"fla", true));
    // With false a part of an entry is enough: "fla" finds FLAC at index 2.
    EXPECT_EQ(2, fa.FindInGroup(FA_GROUP_ZW, L"fla", false));
}

TEST_F(AssociationsTest, SavedTablesLoadBackTheSame)
{
    WriteDocument(SampleDocument());
    CFileAssociations fa;
    KvStringArray before[FA_GROUP_COUNT];
    for (int i = 0; i < FA_GROUP_COUNT; ++i)
        fa.GetGroup(i, before[i], false);
    // Held by value, unlike the reference taken after the reload, because the tables it comes from
    // are discarded before the comparison.
    const KvArray<CMimeInfo> mime = CFileAssociationTables::GetInstance()->GetMimeTable();

    // Write the loaded tables out as a new document and read that back.
    Document copy;
    copy.version = L"3";
    // The index is the group number, so the order must follow the FA_GROUP_ values. Slot 0 has no
    // key: that group is not written out, yet it is compared after the reload and so has to be
    // rebuilt from the others.
    const wchar_t* keys[] = {nullptr, L"DescriptionTypes/Audio", L"DescriptionTypes/Image",
                             L"DescriptionTypes/Video", L"DescriptionTypes/Data", L"DescriptionTypes/Playlist",
                             L"DescriptionTypes/Unknown", L"DefaultFileTypes", L"DefaultAssocFileTypes",
                             L"ZWTypes", L"IMGTypes", L"DXTypes", L"RPTypes", L"QTTypes", L"OTTypes"};
    for (int i = 1; i < FA_GROUP_COUNT; ++i)
        copy.groups[keys[i]] = W(before[i].Join(L";"));
    for (int i = 0; i < mime.GetCount(); ++i)
        copy.mime.push_back({W(mime[i].mediaGroup), {W(mime[i].extension), W(mime[i].mimeList)}});
    CFileAssociationTables::DiscardInstance();
    WriteDocument(copy);

    KvStringArray after;
    for (int i = 0; i < FA_GROUP_COUNT; ++i)
    {
        fa.GetGroup(i, after, false);
        EXPECT_EQ(Joined(before[i]), Joined(after)) << i;
    }
    const KvArray<CMimeInfo>& reread = CFileAssociationTables::GetInstance()->GetMimeTable();
    // A fatal assertion, since the loop below indexes the reread table by the old count.
    ASSERT_EQ(mime.GetCount(), reread.GetCount());
    for (int i = 0; i < mime.GetCount(); ++i)
    {
        EXPECT_EQ(W(mime[i].extension), W(reread[i].extension));
        EXPECT_EQ(W(mime[i].mimeList), W(reread[i].mimeList));
        EXPECT_EQ(W(mime[i].mediaGroup), W(reread[i].mediaGroup));
    }
}

// A document that cannot be used ends the process with a failure status
// after the message, which is shown without the tables lock held.
TEST_F(AssociationsTest, UnusableDocumentEndsTheProcess)
{
    // In this style the child process runs the test again from its start up to the exit check, so
    // the document and the message procedure set before that check are in place there too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case
    {
        const char* text;  // null: the sample with root and version below
        const wchar_t* root;
        const wchar_t* version;
        // A piece of the regular expression. The closing bracket in the last two cases pins the
        // end of the message, so an empty version is told apart from any other.
        const char* shownVersion;
    };
    // A wrong root or broken markup reports "Unknown", even where a version "1" is present. With
    // the right root, the version that was read is shown, be it empty or 0.5.
    const Case cases[] = {
        {nullptr, L"ZWXX", L"1", "Version: Unknown"},
        {"<ZWFA version=\"1\"><Broken></ZWFA", nullptr, nullptr, "Version: Unknown"},
        {nullptr, L"ZWFA", L"", "Version: \\]"},
        {nullptr, L"ZWFA", L"0.5", "Version: 0.5\\]"},
    };
    for (const Case& c : cases)
    {
        if (c.text)
        {
            AppTestEnv::WriteFile(DocumentPath(), c.text);
        }
        else
        {
            Document d = SampleDocument();
            d.root = c.root;
            d.version = c.version;
            WriteDocument(d);
        }
        // Tables that were already loaded would answer the query, and the process would not end.
        CFileAssociationTables::DiscardInstance();
        CFileAssociationTables::SetFatalMessageProc(&ShowOnStderr);
        const std::string pattern = std::string("caption=\\[Information\\] lockHeld=0 text=\\[Failed to load file "
                                                "associations file\\..*Path: .*FileAssociations\\.xml.*") +
                                    c.shownVersion;
        // The load happens inside this statement, so the child exits and the parent goes on to the
        // next case.
        EXPECT_EXIT(CFileAssociations().GetMediaGroup(L"mp3"), ::testing::ExitedWithCode(1), pattern);
        CFileAssociationTables::SetFatalMessageProc(nullptr);
    }

    // A missing document ends the same way.
    std::remove(DocumentPath().c_str());
    CFileAssociationTables::DiscardInstance();
    CFileAssociationTables::SetFatalMessageProc(&ShowOnStderr);
    // A different query reaches the same fatal end, so it does not hang on GetMediaGroup.
    EXPECT_EXIT(CFileAssociations().FindInGroup(1, L"mp3", true), ::testing::ExitedWithCode(1),
                "Version: Unknown");
    CFileAssociationTables::SetFatalMessageProc(nullptr);
}

// The version check is lenient about the form of the number: a decimal comma and a leading blank
// both pass. The test above shows 0.5 and an empty version being refused.
TEST_F(AssociationsTest, AcceptedVersions)
{
    for (const wchar_t* version : {L"1", L"2.5", L"1,5", L" 7"})
    {
        Document d = SampleDocument();
        d.version = version;
        WriteDocument(d);
        CFileAssociationTables::DiscardInstance();
        EXPECT_EQ(L"Audio", W(CFileAssociations().GetMediaGroup(L"mp3"))) << version;
    }
}
