// Sample tables: Verify with its links, messages and usable sample count,
// the per-sample lookups (also walked in order against fresh lookups), the
// building operations, merges, dumps, and hand-made hostile tables that must
// be refused or answer "no sample" without large allocations.
#include "SampleTableSupport.h"

#include "mp4/CMDATAtom.h"
#include "mp4/CSTSDAtom.h"
#include "mp4/CSTCOAtom.h"
#include "mp4/CSTSSAtom.h"

using namespace mp4test;

namespace {

// The 64-bit answer for no such sample. Sizes, durations and chunk numbers use UINT32_MAX in the
// same way.
const uint64_t kNone = UINT64_MAX;

// The example table: runs (1, 5) and (3, 2), four chunks, 14 samples of
// sizes 10, 11, ..., 23 and 1024 ticks each.
const std::vector<StscRun> kRuns = {{1, 5, 1}, {3, 2, 1}};
const std::vector<uint32_t> kChunks = {1000, 2000, 3000, 4000};
std::vector<uint32_t> Sizes(uint32_t n, uint32_t first = 10)
{
    // Sizes that grow by one make a lookup with the wrong sample or position give a wrong offset,
    // which equal sizes could hide. With the default start, sample n has 10 + n bytes.
    std::vector<uint32_t> sizes;
    for (uint32_t i = 0; i < n; ++i)
        sizes.push_back(first + i);
    return sizes;
}
std::string ExampleTables(uint32_t declared = 14)
{
    // The declared number changes only the stsz. The runs still give 5 + 5 + 2 + 2 = 14 samples,
    // so 20 or 12 makes the tables disagree. There is no stsd here; callers put one in front.
    return Stts({{14, 1024}}) + Stsc(kRuns) + Stsz(0, declared, Sizes(declared)) + StcoOf(kChunks);
}

// A sample table read from bytes and verified (with the media-data boxes
// that the bytes hold, when asked).
struct Table
{
    explicit Table(const std::string& body, bool withMediaData = false, const std::string& mediaData = "")
        : tree(ReadTree(mediaData + Box("stbl", body)))
    {
        EXPECT_EQ(tree->error, "");
        for (int i = 0; i < tree->Count(); ++i)
        {
            if (CMDATAtom* m = dynamic_cast<CMDATAtom*>(tree->atoms[i]))
                list.Add(m);
            if (CSTBLAtom* s = dynamic_cast<CSTBLAtom*>(tree->atoms[i]))
                stbl = s;
        }
        // A constructor can't use a fatal check, so the code goes on and guards the null pointer
        // below. Verify's message is kept in error, and a test that expects success must look at
        // it before using the table.
        EXPECT_NE(stbl, nullptr);
        if (stbl)
            error = ErrorText([&] { stbl->Verify(withMediaData ? &list : nullptr, 0); });
    }
    std::unique_ptr<Tree> tree;
    KvPointerArray<CMDATAtom> list;
    CSTBLAtom* stbl = nullptr;
    std::string error;
};

// Verify wants one stsd, stts, stsc and stsz, and one table of chunk offsets. A single stco is
// taken even with two co64 beside it; without an stco there must be exactly one co64; two stco are
// refused.
TEST(SampleTable, VerifyFindsExactlyOneOfEachTable)
{
    const std::string stsd = AudioStsd(), stts = Stts({{3, 1}}), stsc = Stsc({{1, 3, 1}}), stsz = Stsz(5, 3);
    const std::string stco = StcoOf({100}), co64 = Co64Of({200});
    struct Case
    {
        const char* what;
        std::string body;
        std::string error;
        uint64_t firstOffset;
    } cases[] = {
        {"one of each", stsd + stts + stsc + stsz + stco, "", 100},
        {"two stsd", stsd + stsd + stts + stsc + stsz + stco, "stbl atom has wrong number of stsd atoms", kNone},
        {"no stts", stsd + stsc + stsz + stco, "stbl atom has wrong number of stts atoms", kNone},
        {"two stsc", stsd + stts + stsc + stsc + stsz + stco, "stbl atom has wrong number of stsc atoms", kNone},
        {"no stsz", stsd + stts + stsc + stco, "stbl atom has wrong number of stsz atoms", kNone},
        {"neither stco nor co64", stsd + stts + stsc + stsz, "stbl atom has wrong number of stco or co64 atoms",
         kNone},
        {"two stco", stsd + stts + stsc + stsz + stco + stco + co64,
         "stbl atom has wrong number of stco or co64 atoms", kNone},
        {"stco and co64: the stco", stsd + stts + stsc + stsz + co64 + stco + co64, "", 100},
        {"co64 alone", stsd + stts + stsc + stsz + co64, "", 200},
        {"two co64", stsd + stts + stsc + stsz + co64 + co64, "stbl atom has wrong number of stco or co64 atoms",
         kNone},
        {"audio and video entries", FullBox("stsd", 0, 0, BE32(2) + AudioStsd().substr(16) + VideoStsd().substr(16)) +
                                        stts + stsc + stsz + stco,
         "STSD atom has too many content children of conflicting types", kNone},
    };
    for (const Case& c : cases)
    {
        Table table(c.body);
        EXPECT_EQ(table.error, c.error) << c.what;
        // After a failed Verify the table answers as if it had no samples: no offset and a count
        // of 0. The first offsets differ, 100 in the stco and 200 in the co64, to show which table
        // was linked.
        EXPECT_EQ(table.stbl->GetSampleOffset(0), c.firstOffset) << c.what;
        EXPECT_EQ(table.stbl->GetSampleCount(), c.error.empty() ? 3u : 0u) << c.what;
    }
    // Links made before the throw stay.
    Table late(stsd + stts + stsc + stsz);
    EXPECT_NE(late.stbl->GetSTSD(), nullptr);
    EXPECT_NE(late.stbl->GetSTSZ(), nullptr);
    EXPECT_EQ(late.stbl->GetChunkOffsets(), nullptr);
    EXPECT_EQ(late.stbl->GetMediaKind(), 'a');

    // The tables that link to their parent insist on an stbl.
    std::unique_ptr<Tree> alone = ReadTree(stsc + Box("udta", stsc));
    ASSERT_EQ(alone->Count(), 2) << alone->error;
    EXPECT_EQ(ErrorText([&] { alone->atoms[0]->Verify(nullptr, 0); }), "stsc Parent is null");
    EXPECT_EQ(ErrorText([&] { static_cast<CContainerAtom*>(alone->atoms[1])->GetChild(0)->Verify(nullptr, 0); }),
              "stsc Parent is not stbl: stsc");
}

// The usable count is the smaller of what the stsz declares and what the chunks hold. With 20
// declared and 14 in the chunks it is 14, with 12 declared it is 12, and an stsc without runs
// gives 0.
TEST(SampleTable, TheUsableSampleCount)
{
    // The media data holds the chunks at 1000, 2000 and 3000 but not 4000.
    const std::string cut = Box("free", std::string(992 - 8 - 8, '\0')) + Box("mdat", std::string(2600, 'm'));
    struct Case
    {
        const char* what;
        std::string body;
        bool withMediaData;
        uint32_t usable;
    } cases[] = {
        {"stsz and stsc agree", AudioStsd() + ExampleTables(14), false, 14},
        {"stsz declares more than the chunks hold", AudioStsd() + ExampleTables(20), false, 14},
        {"stsz declares fewer", AudioStsd() + ExampleTables(12), false, 12},
        {"chunks outside the media data are dropped", AudioStsd() + ExampleTables(14), true, 12},
        {"an stsc without runs", AudioStsd() + Stts({{14, 1024}}) + Stsc({}) + Stsz(0, 14, Sizes(14)) +
                                     StcoOf(kChunks),
         false, 0},
        {"a default size", AudioStsd() + Stts({{14, 1024}}) + Stsc(kRuns) + Stsz(7, 100) + StcoOf(kChunks), false,
         14},
    };
    for (const Case& c : cases)
    {
        // The media data stands before the table in each row, but Verify gets it only in the row
        // that asks. Its payload runs from 992 to 3592, so the chunk at 4000 is outside; its 2
        // samples are dropped and 14 become 12.
        Table table(c.body, c.withMediaData, cut);
        EXPECT_EQ(table.error, "") << c.what;
        EXPECT_EQ(table.stbl->GetSampleCount(), c.usable) << c.what;
        EXPECT_EQ(table.stbl->GetChunkCount(), c.withMediaData ? 3u : 4u) << c.what;
        // Samples count from 0, so the usable count is itself the first number without a sample,
        // even where the stsz lists a size for it.
        EXPECT_EQ(table.stbl->GetSampleOffset(c.usable), kNone) << c.what;
    }
}

// Samples, chunks and positions count from 0 in the lookups, though the stsc itself counts chunks
// from 1. Sample 9 is the last of the second chunk: the sizes 15, 16, 17 and 18 come before it
// there, so its offset is 2000 + 66 = 2066.
TEST(SampleTable, LookupsOfTheExampleTable)
{
    Table table(AudioStsd() + ExampleTables());
    ASSERT_EQ(table.error, "");
    CSTBLAtom& stbl = *table.stbl;
    CSTSCAtom* stsc = stbl.GetSTSC();
    struct Case
    {
        uint32_t sample, chunk, position;
        uint64_t offset;
    } cases[] = {
        {0, 0, 0, 1000},  {2, 0, 2, 1000 + 10 + 11}, {4, 0, 4, 1046}, {5, 1, 0, 2000}, {9, 1, 4, 2066},
        {10, 2, 0, 3000}, {11, 2, 1, 3020},          {12, 3, 0, 4000}, {13, 3, 1, 4022},
    };
    for (const Case& c : cases)
    {
        uint32_t chunk = 0, position = 0;
        stsc->FindChunk(c.sample, chunk, position);
        EXPECT_EQ(chunk, c.chunk) << c.sample;
        EXPECT_EQ(position, c.position) << c.sample;
        EXPECT_EQ(stbl.GetSampleOffset(c.sample), c.offset) << c.sample;
        uint64_t offset = 0;
        uint32_t size = 0, duration = 0;
        EXPECT_EQ(stbl.GetSampleInfo(c.sample, offset, size, duration), 1024u) << c.sample;
        EXPECT_EQ(offset, c.offset) << c.sample;
        EXPECT_EQ(size, 10 + c.sample) << c.sample;
        EXPECT_EQ(duration, 1024u) << c.sample;
    }
    uint64_t offset = 0;
    uint32_t size = 0, duration = 0;
    // Number 14 is one past the end: each output is set to all ones and not left at the zero it
    // started with.
    stbl.GetSampleInfo(14, offset, size, duration);
    EXPECT_EQ(offset, kNone);
    EXPECT_EQ(size, UINT32_MAX);
    EXPECT_EQ(duration, UINT32_MAX);
    EXPECT_EQ(stbl.GetMediaDuration(), 14u * 1024);
    EXPECT_EQ(stbl.GetMediaKind(), 'a');
    EXPECT_EQ(stbl.GetChannels(), 2u);
    EXPECT_EQ(stbl.GetBitsPerSample(), 16u);
    EXPECT_EQ(stbl.GetSampleRate(), 44100u);
    EXPECT_NE(stbl.GetAudioEntry(), nullptr);
    EXPECT_EQ(stbl.GetVideoEntry(), nullptr);

    EXPECT_EQ(stsc->GetSamplesInChunk(0), 5u);
    EXPECT_EQ(stsc->GetSamplesInChunk(2), 2u);
    // The last run has no end, so a chunk number far past the four chunk offsets still gets its 2
    // samples; the lookup does not refuse it.
    EXPECT_EQ(stsc->GetSamplesInChunk(100), 2u);
    EXPECT_EQ(stsc->GetSamplesInChunks(3), 12u);
}

TEST(SampleTable, WalkingInOrderAnswersAsFreshLookups)
{
    // Several runs of different lengths, one chunk of one sample, varying
    // sizes: every sample against the reference, forwards and backwards,
    // and again after a jump into the middle.
    const std::vector<StscRun> runs = {{1, 3, 1}, {3, 1, 1}, {4, 4, 1}, {7, 2, 1}};
    // The runs give 3, 3, 1, 4, 4, 4 and 2 samples for the first seven chunks, 21 in all. The 21
    // sizes end there, and the last two chunks stay without samples.
    const std::vector<uint32_t> chunks = {100, 400, 700, 900, 1300, 1700, 2100, 2500, 2900};
    const std::vector<uint32_t> sizes = {5, 9, 2, 40, 7, 7, 1, 30, 3, 3, 3, 3, 8, 6, 4, 4, 90, 12, 11, 10, 9};
    std::vector<uint64_t> wide(chunks.begin(), chunks.end());
    const std::vector<uint64_t> expected = ReferenceOffsets(runs, wide, sizes);
    for (bool defaultSize : {false, true})
    {
        const std::vector<uint32_t> used = defaultSize ? std::vector<uint32_t>(sizes.size(), 6) : sizes;
        Table table(AudioStsd() + Stts({{uint32_t(sizes.size()), 1}}) + Stsc(runs) +
                    (defaultSize ? Stsz(6, uint32_t(sizes.size())) : Stsz(0, uint32_t(sizes.size()), sizes)) +
                    StcoOf(chunks));
        ASSERT_EQ(table.error, "");
        ASSERT_EQ(table.stbl->GetSampleCount(), sizes.size());
        const std::vector<uint64_t> reference = ReferenceOffsets(runs, wide, used);
        const Walks walks = WalkOffsets(*table.stbl);
        EXPECT_EQ(walks.forward, reference) << defaultSize;
        EXPECT_EQ(walks.backward, reference) << defaultSize;
        // Sample 9 is the third of the fourth chunk: 900 + 30 + 3 = 933 with the listed sizes, 900
        // + 12 = 912 with the default. The loop goes on from there, so a position kept between
        // lookups must be right after a jump and across chunk borders.
        EXPECT_EQ(table.stbl->GetSampleOffset(9), reference[9]);
        for (uint32_t i = 10; i < reference.size(); ++i)
            EXPECT_EQ(table.stbl->GetSampleOffset(i), reference[i]) << i;
    }
    // A check by hand of the reference itself: the first chunk holds samples 0 to 2, so sample 3
    // starts the second one, at 400.
    EXPECT_EQ(expected[3], 400u);
}

TEST(SampleTable, DurationsAndBuilding)
{
    Table table(AudioStsd() + Stts({{3, 1024}, {2, 512}}) + Stsc({{1, 5, 1}}) + Stsz(4, 5) + StcoOf({64}));
    ASSERT_EQ(table.error, "");
    CSTTSAtom* stts = table.stbl->GetSTTS();
    // Five samples have a duration, so number 5 answers all ones. The way back starts with it,
    // which also shows that a failed lookup does not spoil the ones after it.
    const uint32_t expected[] = {1024, 1024, 1024, 512, 512, UINT32_MAX};
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(stts->GetSampleDuration(i), expected[i]) << i;
    // Backwards too, past the cursor.
    for (uint32_t i = 6; i-- > 0;)
        EXPECT_EQ(stts->GetSampleDuration(i), expected[i]) << i;
    EXPECT_EQ(stts->GetSampleCount(), 5u);
    EXPECT_EQ(stts->GetDuration(), 3u * 1024 + 2 * 512);

    std::unique_ptr<Tree> big = ReadTree(Stts({{100000, 100000}}));
    // 100000 samples of 100000 ticks are more than 32 bits can hold, so the product must be made
    // in 64 bits.
    EXPECT_EQ(static_cast<CSTTSAtom*>(big->atoms[0])->GetDuration(), 10000000000ull);
    CSTTSAtom none;
    EXPECT_EQ(none.GetDuration(), 0u);
    EXPECT_EQ(none.GetSampleDuration(0), UINT32_MAX);

    CSTTSAtom built;
    for (uint32_t delta : {4096u, 4096u, 4096u, 1000u})
        built.AddSample(delta);
    EXPECT_EQ(Hex(WriteOne(built)), Hex(Stts({{3, 4096}, {1, 1000}})));

    CSTSZAtom sizes;
    // Equal sizes are held as one default size. The first different one, 650, turns the box into a
    // list, and the samples counted so far must then be listed too, 700 twice. After that a size
    // is listed once for each sample, as with the two of 10.
    sizes.AddSamples(700, 1);
    sizes.AddSamples(700, 1);
    EXPECT_EQ(Hex(WriteOne(sizes)), Hex(Stsz(700, 2)));
    sizes.AddSamples(650, 1);
    EXPECT_EQ(Hex(WriteOne(sizes)), Hex(Stsz(0, 3, {700, 700, 650})));
    sizes.AddSamples(10, 2);
    EXPECT_EQ(Hex(WriteOne(sizes)), Hex(Stsz(0, 5, {700, 700, 650, 10, 10})));
    EXPECT_EQ(sizes.GetSampleSize(4), 10u);
    EXPECT_EQ(sizes.GetSampleSize(5), UINT32_MAX);

    CSTSCAtom runs;
    runs.AddRun(1, 5, 1);
    // A run lasts until the first chunk of the next one, so a run with the same samples and
    // description as the one before it says nothing new and is left out. Chunk 10 has the same 3
    // samples but another description, and gets its own run.
    runs.AddRun(2, 5, 1);
    runs.AddRun(9, 3, 1);
    runs.AddRun(10, 3, 2);
    EXPECT_EQ(Hex(WriteOne(runs)), Hex(Stsc({{1, 5, 1}, {9, 3, 1}, {10, 3, 2}})));

    // A default size with samples: exactly 8 body bytes, read and written.
    const std::string fixed = Stsz(700, 5);
    EXPECT_EQ(fixed.size(), 20u);
    std::unique_ptr<Tree> read = ReadTree(fixed);
    ASSERT_EQ(read->Count(), 1) << read->error;
    EXPECT_EQ(Hex(WriteAtoms(read->atoms)), Hex(fixed));
    EXPECT_EQ(static_cast<CSTSZAtom*>(read->atoms[0])->GetSampleSize(4), 700u);
}

TEST(SampleTable, MergesOfTables)
{
    std::unique_ptr<Tree> a = ReadTree(Stts({{10, 1024}}));
    std::unique_ptr<Tree> b = ReadTree(Stts({{10, 1024}}));
    a->atoms[0]->Append(b->atoms[0]);
    // Unlike AddSample, the merge does not join equal neighbours: the two runs of 10 stay two.
    EXPECT_EQ(Hex(WriteAtoms(a->atoms)), Hex(Stts({{10, 1024}, {10, 1024}})));

    std::unique_ptr<Tree> perSample = ReadTree(Stsz(0, 2, {5, 6}));
    std::unique_ptr<Tree> fixed = ReadTree(Stsz(4, 3));
    // A list of sizes and a default size do not mix. The refusal leaves both boxes as they were,
    // since each is merged below with a box of its own form.
    EXPECT_EQ(ErrorText([&] { perSample->atoms[0]->Append(fixed->atoms[0]); }), "STSZ Sample Size is different");
    std::unique_ptr<Tree> more = ReadTree(Stsz(0, 1, {7}));
    perSample->atoms[0]->Append(more->atoms[0]);
    EXPECT_EQ(Hex(WriteAtoms(perSample->atoms)), Hex(Stsz(0, 3, {5, 6, 7})));
    std::unique_ptr<Tree> fixedToo = ReadTree(Stsz(4, 2));
    fixed->atoms[0]->Append(fixedToo->atoms[0]);
    EXPECT_EQ(Hex(WriteAtoms(fixed->atoms)), Hex(Stsz(4, 5)));

    // The whole table: stsd, stts, stsc and stsz merge, then the chunk
    // offsets refuse; what was merged before stays merged.
    Table mine(VideoStsd() + ExampleTables() + FullBox("stss", 0, 0, BE32(2) + BE32(1) + BE32(6)));
    Table theirs(VideoStsd() + ExampleTables() + FullBox("stss", 0, 0, BE32(1) + BE32(1)));
    ASSERT_EQ(mine.error, "");
    ASSERT_EQ(theirs.error, "");
    ASSERT_NE(mine.stbl->GetSTSS(), nullptr);
    EXPECT_EQ(ErrorText([&] { mine.stbl->Append(theirs.stbl); }), "AppendRoot not implemented");
    EXPECT_EQ(mine.stbl->GetSTTS()->GetEntryCount(), 2);
    CSTSCAtom* stsc = mine.stbl->GetSTSC();
    ASSERT_EQ(stsc->GetRunCount(), 4);
    // The appended runs move by the 4 chunks of this table: first chunk 1 becomes 5 and 3 becomes
    // 7.
    EXPECT_EQ(stsc->GetFirstChunk(2), 5u);
    EXPECT_EQ(stsc->GetFirstChunk(3), 7u);
    EXPECT_EQ(mine.stbl->GetSTSZ()->GetSampleCount(), 28u);
    // The stss comes after the chunk offsets and is not reached; merged
    // alone it moves the numbers past this table's samples.
    mine.stbl->GetSTSS()->AppendRoot(theirs.stbl->GetSTSS());
    // The new entry follows 1 and 6. It is 1 + 14, from this table's samples before the merge, not
    // 1 + 28 as the stsz counts by now.
    EXPECT_EQ(mine.stbl->GetSTSS()->GetSyncSample(2), 15u);
}

TEST(SampleTable, Dumps)
{
    Table table(AudioStsd() + Stts({{3, 1024}, {2, 512}}) + Stsc(kRuns) + Stsz(0, 2, {5, 6}) + StcoOf(kChunks));
    ASSERT_EQ(table.error, "");
    const std::string stsc1 = Printed(*table.stbl->GetSTSC(), 1);
    EXPECT_EQ(stsc1,
              "STSC Sample to Chunk entries: 2\n"
              " Atom: stsc\tPosition: 92, length=40 \n"
              " Version: 0, Flags: 0\n"
              " First chunk: 1, Samples/Chunk 5, Sample Desc. Index 1\n"
              " First chunk: 3, Samples/Chunk 2, Sample Desc. Index 1\n");
    const std::string stsc2 = Printed(*table.stbl->GetSTSC(), 2);
    EXPECT_NE(stsc2.find("Index 1, Total samples: 5\n"), std::string::npos) << stsc2;
    EXPECT_NE(stsc2.find("Index 1, Total samples: 7\n"), std::string::npos) << stsc2;

    EXPECT_EQ(Printed(*table.stbl->GetSTTS(), 0),
              "STTS Time To Sample entries: 2\n"
              " Atom: stts\tPosition: 60, length=32 \n");
    // The level decides how much is shown, and not in the same way for each box: the stts gives
    // its runs at level 1 but not at 0, while the stsz and stss list their entries at level 0.
    EXPECT_EQ(Printed(*table.stbl->GetSTTS(), 1),
              "STTS Time To Sample entries: 2\n"
              " Atom: stts\tPosition: 60, length=32 \n"
              " Version: 0, Flags: 0\n"
              " 0: 3 samples @ 1024 delta\n"
              " 1: 2 samples @ 512 delta\n");
    EXPECT_EQ(Printed(*table.stbl->GetSTSZ(), 0),
              "STSZ\n"
              " Atom: stsz\tPosition: 132, length=28 \n"
              "  2 samples of varying size\n"
              "  0: size 5\n"
              "  1: size 6\n");
    std::unique_ptr<Tree> fixed = ReadTree(Stsz(9, 4));
    EXPECT_EQ(Printed(*fixed->atoms[0], 0), "STSZ\n Atom: stsz\tPosition: 0, length=20 \n  4 samples of default size 9\n");
    std::unique_ptr<Tree> stss = ReadTree(FullBox("stss", 0, 0, BE32(2) + BE32(1) + BE32(30)));
    EXPECT_EQ(Printed(*stss->atoms[0], 0), "STSS (2 samples)\n Atom: stss\tPosition: 0, length=24 \n 0: 1\n 1: 30\n");
    const std::string stbl = Printed(*table.stbl, 0);
    EXPECT_EQ(stbl.substr(0, stbl.find('\n') + 1), "STBL duration 4096\n");
    EXPECT_EQ(stbl.substr(stbl.find('\n') + 1, 40), " Atom: stbl\tPosition: 0, length=192 \n  S");
    // Without Verify there is no link to an stts, so the heading comes without a duration.
    CSTBLAtom unlinked;
    EXPECT_EQ(Printed(unlinked, 0), "STBL\n Atom: stbl\tPosition: 0, length=8 \n");
}

TEST(SampleTable, CopiesAndNewTables)
{
    Table table(VideoStsd() + ExampleTables() + FullBox("stss", 0, 0, BE32(1) + BE32(1)));
    ASSERT_EQ(table.error, "");
    std::unique_ptr<CAtom> copy(table.stbl->Clone(nullptr));
    // Frees the boxes that were copied, so table.stbl and the list must not be used after this.
    // The clone answers below without a Verify call here, so its links must already lead to its
    // own children.
    table.tree.reset();
    CSTBLAtom* clone = static_cast<CSTBLAtom*>(copy.get());
    EXPECT_EQ(clone->GetSampleCount(), 14u);
    EXPECT_EQ(clone->GetSampleOffset(13), 4022u);
    EXPECT_NE(clone->GetSTSS(), nullptr);
    EXPECT_EQ(clone->GetMediaKind(), 'v');
    // A copy of a table that does not verify fails as its Verify does.
    std::unique_ptr<Tree> broken = ReadTree(Box("stbl", Stsz(1, 1)));
    EXPECT_EQ(ErrorText([&] { delete broken->atoms[0]->Clone(nullptr); }), "stbl atom has wrong number of stsd atoms");

    CSTBLAtom built;
    CSTSDAtom* stsd = new CSTSDAtom(&built, 0);
    built.AddChild(stsd);
    built.AddChild(new CSTTSAtom(&built));
    built.AddChild(new CSTSCAtom(&built));
    built.AddChild(new CSTSZAtom(&built));
    built.AddChild(static_cast<CChunkOffsetAtomBase*>(new CSTCOAtom(&built)));
    EXPECT_EQ(built.GetChildCount(), 5);
    // An empty stsz is 20 bytes, as it has a size field beside its count; the other empty tables
    // are 16. The size is kept up to date as children are added, so recomputing changes nothing.
    EXPECT_EQ(built.GetSize(), 8u + 16 + 16 + 16 + 20 + 16);
    EXPECT_EQ(built.RecomputeSize(), built.GetSize());
    EXPECT_EQ(ErrorText([&] { built.Verify(nullptr, 0); }), "");
    EXPECT_EQ(built.GetSampleCount(), 0u);
}

// The declared count is held against the bytes left in the box. The stsz row has 0x80000000
// entries of 4 bytes, a product that is 0 in 32 bits, so a 32-bit product would let it through. A
// million stts entries do fit the 8000000 bytes that the box claims, and there the end of the data
// stops the read.
TEST(SampleTable, HostileCountsAreRefusedBeforeAnythingIsReserved)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        std::string error;
    } cases[] = {
        {"stts", FullBox("stts", 0, 0, BE32(UINT32_MAX)), "stts atom entry count 4294967295 does not fit in the 0 bytes left"},
        {"stsc", FullBox("stsc", 0, 0, BE32(1000) + std::string(12, '\0')),
         "stsc atom entry count 1000 does not fit in the 12 bytes left"},
        {"stsz", FullBox("stsz", 0, 0, BE32(0) + BE32(0x80000000u) + BE32(1)),
         "stsz atom entry count 2147483648 does not fit in the 4 bytes left"},
        {"stss", FullBox("stss", 0, 0, BE32(3) + BE32(1)), "stss atom entry count 3 does not fit in the 4 bytes left"},
        {"stco", FullBox("stco", 0, 0, BE32(UINT32_MAX)), "stco atom entry count 4294967295 does not fit in the 0 bytes left"},
        {"co64", FullBox("co64", 0, 0, BE32(2) + BE64(1)), "co64 atom entry count 2 does not fit in the 8 bytes left"},
        {"a table too short for its count", FullBox("stts", 0, 0, "ab"), "stts atom has 2 bytes left for fields of 4 bytes"},
        {"an stsz too short", FullBox("stsz", 0, 0, BE32(0)), "stsz atom has 4 bytes left for fields of 8 bytes"},
        {"an stsd too short", FullBox("stsd", 0, 0, ""), "stsd atom has 0 bytes left for fields of 4 bytes"},
        // The box claims the bytes, the file does not have them.
        {"a count the box holds but the data does not",
         BoxSized(16 + 8 * 1000000, "stts", BE32(0) + BE32(1000000) + BE64(1)), "Read past EOF"},
        {"a descriptor run the data does not hold", BoxSized(1u << 30, "esds", BE32(0) + "ab"), "Read past EOF"},
        {"an RTP run the data does not hold", BoxSized(1u << 30, "rtp ", std::string(16, '\0')), "Read past EOF"},
        {"a sample entry past the data",
         BoxSized(1u << 30, "sowt", std::string(6, '\0') + BE16(1) + std::string(20, '\0')), "Read past EOF"},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<Tree> tree = ReadTree(c.bytes);
        EXPECT_EQ(tree->error, c.error) << c.what;
        EXPECT_EQ(tree->Count(), 0) << c.what;
        // Inside a sample table the refusal ends the table's read (a box
        // larger than its parent is a refused header instead).
        std::unique_ptr<Tree> nested = ReadTree(Box("stbl", AudioStsd() + c.bytes));
        EXPECT_EQ(nested->error, c.error == "Read past EOF" ? "" : c.error) << c.what;
    }
}

