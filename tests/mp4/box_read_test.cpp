// Reading boxes: the header rules at the top level and inside a parent, the
// code table and its parent-dependent codes, boxes that leave body bytes
// unread (with their log lines), and sizes that must not be believed.
#include "MP4TestSupport.h"

#include "mp4/CAtomRegistry.h"
#include "mp4/CCopyrightAtom.h"
#include "mp4/CFREEAtom.h"
#include "mp4/CFTYPAtom.h"
#include "mp4/CMDATAtom.h"
#include "mp4/CMetaAtom.h"
#include "mp4/CUUIDAtom.h"
#include "mp4/CUdtaAtom.h"
#include "runtime/CLogManager.h"
#include "runtime/KvLog.h"

using namespace mp4test;

namespace {

// The class a box was read as.
std::string Kind(const CAtom* atom)
{
    // Null has an answer of its own, so a missing child shows up as a word in a comparison instead
    // of crashing it.
    if (!atom)
        return "none";
    if (dynamic_cast<const CFTYPAtom*>(atom))
        return "ftyp";
    if (dynamic_cast<const CMDATAtom*>(atom))
        return "mdat";
    if (dynamic_cast<const CUdtaAtom*>(atom))
        return "udta";
    if (dynamic_cast<const CMetaAtom*>(atom))
        return "meta";
    if (dynamic_cast<const CUUIDAtom*>(atom))
        return "uuid";
    if (dynamic_cast<const CCopyrightAtom*>(atom))
        return "cprt";
    // Classes derived from CFREEAtom, such as CProbeAtom below, also answer "raw"; telling those
    // apart needs a cast of its own.
    if (dynamic_cast<const CFREEAtom*>(atom))
        return "raw";
    return "other";
}

std::string CodeOf(const CAtom* atom)
{
    std::string code;
    for (int i = 0; i < 4; ++i)
        code += KvFourCCChar(atom->GetCode(), i);
    return code;
}

// The children of a container as "code:kind" words.
std::string Children(const CAtom* atom)
{
    // A box that is not a container gives a null pointer, which ends the loop at once. Raw boxes
    // therefore answer with an empty string, the same as a container without children.
    const CContainerAtom* box = dynamic_cast<const CContainerAtom*>(atom);
    std::string out;
    for (int i = 0; box && i < box->GetChildCount(); ++i)
        out += (out.empty() ? "" : " ") + CodeOf(box->GetChild(i)) + ":" + Kind(box->GetChild(i));
    return out;
}

// At 8 bytes this is the smallest box, and the positions expected below count on it: whatever
// follows it in a file starts at offset 8.
const std::string kFree = Box("free", "");

// A size of 0, or one smaller than its own header, ends the scan without an error and puts the
// stream back at the header. Data that runs out is an error instead. In the third row the first
// box takes 16 + 5 = 21 bytes and the free box 8, so the scan ends at 29. The two last rows differ
// because a raw box has to read its body, while an mdat is kept although its body is cut off.
TEST(BoxRead, TopLevelHeaders)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        int boxes;
        const char* error;
        uint64_t position;  // where the scan left the stream
    } cases[] = {
        {"size 0 ends the list where it stands", kFree + BoxSized(0, "free", "") + kFree, 1, "", 8},
        {"size 5 is refused, the stream back at its header", kFree + BoxSized(5, "abcd", "xxxxxxxx"), 1, "", 8},
        {"size 1 with a 64-bit size", Box64("abcd", "hello") + kFree, 2, "", 29},
        {"a 64-bit size below its own header", kFree + Box64Sized(15, "abcd", "1234567"), 1, "", 8},
        {"a 64-bit size of 0", Box64Sized(0, "free", "") + kFree, 0, "", 0},
        {"a header cut short", kFree + BE32(8) + "ab", 1, "Read past EOF", 14},
        {"a raw box past the end of the data", BoxSized(100, "abcd", "xyz"), 0, "Read past EOF", 8},
        {"an mdat past the end is taken as read", BoxSized(100, "mdat", "xyz"), 1, "Read past EOF", 0},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<Tree> tree = ReadTree(c.bytes);
        EXPECT_EQ(tree->Count(), c.boxes) << c.what;
        EXPECT_EQ(tree->error, c.error) << c.what;
        // Where the scan failed, the stream may stand anywhere within the broken box, so the
        // position in those rows is not compared.
        if (!*c.error)
        {
            EXPECT_EQ(tree->source.stream.GetPosition(), c.position) << c.what;
        }
    }
    // The 64-bit box counts its 16-byte header and its body.
    std::unique_ptr<Tree> tree = ReadTree(Box64("abcd", "hello"));
    ASSERT_EQ(tree->Count(), 1);
    EXPECT_EQ(tree->atoms[0]->GetSize(), 21u);
    EXPECT_EQ(static_cast<CFREEAtom*>(tree->atoms[0])->GetPayloadLength(), 5u);
}

