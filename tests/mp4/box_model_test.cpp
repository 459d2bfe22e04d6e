// The box tree: child lookups and removal, parent checks, deep copies and
// the merge protocol with its messages.
#include "MP4TestSupport.h"

#include "mp4/CFREEAtom.h"
#include "mp4/CFTYPAtom.h"
#include "mp4/CMDATAtom.h"
#include "mp4/CMetaAtom.h"
#include "mp4/CUUIDAtom.h"
#include "mp4/CUdtaAtom.h"

using namespace mp4test;

namespace {

const uint32_t kA = KvFourCC("aaaa");
const uint32_t kB = KvFourCC("bbbb");

// The parameter is a reference to an array of five chars, so only a four-letter literal compiles
// here. The atom comes from new, and the tests that add it to a box never delete it themselves.
// The payload goes in with its length, so it may hold zero bytes.
CFREEAtom* Raw(const char (&code)[5], const std::string& payload = std::string())
{
    CFREEAtom* atom = new CFREEAtom(KvFourCC(code));
    atom->SetPayload(payload.data(), int64_t(payload.size()));
    return atom;
}

// The cast is unchecked: the caller must know that the box is a CFREEAtom, as those from Raw are.
std::string PayloadOf(const CAtom* atom)
{
    const KvBuffer& p = static_cast<const CFREEAtom*>(atom)->GetPayload();
    return std::string(reinterpret_cast<const char*>(p.GetData()), size_t(p.GetLength()));
}

// A container that keeps every default of the merge protocol.
class CPlainAtom : public CContainerAtom
{
public:
    // Of the merge protocol nothing is overridden, so Append on such a box ends in the base
    // class's AppendRoot, which throws with the code given here.
    explicit CPlainAtom(uint32_t code) : CContainerAtom(code) {}
    CAtom* Clone(CContainerAtom* parent) const override { return new CPlainAtom(*this, parent); }

private:
    CPlainAtom(const CPlainAtom& source, CContainerAtom* parent) : CContainerAtom(source, parent) {}
};

// FindChild's second argument goes both ways: in, it is the zero-based occurrence wanted among the
// children of that code; out, it is the number of such children. With aaaa, bbbb, aaaa in the box,
// occurrence 1 of aaaa gives the child at index 2 and leaves 2; occurrence 2 or -1 gives null and
// still leaves 2.
TEST(BoxModel, FindChildCountsOccurrences)
{
    CUdtaAtom box;
    CAtom* first = Raw("aaaa", "1");
    CAtom* second = Raw("aaaa", "2");
    box.AddChild(first);
    box.AddChild(Raw("bbbb"));
    box.AddChild(second);
    EXPECT_EQ(first->GetParent(), &box);
    struct Case
    {
        uint32_t code;
        int occurrence;
        CAtom* found;
        int count;
    } cases[] = {
        {KvFourCC("cccc"), 0, nullptr, 0},
        {kA, 0, first, 2},
        {kA, 1, second, 2},
        {kA, 2, nullptr, 2},
        {kA, -1, nullptr, 2},
        {kB, 0, box.GetChild(1), 1},
    };
    for (const Case& c : cases)
    {
        // The call overwrites its argument with the count, so each row passes a copy and the
        // wanted occurrence stays available for the failure text.
        int occurrence = c.occurrence;
        EXPECT_EQ(box.FindChild(c.code, occurrence), c.found) << c.occurrence;
        EXPECT_EQ(occurrence, c.count) << c.occurrence;
    }
}

TEST(BoxModel, SingleChildAndParentChecksNameTheCodes)
{
    CUdtaAtom box;
    box.AddChild(Raw("tkhd"));
    box.AddChild(Raw("tkhd"));
    CAtom* once = Raw("mdhd");
    box.AddChild(once);
    // The second argument of GetSingleChild supplies the parent's name for the message: the box
    // asked below is a udta, yet the text says trak.
    const uint32_t trak = KvFourCC("trak");
    EXPECT_EQ(box.GetSingleChild(KvFourCC("mdhd"), trak), once);
    EXPECT_EQ(ErrorOf([&] { box.GetSingleChild(KvFourCC("tkhd"), trak); }),
              L"trak atom has wrong number of tkhd atoms");
    // No match is refused in the same words as two matches, because the count must be exactly one.
    EXPECT_EQ(ErrorOf([&] { box.GetSingleChild(KvFourCC("none"), trak); }),
              L"trak atom has wrong number of none atoms");
    // Bytes outside the printable range show unchanged.
    EXPECT_EQ(ErrorOf([&] { box.GetSingleChild(KvFourCC("\xA9nam"), KvFourCC("\x01\x02\x7F\xFF")); }),
              std::wstring(L"\x01\x02\x7F\xFF atom has wrong number of \xA9nam atoms"));

    // This box was never added to a container, so RequireParent has no parent to compare and
    // reports null instead of a wrong code.
    CFREEAtom alone(KvFourCC("stsc"));
    EXPECT_EQ(ErrorOf([&] { alone.RequireParent(KvFourCC("stbl")); }), L"stsc Parent is null");
    CAtom* stsc = Raw("stsc");
    box.AddChild(stsc);
    // The parent is a udta, so asking for stbl fails. The word after the colon is the child's own
    // code, not the code of the parent it was found in.
    EXPECT_EQ(ErrorOf([&] { stsc->RequireParent(KvFourCC("stbl")); }), L"stsc Parent is not stbl: stsc");
    EXPECT_EQ(stsc->RequireParent(KvFourCC("udta")), &box);
}

TEST(BoxModel, RemovingChildrenKeepsTheOrder)
{
    CUdtaAtom box;
    box.AddChild(Raw("aaaa", "1"));
    box.AddChild(Raw("bbbb"));
    box.AddChild(Raw("aaaa", "2"));
    box.AddChild(Raw("cccc"));
    // With four children the valid indexes are 0 to 3; -1 and 4 lie just outside and must be
    // refused without removing anything.
    EXPECT_FALSE(box.RemoveChildAt(-1));
    EXPECT_FALSE(box.RemoveChildAt(4));
    EXPECT_FALSE(box.RemoveChildByCode(KvFourCC("dddd")));
    EXPECT_EQ(box.GetChildCount(), 4);
    // Removal by code takes the first match only: aaaa "1" goes, leaving bbbb, aaaa "2", cccc.
    // Index 0 is then bbbb, so the next call leaves aaaa "2" and cccc in their old order.
    EXPECT_TRUE(box.RemoveChildByCode(kA));
    EXPECT_TRUE(box.RemoveChildAt(0));
    ASSERT_EQ(box.GetChildCount(), 2);
    EXPECT_EQ(PayloadOf(box.GetChild(0)), "2");
    EXPECT_EQ(box.GetChild(1)->GetCode(), KvFourCC("cccc"));
}

TEST(BoxModel, ClonesAreDeepAndIndependent)
{
    const std::string type(16, 't');
    // The tree carries each kind of state the copy is checked for: a version and flags, children
    // two levels down, a uuid payload and four bytes after the last child.
    std::unique_ptr<Tree> tree =
        ReadTree(Box("udta", FullBox("meta", 1, 0x20304, Box("keys", "handler") + Box("ilst", "")) +
                                 Box("uuid", type + "xy") + std::string(4, '\0')));
    ASSERT_EQ(tree->Count(), 1) << tree->error;
    CUdtaAtom* source = static_cast<CUdtaAtom*>(tree->atoms[0]);
    const std::string before = WriteAtoms(tree->atoms);

    // The holder is declared before the copy so that it is destroyed after it, and the copy's
    // parent pointer stays valid throughout. The unique_ptr owns the copy; it is not added to the
    // holder.
    CUdtaAtom holder;
    std::unique_ptr<CAtom> copy(source->Clone(&holder));
    EXPECT_EQ(copy->GetParent(), &holder);
    CUdtaAtom* udta = dynamic_cast<CUdtaAtom*>(copy.get());
    ASSERT_NE(udta, nullptr);
    CMetaAtom* meta = dynamic_cast<CMetaAtom*>(udta->GetChild(0));
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(meta->GetParent(), udta);
    EXPECT_EQ(meta->GetVersion(), 1);
    EXPECT_EQ(meta->GetFlags(), 0x20304u);
    ASSERT_EQ(meta->GetChildCount(), 2);
    EXPECT_EQ(meta->GetChild(0)->GetParent(), meta);
    EXPECT_EQ(PayloadOf(meta->GetChild(0)), "handler");
    EXPECT_EQ(udta->GetTrailingBytes().GetLength(), 4);

    // Changing the copy's bytes leaves the source as it was.
    static_cast<CFREEAtom*>(meta->GetChild(0))->SetPayload("other", 5);
    // Both a raw box and a uuid box are changed, so a payload buffer shared by either class would
    // show in the bytes written from the source.
    static_cast<CUUIDAtom*>(udta->GetChild(1))->SetPayloadBytes("zz", 2);
    EXPECT_EQ(PayloadOf(static_cast<CMetaAtom*>(source->GetChild(0))->GetChild(0)), "handler");
    EXPECT_EQ(WriteAtoms(tree->atoms), before);
}

// Append pairs children by code. One on each side merge with each other; one code with more than
// one child on either side ends in AppendMultiple, and a code only the other box has ends in
// AppendMissing. Both defaults throw, naming the container.
TEST(BoxModel, MergeFollowsTheContainerProtocol)
{
    const std::string type(16, 't');
    // The children arrive as raw pointers because an initializer_list cannot hand over move-only
    // elements; the box itself is returned in a unique_ptr that the row then owns.
    auto udtaWith = [](std::initializer_list<CAtom*> children) {
        CUdtaAtom* box = new CUdtaAtom;
        for (CAtom* c : children)
            box->AddChild(c);
        return std::unique_ptr<CUdtaAtom>(box);
    };
    struct Case
    {
        const char* what;
        std::unique_ptr<CUdtaAtom> mine, theirs;
        std::wstring error;
    };
    // Keep the raw pair first: after the loop its merged payload is looked up as cases[0].
    Case cases[] = {
        {"one raw box on each side", udtaWith({Raw("aaaa", "mine")}), udtaWith({Raw("aaaa", "theirs")}), L""},
        {"two here, one there", udtaWith({Raw("aaaa"), Raw("aaaa")}), udtaWith({Raw("aaaa")}),
         L"CContainerAtom::AppendMultiple not implemented for udta with child aaaa"},
        {"one here, two there", udtaWith({Raw("aaaa")}), udtaWith({Raw("aaaa"), Raw("aaaa")}),
         L"CContainerAtom::AppendMultiple not implemented for udta with child aaaa"},
        {"a code this box lacks", udtaWith({Raw("aaaa")}), udtaWith({Raw("aaaa"), Raw("bbbb")}),
         L"CContainerAtom::AppendMissing not implemented for udta"},
        {"a uuid pair", udtaWith({new CUUIDAtom}), udtaWith({new CUUIDAtom}), L"Append not implemented for this atom"},
    };
    for (Case& c : cases)
    {
        EXPECT_EQ(ErrorOf([&] { c.mine->Append(c.theirs.get()); }), c.error) << c.what;
    }
    // A raw box keeps this file's bytes.
    EXPECT_EQ(PayloadOf(cases[0].mine->GetChild(0)), "mine");

    // Full boxes merge as containers; the defaults fail with the box's code.
    CMetaAtom meta, otherMeta;
    // One hdlr on each side is the pair that merges quietly, so an empty error shows that the full
    // box came through the same child matching as udta.
    meta.AddChild(Raw("hdlr"));
    otherMeta.AddChild(Raw("hdlr"));
    EXPECT_EQ(ErrorOf([&] { meta.Append(&otherMeta); }), L"");
    // The code is trak but the class is CPlainAtom: the message is built from the code, whatever
    // the class.
    CPlainAtom plain(KvFourCC("trak")), otherPlain(KvFourCC("trak"));
    EXPECT_EQ(ErrorOf([&] { plain.Append(&otherPlain); }), L"CContainerAtom::AppendRoot not implemented for trak");
    CFREEAtom raw(kA);
    EXPECT_EQ(ErrorOf([&] { raw.Verify(nullptr, 0); }), L"CAtom::Verify not implemented");
    EXPECT_EQ(ErrorOf([&] { meta.Verify(nullptr, 0); }), L"CAtom::Verify not implemented");
}

TEST(BoxModel, FileTypeMergeWarnsAndChangesNothing)
{
    // Both boxes start from the defaults, brand mp42 and minor version 0, and each differs from
    // them in one field. That makes both comparisons fail: "M4A " against mp42, and 0 against 512.
    CFTYPAtom mine, theirs;
    mine.SetMajorBrand(KvFourCC("M4A "));
    theirs.SetMinorVersion(512);
    testing::internal::CaptureStderr();
    mine.Append(&theirs);
    const std::string warnings = testing::internal::GetCapturedStderr();
    // The brand's own trailing space makes the double space before "and".
    EXPECT_EQ(warnings, "Warning: FTYP Major brands incompatible: M4A  and mp42\n"
                        "Warning: FTYP minor versions incompatible: 0 and 512\n");
    EXPECT_EQ(mine.GetMajorBrand(), KvFourCC("M4A "));
    EXPECT_EQ(mine.GetMinorVersion(), 0u);
}

TEST(BoxModel, MediaDataMergeJoinsSpans)
{
    const std::string first(1000, '1');
    const std::string second(500, '2');
    std::unique_ptr<Tree> a = ReadTree(Box("mdat", first));
    // This tree must outlive the merged box: the second span is still read from its stream when
    // the box is written.
    std::unique_ptr<Tree> b = ReadTree(Box("mdat", second));
    ASSERT_EQ(a->Count(), 1);
    ASSERT_EQ(b->Count(), 1);
    CMDATAtom* mdat = static_cast<CMDATAtom*>(a->atoms[0]);
    mdat->Append(b->atoms[0]);
    EXPECT_EQ(mdat->GetSpanCount(), 2);
    // The data is 1000 + 500 = 1500 bytes. Only one 8-byte header remains after the merge, hence
    // the box size of 1508, while the data offset stays that of the first span.
    EXPECT_EQ(mdat->GetDataSize(), 1500u);
    EXPECT_EQ(mdat->GetDataOffset(), 8u);
    EXPECT_EQ(mdat->RecomputeSize(), 1508u);
    // EXPECT_TRUE over a comparison keeps a failure from printing the whole 1508 bytes twice.
    EXPECT_TRUE(WriteAtoms(a->atoms) == BE32(1508) + "mdat" + first + second);

    char* text = nullptr;
    size_t length = 0;
    // The buffer and length of open_memstream are dependable only after a flush or close, so the
    // stream is closed before they are read. The caller frees the buffer.
    FILE* out = open_memstream(&text, &length);
    mdat->Print(0, 1, out);
    std::fclose(out);
    EXPECT_EQ(std::string(text, length), " MDAT 2 files\n  Atom: mdat\tPosition: 0, length=1508 \n");
    std::free(text);

    // A copy refers to the same sources and starts where they start.
    std::unique_ptr<CAtom> copy(mdat->Clone(nullptr));
    CMDATAtom* copied = static_cast<CMDATAtom*>(copy.get());
    EXPECT_EQ(copied->GetSpanCount(), 2);
    // The stream address is compared, not the bytes: a clone shares the source of the span and
    // does not copy the media data.
    EXPECT_EQ(copied->GetSpanSource(1), &b->source.stream);
    EXPECT_EQ(copied->GetDataOffset(), 8u);
}

} // namespace
