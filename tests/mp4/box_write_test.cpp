// Writing boxes: the size pass with its 64-bit header switch, boxes built in
// memory, the UITS payload texts and the debugging dump of single boxes.
#include "MP4TestSupport.h"

#include "mp4/CFREEAtom.h"
#include "mp4/CFTYPAtom.h"
#include "mp4/CMDATAtom.h"
#include "mp4/CMetaAtom.h"
#include "mp4/CUITSAtom.h"
#include "mp4/CUUIDAtom.h"
#include "mp4/CUdtaAtom.h"

using namespace mp4test;

namespace {

// The bytes of just the header that the box's size field calls for.
std::string HeaderOf(CAtom& atom)
{
    MemoryReader sink;
    sink.writable = true;
    CGeneralReader out;
    EXPECT_TRUE(out.AttachForWriting(&sink, false));
    atom.WriteHeader(out);
    out.Close(false);
    return sink.Bytes();
}

TEST(BoxWrite, SizesComeFromWhatTheBoxesHold)
{
    CUdtaAtom empty;
    EXPECT_EQ(empty.RecomputeSize(), 8u);
    CMetaAtom bare;
    EXPECT_EQ(bare.RecomputeSize(), 12u);

    CUdtaAtom two;
    CFREEAtom* a = new CFREEAtom(KvFourCC("aaaa"));
    a->SetPayload("12345678", 8);
    CFREEAtom* b = new CFREEAtom(KvFourCC("bbbb"));
    b->SetPayload("0123456789abcdef", 16);
    two.AddChild(a);
    two.AddChild(b);
    two.SetSize(1);
    EXPECT_EQ(two.RecomputeSize(), 48u);
    EXPECT_EQ(a->GetSize(), 16u);
    EXPECT_EQ(b->GetSize(), 24u);
    EXPECT_EQ(WriteOne(two), Box("udta", Box("aaaa", "12345678") + Box("bbbb", "0123456789abcdef")));
}

TEST(BoxWrite, LargeBoxesSwitchToTheLongHeaderOnSizeAlone)
{
    // Media data is never loaded, so a box of 2 GiB costs no memory here.
    struct Case
    {
        uint32_t declared;
        uint64_t size;
        std::string header;
        uint64_t parent;
    } cases[] = {
        {2147483646u, 2147483646u, BE32(2147483646u) + "mdat", 8 + 2147483646u + 8},
        {2147483647u, 2147483655u, BE32(1) + "mdat" + BE64(2147483655u), 8 + 2147483655u + 8},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<Tree> tree = ReadTree(BoxSized(c.declared + 8, "udta", BoxSized(c.declared, "mdat", "")));
        ASSERT_GE(tree->Count(), 1);
        CUdtaAtom* udta = static_cast<CUdtaAtom*>(tree->atoms[0]);
        ASSERT_EQ(udta->GetChildCount(), 1);
        CAtom* mdat = udta->GetChild(0);
        EXPECT_EQ(udta->RecomputeSize(), c.parent) << c.declared;
        EXPECT_EQ(mdat->GetSize(), c.size) << c.declared;
        EXPECT_EQ(Hex(HeaderOf(*mdat)), Hex(c.header)) << c.declared;
        EXPECT_EQ(Hex(HeaderOf(*udta)), Hex(BE32(1) + "udta" + BE64(c.parent))) << c.declared;
    }
}

TEST(BoxWrite, ASmallBoxWithALongHeaderIsWrittenShort)
{
    const std::string body(84, 'b');
    std::unique_ptr<Tree> tree = ReadTree(Box64("abcd", body));
    ASSERT_EQ(tree->Count(), 1);
    EXPECT_EQ(tree->atoms[0]->GetSize(), 100u);
    EXPECT_EQ(Hex(WriteAtoms(tree->atoms)), Hex(BE32(92) + "abcd" + body));
}

TEST(BoxWrite, WritingTwiceGivesTheSameBytes)
{
    const std::string file = Box("ftyp", "M4A " + BE32(0) + "M4A mp42") + Box("free", "") +
                             Box("mdat", std::string(300, 'm')) +
                             Box("udta", FullBox("meta", 0, 0,
                                                     FullBox("hdlr", 0, 0, BE32(0) + "mdirappl" + std::string(9, '\0')) +
                                                         Box("ilst", "")) +
                                             std::string(4, '\0')) +
                             Box("uuid", std::string(reinterpret_cast<const char*>(kUITSUUID), 16) + "x");
    std::unique_ptr<Tree> tree = ReadTree(file);
    ASSERT_EQ(tree->Count(), 5) << tree->error;
    bool complete = false;
    const std::string once = WriteAtoms(tree->atoms, &complete);
    EXPECT_TRUE(complete);
    EXPECT_EQ(Hex(once), Hex(file));
    EXPECT_EQ(Hex(WriteAtoms(tree->atoms)), Hex(once));
}

TEST(BoxWrite, NewFileTypeBoxAndItsMajorBrand)
{
    CFTYPAtom ftyp;
    EXPECT_EQ(WriteOne(ftyp), BE32(28) + "ftypmp42" + BE32(0) + "mp42isom" + std::string(4, '\0'));
    ftyp.SetMajorBrand(KvFourCC("M4A "));
    EXPECT_EQ(WriteOne(ftyp), BE32(32) + "ftypM4A " + BE32(0) + "M4A mp42isom" + std::string(4, '\0'));
    // A brand that is listed already only becomes the major brand.
    ftyp.SetMajorBrand(KvFourCC("isom"));
    EXPECT_EQ(ftyp.GetCompatibleBrands().GetCount(), 4);
    EXPECT_EQ(WriteOne(ftyp), BE32(32) + "ftypisom" + BE32(0) + "M4A mp42isom" + std::string(4, '\0'));
}

TEST(BoxWrite, PayloadTextsRoundTripAsUTF8)
{
    struct Case
    {
        const char* what;
        std::wstring text;
        std::string uuidPayload;  // even length
        std::string uitsPayload;  // terminated, a multiple of 8
    } cases[] = {
        {"odd length gets one zero byte", L"abc", std::string("abc\0", 4), std::string("abc\0\0\0\0\0", 8)},
        {"even length gets none", L"abcd", "abcd", std::string("abcd\0\0\0\0", 8)},
        {"two- and three-byte characters", L"\u00e9\u20ac", std::string("\xc3\xa9\xe2\x82\xac\0", 6),
         std::string("\xc3\xa9\xe2\x82\xac\0\0\0", 8)},
        {"a character above U+FFFF takes four bytes", L"a\U0001D11E", std::string("a\xf0\x9d\x84\x9e\0", 6),
         std::string("a\xf0\x9d\x84\x9e\0\0\0", 8)},
        {"seven characters and the terminator", L"abcdefg", std::string("abcdefg\0", 8),
         std::string("abcdefg\0", 8)},
    };
    for (const Case& c : cases)
    {
        CUUIDAtom uuid;
        EXPECT_TRUE(uuid.SetPayloadText(c.text.c_str()));
        EXPECT_EQ(Hex(Bytes(uuid.GetPayload())), Hex(c.uuidPayload)) << c.what;
        KvString back;
        EXPECT_TRUE(uuid.GetPayloadText(back)) << c.what;
        EXPECT_EQ(kvtest::W(back), c.text) << c.what;

        CUITSAtom uits;
        EXPECT_TRUE(uits.SetPayloadText(c.text.c_str()));
        EXPECT_EQ(Hex(Bytes(uits.GetPayload())), Hex(c.uitsPayload)) << c.what;
        EXPECT_TRUE(uits.GetPayloadText(back)) << c.what;
        EXPECT_EQ(kvtest::W(back), c.text) << c.what;
    }
    CUUIDAtom uuid;
    KvString text;
    EXPECT_FALSE(uuid.GetPayloadText(text));
    EXPECT_TRUE(uuid.SetPayloadText(L""));
    EXPECT_EQ(uuid.GetPayload().GetLength(), 0);
    char bytes[4] = {};
    EXPECT_FALSE(uuid.GetPayloadBytes(bytes, 4));
    EXPECT_TRUE(uuid.SetPayloadBytes("xyz", 3));
    EXPECT_EQ(Hex(Bytes(uuid.GetPayload())), Hex(std::string("xyz\0", 4)));
    EXPECT_TRUE(uuid.GetPayloadBytes(bytes, 2));
    EXPECT_EQ(std::string(bytes, 3), std::string("xy\0", 3));
}

TEST(BoxWrite, ABuiltUITSBoxReadsBack)
{
    const std::wstring payload = L"<uits:UITS>\u00e9\U0001F600</uits:UITS>";
    CUUIDAtom* built = new CUUIDAtom;
    built->SetExtendedType(kUITSUUID);
    built->SetPayloadText(payload.c_str());
    KvOwnedPtrArray<CAtom, false> atoms;
    atoms.Add(new CFREEAtom(KvFourCC("free")));
    atoms.Add(built);
    const std::string file = WriteAtoms(atoms);
    EXPECT_EQ(Hex(file.substr(8, 24)), Hex(BE32(uint32_t(file.size() - 8)) + "uuid" +
                                           std::string(reinterpret_cast<const char*>(kUITSUUID), 16)));
    std::unique_ptr<Tree> tree = ReadTree(file);
    ASSERT_EQ(tree->Count(), 2) << tree->error;
    CUUIDAtom* read = dynamic_cast<CUUIDAtom*>(tree->atoms[1]);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->HasExtendedType(kUITSUUID));
    KvString text;
    EXPECT_TRUE(read->GetPayloadText(text));
    EXPECT_EQ(kvtest::W(text), payload);
}