// Inside a parent a bad child header ends the child list but not the scan, and it sets no error.
// In the first row 10 bytes are left after the free box, too few for a child that claims 100. In
// the third row the size of 0 comes first, so even the good free box behind it is not read.
TEST(BoxRead, ChildHeadersThatDoNotFitTheirParent)
{
    // This box proves that the scan took up again exactly at the parent's end; a skip off by a few
    // bytes would read a garbled header here.
    const std::string next = Box("skip", "x");
    struct Case
    {
        const char* what;
        std::string body;
        const char* children;
    } cases[] = {
        {"a child larger than the parent", kFree + BoxSized(100, "abcd", "xx"), "free:raw"},
        {"a child of size 5", kFree + BoxSized(5, "abcd", "xxxx"), "free:raw"},
        {"a child of size 0", BoxSized(0, "abcd", "") + kFree, ""},
        {"a 64-bit child size above the parent", Box64Sized(1000, "abcd", "12345678"), ""},
        {"a 64-bit child size below 16", Box64Sized(8, "abcd", "12345678") + kFree, ""},
        {"a 64-bit header with no room for its size", kFree + BE32(1) + "abcd", "free:raw"},
        {"a 64-bit child that fits", Box64("abcd", "12") + kFree, "abcd:raw free:raw"},
    };
    for (const Case& c : cases)
    {
        // The rest of the parent's body is skipped; the box after it reads.
        std::unique_ptr<Tree> tree = ReadTree(Box("udta", c.body) + next);
        ASSERT_EQ(tree->Count(), 2) << c.what << ": " << tree->error;
        EXPECT_EQ(Children(tree->atoms[0]), c.children) << c.what;
        // The parent's size includes the skipped bytes, so it matches the size in its header, not
        // the sum of the children that were read.
        EXPECT_EQ(tree->atoms[0]->GetSize(), 8 + c.body.size()) << c.what;
        EXPECT_EQ(CodeOf(tree->atoms[1]), "skip") << c.what;
    }
}

TEST(BoxRead, TheSkippedRestOfABodyCountsFromTheRefusedHeader)
{
    // The reader misses the seek back to the refused child header; the rest
    // of the parent is still skipped from where that header starts.
    const std::string file = Box("udta", kFree + BoxSized(100, "abcd", "xx")) + Box("skip", "x");
    // The tree is built by hand because missSeekTo has to be set before the scan starts.
    std::unique_ptr<Tree> tree(new Tree(file));
    // Offset 16 is where the refused header begins: 8 bytes of udta header and 8 of the free box.
    // The parent ends at 26, so 10 bytes remain from there. Counted from 24, just past the refused
    // header, the same 10 bytes would lead to 34 and miss the next box.
    tree->source.reader->missSeekTo = 16;
    ScanTopLevel(tree->source.stream, tree->atoms, tree->error);
    ASSERT_EQ(tree->Count(), 2) << tree->error;
    EXPECT_EQ(Children(tree->atoms[0]), "free:raw");
    EXPECT_EQ(CodeOf(tree->atoms[1]), "skip");
    EXPECT_EQ(tree->atoms[1]->GetPosition(), 26u);
}