// The rows break the rule that first chunks rise, or that a run has samples. Verify still accepts
// such a table and counts its samples, but no sample can be located.
TEST(SampleTable, MalformedRunsAnswerNoSample)
{
    struct Case
    {
        const char* what;
        std::vector<StscRun> runs;
        uint32_t usable;
    } cases[] = {
        {"first chunks that decrease", {{3, 5, 1}, {2, 2, 1}}, 11},
        {"first chunks that repeat", {{1, 5, 1}, {1, 2, 1}}, 8},
        {"a run of 0 samples per chunk", {{1, 0, 1}, {2, 5, 1}}, 15},
        {"a last run of 0 samples per chunk", {{1, 5, 1}, {2, 0, 1}}, 5},
    };
    for (const Case& c : cases)
    {
        Table table(AudioStsd() + Stts({{20, 1}}) + Stsc(c.runs) + Stsz(3, 20) + StcoOf(kChunks));
        ASSERT_EQ(table.error, "") << c.what;
        EXPECT_TRUE(table.stbl->GetSTSC()->IsMalformed()) << c.what;
        // The count is worked out over the 4 chunks all the same. With first chunks 1 and 1 the
        // later run counts, 4 x 2 = 8; with a first run of 0 it is 0 + 3 x 5 = 15.
        EXPECT_EQ(table.stbl->GetSampleCount(), c.usable) << c.what;
        for (uint32_t i = 0; i <= c.usable; ++i)
        {
            uint32_t chunk = 0, position = 0;
            table.stbl->GetSTSC()->FindChunk(i, chunk, position);
            EXPECT_EQ(chunk, UINT32_MAX) << c.what << " " << i;
            EXPECT_EQ(position, UINT32_MAX) << c.what << " " << i;
            EXPECT_EQ(table.stbl->GetSampleOffset(i), kNone) << c.what << " " << i;
        }
    }
}