TEST(BoxWrite, CreatedBoxesJoinTheirContainer)
{
    CUdtaAtom udta;
    udta.AddChild(new CFREEAtom(KvFourCC("aaaa")));
    CMetaAtom* meta = CreateMetaAtom(&udta);
    ASSERT_EQ(udta.GetChildCount(), 2);
    EXPECT_EQ(udta.GetChild(1), meta);
    EXPECT_EQ(meta->GetParent(), &udta);
    EXPECT_EQ(meta->GetSize(), 12u);
    EXPECT_EQ(udta.GetSize(), 20u);
    CUITSAtom* uits = CreateUITSAtom(&udta);
    EXPECT_EQ(udta.GetChild(0), uits);
    EXPECT_EQ(udta.GetSize(), 28u);
    uits->SetPayloadText(L"abc");
    EXPECT_EQ(Hex(WriteOne(udta)), Hex(Box("udta", Box("uuid", std::string("abc\0\0\0\0\0", 8)) + Box("aaaa", "") +
                                                       FullBox("meta", 0, 0, ""))));
}

TEST(BoxWrite, DumpsOfSingleBoxes)
{
    CUUIDAtom uuid;
    uuid.SetExtendedType(kUITSUUID);
    uuid.SetPayloadBytes("\x0a\xff", 2);
    uuid.RecomputeSize();
    EXPECT_EQ(Printed(uuid, 0), "99454e27963a4b568e761db68c899cd4additional data Length: 2\n"
                                "  a ff \n"
                                " Atom: uuid\tPosition: 0, length=26 \n");
    CUITSAtom uits;
    uits.SetPayloadText(L"ab");
    uits.RecomputeSize();
    EXPECT_EQ(Printed(uits, 0, 1), " _UITS Length: 8\n"
                                   "   61 62 0 0 0 0 0 0 \n"
                                   "  Atom: uuid\tPosition: 0, length=16 \n");
    CMetaAtom meta;
    meta.SetVersion(1);
    meta.SetFlags(0xab);
    meta.AddChild(new CFREEAtom(KvFourCC("hdlr")));
    meta.RecomputeSize();
    const std::string quiet = "META\n"
                              " Atom: meta\tPosition: 0, length=20 \n"
                              "  FREE\n"
                              "   Atom: hdlr\tPosition: 0, length=8 \n";
    EXPECT_EQ(Printed(meta, 0), quiet);
    EXPECT_EQ(Printed(meta, 1), quiet + " Version: 1, Flags: ab\n");
}

} // namespace
