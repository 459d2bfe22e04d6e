// Data references ("dinf", "dref", "url ", "urn "), edit lists ("edts",
// "elst") and track references ("tref" and its reference-type boxes):
// layouts, counts, new boxes, merges and dumps.
#include "MovieSupport.h"

#include "mp4/CDINFAtom.h"
#include "mp4/CDREFAtom.h"
#include "mp4/CDataEntryAtom.h"
#include "mp4/CEDTSAtom.h"
#include "mp4/CELSTAtom.h"
#include "mp4/CTREFAtom.h"
#include "mp4/CTrackReferenceTypeAtom.h"

using namespace mp4test;

namespace {

// Each entry is {duration, media time, rate}, with the rate in 16.16 fixed point and written as
// two 16-bit halves: 0x10000 becomes 1 and 0, 0x8000 becomes 0 and 0x8000. The entry count comes
// from the list, so a test that needs a wrong count has to build its box by hand.
std::string Elst(unsigned version, const std::vector<std::array<uint64_t, 3>>& entries)
{
    std::string body = BE32(uint32_t(entries.size()));
    for (const auto& e : entries)
        body += Time(version, e[0]) + Time(version, e[1]) + BE16(uint32_t(e[2] >> 16)) + BE16(uint32_t(e[2] & 0xFFFF));
    return FullBox("elst", version, 0, body);
}

// Returns null both when nothing was read and when the first box has another type, so callers
// assert on the result and stream tree->error to tell the two apart. The tree keeps ownership of
// the box.
template <class T>
T* First(const Tree& tree)
{
    return tree.Count() > 0 ? dynamic_cast<T*>(tree.atoms[0]) : nullptr;
}

TEST(DataReferences, EntriesKeepTheirBytes)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        uint64_t size;
        std::string name, location;
    };
    // The sizes are 12 bytes of header, version and flags plus the strings: 12 + 9 = 21 with the
    // closing zero, 20 without it. The strings get an explicit length because a plain literal
    // would end at its first zero, and the zeros have to survive both in the getters and in the
    // rewritten bytes.
    const Case cases[] = {
        {"self-contained url", FullBox("url ", 0, 1, ""), 12, "", ""},
        {"url with a location", FullBox("url ", 0, 0, std::string("file.mp4\0", 9)), 21, "",
         std::string("file.mp4\0", 9)},
        {"url without its zero", FullBox("url ", 0, 0, "file.mp4"), 20, "", "file.mp4"},
        {"urn", FullBox("urn ", 0, 0, std::string("name\0here\0", 10)), 22, std::string("name\0", 5),
         std::string("here\0", 5)},
        {"urn with a name only", FullBox("urn ", 0, 0, "name"), 16, "name", ""},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<Tree> tree = ReadTree(c.bytes);
        CDataEntryAtom* entry = First<CDataEntryAtom>(*tree);
        ASSERT_NE(entry, nullptr) << c.what << tree->error;
        EXPECT_EQ(entry->GetSize(), c.size) << c.what;
        EXPECT_EQ(Bytes(entry->GetName()), c.name) << c.what;
        EXPECT_EQ(Bytes(entry->GetLocation()), c.location) << c.what;
        EXPECT_EQ(Hex(WriteAtoms(tree->atoms)), Hex(c.bytes)) << c.what;
    }
    // This picks the "urn" row by its index, so the table can't be reordered without changing it.
    // Unlike the getters, the dump shows the strings without their closing zeros.
    std::unique_ptr<Tree> urn = ReadTree(cases[3].bytes);
    EXPECT_EQ(Printed(*urn->atoms[0], 1),
              "DATAENTRY URN: name URL: here \nAtom: urn \tPosition: 0, length=22 \nVersion: 0, Flags: 0\n");
}

