// The tags of a file object by property name: reading every tag into a
// map, and each rule of setting one (read-only names, the copyright box,
// dates in their zone, genres, ratings, replay gain, media kinds, freeform
// names), the boxes made for a file without tags, and what is marked
// modified. Hand-made files on disk, saved and read back.
#include "TagTestSupport.h"

#include "runtime/DateTestSupport.h"

#include "mp4/CCopyrightAtom.h"
#include "mp4/CHDLRAtom.h"
#include "mp4/CILSTAtom.h"
#include "mp4/CMOOVAtom.h"
#include "mp4/CTagAtomBase.h"
#include "mp4/CUUIDAtom.h"

using namespace mp4test;

namespace {

// The namespace under which the library looks up freeform items; an item of the same name under
// another namespace is not taken.
const std::string kMean = "com.apple.iTunes";

// The tests build a small file, change it through an OpenedFile in a block of its own and then
// look at the file again. The block matters: a modified file is written when the object goes out
// of scope, so the bytes on disk are not to be read before that.
class Tags : public MP4Test
{
protected:
    // A moov-first file of the user-data children given, written to name.
    std::string Make(const std::string& name, const std::string& udtaChildren)
    {
        const std::string path = File(name);
        WriteFile(path, SmallM4A(true, udtaChildren).bytes);
        return path;
    }
    // Fixes the zone to UTC for all tests here; the date test puts other zones on top of it.
    datetest::CDateEnvironment m_dates{"UTC"};
};

TEST_F(Tags, SettingPropertiesByName)
{
    // The start has three tags that the cases can disturb: a genre stored as text, a media kind,
    // and a freeform item also named "Media Sub Type". While the "stik" item has a known kind,
    // that item decides the sub type and "Old" is hidden.
    const std::string ilst = MetaWithItems(Item("\xA9" "gen", 1, "Blues") + Item("stik", 21, "\x09") +
                                           Freeform(kMean, "Media Sub Type", "Old"));
    // The return value and the modified mark are independent, and all four combinations occur: an
    // album gives true and true, "Bitrate" true and false, a rating false and true, "Year" false
    // and false. A caller cannot take false to mean that nothing changed.
    struct Case
    {
        const char* what;
        const char* name;
        const char* value;
        bool result;
        bool modified;
        PropertyList changed; // what reading the tags gives beyond the start, "" for a name gone
    } cases[] = {
        {"lower-case album", "album", "Blue Train", true, true, {{"Album", "Blue Train"}}},
        {"a stream property", "Bitrate", "128", true, false, {}},
        {"the year", "Year", "1957", false, false, {}},
        {"a standard genre", "Genre", "Jazz", true, true, {{"Genre", "Jazz"}}},
        {"the same word in lower case", "Genre", "jazz", true, true, {{"Genre", "jazz"}}},
        {"a rating", "Rating", "4", false, true, {{"Rating", "4"}}},
        {"a negative rating", "Rating", "-3", false, true, {{"Rating", "0"}}},
        {"a rating that is no number", "Rating", "abc", false, true, {{"Rating", "0"}}},
        {"a peak without its item", "Peak Level", "0.9", true, false, {}},
        {"a gain without its item", "Replay Gain", "-3.5", true, false, {}},
        {"a media kind in lower case", "Media Sub Type", "tv show", false, true,
         {{"Media Sub Type", "TV Show"}, {"stik", "10"}}},
        {"podcast is no media kind", "Media Sub Type", "Podcast", false, true,
         {{"Media Sub Type", "Podcast"}, {"stik", ""}}},
        // Set in the tree, but no reason to save the file.
        {"the tool", "Tool Name", "kvmp4", true, false, {}},
        {"any other name", "Mood", "calm", true, true, {{"Mood", "calm"}}},
        {"a mapped name", "Title Sort Order", "Train", true, true, {{"Title Sort Order", "Train"}}},
        {"the season", "Season", "3", true, true, {{"Season", "3"}}},
        {"the episode", "Episode", "12", true, true, {{"Episode", "12"}}},
        {"a track number", "Track #", "2/9", true, true, {{"Track #", "2/9"}}},
        // The freeform item of the name then names the media kind.
        {"removing the media kind", "stik", "", true, true, {{"stik", ""}, {"Media Sub Type", "Old"}}},
    };
    for (const Case& c : cases)
    {
        // A new file for each case, so no case sees what an earlier one saved.
        const std::string path = Make("set.m4a", Box("free", "") + ilst);
        const PropertyList before = TagsOf(path);
        {
            OpenedFile f(path);
            ASSERT_TRUE(f.ok) << f.error;
            EXPECT_EQ(f.file.SetProperty(K(c.name), K(c.value)), c.result) << c.what;
            EXPECT_EQ(f.file.IsModified(), c.modified) << c.what;
            // An unmodified file is left alone; a modified one is saved.
            EXPECT_TRUE(f.file.Close()) << c.what << ": " << U(f.file.GetErrorText());
        }
        // The expectation is the state before plus the listed changes, so a property that changes
        // without being listed fails the case.
        PropertyList expected = before;
        for (const auto& change : c.changed)
        {
            if (change.second.empty())
                expected.erase(change.first);
            else
                expected[change.first] = change.second;
        }
        EXPECT_EQ(Dump(TagsOf(path)), Dump(expected)) << c.what;
    }
}

TEST_F(Tags, RatingsAreStoredOnATenPointScale)
{
    // The stored number is twice the rating, so "4" is kept as "8" and "5" as "10". Negative
    // values and text without a number become "0". Reading the tags halves it again, which is why
    // the cases above get "4" back.
    for (const auto& c : std::vector<std::pair<const wchar_t*, const char*>>{
             {L"4", "8"}, {L"-3", "0"}, {L"abc", "0"}, {L"5", "10"}, {L"0", "0"}})
    {
        const std::string path = Make("rating.m4a", "");
        OpenedFile f(path);
        // The rating answers false even though it was stored.
        EXPECT_FALSE(f.file.SetProperty(L"Rating", c.first));
        EXPECT_TRUE(f.file.IsModified());
        KvString stored;
        // Reads the freeform item as it is stored, without the conversion that the "Rating"
        // property goes through.
        EXPECT_TRUE(f.file.GetFreeformValue(L"RATING", stored));
        EXPECT_EQ(U(stored), c.second) << U(c.first);
    }
}

TEST_F(Tags, GenresMoveBetweenTheTwoItems)
{
    const std::string path = Make("genre.m4a", MetaWithItems(Item("\xA9" "gen", 1, "Blues")));
    {
        OpenedFile f(path);
        // "Jazz" is a standard genre and moves from the text item to the numeric "gnre" item. The
        // number stored is one more than the genre's index in the ID3 list: Jazz is 8 there, so 9
        // is written.
        EXPECT_TRUE(f.file.SetProperty(L"Genre", L"Jazz"));
    }
    std::unique_ptr<Tree> tree = ReadTree(ReadFile(path));
    // Setting a genre has to remove the other item as well, or the file would carry two genres
    // that may disagree.
    EXPECT_EQ(FindAll<CTagAtomBase>(tree->atoms).size(), 1u);
    const std::string written = ReadFile(path);
    EXPECT_NE(written.find(Item("gnre", 0, BE16(9))), std::string::npos);
    EXPECT_EQ(written.find("\xA9" "gen"), std::string::npos);
    {
        OpenedFile f(path);
        // The match with the standard names is exact. In lower case the word is kept as text, so
        // the spelling of the user survives, and the numeric item goes away.
        EXPECT_TRUE(f.file.SetProperty(L"Genre", L"jazz"));
    }
    const std::string again = ReadFile(path);
    EXPECT_NE(again.find(Item("\xA9" "gen", 1, "jazz")), std::string::npos);
    EXPECT_EQ(again.find("gnre"), std::string::npos);
}

TEST_F(Tags, AFileWithoutUserDataGetsTheWholePath)
{
    const std::string path = Make("bare.m4a", "");
    {
        OpenedFile f(path);
        ASSERT_TRUE(f.ok) << f.error;
        KvPropertyMap map;
        EXPECT_FALSE(f.file.GetTags(map));
        CContainerAtom* udta = nullptr;
        // With false the lookup creates nothing, and the user data pointer stays null as well when
        // there is none.
        EXPECT_EQ(f.file.FindItemList(&udta, false), nullptr);
        EXPECT_EQ(udta, nullptr);
        // An empty value makes nothing.
        EXPECT_TRUE(f.file.SetProperty(L"Album", L""));
        EXPECT_FALSE(f.file.IsModified());
        EXPECT_EQ(f.file.FindItemList(nullptr, false), nullptr);
        // The first real value builds the missing levels: user data at the end of the movie box,
        // in it a meta box, and in that a handler followed by the item list.
        EXPECT_TRUE(f.file.SetProperty(L"Album", L"Kind of Blue"));
        CILSTAtom* list = f.file.FindItemList(&udta, false);
        ASSERT_NE(list, nullptr);
        CMOOVAtom* moov = f.file.GetMovie();
        EXPECT_EQ(moov->GetChild(moov->GetChildCount() - 1), udta);
        CContainerAtom* meta = list->GetParent();
        EXPECT_EQ(meta->GetCode(), KvFourCC("meta"));
        EXPECT_EQ(meta->GetParent(), udta);
        // Must hold before the two children are fetched by index below.
        ASSERT_EQ(meta->GetChildCount(), 2);
        CHDLRAtom* handler = dynamic_cast<CHDLRAtom*>(meta->GetChild(0));
        ASSERT_NE(handler, nullptr);
        EXPECT_EQ(handler->GetHandlerType(), KvFourCC("mdir"));
        EXPECT_EQ(meta->GetChild(1), list);
    }
    EXPECT_EQ(Dump(TagsOf(path)), Dump({{"Album", "Kind of Blue"}}));
    // Compares the whole nested structure as bytes, so box sizes, the order of the children and
    // the version and flags of the meta box are covered too.
    EXPECT_NE(ReadFile(path).find(Box("udta", FullBox("meta", 0, 0,
                                                       Hdlr("mdir", std::string(2, '\0')) +
                                                           Box("ilst", Item("\xA9" "alb", 1, "Kind of Blue"))))),
              std::string::npos);
}

TEST_F(Tags, TheCopyrightBoxComesFirstInTheUserData)
{
    const std::string path = Make("copyright.m4a", Box("free", "x") + MetaWithItems(Item("\xA9" "nam", 1, "n")));
    {
        OpenedFile f(path);
        // Nothing to remove: the answer is false and no empty box is made.
        EXPECT_FALSE(f.file.SetProperty(L"Copyright", L""));
        EXPECT_FALSE(f.file.IsModified());
        EXPECT_TRUE(f.file.SetProperty(L"Copyright", L"(c) 1959"));
        CContainerAtom* udta = nullptr;
        f.file.FindItemList(&udta, false);
        ASSERT_NE(udta, nullptr);
        // The new box goes in front of both the "free" and the meta box that were there already.
        EXPECT_NE(dynamic_cast<CCopyrightAtom*>(udta->GetChild(0)), nullptr);
        KvPropertyMap map;
        EXPECT_TRUE(f.file.GetTags(map));
        EXPECT_EQ(U(map.GetProperty(L"Copyright")), "(c) 1959");
    }
    EXPECT_EQ(Dump(TagsOf(path)), Dump({{"Copyright", "(c) 1959"}, {"Name", "n"}}));
    // Set again, the same box changes; an item of the list is used without one.
    {
        OpenedFile f(path);
        // The text already stored is no change and answers false; a different text answers true
        // and replaces it in the same box.
        EXPECT_FALSE(f.file.SetProperty(L"Copyright", L"(c) 1959"));
        EXPECT_TRUE(f.file.SetProperty(L"Copyright", L"(p) 1959"));
    }
    EXPECT_EQ(Dump(TagsOf(path)), Dump({{"Copyright", "(p) 1959"}, {"Name", "n"}}));
    const std::string item = Make("item.m4a", MetaWithItems(Item("cprt", 1, "(c) item")));
    EXPECT_EQ(Dump(TagsOf(item)), Dump({{"Copyright", "(c) item"}}));
    {
        OpenedFile f(item);
        EXPECT_TRUE(f.file.SetProperty(L"COPYRIGHT", L"(c) new"));
    }
    EXPECT_EQ(Dump(TagsOf(item)), Dump({{"Copyright", "(c) new"}}));
    EXPECT_EQ(ReadFile(item).find(FullBox("cprt", 0, 0, "")), std::string::npos);
}

TEST_F(Tags, MediaSubTypesOfTheKindAndThePodcastFlag)
{
    // A known "stik" value decides, so 6 stays "Music Video" even with the podcast flag. The flag
    // only counts when the kind is absent or unknown, as with 5. A null subType means that the
    // property must be missing.
    struct Case
    {
        std::string items;
        const char* subType;
    } cases[] = {
        {Item("stik", 21, "\x02"), "Audiobook"},
        {Item("stik", 21, "\x01"), "Music"},
        {Item("stik", 21, "\x0E"), "Ringtone"},
        {Item("pcst", 21, "\x01"), "Podcast"},
        {Item("stik", 21, "\x05"), nullptr},
        {Item("stik", 21, "\x05") + Item("pcst", 21, "\x01"), "Podcast"},
        {Item("stik", 21, "\x06") + Item("pcst", 21, "\x01"), "Music Video"},
    };
    for (const Case& c : cases)
    {
        const PropertyList tags = TagsOf(Make("kind.m4a", MetaWithItems(c.items)));
        EXPECT_EQ(tags.count("Media Sub Type") ? tags.at("Media Sub Type") : "<none>",
                  c.subType ? c.subType : "<none>")
            << Hex(c.items);
    }
}

TEST_F(Tags, FreeformValuesByTheirExactName)
{
    const std::string smpb = " 00000000 00000840 000001C0 0000000000046E00";
    // The item of the other namespace comes first, so a search by name alone would return "wrong".
    const std::string path = Make("gapless.m4a", MetaWithItems(Freeform("org.other", "iTunSMPB", "wrong") +
                                                               Freeform(kMean, "iTunSMPB", smpb)));
    OpenedFile f(path);
    KvString value;
    EXPECT_TRUE(f.file.GetFreeformValue(L"iTunSMPB", value));
    EXPECT_EQ(U(value), smpb);
    // Unlike property names, freeform names are compared with their case.
    EXPECT_FALSE(f.file.GetFreeformValue(L"itunsmpb", value));
    EXPECT_FALSE(f.file.GetFreeformValue(L"iTunNORM", value));
}

TEST_F(Tags, ReplayGainAndPeakReplaceTheirItems)
{
    const std::string path =
        Make("gain.m4a", MetaWithItems(Freeform(kMean, "replaygain_track_gain", "-1.00 dB") +
                                       Freeform(kMean, "replaygain_track_peak", "0.5")));
    {
        OpenedFile f(path);
        // A comma is accepted as the decimal sign. The number is written anew, so "-6,250" becomes
        // "-6.25", without the trailing zero and without the "dB" of the old item.
        EXPECT_TRUE(f.file.SetProperty(L"Replay Gain", L"-6,250"));
        // An empty value removes the item, leaving the gain as the only tag.
        EXPECT_TRUE(f.file.SetProperty(L"Peak Level", L""));
    }
    EXPECT_EQ(Dump(TagsOf(path)), Dump({{"Replay Gain", "-6.25"}}));
    EXPECT_NE(ReadFile(path).find(Freeform(kMean, "replaygain_track_gain", "-6.25")), std::string::npos);
}

TEST_F(Tags, DatesAreWrittenInUTC)
{
    // Values are local days with the time as a fraction. Noon in Berlin is 11:00 UTC in January
    // and 10:00 in July, when summer time adds a second hour. A whole day is written as a plain
    // date without shifting it, else 44928.0 in Berlin would become the evening before. January 1,
    // as in 44927.0, shortens to the year.
    struct Case
    {
        const char* zone;
        const char* value;
        const char* text;
    } cases[] = {
        {"UTC", "44928.0", "2023-01-02"},
        {"UTC", "44927.0", "2023"},
        {"UTC", "44928.5", "2023-01-02T12:00:00Z"},
        {"UTC", "44928.0000023", "2023-01-02T00:00:00Z"},
        {"UTC", "44928.0000058", "2023-01-02"},
        {"Europe/Berlin", "44928.0", "2023-01-02"},
        {"Europe/Berlin", "44927.0", "2023"},
        {"Europe/Berlin", "44928.5", "2023-01-02T11:00:00Z"},
        {"Europe/Berlin", "44928.0000023", "2023-01-01T23:00:00Z"},
        {"Europe/Berlin", "44928.0000058", "2023-01-02"},
        // One in the morning in Berlin is midnight in UTC: still a time.
        {"Europe/Berlin", "44928.0416666666667", "2023-01-02T00:00:00Z"},
        {"Europe/Berlin", "45122.5", "2023-07-15T10:00:00Z"},
    };
    for (const Case& c : cases)
    {
        // Lives for one round of the loop, covering both the writing and the removal of the date.
        datetest::CDateEnvironment zone(c.zone);
        const std::string path = Make("date.m4a", "");
        {
            OpenedFile f(path);
            EXPECT_TRUE(f.file.SetProperty(L"Date", K(c.value))) << c.value;
        }
        EXPECT_NE(ReadFile(path).find(Item("\xA9" "day", 1, c.text)), std::string::npos) << c.zone << " " << c.value;
        {
            OpenedFile f(path);
            EXPECT_TRUE(f.file.SetProperty(L"date", L""));
        }
        EXPECT_EQ(ReadFile(path).find("\xA9" "day"), std::string::npos);
    }
}

TEST_F(Tags, RemovingAllTagsKeepsMetaAndHandler)
{
    const std::string path = Make("remove.m4a", MetaWithItems(Item("\xA9" "nam", 1, "n")));
    {
        OpenedFile f(path);
        // Only the item list goes; the meta box and its handler stay in the user data, as the
        // bytes below show.
        EXPECT_TRUE(f.file.RemoveAllTags());
        EXPECT_TRUE(f.file.IsModified());
        EXPECT_EQ(f.file.FindItemList(nullptr, false), nullptr);
    }
    const std::string written = ReadFile(path);
    EXPECT_EQ(written.find("ilst"), std::string::npos);
    EXPECT_NE(written.find(Box("udta", FullBox("meta", 0, 0, Hdlr("mdir", std::string(2, '\0'))))),
              std::string::npos);
    OpenedFile f(path);
    // Without a list to remove the call still succeeds, but the file is not marked modified and so
    // not written again.
    EXPECT_TRUE(f.file.RemoveAllTags());
    EXPECT_FALSE(f.file.IsModified());
}

TEST_F(Tags, TheUITSPayloadProperty)
{
    const std::string path = Make("uits.m4a", "");
    {
        OpenedFile f(path);
        // An empty text makes no box where there is none; further down, with a box present, it
        // empties that box and answers true.
        EXPECT_FALSE(f.file.SetProperty(L"UITS Payload", L""));
        EXPECT_EQ(f.file.GetUITSAtom(false), nullptr);
        EXPECT_TRUE(f.file.SetProperty(L"UITS Payload", L"<uits>first</uits>"));
        CUUIDAtom* box = f.file.GetUITSAtom(false);
        ASSERT_NE(box, nullptr);
        // The new box is appended behind the other top-level boxes.
        EXPECT_EQ(f.file.GetTopLevelAtom(f.file.GetTopLevelCount() - 1), box);
        EXPECT_TRUE(f.file.SetProperty(L"UITS Payload", L"abc"));
        // Asking with true creates a box only when none exists, so the second text went into the
        // first box and no duplicate appeared.
        EXPECT_EQ(f.file.GetUITSAtom(true), box);
        // The text is stored with a closing zero byte, so three letters take four bytes.
        EXPECT_EQ(Hex(Bytes(box->GetPayload())), "61 62 63 00");
    }
    EXPECT_EQ(Dump(TagsOf(path, true)), Dump({{"UITS Payload", "abc"}}));
    {
        // An empty text keeps the box with an empty payload.
        OpenedFile f(path);
        EXPECT_TRUE(f.file.SetProperty(L"UITS Payload", L""));
    }
    OpenedFile f(path);
    ASSERT_NE(f.file.GetUITSPayloadAtom(), nullptr);
    // Empty means no bytes at all, not a lone closing zero.
    EXPECT_EQ(f.file.GetUITSPayloadAtom()->GetPayload().GetLength(), 0);
    KvPropertyMap map;
    EXPECT_FALSE(f.file.GetTags(map));
}

} // namespace