// An offset that can't be known or held must come out as all ones, not as a small wrapped number.
// From kNone - 25 with sizes 10 and 20, the second sample is at kNone - 15 and the third would be
// 5 past the largest value. With a default size of 1 << 31 the third sum is exactly kNone.
TEST(SampleTable, UnknownOffsetsAndSizesNeverGiveAnOffset)
{
    struct Case
    {
        const char* what;
        std::string sizes;
        std::string offsets;
        std::vector<uint64_t> expected;
    } cases[] = {
        {"a chunk offset of all ones", Stsz(0, 3, {10, 20, 30}), Co64Of({kNone}), {kNone, kNone, kNone}},
        {"a sum that would wrap", Stsz(0, 3, {10, 20, 30}), Co64Of({kNone - 25}), {kNone - 25, kNone - 15, kNone}},
        {"a size of all ones", Stsz(0, 3, {UINT32_MAX, 20, 30}), Co64Of({100}), {100, kNone, kNone}},
        {"a default size of all ones", Stsz(UINT32_MAX, 3), Co64Of({100}), {100, kNone, kNone}},
        {"a default size that wraps", Stsz(1u << 31, 3), Co64Of({kNone - (1ull << 32)}),
         {kNone - (1ull << 32), kNone - (1ull << 31), kNone}},
    };
    for (const Case& c : cases)
    {
        Table table(AudioStsd() + Stts({{3, 1}}) + Stsc({{1, 3, 1}}) + c.sizes + c.offsets);
        ASSERT_EQ(table.error, "") << c.what;
        const Walks walks = WalkOffsets(*table.stbl);
        EXPECT_EQ(walks.forward, c.expected) << c.what;
        EXPECT_EQ(walks.backward, c.expected) << c.what;
    }
}