TEST(DataReferences, TheReferenceBoxReadsAsManyEntriesAsItCounts)
{
    const std::string url = FullBox("url ", 0, 1, "");
    // The sizes nest: the entry is 12 bytes, "dref" is 12 + 4 for the count + 12 = 28, and "dinf"
    // is 8 + 28 = 36. The dump below repeats these numbers, and it puts the entry at position 8 +
    // 16 = 24.
    const std::string dinfBytes = Box("dinf", FullBox("dref", 0, 0, BE32(1) + url));
    std::unique_ptr<Tree> dinf = ReadTree(dinfBytes);
    ASSERT_EQ(dinf->Count(), 1) << dinf->error;
    CDREFAtom* dref = dynamic_cast<CDREFAtom*>(static_cast<CContainerAtom*>(dinf->atoms[0])->GetChild(0));
    ASSERT_NE(dref, nullptr);
    EXPECT_EQ(dref->GetEntryCount(), 1u);
    EXPECT_EQ(dref->GetChildCount(), 1);
    EXPECT_EQ(Hex(WriteAtoms(dinf->atoms)), Hex(dinfBytes));
    // Detail level 0 leaves out the "Version, Flags" line that level 1 prints in the other dumps.
    EXPECT_EQ(Printed(*dinf->atoms[0], 0), "DINF\n"
                                           " Atom: dinf\tPosition: 0, length=36 \n"
                                           "  DREF\n"
                                           "   Atom: dref\tPosition: 8, length=28 \n"
                                           "    DATAENTRY URL:  \n"
                                           "    Atom: url \tPosition: 24, length=12 \n");

    // With two entries counted and one present, the child reader itself reports the shortage. The
    // opposite mistake, tested next, passes the child reader and is caught by the check for
    // leftover bytes: of the 40-byte box, 28 were used and 12 remain.
    EXPECT_EQ(ReadTree(FullBox("dref", 0, 0, BE32(2) + url))->error,
              "CContainerAtom::ReadChildren didn't read the requested atoms");
    // One entry counted and two there: the second is left to the box reader.
    EXPECT_EQ(ReadTree(FullBox("dref", 0, 0, BE32(1) + url + url))->error,
              "CAtom::Read Expected empty size 12, Pos 0, Size 28, dref\n");

    // A new box counts what is added to it.
    CDINFAtom made(nullptr);
    // Passing the parent to the constructor does not link the box into it; AddChild does that in a
    // separate step. The test deletes neither of the two boxes it allocates here.
    CDREFAtom* newDref = new CDREFAtom(&made, 0);
    // The new entry is expected to carry flag 1 without being told to, because the result is
    // compared with dinfBytes, whose entry was built with that flag.
    newDref->AddEntry(new CDataEntryAtom(KvFourCC("url "), newDref));
    made.AddChild(newDref);
    EXPECT_EQ(newDref->GetEntryCount(), 1u);
    EXPECT_EQ(made.GetSize(), 36u);
    EXPECT_EQ(Hex(WriteOne(made)), Hex(dinfBytes));
}

// Flag 1 marks an entry whose media data lies in the same file. Such entries can stand for one
// another, while a location would be lost in a merge, so the refusal is checked with the remote
// entry on either side.
TEST(DataReferences, OnlySelfContainedEntriesMerge)
{
    std::unique_ptr<Tree> a = ReadTree(FullBox("url ", 0, 1, ""));
    std::unique_ptr<Tree> b = ReadTree(FullBox("url ", 0, 1, ""));
    std::unique_ptr<Tree> remote = ReadTree(FullBox("url ", 0, 0, "http://x/"));
    EXPECT_EQ(ErrorText([&] { a->atoms[0]->Append(b->atoms[0]); }), "");
    EXPECT_EQ(ErrorText([&] { a->atoms[0]->Append(remote->atoms[0]); }), "Cannot merge content referred to by URL");
    EXPECT_EQ(ErrorText([&] { remote->atoms[0]->Append(a->atoms[0]); }), "Cannot merge content referred to by URL");
    // The reference boxes merge entry by entry; their counts stay.
    std::unique_ptr<Tree> d1 = ReadTree(Dinf());
    std::unique_ptr<Tree> d2 = ReadTree(Dinf());
    EXPECT_EQ(ErrorText([&] { d1->atoms[0]->Append(d2->atoms[0]); }), "");
}

