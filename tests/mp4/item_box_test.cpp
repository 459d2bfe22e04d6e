// The metadata item boxes as boxes: the data box and its payload, the
// user-data copyright box, freeform items with their mean and name texts,
// empty and copied items, and which class reads which code where. Every
// box read writes back as it was read.
#include "TagTestSupport.h"

#include "mp4/C4DashesAtom.h"
#include "mp4/CCopyrightAtom.h"
#include "mp4/CILSTAtom.h"
#include "mp4/CItemAtom.h"
#include "mp4/CItemKinds.h"
#include "mp4/CFreeformTextAtom.h"
#include "mp4/CTagDataAtom.h"

using namespace mp4test;

namespace {

// A reader that claims more bytes than it holds, for boxes larger than memory.
class SizedReader : public MemoryReader
{
public:
    // GetSize answers the claimed size while reads still draw on the bytes given, so a test can
    // stand a box of over 4 GiB on 84 bytes.
    SizedReader(const std::string& bytes, int64_t size) : MemoryReader(bytes), m_size(size) {}
    int64_t GetSize() override { return m_size; }

private:
    int64_t m_size;
};

// The one box of a file of one top-level box, as the class expected.
template <class T>
T* Only(const Tree& tree)
{
    return tree.Count() == 1 ? dynamic_cast<T*>(tree[0]) : nullptr;
}

// The first child of the first item of an item list read from bytes.
CAtom* FirstGrandchild(const Tree& tree)
{
    CContainerAtom* list = Only<CILSTAtom>(tree);
    CContainerAtom* item = list ? dynamic_cast<CContainerAtom*>(list->GetChild(0)) : nullptr;
    return item ? item->GetChild(0) : nullptr;
}

TEST(ItemBoxes, DataBoxesKeepTheirBytesAndSizes)
{
    struct Case
    {
        const char* what;
        std::string data;
        // Everything after version and flags counts, the 4-byte locale word included: "abc" gives
        // 4 + 3 = 7, a lone locale word gives 4.
        uint32_t payloadLength;
        uint32_t flags;
    } cases[] = {
        {"a text value", DataBox(1, "abc"), 7, 1},
        {"a body that ends after the flags", FullBox("data", 0, 21, ""), 0, 21},
        {"a locale word only", FullBox("data", 0, 0, BE32(0x12345678)), 4, 0},
        {"a version and a locale kept", FullBox("data", 2, 13, BE32(7) + "\xFF\xD8"), 6, 13},
    };
    for (const Case& c : cases)
    {
        const std::string list = Box("ilst", Box("\xA9" "nam", c.data));
        std::unique_ptr<Tree> tree = ReadTree(list);
        CTagDataAtom* data = dynamic_cast<CTagDataAtom*>(FirstGrandchild(*tree));
        ASSERT_NE(data, nullptr) << c.what << ": " << tree->error;
        EXPECT_EQ(data->GetPayloadLength(), c.payloadLength) << c.what;
        EXPECT_EQ(data->GetFlags(), c.flags) << c.what;
        EXPECT_EQ(Hex(WriteAtoms(tree->atoms)), Hex(list)) << c.what;
        // 12 is the 8-byte header plus 4 bytes of version and flags, so the text value makes a box
        // of 12 + 7 = 19 bytes.
        EXPECT_EQ(data->GetSize(), 12u + c.payloadLength) << c.what;
    }
}

TEST(ItemBoxes, PayloadOperationsMoveTheSizeField)
{
    CTagDataAtom data(0, CTagDataAtom::TypeInteger, nullptr);
    EXPECT_EQ(data.GetSize(), 12u);
    const KvByte value[5] = {0, 0, 0, 0, 1};
    data.SetPayload(value, 5);
    EXPECT_EQ(data.GetSize(), 17u);
    // Growing from 5 to 9 does not keep the old value: its last byte was 1, and all nine bytes
    // read back as zero.
    data.ResizePayload(9);
    EXPECT_EQ(data.GetSize(), 21u);
    EXPECT_EQ(Hex(std::string(reinterpret_cast<const char*>(data.GetPayload()), 9)), Hex(std::string(9, '\0')));
    const KvByte two[2] = {0x41, 0x42};
    // Offset 7 plus 2 bytes ends exactly at 9, the last range that fits. The next two calls would
    // both end at 10.
    data.CopyToPayload(7, two, 2);
    data.CopyToPayload(8, two, 2); // would pass the end: nothing
    data.CopyToPayload(9, two, 1);
    data.ResizePayload(3);
    EXPECT_EQ(data.GetSize(), 15u);
    // A and B stood at offsets 7 and 8 before the shrink to 3. Nine zeros here show that growing
    // again does not bring old bytes back.
    data.ResizePayload(9);
    EXPECT_EQ(Hex(std::string(reinterpret_cast<const char*>(data.GetPayload()), 9)), Hex(std::string(9, '\0')));
    data.CopyToPayload(7, two, 2);
    EXPECT_EQ(Hex(std::string(reinterpret_cast<const char*>(data.GetPayload()) + 7, 2)), "41 42");
    data.RecomputeSize();
    EXPECT_EQ(Hex(WriteOne(data)), Hex(FullBox("data", 0, 21, std::string(7, '\0') + "AB")));
}

TEST(ItemBoxes, TheDumpShowsThePayloadBytes)
{
    CTagDataAtom data(0, 1, nullptr);
    const KvByte bytes[6] = {0, 0, 0, 0, 0x41, 0x42};
    data.SetPayload(bytes, 6);
    // The dump's Length counts the payload, 4 bytes of locale and 2 of value, while length=18 is
    // the whole box, 12 + 6. Bytes print in hex without leading zeros.
    EXPECT_EQ(Printed(data, 1), "_DATA atom Length: 6\n  0 0 0 0 41 42 \n Atom: data\tPosition: 0, length=18 \n"
                                " Version: 0, Flags: 1\n");
    // Sizes nest: 4 + 8 payload bytes make a data box of 24, an item of 32 and a list of 40. Each
    // header takes 8 bytes, so the positions step 0, 8, 16.
    std::unique_ptr<Tree> tree = ReadTree(Box("ilst", Item("trkn", 0, BE32(5) + BE32(0))));
    EXPECT_EQ(Printed(*tree->atoms[0], 0),
              "ILST\n Atom: ilst\tPosition: 0, length=40 \n  _TRACK_NUM\n   Atom: trkn\tPosition: 8, length=32 \n"
              "    _DATA atom Length: 12\n      0 0 0 0 0 0 0 5 0 0 0 0 \n     Atom: data\tPosition: 16, length=24 \n");
}

TEST(ItemBoxes, DataBoxesTooLargeForTheirFieldOrTheFileAreRefused)
{
    // 4 GiB and more after the flags: the payload length has 32 bits.
    const std::string huge = BE32(1) + "data" + BE64(16 + 4 + (uint64_t(1) << 32)) + BE32(1);
    // A size field of 1 means that a 64-bit size follows the type, so this header has 16 bytes. 16
    // + 4 + 4294967296 gives the 4294967316 of the message; the payload alone is one more than 32
    // bits can hold.
    for (const auto& c : std::vector<std::pair<std::string, std::string>>{
             {huge + std::string(64, 'x'), "data atom of 4294967316 bytes is too large"},
             {FullBox("data", 0, 1, "abcdef").substr(0, 14), "Read past EOF"}})
    {
        const bool large = c.second != "Read past EOF";
        // The large case claims 2^32 + 84 bytes, more than the box needs, so the refusal comes
        // from the length field and not from the end of the file.
        MemoryReader* reader =
            large ? new SizedReader(c.first, int64_t(c.first.size()) + (int64_t(1) << 32)) : new MemoryReader(c.first);
        CGeneralReader stream;
        ASSERT_TRUE(stream.Attach(reader, true));
        CAtomHeader header;
        header.code = KvFourCC("data");
        header.parentCode = KvFourCC("\xA9" "nam");
        // The short one claims 18 bytes, of which the data holds 14.
        header.size = large ? 16 + 4 + (uint64_t(1) << 32) : 18;
        header.headerBytes = large ? 16 : 8;
        stream.Seek(header.headerBytes);
        uint64_t count = header.size - header.headerBytes;
        EXPECT_EQ(ErrorText([&] { CTagDataAtom data(stream, header, count); }), c.second);
        // The stream stands at the end of the box.
        EXPECT_EQ(stream.GetPosition(), header.size) << c.second;
    }
}

TEST(ItemBoxes, TheCopyrightBoxOfTheUserData)
{
    struct Case
    {
        const char* what;
        std::string body;
        unsigned language;
        std::string notice;
        // Empty when the box is written as it was read. The one-byte body is the exception: it
        // gains a zero language word, so a box of 13 bytes comes out as 15.
        std::string written;
    } cases[] = {
        {"language and notice", BE16(0x55C4) + std::string("(c) 2024\0", 9), 0x55C4, std::string("(c) 2024\0", 9), ""},
        {"one byte: a notice without a language", "x", 0, "x", BE16(0) + "x"},
        {"no notice", BE16(0x15C7), 0x15C7, "", ""},
    };
    for (const Case& c : cases)
    {
        const std::string box = FullBox("cprt", 0, 0, c.body);
        std::unique_ptr<Tree> tree = ReadTree(Box("udta", box));
        CContainerAtom* udta = Only<CContainerAtom>(*tree);
        CCopyrightAtom* cprt = udta ? dynamic_cast<CCopyrightAtom*>(udta->GetChild(0)) : nullptr;
        ASSERT_NE(cprt, nullptr) << c.what << tree->error;
        EXPECT_EQ(cprt->GetLanguage(), c.language) << c.what;
        // The stored zero byte stays part of the notice, 8 characters and 1 zero. The table gives
        // the length 9 because a plain literal would end before it.
        EXPECT_EQ(Bytes(cprt->GetNotice()), c.notice) << c.what;
        const std::string written = c.written.empty() ? box : FullBox("cprt", 0, 0, c.written);
        EXPECT_EQ(Hex(WriteAtoms(tree->atoms)), Hex(Box("udta", written))) << c.what;
    }
    // Created first in the user data; the text gets one zero byte, no limit.
    std::unique_ptr<Tree> tree = ReadTree(Box("udta", Box("free", "")));
    CContainerAtom* udta = Only<CContainerAtom>(*tree);
    CCopyrightAtom* made = CreateCopyrightAtom(udta);
    EXPECT_EQ(udta->GetChild(0), made);
    // 8 + 8 bytes were there before, the user data's header and the free box. The new box adds 12,
    // header plus version and flags; the language word is counted only once a text is set.
    EXPECT_EQ(udta->GetSize(), 16u + 12u);
    const std::string long300(300, 'c');
    EXPECT_TRUE(made->SetText(K(long300)));
    KvString text;
    EXPECT_TRUE(made->GetText(text));
    EXPECT_EQ(U(text), long300);
    EXPECT_EQ(Hex(WriteAtoms(tree->atoms)),
              Hex(Box("udta", FullBox("cprt", 0, 0, BE16(0) + long300 + std::string(1, '\0')) + Box("free", ""))));
    // 12 + 2 language bytes + 300 + 1 zero byte = 315. The position of a box made here is 0.
    EXPECT_EQ(Printed(*made, 0), "_COPYRIGHT\n Atom: cprt\tPosition: 0, length=315 \n");
}

TEST(ItemBoxes, FreeformTexts)
{
    std::unique_ptr<Tree> tree = ReadTree(Box("ilst", Freeform(std::string("com.apple.iTunes"), "iTunNORM", "abc")));
    CContainerAtom* item = dynamic_cast<C4DashesAtom*>(Only<CILSTAtom>(*tree)->GetChild(0));
    ASSERT_NE(item, nullptr);
    KvString text;
    EXPECT_TRUE(item->GetMeanText(text));
    EXPECT_EQ(U(text), "com.apple.iTunes");
    EXPECT_TRUE(item->GetNameText(text));
    EXPECT_EQ(U(text), "iTunNORM");
    // The same text in other letters is no change; another text keeps the length.
    EXPECT_FALSE(item->SetDataText(L"ABC"));
    EXPECT_TRUE(item->GetDataText(text));
    EXPECT_EQ(U(text), "abc");
    EXPECT_TRUE(item->SetDataText(L"abd"));
    EXPECT_EQ(dynamic_cast<CTagDataAtom*>(item->GetChild(2))->GetPayloadLength(), 7u);

    // Texts are cut at 255 bytes after the last whole character.
    C4DashesAtom made;
    const std::string ascii(300, 'a');
    const std::string euros = std::string(84, 'a') + [] {
        std::string e;
        for (int i = 0; i < 60; ++i)
            e += "\xE2\x82\xAC";
        return e;
    }(); // 84 + 180 bytes: the cut at 255 falls inside a euro sign
    EXPECT_TRUE(made.SetDataText(K(ascii)));
    // 8 for the item, 16 for the data box with its locale word, and 255 of the 300 letters.
    EXPECT_EQ(made.GetSize(), 8u + 16u + 255u);
    EXPECT_TRUE(made.SetNameText(K(euros)));
    EXPECT_TRUE(made.SetMeanText(L""));
    ASSERT_EQ(made.GetChildCount(), 3);
    // Children stand in the order in which they were set, so data comes first here and the empty
    // mean is child 2.
    EXPECT_EQ(made.GetChild(0)->GetCode(), KvFourCC("data"));
    EXPECT_EQ(dynamic_cast<CTagDataAtom*>(made.GetChild(0))->GetFlags(), 1u);
    EXPECT_TRUE(made.GetDataText(text));
    EXPECT_EQ(U(text), ascii.substr(0, 255));
    EXPECT_TRUE(made.GetNameText(text));
    // 84 + 57 * 3 = 255: the 57 whole euro signs that fit take 171 bytes.
    EXPECT_EQ(U(text), euros.substr(0, 84 + 171));
    // An empty mean is the 4 zero bytes alone; its text is empty.
    EXPECT_EQ(made.GetChild(2)->GetSize(), 12u);
    // Setting the empty mean answered true because the box was added, yet reading it answers false
    // because there is no text in it.
    EXPECT_FALSE(made.GetMeanText(text));
    // The name box has no locale word, so it takes 12 + 255 where the data box takes 16 + 255.
    EXPECT_EQ(made.GetSize(), 8u + (16u + 255u) + (12u + 255u) + 12u);
    EXPECT_FALSE(C4DashesAtom().SetDataText(L""));
}

TEST(ItemBoxes, FreeformChildTextsThatAreNotThere)
{
    struct Case
    {
        const char* what;
        std::string children;
        // Null means that the getter must answer false and leave the text empty. A name of only 4
        // bytes has no room for a text after its version and flags.
        const char* mean;
        const char* name;
    } cases[] = {
        {"no children", "", nullptr, nullptr},
        {"a name of 4 bytes", FullBox("name", 0, 0, ""), nullptr, nullptr},
        {"a mean with a zero byte", FullBox("mean", 0, 0, std::string("com\0tail", 8)), "com", nullptr},
        {"version bytes that are not zero", Box("name", "\x01\x02\x03\x04iTunSMPB"), nullptr, "iTunSMPB"},
    };
    for (const Case& c : cases)
    {
        const std::string list = Box("ilst", Box("----", c.children));
        std::unique_ptr<Tree> tree = ReadTree(list);
        CContainerAtom* item = dynamic_cast<C4DashesAtom*>(Only<CILSTAtom>(*tree)->GetChild(0));
        ASSERT_NE(item, nullptr) << c.what;
        KvString text;
        EXPECT_EQ(item->GetMeanText(text), c.mean != nullptr) << c.what;
        EXPECT_EQ(U(text), c.mean ? c.mean : "") << c.what;
        EXPECT_EQ(item->GetNameText(text), c.name != nullptr) << c.what;
        // In the zero-byte case the string still holds "com" from the mean, so this also shows
        // that a getter that fails empties it.
        EXPECT_EQ(U(text), c.name ? c.name : "") << c.what;
        EXPECT_FALSE(item->GetDataText(text)) << c.what;
        EXPECT_EQ(Hex(WriteAtoms(tree->atoms)), Hex(list)) << c.what;
    }
}

TEST(ItemBoxes, FreeformDumps)
{
    std::unique_ptr<Tree> tree = ReadTree(Box("ilst", Box("----", FullBox("mean", 0, 0, "c") + Box("name", "n"))));
    // Length counts the whole body here, version and flags included: 5 for the mean, 1 for a name
    // too short to have them. The name starts at 16 + 13 = 29.
    EXPECT_EQ(Printed(*tree->atoms[0], 0), "ILST\n Atom: ilst\tPosition: 0, length=38 \n"
                                           "  _4DASHES\n   Atom: ----\tPosition: 8, length=30 \n"
                                           "    _MEAN Length: 5\n      0 0 0 0 63 \n     Atom: mean\tPosition: 16, length=13 \n"
                                           "    __NAME Length: 1\n      6e \n     Atom: name\tPosition: 29, length=9 \n");
}

TEST(ItemBoxes, NewAndCopiedItems)
{
    // A new item is its header alone until it gets a value.
    CNameAtom name(nullptr);
    EXPECT_EQ(name.GetSize(), 8u);
    EXPECT_EQ(Hex(WriteOne(name)), Hex(Box("\xA9" "nam", "")));
    // One value byte: the data box holds the locale word and the byte.
    CCompilationAtom flag(nullptr);
    EXPECT_TRUE(flag.SetText(L"1"));
    EXPECT_EQ(flag.GetDataAtom()->GetSize(), 17u);
    EXPECT_EQ(Hex(WriteOne(flag)), Hex(Item("cpil", 21, "\x01")));

    // Two data boxes are kept and written back; the first is the value.
    const std::string two = Box("ilst", Box("\xA9" "ART", DataBox(1, "first") + DataBox(1, "second")));
    std::unique_ptr<Tree> tree = ReadTree(two);
    CTagAtomBase* item = dynamic_cast<CTagAtomBase*>(Only<CILSTAtom>(*tree)->GetChild(0));
    ASSERT_NE(item, nullptr);
    KvString text;
    EXPECT_TRUE(item->GetText(text));
    EXPECT_EQ(U(text), "first");
    EXPECT_EQ(Hex(WriteAtoms(tree->atoms)), Hex(two));

    // Copies keep their class; only the lyrics have no length limit.
    int count = 0;
    const CItemKind* kinds = KvGetItemKinds(count);
    ASSERT_EQ(count, 39);
    CILSTAtom list(nullptr);
    for (int i = 0; i < count; ++i)
    {
        // cprt is the only kind allowed to have no create function; another kind without one fails
        // the check.
        if (!kinds[i].create)
        {
            EXPECT_EQ(kinds[i].code, KvFourCC("cprt"));
            continue;
        }
        std::unique_ptr<CTagAtomBase> made(kinds[i].create(&list));
        std::unique_ptr<CAtom> copy(made->Clone(nullptr));
        // typeid looks at the object itself, so a class whose Clone was inherited and built its
        // base would fail here.
        EXPECT_EQ(typeid(*copy), typeid(*made)) << kinds[i].label;
        EXPECT_EQ(copy->GetCode(), kinds[i].code) << kinds[i].label;
        if (CStringTagAtomBase* textItem = dynamic_cast<CStringTagAtomBase*>(copy.get()))
        {
            EXPECT_EQ(textItem->HasLengthLimit(), kinds[i].code != KvFourCC("\xA9" "lyr")) << kinds[i].label;
        }
        EXPECT_EQ(Printed(*made, 0).substr(0, strlen(kinds[i].label)), kinds[i].label);
    }
}

TEST(ItemBoxes, ItemClassesOnlyUnderTheItemList)
{
    const std::string nam = Item("\xA9" "nam", 1, "x");
    struct Case
    {
        const char* what;
        std::string bytes;
        bool typed;
    } cases[] = {
        {"an item under ilst", Box("ilst", nam), true},
        {"an item under udta", Box("udta", nam), false},
        {"an item at the top level", nam, false},
        {"a freeform item under udta", Box("udta", Freeform("m", "n", "v")), false},
        {"cprt under ilst", Box("ilst", Item("cprt", 1, "c")), true},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<Tree> tree = ReadTree(c.bytes);
        ASSERT_EQ(tree->Count(), 1) << c.what;
        CAtom* box = tree->atoms[0];
        // For a container the first child is the one to judge; a top-level box that is no
        // container is judged itself.
        if (CContainerAtom* container = dynamic_cast<CContainerAtom*>(box))
            box = container->GetChild(0);
        // Two casts, because the freeform item has its own class apart from the one the other
        // items share.
        EXPECT_EQ(dynamic_cast<CTagAtomBase*>(box) != nullptr || dynamic_cast<C4DashesAtom*>(box) != nullptr, c.typed)
            << c.what;
        EXPECT_EQ(Hex(WriteAtoms(tree->atoms)), Hex(c.bytes)) << c.what;
    }
    // Under "ilst", "cprt" is a text item, not the user data's box.
    std::unique_ptr<Tree> tree = ReadTree(Box("ilst", Item("cprt", 1, "c")));
    EXPECT_NE(dynamic_cast<CCopyrightAtom2*>(Only<CILSTAtom>(*tree)->GetChild(0)), nullptr);
}

} // namespace