// A test class that reads only part of its body, or more than all of it.
class CPartialAtom : public CAtom
{
public:
    // Follows the contract of a reading constructor: m_size grows by what was read and count falls
    // by as much, so CAtom::Read can tell what is left. The count is unsigned, so for a 2-byte
    // body it wraps, and the log shows the difference as -2.
    CPartialAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count) : CAtom(header)
    {
        stream.Skip(4);
        m_size += 4;
        count -= 4;
    }
    // These boxes are only read, never copied, so no test reaches this null.
    CAtom* Clone(CContainerAtom*) const override { return nullptr; }
};

class BoxReadLog : public MP4Test
{
protected:
    void SetUp() override
    {
        MP4Test::SetUp();
        m_manager.reset(new CLogManager);
        // The item is made while the manager exists, and TearDown drops it first. The members are
        // declared in the same order, so their own destruction would also take the item before the
        // manager.
        m_lines.reset(new CLogToStringItem(256));
    }
    void TearDown() override
    {
        m_lines.reset();
        m_manager.reset();
    }
    // The logged messages of CAtom::Read, without stamp and type.
    std::vector<std::string> Lines()
    {
        // A line without the mark is kept whole instead of dropped, so an unexpected log message
        // breaks the comparison and appears in its output.
        std::vector<std::string> out;
        const KvStringArray& lines = m_lines->GetLines();
        for (int i = 0; i < lines.GetCount(); ++i)
        {
            std::string line = kvtest::Narrow(lines[i]);
            const std::string mark = "Import: CAtom::Read: ";
            const size_t at = line.find(mark);
            out.push_back(at == std::string::npos ? line : line.substr(at + mark.size()));
            while (!out.back().empty() && (out.back().back() == '\n' || out.back().back() == '\r'))
                out.back().pop_back();
        }
        return out;
    }

    std::unique_ptr<CLogManager> m_manager;
    std::unique_ptr<CLogToStringItem> m_lines;
};

TEST_F(BoxReadLog, UnreadBodyBytesFailTheBoxAndAreLogged)
{
    // This row is what sends "part" boxes to CPartialAtom; without it they would be raw boxes that
    // take their whole body and leave nothing over.
    ExtraRows rows({CAtomRow("part", &KvReadAtom<CPartialAtom>)});
    // The size in the message counts the bytes read so far, not the declared size: 12 for the meta
    // header with version and flags plus 11 for hdlr gives 23, with 4 left over. Leftover bytes
    // are dumped in hex, one a line, with the character added when it is printable. In the last
    // row the free box gives the overrun two bytes to run into, so the count is what fails and not
    // the end of the data.
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* error;
        std::vector<std::string> dump;
    } cases[] = {
        {"four zero bytes after the last child", FullBox("meta", 0, 0, Box("hdlr", "abc") + std::string(4, '\0')),
         "CAtom::Read Expected empty size 4, Pos 0, Size 23, meta\n",
         {"0", "0", "0", "0"}},
        {"printable bytes show their character", Box("meta", std::string(4, '\0') + "AB\x01"),
         "CAtom::Read Expected empty size 3, Pos 0, Size 12, meta\n",
         {"41 A", "42 B", "1"}},
        {"at most 24 bytes are shown", Box("part", std::string(4, 'p') + std::string(30, '~')),
         "CAtom::Read Expected empty size 30, Pos 0, Size 12, part\n",
         std::vector<std::string>(24, "7e ~")},
        {"a box that read past its body", Box("part", "zz") + kFree,
         "CAtom::Read Expected empty size -2, Pos 0, Size 12, part\n",
         {}},
    };
    for (const Case& c : cases)
    {
        // One log item serves all the rows, so the lines of the row before must go first.
        m_lines->GetLines().RemoveAll();
        std::unique_ptr<Tree> tree = ReadTree(c.bytes);
        // The failed box is not kept, and the scan stops there: in the last row the free box is
        // not read either.
        EXPECT_EQ(tree->Count(), 0) << c.what;
        EXPECT_EQ(tree->error, c.error) << c.what;
        std::vector<std::string> expected = c.dump;
        std::string first = c.error;
        // The error text ends in a newline, which Lines strips from the logged form; it has to go
        // here too before the two can match.
        first.pop_back();
        expected.insert(expected.begin(), first);
        EXPECT_EQ(Lines(), expected) << c.what;
    }
}