TEST(EditLists, LayoutsAndSizes)
{
    // A media rate of 1.0 in 16.16 fixed point.
    const uint32_t oneToOne = 0x10000;
    struct Case
    {
        const char* what;
        std::string bytes;
        uint64_t size;
        int64_t firstTime;
    };
    // A list takes 16 bytes before its entries, then 12 bytes per entry in version 0 and 20 in
    // version 1: 16 + 2 * 12 = 40 and 16 + 2 * 20 = 56. A version 0 media time of 0xFFFFFFFF has
    // to be widened with its sign, giving -1, the mark of an empty edit.
    const Case cases[] = {
        {"version 0, an empty edit", Elst(0, {{1000, 0xFFFFFFFF, oneToOne}}), 28, -1},
        {"version 0, two entries", Elst(0, {{1000, 0xFFFFFFFF, oneToOne}, {5000, 1024, oneToOne}}), 40, -1},
        {"version 1, two entries", Elst(1, {{0x100000000ULL, 1024, oneToOne}, {5, 0, 0x8000}}), 56, 1024},
        {"no entries", Elst(0, {}), 16, 0},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<Tree> tree = ReadTree(c.bytes);
        CELSTAtom* elst = First<CELSTAtom>(*tree);
        ASSERT_NE(elst, nullptr) << c.what << tree->error;
        EXPECT_EQ(elst->GetSize(), c.size) << c.what;
        // The list without entries has no entry 0 to ask for, so only its size and its rewritten
        // bytes are checked.
        if (elst->GetEntryCount() > 0)
        {
            EXPECT_EQ(elst->GetMediaTime(0), c.firstTime) << c.what;
        }
        EXPECT_EQ(Hex(WriteAtoms(tree->atoms)), Hex(c.bytes)) << c.what;
    }
    std::unique_ptr<Tree> two = ReadTree(cases[1].bytes);
    // The empty edit counts towards the track duration like any other: 1000 + 5000 = 6000.
    EXPECT_EQ(Printed(*two->atoms[0], 1), "ELST\n"
                                          " 0: Duration 1000, Time -1, Media rate 1 0\n"
                                          " 1: Duration 5000, Time 1024, Media rate 1 0\n"
                                          " Track Duration (sum of all edits) 6000\n"
                                          "  Atom: elst\tPosition: 0, length=40 \n"
                                          "  Version: 0, Flags: 0\n");
    std::unique_ptr<Tree> edts = ReadTree(Box("edts", cases[0].bytes));
    ASSERT_NE(First<CEDTSAtom>(*edts), nullptr) << edts->error;
    // The 38 characters compared end inside the box length, after the 3 of 36, so neither the rest
    // of that line nor the child's dump is covered here.
    EXPECT_EQ(Printed(*edts->atoms[0], 0).substr(0, 38), "EDTS\n Atom: edts\tPosition: 0, length=3");
}

// Two version 0 entries need 24 bytes and one version 1 entry needs 20, so 12 bytes hold neither;
// the limit depends on the version. The largest count must also appear unsigned in the message,
// not as -1.
TEST(EditLists, ACountTooLargeForTheBoxIsRefusedBeforeAnythingIsStored)
{
    // Two entries counted, room for one; and a count that no box could hold.
    EXPECT_EQ(ReadTree(FullBox("elst", 0, 0, BE32(2) + Zeros(12)))->error,
              "elst atom entry count 2 does not fit in the 12 bytes left");
    EXPECT_EQ(ReadTree(FullBox("elst", 1, 0, BE32(1) + Zeros(12)))->error,
              "elst atom entry count 1 does not fit in the 12 bytes left");
    EXPECT_EQ(ReadTree(FullBox("elst", 0, 0, BE32(0xFFFFFFFF) + Zeros(24)))->error,
              "elst atom entry count 4294967295 does not fit in the 24 bytes left");
    // A box whose header claims more than the file holds.
    EXPECT_EQ(ReadTree(BoxSized(100000, "elst", std::string(4, '\0') + BE32(8000)))->error, "Read past EOF");
}

