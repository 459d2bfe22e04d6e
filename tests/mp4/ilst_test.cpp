// The item list: every item read into its property (which items make the
// reading succeed, which property a later item replaces), the dates, the
// freeform names, and finding, creating, setting and removing items and
// freeform values.
#include "TagTestSupport.h"

#include "runtime/DateTestSupport.h"

#include "mp4/C4DashesAtom.h"
#include "mp4/CILSTAtom.h"
#include "mp4/CItemKinds.h"
#include "mp4/CTagAtomBase.h"

using namespace mp4test;

namespace {

// The namespace SetFreeformValue gives to the item it creates below. Its 16 characters count in
// the size check there.
const std::string kMean = "com.apple.iTunes";

// The list read from its items.
struct List
{
    explicit List(const std::string& items) : tree(ReadTree(Box("ilst", items)))
    {
        // list points into the tree, so a change made through it shows in Written. It is null
        // unless the bytes hold just one ilst.
        list = tree->Count() == 1 ? dynamic_cast<CILSTAtom*>(tree->atoms[0]) : nullptr;
    }
    std::string Written() { return WriteAtoms(tree->atoms); }
    std::unique_ptr<Tree> tree;
    CILSTAtom* list = nullptr;
};

class ItemList : public ::testing::Test
{
protected:
    // Dates become day counts in local time, so each test runs in a fixed zone; otherwise the
    // expected numbers would depend on the machine.
    datetest::CDateEnvironment m_dates{"UTC"};
};

TEST_F(ItemList, PropertiesOfTheItems)
{
    struct Case
    {
        const char* what;
        std::string items;
        bool found;
        // Date counts days, so 2023-01-02 is 44928 and noon adds 0.5. Genre number 18 is Rock. In
        // trkn the total sits in the upper half of the second word, 0x000C0000, giving 3/12. A
        // freeform rating is halved and a half rounds away from zero: 9 gives 5, 8 gives 4, -3
        // gives -2. A gain is turned into a number, and text without one gives 0; a peak stays
        // text, trailing space included.
        PropertyList properties;
    } cases[] = {
        {"an artist without a data box", Box("\xA9" "ART", ""), true, {}},
        {"a category without a data box", Box("catg", ""), false, {}},
        {"a cover alone", Item("covr", 13, "\xFF\xD8"), false, {}},
        {"a category", Item("catg", 1, "Jazz"), true, {{"Category", "Jazz"}}},
        {"a standard genre, then a custom one", Item("gnre", 0, BE16(18)) + Item("\xA9" "gen", 1, "Chillout"), true,
         {{"Genre", "Chillout"}}},
        {"a custom genre, then a standard one", Item("\xA9" "gen", 1, "Chillout") + Item("gnre", 0, BE16(18)), true,
         {{"Genre", "Rock"}}},
        {"cprt alone", Item("cprt", 1, "(c) me"), false, {{"Copyright", "(c) me"}}},
        {"a whole day", Item("\xA9" "day", 1, "2023-01-02"), true, {{"Date", "44928"}}},
        {"a time of day", Item("\xA9" "day", 1, "2023-01-02T12:00:00Z"), true, {{"Date", "44928.5"}}},
        {"no date", Item("\xA9" "day", 1, "soon"), true, {{"Date", "0"}}},
        {"track, disc, tempo, flags", Item("trkn", 0, BE32(3) + BE32(0x000C0000)) + Item("disk", 0, BE32(1) + BE16(2)) +
             Item("tmpo", 21, BE16(98)) + Item("cpil", 21, "\1") + Item("pgap", 21, std::string("\0", 1)) +
             Item("pcst", 21, "\1") + Item("stik", 21, "\x0A") + Item("rtng", 21, "\2"),
         true,
         {{"Track #", "3/12"}, {"Disc #", "1/2"}, {"BPM", "98"}, {"Compilation", "1"}, {"Gapless Playback", "0"},
          {"Podcast", "1"}, {"stik", "10"}, {"Rating", "2"}}},
        {"sort orders and shows", Item("sonm", 1, "a") + Item("soar", 1, "b") + Item("soaa", 1, "c") +
             Item("soal", 1, "d") + Item("soco", 1, "e") + Item("sosn", 1, "f") + Item("tvsh", 1, "g") +
             Item("tvnn", 1, "h") + Item("tven", 1, "i") + Item("tvsn", 21, BE32(2)) + Item("tves", 21, BE32(9)),
         true,
         {{"Title Sort Order", "a"}, {"Artist Sort Order", "b"}, {"Album Artist Sort Order", "c"},
          {"Album Sort Order", "d"}, {"Composer Sort Order", "e"}, {"Show Name Sort Order", "f"},
          {"TV Show Name", "g"}, {"TV Network Name", "h"}, {"Number of Episodes", "i"}, {"Season", "2"},
          {"Episode", "9"}}},
        {"texts", Item("\xA9" "nam", 1, "n") + Item("\xA9" "ART", 1, "a") + Item("aART", 1, "aa") +
             Item("\xA9" "alb", 1, "al") + Item("\xA9" "cmt", 1, "c") + Item("\xA9" "grp", 1, "g") +
             Item("\xA9" "lyr", 1, "l") + Item("\xA9" "too", 1, "t") + Item("\xA9" "wrt", 1, "w") +
             Item("desc", 1, "d") + Item("egid", 1, "e") + Item("keyw", 1, "k") + Item("purd", 1, "p") +
             Item("purl", 1, "u"),
         true,
         {{"Name", "n"}, {"Artist", "a"}, {"Album Artist", "aa"}, {"Album", "al"}, {"Comment", "c"},
          {"Grouping", "g"}, {"Lyrics", "l"}, {"Tool Name", "t"}, {"Composer", "w"}, {"Description", "d"},
          {"Episode Global ID", "e"}, {"Keywords", "k"}, {"Purchased Date", "p"}, {"Feed URL", "u"}}},
        {"replay gain of another namespace", Freeform("org.other", "replaygain_track_gain", "-6.50 dB"), true,
         {{"Replay Gain", "-6.5"}}},
        {"replay gain with a comma", Freeform(kMean, "REPLAYGAIN_TRACK_GAIN", "+1,25 dB"), true, {{"Replay Gain", "1.25"}}},
        {"no gain", Freeform(kMean, "replaygain_track_gain", "loud"), true, {{"Replay Gain", "0"}}},
        {"peak", Freeform(kMean, "replaygain_track_peak", "0.98 "), true, {{"Peak Level", "0.98 "}}},
        {"rating 9", Freeform(kMean, "rating", "9"), true, {{"Rating", "5"}}},
        {"rating 8", Freeform(kMean, "RATING", "8"), true, {{"Rating", "4"}}},
        {"rating -3", Freeform(kMean, "RATING", "-3"), true, {{"Rating", "-2"}}},
        {"a rating item, then a freeform one", Item("rtng", 21, "\1") + Freeform(kMean, "RATING", "10"), true,
         {{"Rating", "5"}}},
        {"any other name", Freeform(kMean, "iTunSMPB", " 00000000 00000840"), true,
         {{"iTunSMPB", " 00000000 00000840"}}},
        {"a freeform item with an empty value", Freeform(kMean, "Mood", ""), false, {}},
        {"a freeform item without a mean", Box("----", FullBox("name", 0, 0, "Mood") + DataBox(1, "calm")), false, {}},
        {"an unknown code", Item("xyzw", 1, "?"), false, {}},
    };
    for (const Case& c : cases)
    {
        List list(c.items);
        ASSERT_NE(list.list, nullptr) << c.what;
        KvPropertyMap map;
        EXPECT_EQ(list.list->GetTagProperties(map), c.found) << c.what;
        EXPECT_EQ(Dump(Listed(map)), Dump(c.properties)) << c.what;
    }
    // The copyright box of the user data, read first, wins over the item.
    List list(Item("cprt", 1, "(c) item"));
    KvPropertyMap map;
    map.SetProperty(L"Copyright", L"(c) box");
    list.list->GetTagProperties(map);
    EXPECT_EQ(U(map.GetProperty(L"Copyright")), "(c) box");
}

TEST_F(ItemList, DatesReadInTheirZone)
{
    // A date with a time names an instant; the day count is local time.
    datetest::CDateEnvironment berlin("Europe/Berlin");
    // 11:00 UTC is 12:00 in Berlin in January, one hour ahead, hence the half day. This zone is
    // set inside the test, over the UTC of the fixture.
    List list(Item("\xA9" "day", 1, "2023-01-02T11:00:00Z"));
    KvPropertyMap map;
    list.list->GetTagProperties(map);
    EXPECT_EQ(U(map.GetProperty(L"Date")), "44928.5");
}

TEST_F(ItemList, FindingCreatingAndRemovingItems)
{
    List list("");
    int count = 0;
    const CItemKind* kinds = KvGetItemKinds(count);
    int created = 0;
    for (int i = 0; i < count; ++i)
    {
        // Walks the whole table of kinds instead of a list in the test, so a new kind is tried
        // here too, and the count of 38 below must then be raised.
        CTagAtomBase* item = list.list->FindOrCreateItem(kinds[i].code, true);
        // cprt is in the table, yet the list will not create it and gives null, just as
        // SetItemText refuses it in the next test.
        if (kinds[i].code == KvFourCC("cprt"))
        {
            EXPECT_EQ(item, nullptr);
            continue;
        }
        ASSERT_NE(item, nullptr) << kinds[i].label;
        ++created;
        EXPECT_EQ(item->GetParent(), list.list);
        EXPECT_EQ(list.list->FindOrCreateItem(kinds[i].code, true), item) << kinds[i].label;
    }
    EXPECT_EQ(created, 38);
    EXPECT_EQ(list.list->GetChildCount(), 38);
    // New items are bare 8-byte headers without a data box: 8 + 38 * 8 = 312.
    EXPECT_EQ(list.list->GetSize(), 8u + 38u * 8u);
    EXPECT_EQ(list.list->FindOrCreateItem(KvFourCC("xyzw"), true), nullptr);
    EXPECT_EQ(list.list->FindOrCreateItem(KvFourCC("cprt"), false), nullptr);
    EXPECT_TRUE(list.list->RemoveItem(KvFourCC("trkn")));
    EXPECT_FALSE(list.list->RemoveItem(KvFourCC("trkn")));
    EXPECT_EQ(list.list->FindOrCreateItem(KvFourCC("trkn"), false), nullptr);
}

TEST_F(ItemList, SettingItems)
{
    List list(Item("\xA9" "nam", 1, "Old") + Item("\xA9" "nam", 1, "Second"));
    const uint32_t name = KvFourCC("\xA9" "nam");
    // An empty text means removal, and with no artist in the list there is nothing to remove and
    // nothing is created. The literal is split because \xA9 would otherwise take the following A
    // as another hex digit.
    EXPECT_FALSE(list.list->SetItemText(KvFourCC("\xA9" "ART"), L""));
    EXPECT_FALSE(list.list->SetItemText(KvFourCC("cprt"), L"(c)"));
    EXPECT_EQ(list.list->GetChildCount(), 2);
    // The comparison ignores letter case: OLD over Old is no change and gives false.
    EXPECT_FALSE(list.list->SetItemText(name, L"OLD"));
    EXPECT_TRUE(list.list->SetItemText(name, L"New"));
    EXPECT_TRUE(list.list->SetItemText(KvFourCC("trkn"), L"4/9"));
    // A text the item cannot take leaves the new item in the list.
    EXPECT_FALSE(list.list->SetItemText(KvFourCC("disk"), L"0"));
    // Removes only the first of the two name items, the one set to New above; Second is still in
    // the bytes below.
    EXPECT_TRUE(list.list->SetItemText(name, L""));
    EXPECT_EQ(Hex(list.Written()),
              Hex(Box("ilst", Item("\xA9" "nam", 1, "Second") + Item("trkn", 0, BE32(4) + BE32(0x00090000)) +
                                  Box("disk", ""))));
}

TEST_F(ItemList, SettingFreeformValues)
{
    List list(Freeform("org.other", "Mood", "calm") + Freeform(kMean, "mood", "second") +
              Freeform(kMean, "Energy", "low"));
    // The first item of the name, whatever its namespace and letter case.
    EXPECT_FALSE(list.list->SetFreeformValue(L"MOOD", L"Calm", true));
    // Only the value changes: the item keeps the namespace org.other and the spelling Mood.
    EXPECT_TRUE(list.list->SetFreeformValue(L"MOOD", L"tense", true));
    EXPECT_TRUE(list.list->SetFreeformValue(L"energy", L"", true));
    // Without the create flag an unknown name changes nothing, and neither does an empty value
    // with it.
    EXPECT_FALSE(list.list->SetFreeformValue(L"Tempo", L"fast", false));
    EXPECT_FALSE(list.list->SetFreeformValue(L"Tempo", L"", true));
    EXPECT_TRUE(list.list->SetFreeformValue(L"Tempo", L"fast", true));
    EXPECT_EQ(Hex(list.Written()), Hex(Box("ilst", Freeform("org.other", "Mood", "tense") +
                                                       Freeform(kMean, "mood", "second") +
                                                       Freeform(kMean, "Tempo", "fast"))));
    // A new item's children come in the order mean, name, data, and it counts.
    C4DashesAtom* made = dynamic_cast<C4DashesAtom*>(list.list->GetChild(2));
    // Energy has been removed, so the new item is the third child, index 2.
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetChild(0)->GetCode(), KvFourCC("mean"));
    EXPECT_EQ(made->GetChild(1)->GetCode(), KvFourCC("name"));
    EXPECT_EQ(made->GetChild(2)->GetCode(), KvFourCC("data"));
    // The header, then mean with 16 characters, name with 5 and a data box of 16 + 4: 8 + 28 + 17
    // + 20 = 73.
    EXPECT_EQ(made->GetSize(), 8u + (12u + 16u) + (12u + 5u) + (16u + 4u));
}

} // namespace