TEST(SampleTable, ThePerChunkTableStopsAtTheChunkOffsets)
{
    // Runs that name four billion chunks over a table of two chunk offsets.
    Table table(AudioStsd() + Stts({{2, 1}}) + Stsc({{1, 1, 1}, {4000000000u, 7, 1}}) + Stsz(3, 2) +
                StcoOf({100, 200}));
    ASSERT_EQ(table.error, "");
    // Only two chunks have an offset, so 2 samples count, and the run that starts at chunk
    // 4000000000 adds nothing.
    EXPECT_EQ(table.stbl->GetSampleCount(), 2u);
    CSTSCAtom* stsc = table.stbl->GetSTSC();
    EXPECT_EQ(stsc->GetSamplesInChunk(1), 1u);
    // These numbers count from 0: 3999999998 is chunk 3999999999 of the stsc, the last one of the
    // first run, and the next number is the first chunk with 7 samples.
    EXPECT_EQ(stsc->GetSamplesInChunk(3999999998u), 1u);
    EXPECT_EQ(stsc->GetSamplesInChunk(3999999999u), 7u);
    EXPECT_EQ(stsc->GetSamplesInChunks(2), 2u);
    EXPECT_EQ(table.stbl->GetSampleOffset(1), 200u);
}

} // namespace