TEST(EditLists, NewListsAndMerges)
{
    struct Made
    {
        int64_t time;
        uint64_t duration;
        unsigned version;
        uint64_t size;
    };
    // A new list switches to version 1 as soon as a value exceeds the signed 32-bit range:
    // 0x7FFFFFFF stays in version 0, 0x80000000 does not. The limit applies to time and duration
    // separately, and a time of -1 still fits version 0.
    const Made made[] = {
        {0, 0x80000000ULL, 1, 36},
        {0, 0x7FFFFFFF, 0, 28},
        {0x80000000LL, 1, 1, 36},
        {-1, 100, 0, 28},
    };
    for (const Made& m : made)
    {
        // The constructor takes the media time before the duration, while the box and Elst put the
        // duration first. The 1 and 0 are the two halves of the rate, hence 0x10000 in the
        // expected bytes.
        CELSTAtom elst(m.time, m.duration, 1, 0, nullptr);
        EXPECT_EQ(elst.GetVersion(), m.version) << m.duration;
        EXPECT_EQ(elst.GetSize(), m.size) << m.duration;
        EXPECT_EQ(elst.GetEntryCount(), 1u);
        EXPECT_EQ(elst.GetTrackDuration(), m.duration);
        EXPECT_EQ(Hex(WriteOne(elst)), Hex(Elst(m.version, {{m.duration, uint64_t(m.time), 0x10000}})));
    }

    auto list = [](const std::vector<std::array<uint64_t, 3>>& entries) { return ReadTree(Elst(0, entries)); };
    std::unique_ptr<Tree> a = list({{1000, 0, 0x10000}});
    std::unique_ptr<Tree> b = list({{500, 0, 0x10000}});
    EXPECT_EQ(ErrorText([&] { a->atoms[0]->Append(b->atoms[0]); }), "");
    // The merge adds to the existing entry in place, 1000 + 500, and a keeps this value for the
    // steps below.
    EXPECT_EQ(First<CELSTAtom>(*a)->GetSegmentDuration(0), 1500u);
    std::unique_ptr<Tree> primed = list({{500, 1024, 0x10000}});
    // The message lists each value of both boxes, the target's first. Only the media time of 1024
    // stands in the way here, as the rates agree.
    EXPECT_EQ(ErrorText([&] { a->atoms[0]->Append(primed->atoms[0]); }),
              "ELST boxes are too complex to merge.\r\nMedia Time (should be 0): 0 1024\r\n"
              "Media Rate Int (should be 1): 1 1\r\nMedia Rate Frac (should be 0): 0 0");
    std::unique_ptr<Tree> empty = list({});
    std::unique_ptr<Tree> two = list({{1, 0, 0x10000}, {1, 0, 0x10000}});
    // Exactly one entry is required on each side, so an empty list is refused with the same
    // message as a list of two.
    EXPECT_EQ(ErrorText([&] { a->atoms[0]->Append(empty->atoms[0]); }), "Cannot merge ELST boxes with multiple entries");
    EXPECT_EQ(ErrorText([&] { two->atoms[0]->Append(a->atoms[0]); }), "Cannot merge ELST boxes with multiple entries");

    // A merged duration past 32 bits is written in version 1.
    std::unique_ptr<Tree> longer = list({{0xFFFFFFFF, 0, 0x10000}});
    longer->atoms[0]->Append(a->atoms[0]);
    // a still holds 1500 after the refused merges, so the sum is 4294967295 + 1500 = 4294968795.
    // The list was read as 28 bytes in version 0 and now needs 16 + 20 = 36.
    EXPECT_EQ(longer->atoms[0]->RecomputeSize(), 36u);
    std::unique_ptr<Tree> back = ReadTree(WriteAtoms(longer->atoms));
    ASSERT_NE(First<CELSTAtom>(*back), nullptr) << back->error;
    EXPECT_EQ(First<CELSTAtom>(*back)->GetSegmentDuration(0), 0xFFFFFFFFULL + 1500);
}

