// Chunk-offset boxes: the assignment of each offset to the media data that
// holds it (and the cut at the first one outside every payload), the fix-up
// around a rewrite in both widths with its overflow report, new offsets,
// copies, the refused merge and the dumps.
#include "MP4TestSupport.h"

#include "mp4/CCO64Atom.h"
#include "mp4/CMDATAtom.h"
#include "mp4/CSTBLAtom.h"
#include "mp4/CSTCOAtom.h"

using namespace mp4test;

namespace {

// One media-data box whose payload is [start, start + length): a free box
// fills the bytes before it.
struct MediaData
{
    MediaData(uint64_t start, uint64_t length)
        : tree(ReadTree(Box("free", std::string(size_t(start - 16), '\0')) + Box("mdat", std::string(size_t(length), 'm'))))
    {
        EXPECT_EQ(tree->Count(), 2) << tree->error;
        box = dynamic_cast<CMDATAtom*>(tree->atoms[1]);
        EXPECT_NE(box, nullptr);
        if (box)
        {
            EXPECT_EQ(box->GetDataOffset(), start);
        }
    }
    std::unique_ptr<Tree> tree;
    CMDATAtom* box = nullptr;
};

std::string Stco(const std::vector<uint32_t>& offsets)
{
    std::string body = BE32(uint32_t(offsets.size()));
    for (uint32_t o : offsets)
        body += BE32(o);
    return FullBox("stco", 0, 0, body);
}
std::string Co64(const std::vector<uint64_t>& offsets)
{
    std::string body = BE32(uint32_t(offsets.size()));
    for (uint64_t o : offsets)
        body += BE64(o);
    return FullBox("co64", 0, 0, body);
}

std::vector<uint64_t> Offsets(const CChunkOffsetAtomBase& box)
{
    std::vector<uint64_t> out;
    for (uint32_t i = 0; i < box.GetCount(); ++i)
        out.push_back(box.GetOffset(i));
    return out;
}

// The box of a one-box tree (the tree keeps owning it).
CChunkOffsetAtomBase* Offsets(const std::unique_ptr<Tree>& tree)
{
    EXPECT_EQ(tree->Count(), 1) << tree->error;
    return tree->Count() == 1 ? dynamic_cast<CChunkOffsetAtomBase*>(tree->atoms[0]) : nullptr;
}

TEST(ChunkOffsets, EachOffsetIsTiedToThePayloadThatHoldsIt)
{
    MediaData payload(48, 1000);
    MediaData early(100, 100), late(150, 250);
    struct Case
    {
        const char* what;
        std::vector<CMDATAtom*> list;
        bool withList;
        std::vector<uint64_t> offsets;
        std::vector<uint64_t> kept;
        std::vector<CMDATAtom*> holders;
    } cases[] = {
        {"the cut at the first offset outside", {payload.box}, true, {48, 500, 1047, 1048, 60}, {48, 500, 1047},
         {payload.box, payload.box, payload.box}},
        {"an empty list drops every offset", {}, true, {48, 500}, {}, {}},
        {"no list keeps them all", {}, false, {48, 500, 5000}, {48, 500, 5000}, {nullptr, nullptr, nullptr}},
        {"overlapping payloads: the first in the list", {early.box, late.box}, true, {160, 250, 120},
         {160, 250, 120}, {early.box, late.box, early.box}},
        {"the list order decides", {late.box, early.box}, true, {160}, {160}, {late.box}},
    };
    for (const Case& c : cases)
    {
        for (bool wide : {false, true})
        {
            std::vector<uint32_t> narrow(c.offsets.begin(), c.offsets.end());
            std::unique_ptr<Tree> tree = ReadTree(wide ? Co64(c.offsets) : Stco(narrow));
            CChunkOffsetAtomBase* box = Offsets(tree);
            ASSERT_NE(box, nullptr) << c.what;
            KvPointerArray<CMDATAtom> list;
            for (CMDATAtom* m : c.list)
                list.Add(m);
            box->Verify(c.withList ? &list : nullptr, 0);
            EXPECT_EQ(Offsets(*box), c.kept) << c.what << (wide ? " (co64)" : " (stco)");
            for (uint32_t i = 0; i < c.holders.size(); ++i)
                EXPECT_EQ(box->GetMediaData(i), c.holders[i]) << c.what << " " << i;
            EXPECT_EQ(box->GetOffset(box->GetCount()), UINT64_MAX) << c.what;
        }
    }
}

TEST(ChunkOffsets, AStcoNeverLiesInAPayloadBeyond4GiB)
{
    MediaData payload(48, 100);
    payload.box->SetDataOffset((uint64_t(1) << 32) + 48);
    KvPointerArray<CMDATAtom> list;
    list.Add(payload.box);
    std::unique_ptr<Tree> narrow = ReadTree(Stco({48}));
    Offsets(narrow)->Verify(&list, 0);
    EXPECT_EQ(Offsets(narrow)->GetCount(), 0u);
    std::unique_ptr<Tree> wide = ReadTree(Co64({(uint64_t(1) << 32) + 60}));
    Offsets(wide)->Verify(&list, 0);
    EXPECT_EQ(Offsets(*Offsets(wide)), std::vector<uint64_t>{(uint64_t(1) << 32) + 60});
}

TEST(ChunkOffsets, TheFixUpFollowsThePayload)
{
    struct Case
    {
        const char* what;
        bool wide;
        uint64_t newStart;
        std::vector<uint64_t> absolute;
        uint32_t overflows;
        std::string written;
    } cases[] = {
        {"stco moved to 4144", false, 4144, {4144, 4644}, 0, Stco({4144, 4644})},
        {"co64 moved to 4144", true, 4144, {4144, 4644}, 0, Co64({4144, 4644})},
        // The stored values wrap; the box reports it.
        {"stco moved past 4 GiB", false, (uint64_t(1) << 32) - 100, {(uint64_t(1) << 32) - 100, 400}, 1,
         Stco({uint32_t((uint64_t(1) << 32) - 100), 400})},
        {"co64 moved past 4 GiB", true, (uint64_t(1) << 32) - 100,
         {(uint64_t(1) << 32) - 100, (uint64_t(1) << 32) + 400}, 0,
         Co64({(uint64_t(1) << 32) - 100, (uint64_t(1) << 32) + 400})},
    };
    for (const Case& c : cases)
    {
        MediaData payload(48, 1000);
        KvPointerArray<CMDATAtom> list;
        list.Add(payload.box);
        std::unique_ptr<Tree> tree = ReadTree(c.wide ? Co64({48, 548}) : Stco({48, 548}));
        CChunkOffsetAtomBase* box = Offsets(tree);
        ASSERT_NE(box, nullptr) << c.what;
        box->Verify(&list, 0);
        box->MakeOffsetsRelative();
        EXPECT_EQ(Offsets(*box), (std::vector<uint64_t>{0, 500})) << c.what;
        payload.box->SetDataOffset(c.newStart);
        box->MakeOffsetsAbsolute();
        EXPECT_EQ(Offsets(*box), c.absolute) << c.what;
        EXPECT_EQ(box->GetOverflowCount(), c.overflows) << c.what;
        EXPECT_EQ(KvCountOverflowingChunkOffsets(box), c.overflows) << c.what;
        EXPECT_EQ(Hex(WriteAtoms(tree->atoms)), Hex(c.written)) << c.what;
        // The next rewrite that fits clears the report.
        box->MakeOffsetsRelative();
        payload.box->SetDataOffset(48);
        box->MakeOffsetsAbsolute();
        EXPECT_EQ(box->GetOverflowCount(), 0u) << c.what;
    }
}

TEST(ChunkOffsets, TheFixUpReachesEveryBoxThroughItsContainers)
{
    MediaData payload(48, 1000);
    KvPointerArray<CMDATAtom> list;
    list.Add(payload.box);
    std::unique_ptr<Tree> tree = ReadTree(Box("stbl", Stco({48, 100}) + Co64({60})));
    ASSERT_EQ(tree->Count(), 1) << tree->error;
    CSTBLAtom* stbl = static_cast<CSTBLAtom*>(tree->atoms[0]);
    for (int i = 0; i < 2; ++i)
        stbl->GetChild(i)->Verify(&list, 0);
    stbl->MakeOffsetsRelative();
    payload.box->SetDataOffset(UINT32_MAX);
    stbl->MakeOffsetsAbsolute();
    EXPECT_EQ(Offsets(*static_cast<CChunkOffsetAtomBase*>(stbl->GetChild(0))),
              (std::vector<uint64_t>{UINT32_MAX, 51}));
    EXPECT_EQ(Offsets(*static_cast<CChunkOffsetAtomBase*>(stbl->GetChild(1))),
              (std::vector<uint64_t>{uint64_t(UINT32_MAX) + 12}));
    EXPECT_EQ(KvCountOverflowingChunkOffsets(stbl), 1u);
}

TEST(ChunkOffsets, NewOffsetsCopiesAndMerges)
{
    MediaData payload(48, 1000);
    CSTCOAtom stco;
    EXPECT_EQ(stco.GetSize(), 16u);
    stco.AddOffset((uint64_t(1) << 32) + 5, payload.box);
    stco.AddOffset(48, payload.box);
    EXPECT_EQ(Offsets(stco), (std::vector<uint64_t>{5, 48}));
    EXPECT_EQ(stco.GetMediaData(1), payload.box);
    // A value that did not fit stays reported whatever the fix-up does.
    EXPECT_EQ(stco.GetOverflowCount(), 1u);
    EXPECT_EQ(Hex(WriteOne(stco)), Hex(Stco({5, 48})));

    CCO64Atom co64;
    co64.AddOffset((uint64_t(1) << 32) + 5, payload.box);
    EXPECT_EQ(Offsets(co64), std::vector<uint64_t>{(uint64_t(1) << 32) + 5});
    EXPECT_EQ(co64.GetOverflowCount(), 0u);

    // A copy has the offsets but no assignments: the fix-up leaves it alone.
    KvPointerArray<CMDATAtom> list;
    list.Add(payload.box);
    std::unique_ptr<Tree> tree = ReadTree(Stco({48, 548}));
    Offsets(tree)->Verify(&list, 0);
    std::unique_ptr<CAtom> copy(tree->atoms[0]->Clone(nullptr));
    CChunkOffsetAtomBase* clone = static_cast<CChunkOffsetAtomBase*>(copy.get());
    EXPECT_EQ(clone->GetMediaData(0), nullptr);
    clone->MakeOffsetsRelative();
    EXPECT_EQ(Offsets(*clone), (std::vector<uint64_t>{48, 548}));
    clone->Verify(&list, 0);
    EXPECT_EQ(clone->GetMediaData(1), payload.box);

    EXPECT_EQ(ErrorText([&] { tree->atoms[0]->Append(copy.get()); }), "AppendRoot not implemented");
    EXPECT_EQ(ErrorText([&] { co64.AppendRoot(&co64); }), "AppendRoot not implemented");
}

TEST(ChunkOffsets, Dumps)
{
    std::unique_ptr<Tree> tree = ReadTree(Stco({48, 548}));
    EXPECT_EQ(Printed(*tree->atoms[0], 0),
              "STCO chunk offsets\n"
              " Atom: stco\tPosition: 0, length=24 \n"
              "  0: 48\n"
              "  1: 548\n");
    tree = ReadTree(Co64({(uint64_t(1) << 32) + 100}));
    EXPECT_EQ(Printed(*tree->atoms[0], 1),
              "CO64 chunk offsets\n"
              " Atom: co64\tPosition: 0, length=24 \n"
              " Version: 0, Flags: 0\n"
              "  0: 4294967396\n");
}

} // namespace