TEST(BoxRead, TheCodeTableAndItsParents)
{
    // The hex escape ends at n, which is not a hex digit. Before a letter from a to f the literal
    // has to be split, as is done for the day item further down.
    const std::string nam = "\xA9nam";
    // The same code can give different classes: cprt is typed under udta but raw under meta. A raw
    // box does not look into its body, so tapt and the top-level alac list no children although
    // they contain a box.
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* kind;
        const char* children;
    } cases[] = {
        {"ftyp", Box("ftyp", "M4A " + BE32(0)), "ftyp", ""},
        {"mdat", Box("mdat", "data"), "mdat", ""},
        {"free", Box("free", "f"), "raw", ""},
        {"skip", Box("skip", "s"), "raw", ""},
        {"wide", Box("wide", ""), "raw", ""},
        {"tapt", Box("tapt", Box("clef", "")), "raw", ""},
        {"udta", Box("udta", kFree), "udta", "free:raw"},
        {"meta", FullBox("meta", 0, 0, kFree), "meta", "free:raw"},
        {"uuid", Box("uuid", std::string(16, 'u')), "uuid", ""},
        {"an unknown code", Box("abcd", "1"), "raw", ""},
        {"alac at the top level", Box("alac", Box("alac", "")), "raw", ""},
        {"alac and cprt under udta", Box("udta", Box("alac", "") + FullBox("cprt", 0, 0, BE16(0x55C4) + "(c)\0")),
         "udta", "alac:raw cprt:cprt"},
        {"cprt under meta", FullBox("meta", 0, 0, Box("cprt", "")), "meta", "cprt:raw"},
        {"an item code under udta", Box("udta", Box(nam, BE32(1))), "udta", "\xA9nam:raw"},
        {"meta inside udta", Box("udta", FullBox("meta", 0, 0, "")), "udta", "meta:meta"},
        {"uuid inside udta", Box("udta", Box("uuid", std::string(16, 'u'))), "udta", "uuid:uuid"},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<Tree> tree = ReadTree(c.bytes);
        ASSERT_EQ(tree->Count(), 1) << c.what << ": " << tree->error;
        EXPECT_EQ(Kind(tree->atoms[0]), c.kind) << c.what;
        EXPECT_EQ(Children(tree->atoms[0]), c.children) << c.what;
        // Every box, typed or raw, writes back as it was read.
        EXPECT_EQ(Hex(WriteAtoms(tree->atoms)), Hex(c.bytes)) << c.what;
    }
}

// A probe class for rows the built-in table does not have yet.
class CProbeAtom : public CFREEAtom
{
public:
    // The base class reads the body, so the box leaves nothing over. The parent code is kept
    // because it is part of the header, which is gone once the box has been read.
    CProbeAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
        : CFREEAtom(stream, header, count), parentCode(header.parentCode)
    {
    }
    uint32_t parentCode;
};

class COtherProbeAtom : public CProbeAtom
{
public:
    using CProbeAtom::CProbeAtom;
};