// A reference-type box has no count field; the number of ids follows from its size, here (16 - 8)
// / 4 = 2.
TEST(TrackReferences, IdsDumpsAndMerges)
{
    std::unique_ptr<Tree> hint = ReadTree(Box("hint", BE32(1) + BE32(2)));
    CTrackReferenceTypeAtom* ids = First<CTrackReferenceTypeAtom>(*hint);
    ASSERT_NE(ids, nullptr) << hint->error;
    EXPECT_EQ(ids->GetSize(), 16u);
    ASSERT_EQ(ids->GetIdCount(), 2);
    EXPECT_EQ(ids->GetId(1), 2u);
    EXPECT_EQ(Printed(*ids, 0), "hint TrackReferenceTypeAtom\n 0: 1\n 1: 2\n Atom: hint\tPosition: 0, length=16 \n");
    // 3 bytes after the last id are not part of the list.
    EXPECT_EQ(ReadTree(Box("hint", BE32(1) + "abc"))->error, "CAtom::Read Expected empty size 3, Pos 0, Size 12, hint\n");

    const std::string trefBytes = Box("tref", Box("sync", "") + Box("mpod", BE32(9)));
    std::unique_ptr<Tree> tref = ReadTree(trefBytes);
    ASSERT_NE(First<CTREFAtom>(*tref), nullptr) << tref->error;
    EXPECT_EQ(Printed(*tref->atoms[0], 0), "TREF\n"
                                           " Atom: tref\tPosition: 0, length=28 \n"
                                           "  sync TrackReferenceTypeAtom\n"
                                           "   Atom: sync\tPosition: 8, length=8 \n"
                                           "  mpod TrackReferenceTypeAtom\n"
                                           "   0: 9\n"
                                           "   Atom: mpod\tPosition: 16, length=12 \n");
    EXPECT_EQ(Hex(WriteAtoms(tref->atoms)), Hex(trefBytes));

    std::unique_ptr<Tree> other = ReadTree(Box("tref", Box("sync", BE32(4)) + Box("mpod", BE32(5))));
    // The capture has to be ended by GetCapturedStderr before another can start. ErrorText turns a
    // thrown error into text, so control gets there even if the merge fails.
    testing::internal::CaptureStderr();
    const std::string error = ErrorText([&] { tref->atoms[0]->Append(other->atoms[0]); });
    const std::string warned = testing::internal::GetCapturedStderr();
    EXPECT_EQ(error, "");
    EXPECT_EQ(warned, "Warning skipping append of sync TrackReferenceTypeAtom\n"
                      "Warning skipping append of mpod TrackReferenceTypeAtom\n");
    // Skipping is no error but changes nothing: "sync" stays empty and "mpod" keeps 9, without
    // taking over 4 or 5.
    EXPECT_EQ(Hex(WriteAtoms(tref->atoms)), Hex(trefBytes));
    // A kind this box lacks ends the merge as any container does.
    std::unique_ptr<Tree> withHint = ReadTree(Box("tref", Box("hint", BE32(1))));
    EXPECT_EQ(ErrorText([&] { tref->atoms[0]->Append(withHint->atoms[0]); }),
              "CContainerAtom::AppendMissing not implemented for tref");
}

} // namespace