TEST(BoxRead, ARowForTheParentWinsOverARowForAnyParent)
{
    // The general row for prob stands before the one for meta, so a lookup that stopped at the
    // first match would give CProbeAtom in both places. The alac row names udta alone; under meta
    // and at the top level it must not apply.
    ExtraRows rows({CAtomRow("alac", "udta", &KvReadAtom<CProbeAtom>),
                    CAtomRow("prob", &KvReadAtom<CProbeAtom>),
                    CAtomRow("prob", "meta", &KvReadAtom<COtherProbeAtom>)});
    const std::string file = Box("alac", "") + Box("udta", Box("alac", "") + Box("prob", "")) +
                             FullBox("meta", 0, 0, Box("alac", "") + Box("prob", "")) + Box("prob", "");
    std::unique_ptr<Tree> tree = ReadTree(file);
    ASSERT_EQ(tree->Count(), 4) << tree->error;
    // The cast is unchecked, so top may only be 1 or 2, the udta and the meta box.
    auto child = [&](int top, int index) { return static_cast<CContainerAtom*>(tree->atoms[top])->GetChild(index); };
    EXPECT_EQ(Kind(tree->atoms[0]), "raw");
    EXPECT_EQ(dynamic_cast<CProbeAtom*>(tree->atoms[0]), nullptr);
    ASSERT_NE(dynamic_cast<CProbeAtom*>(child(1, 0)), nullptr);
    EXPECT_EQ(dynamic_cast<CProbeAtom*>(child(1, 0))->parentCode, KvFourCC("udta"));
    // A COtherProbeAtom also passes the cast to CProbeAtom, so the derived class has to be ruled
    // out before the next check means that the general row was used.
    EXPECT_EQ(dynamic_cast<COtherProbeAtom*>(child(1, 1)), nullptr);
    ASSERT_NE(dynamic_cast<CProbeAtom*>(child(1, 1)), nullptr);
    EXPECT_EQ(dynamic_cast<CProbeAtom*>(child(2, 0)), nullptr);
    EXPECT_NE(dynamic_cast<COtherProbeAtom*>(child(2, 1)), nullptr);
    ASSERT_NE(dynamic_cast<CProbeAtom*>(tree->atoms[3]), nullptr);
    // A box without a parent gets the TopLevel value as its parent code.
    EXPECT_EQ(dynamic_cast<CProbeAtom*>(tree->atoms[3])->parentCode, uint32_t(CAtomRow::TopLevel));
}

TEST(BoxRead, FullBoxesAndTheirShortBodies)
{
    // A full box of 10 bytes: version and flags 0, its 2 bytes skipped.
    std::unique_ptr<Tree> tree = ReadTree(Box("meta", "\x05\x06") + kFree);
    ASSERT_EQ(tree->Count(), 2) << tree->error;
    CMetaAtom* meta = dynamic_cast<CMetaAtom*>(tree->atoms[0]);
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(meta->GetVersion(), 0);
    EXPECT_EQ(meta->GetFlags(), 0u);
    EXPECT_EQ(meta->GetSize(), 10u);
    EXPECT_EQ(meta->GetChildCount(), 0);
    // The next box starts at 8 + 2 = 10: the two bytes too few for a version and flags are passed
    // over, not read as part of the next header.
    EXPECT_EQ(tree->atoms[1]->GetPosition(), 10u);

    tree = ReadTree(FullBox("meta", 2, 0x0A0B0C, kFree));
    ASSERT_EQ(tree->Count(), 1) << tree->error;
    meta = dynamic_cast<CMetaAtom*>(tree->atoms[0]);
    EXPECT_EQ(meta->GetVersion(), 2);
    // The word after the header is split: its top byte is the version, its low 24 bits the flags.
    EXPECT_EQ(meta->GetFlags(), 0x0A0B0Cu);
    EXPECT_EQ(meta->GetChildCount(), 1);
}

TEST(BoxRead, FileTypeBoxes)
{
    std::string brands101;
    // Each brand takes four bytes, so 101 of them make 404, and dropping the first four below
    // leaves exactly 100, the largest number accepted.
    for (int i = 0; i < 101; ++i)
        brands101 += "mp42";
    // Header, major brand and minor version take 16 bytes, and what follows must be whole
    // four-byte brands. 22 bytes leave 2 over; 12 bytes end before the minor version. Both give
    // the same error.
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* error;
        int brands;
    } cases[] = {
        {"20 bytes, one brand", Box("ftyp", "M4A " + BE32(0) + "M4A "), "", 1},
        {"16 bytes, no brand", Box("ftyp", "M4A " + BE32(0)), "", 0},
        {"22 bytes", Box("ftyp", "M4A " + BE32(0) + "M4A " + "ab"), "In FTYP, non zero size", 0},
        {"12 bytes", Box("ftyp", "M4A ") + kFree, "In FTYP, non zero size", 0},
        {"100 brands", Box("ftyp", "M4A " + BE32(0) + brands101.substr(4)), "", 100},
        {"420 bytes, 101 brands", Box("ftyp", "M4A " + BE32(0) + brands101), "ftyp compatible brands out of range", 0},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<Tree> tree = ReadTree(c.bytes);
        EXPECT_EQ(tree->error, c.error) << c.what;
        if (*c.error)
            continue;
        ASSERT_EQ(tree->Count(), 1) << c.what;
        CFTYPAtom* ftyp = dynamic_cast<CFTYPAtom*>(tree->atoms[0]);
        ASSERT_NE(ftyp, nullptr) << c.what;
        EXPECT_EQ(ftyp->GetMajorBrand(), KvFourCC("M4A ")) << c.what;
        EXPECT_EQ(ftyp->GetCompatibleBrands().GetCount(), c.brands) << c.what;
        EXPECT_EQ(Hex(WriteAtoms(tree->atoms)), Hex(c.bytes)) << c.what;
    }
}

TEST(BoxRead, UuidAndUserDataBoxes)
{
    // The extended type takes 16 bytes, so 15 is the largest body that is still too short.
    std::unique_ptr<Tree> tree = ReadTree(Box("uuid", std::string(15, 'u')));
    EXPECT_EQ(tree->error, "uuid atom must have larger size");

    const std::string type(reinterpret_cast<const char*>(kUITSUUID), 16);
    tree = ReadTree(Box("uuid", type) + Box("uuid", type + "payload!"));
    ASSERT_EQ(tree->Count(), 2) << tree->error;
    CUUIDAtom* empty = dynamic_cast<CUUIDAtom*>(tree->atoms[0]);
    CUUIDAtom* full = dynamic_cast<CUUIDAtom*>(tree->atoms[1]);
    // 8 bytes of header and 16 of type: a uuid box may end there, with an empty payload.
    EXPECT_EQ(empty->GetSize(), 24u);
    EXPECT_TRUE(empty->HasExtendedType(kUITSUUID));
    EXPECT_EQ(empty->GetPayload().GetLength(), 0);
    KvString text;
    EXPECT_TRUE(full->GetPayloadText(text));
    EXPECT_EQ(kvtest::Narrow(text), "payload!");

    // Trailing bytes of a user-data box are kept and counted.
    const std::string udta = Box("udta", Box("\xA9" "day", "2024") + std::string(4, '\0'));
    tree = ReadTree(udta);
    ASSERT_EQ(tree->Count(), 1) << tree->error;
    CUdtaAtom* box = dynamic_cast<CUdtaAtom*>(tree->atoms[0]);
    EXPECT_EQ(box->GetTrailingBytes().GetLength(), 4);
    // 8 for the header, 12 for the item and 4 trailing bytes. Four bytes left over fail a meta
    // box, but udta keeps them, which lets the box write back unchanged.
    EXPECT_EQ(box->GetSize(), 24u);
    EXPECT_EQ(Hex(WriteAtoms(tree->atoms)), Hex(udta));
}

TEST(BoxRead, SizesBeyondTheDataTakeNoMemory)
{
    // Each would ask for gigabytes if the size were believed.
    const std::string type(16, 'u');
    // In the last row the one child reads normally; the body then claims to go on where there is
    // no more data. An mdat would not belong here, since it is kept as a box even when its body is
    // missing.
    struct Case
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"raw box", BoxSized(0xFFFFFFF0u, "abcd", "x")},
        {"raw box with a 64-bit size", Box64Sized(uint64_t(1) << 50, "abcd", "x")},
        {"uuid payload", Box64Sized(uint64_t(1) << 40, "uuid", type + "x")},
        {"udta with a huge body", Box64Sized(uint64_t(1) << 45, "udta", Box("abcd", ""))},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<Tree> tree = ReadTree(c.bytes);
        EXPECT_EQ(tree->error, "Read past EOF") << c.what;
    }
}

TEST(BoxRead, DeepNestingFailsCleanly)
{
    // Builds from the inside out, starting with one empty box and wrapping it levels - 1 times, so
    // nest(3) is three boxes of 8, 16 and 24 bytes.
    auto nest = [](int levels) {
        std::string box = Box("udta", "");
        for (int i = 1; i < levels; ++i)
            box = Box("udta", box);
        return box;
    };
    std::unique_ptr<Tree> tree = ReadTree(nest(kMP4MaxNesting));
    EXPECT_EQ(tree->error, "");
    EXPECT_EQ(tree->Count(), 1);

    // One level past the limit loses the outermost box as well, not just the one that is too deep.
    tree = ReadTree(nest(kMP4MaxNesting + 1));
    EXPECT_EQ(tree->Count(), 0);
    EXPECT_NE(tree->error.find("nested deeper than 64 levels"), std::string::npos) << tree->error;

    // Far beyond the limit the result must be the same: the reader has to stop at the limit, not
    // recurse through all 10000 levels and use up the stack.
    tree = ReadTree(nest(10000));
    EXPECT_EQ(tree->Count(), 0);
    EXPECT_NE(tree->error.find("nested deeper than 64 levels"), std::string::npos) << tree->error;
    // The failure leaves the stream usable: the count is back at the top.
    EXPECT_EQ(tree->source.stream.GetNesting(), 0);
}

TEST(BoxRead, EveryTruncationOfAValidFileEndsCleanly)
{
    const std::string type(reinterpret_cast<const char*>(kUITSUUID), 16);
    // The boxes take 20, 8, 48, 44 and 27 bytes, so a cut at 20, 28, 76 or 120 falls between two
    // boxes. The cuts elsewhere land inside a header or a body.
    const std::string file = Box("ftyp", "M4A " + BE32(0) + "M4A ") + kFree + Box("mdat", std::string(40, 'm')) +
                             Box("udta", FullBox("meta", 0, 0, Box("hdlr", std::string(12, 'h'))) +
                                             std::string(4, '\0')) +
                             Box("uuid", type + "abc");
    for (size_t n = 0; n < file.size(); ++n)
    {
        std::unique_ptr<Tree> tree = ReadTree(file.substr(0, n));
        // The boxes before the cut are read; the cut box ends the scan.
        EXPECT_TRUE(tree->error == "" || tree->error == "Read past EOF") << n << ": " << tree->error;
        // A box that was read may not reach past the cut, except an mdat, which is kept with its
        // body missing. Cut right after its header, at 36, the mdat still ends at 76, which is the
        // 40 bytes of its body beyond the cut and the reason for the allowance.
        for (int i = 0; i < tree->Count(); ++i)
            EXPECT_LE(tree->atoms[i]->GetPosition() + tree->atoms[i]->GetSize(), n == 0 ? 0 : n + 40) << n;
    }
}

} // namespace
