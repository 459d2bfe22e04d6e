// Track headers and track boxes: both layouts, reserved fields, new
// headers, merges, the links Verify makes and their messages, the stream
// questions, sample access and copies.
#include "MovieSupport.h"

#include "mp4/CMDIAAtom.h"
#include "mp4/CMOOVAtom.h"
#include "mp4/CSOUNAtom.h"
#include "mp4/CTKHDAtom.h"
#include "mp4/CTRAKAtom.h"
#include "mp4/KvMP4Time.h"

using namespace mp4test;

namespace {

TEST(TrackHeader, LayoutsAndReservedFields)
{
    for (unsigned version : {0u, 1u, 2u})
    {
        const uint64_t duration = version == 0 ? 4000 : 0x200000001ULL;
        const std::string bytes = FullBox("tkhd", version, 3, TkhdBody(version, 7, duration, 176 << 16, 144 << 16));
        std::unique_ptr<Tree> tree = ReadTree(bytes);
        ASSERT_EQ(tree->Count(), 1) << version << tree->error;
        CTKHDAtom* tkhd = dynamic_cast<CTKHDAtom*>(tree->atoms[0]);
        ASSERT_NE(tkhd, nullptr);
        EXPECT_EQ(tkhd->GetSize(), version == 0 ? 92u : 104u);
        EXPECT_EQ(tkhd->GetTrackId(), 7u);
        EXPECT_EQ(tkhd->GetDuration(), duration);
        EXPECT_EQ(tkhd->GetCreationTime(), 100u);
        EXPECT_EQ(tkhd->GetModificationTime(), 200u);
        EXPECT_EQ(tkhd->GetVolume(), 0x100u);
        EXPECT_EQ(tkhd->GetMatrix(8), 0x40000000);
        EXPECT_EQ(tkhd->GetWidth(), 176u << 16);
        EXPECT_EQ(tkhd->GetHeight(), 144u << 16);
        EXPECT_EQ(Hex(WriteAtoms(tree->atoms)), Hex(bytes)) << version;
    }

    // Every byte of the three reserved runs: after the track id (4 bytes
    // at 8 of the body), before the layer (8 at 16) and after the volume
    // (2 at 30).
    std::vector<size_t> reserved;
    for (size_t i = 0; i < 4; ++i)
        reserved.push_back(12 + i);
    for (size_t i = 0; i < 8; ++i)
        reserved.push_back(20 + i);
    reserved.push_back(34);
    reserved.push_back(35);
    for (size_t at : reserved)
    {
        std::string body = TkhdBody(0, 1, 1);
        body[at] = 1;
        EXPECT_EQ(ReadTree(FullBox("tkhd", 0, 0, body))->error, "SkipZero error") << at;
    }
    EXPECT_EQ(ReadTree(FullBox("tkhd", 1, 0, TkhdBody(0, 1, 1)))->error,
              "tkhd atom has 80 bytes left for fields of 92 bytes");
}

TEST(TrackHeader, NewHeadersMergesAndDumps)
{
    CTKHDAtom made(nullptr, 0);
    EXPECT_EQ(made.GetFlags(), 7u);
    EXPECT_EQ(made.GetSize(), 92u);
    EXPECT_EQ(made.GetTrackId(), 1u);
    EXPECT_EQ(made.GetDuration(), 0u);
    EXPECT_EQ(made.GetVolume(), 256u);
    EXPECT_EQ(made.GetLayer(), 0u);
    EXPECT_EQ(made.GetAlternateGroup(), 0u);
    const int32_t unity[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(made.GetMatrix(i), unity[i]) << i;
    EXPECT_EQ(made.GetWidth(), 0u);
    EXPECT_EQ(made.GetHeight(), 0u);
    EXPECT_EQ(made.GetCreationTime(), made.GetModificationTime());
    EXPECT_LE(made.GetCreationTime(), KvMP4CurrentTime());
    EXPECT_EQ(Printed(made, 0), "TKHD track_id=1 duration=0 time 0.000000\n"
                                " Layer: 0, Alt Group 0, Volume 256, Width 0, Height 0\n"
                                " Matrix: 65536 0 0 0 65536 0 0 0 1073741824 \n"
                                " Atom: tkhd\tPosition: 0, length=92 \n");

    std::unique_ptr<Tree> first = ReadTree(FullBox("tkhd", 0, 7, TkhdBody(0, 1, 1000)));
    std::unique_ptr<Tree> second = ReadTree(FullBox("tkhd", 0, 7, TkhdBody(0, 2, 500)));
    CTKHDAtom* a = static_cast<CTKHDAtom*>(first->atoms[0]);
    a->Append(second->atoms[0]);
    EXPECT_EQ(a->GetDuration(), 1500u);
    EXPECT_EQ(a->GetTrackId(), 1u);
    EXPECT_EQ(a->GetCreationTime(), 100u);

    // A duration past 32 bits makes the header version 1 when written.
    a->SetDuration(0x1FFFFFFFFULL);
    std::unique_ptr<Tree> back = ReadTree(WriteAtoms(first->atoms));
    ASSERT_EQ(back->Count(), 1) << back->error;
    EXPECT_EQ(static_cast<CTKHDAtom*>(back->atoms[0])->GetVersion(), 1);
    EXPECT_EQ(static_cast<CTKHDAtom*>(back->atoms[0])->GetDuration(), 0x1FFFFFFFFULL);
    EXPECT_EQ(back->atoms[0]->GetSize(), 104u);
}

TEST(Track, VerifyLinksItAndItAnswers)
{
    VerifiedMovie movie(Mvhd(1000, 3000) +
                        Track(1, 2500, 44100, "soun", Smhd(), ChunkTables(AudioStsd(), {1000, 2000, 3000}, {10, 20, 30})));
    ASSERT_NE(movie.moov, nullptr) << movie.tree->error;
    ASSERT_EQ(movie.error, "");
    CTRAKAtom* trak = movie.moov->GetTrack(0);
    ASSERT_NE(trak, nullptr);
    EXPECT_EQ(trak->GetMovie(), movie.moov);
    EXPECT_EQ(trak->GetTrackHeader()->GetTrack(), trak);
    EXPECT_EQ(trak->GetMediaKind(), 'a');
    EXPECT_EQ(trak->GetSampleCount(), 3u);
    EXPECT_EQ(trak->GetDuration(), 2500u);
    EXPECT_EQ(trak->GetMovieTimeScale(), 1000u);
    EXPECT_EQ(trak->GetMovieDuration(), 3000u);
    EXPECT_DOUBLE_EQ(trak->GetDurationSeconds(), 3072.0 / 44100);
    EXPECT_EQ(trak->GetChannels(), 2u);
    EXPECT_EQ(trak->GetBitsPerSample(), 16u);
    EXPECT_EQ(trak->GetSampleRate(), 44100u);
    EXPECT_NE(trak->GetAudioEntry(), nullptr);
    EXPECT_EQ(trak->GetVideoEntry(), nullptr);
    EXPECT_EQ(trak->GetVideoWidth(), 0u);
    EXPECT_NE(Printed(*movie.moov, 0).find("  TKHD track_id=1 duration=2500 time 2.500000\n"), std::string::npos);

    uint64_t offset = 0;
    uint32_t size = 0, duration = 0;
    ASSERT_TRUE(trak->GetSampleInfo(0, offset, size, duration));
    EXPECT_EQ(offset, 1000u);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(duration, 1024u);
    ASSERT_TRUE(trak->GetSampleInfo(2, offset, size, duration));
    EXPECT_EQ(offset, 3000u);
    EXPECT_FALSE(trak->GetSampleInfo(3, offset, size, duration));

    // The cursor moves only when its user steps it.
    EXPECT_TRUE(trak->HasMoreSamples());
    EXPECT_EQ(trak->GetCurrentSampleOffset(), 1000u);
    trak->SetSampleCursor(2);
    EXPECT_EQ(trak->GetCurrentSampleInfo(offset, size, duration), 1024u);
    EXPECT_EQ(size, 30u);
    trak->SetSampleCursor(3);
    EXPECT_FALSE(trak->HasMoreSamples());

    // A copy verifies itself under a movie box and keeps the cursor.
    std::unique_ptr<CAtom> copy(trak->Clone(movie.moov));
    CTRAKAtom* twin = static_cast<CTRAKAtom*>(copy.get());
    EXPECT_EQ(twin->GetSampleCursor(), 3u);
    EXPECT_NE(twin->GetSampleTable(), trak->GetSampleTable());
    EXPECT_EQ(twin->GetSampleCount(), 3u);
    EXPECT_EQ(ErrorText([&] { std::unique_ptr<CAtom> orphan(trak->Clone(nullptr)); }), "trak Parent is null");

    // A new track counts what is added to it.
    CTRAKAtom made(nullptr);
    made.AddChild(new CTKHDAtom(&made, 0));
    made.AddChild(new CMDIAAtom(&made));
    EXPECT_EQ(made.GetSize(), 8u + 92 + 8);
    EXPECT_EQ(made.GetMediaKind(), 'o');
    EXPECT_EQ(made.GetSampleCount(), 0u);
    EXPECT_FALSE(made.GetSampleInfo(0, offset, size, duration));
}

TEST(Track, VerifyMessages)
{
    const std::string media = Box("mdia", Mdhd(1000, 1) + Hdlr("soun") +
                                              Box("minf", Smhd() + Box("stbl", ChunkTables(AudioStsd(), {8}, {1}))));
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* error;
    };
    const Case cases[] = {
        {"no tkhd", Box("moov", Mvhd(1000, 1) + Box("trak", media)), "trak atom has wrong number of tkhd atoms"},
        {"two mdia", Box("moov", Mvhd(1000, 1) + Box("trak", Tkhd(1, 1) + media + media)),
         "trak atom has wrong number of mdia atoms"},
        {"two tkhd", Box("moov", Mvhd(1000, 1) + Box("trak", Tkhd(1, 1) + Tkhd(2, 1) + media)),
         "trak atom has wrong number of tkhd atoms"},
        {"a trak in an edts", Box("edts", Box("trak", Tkhd(1, 1) + media)), "trak Parent is not moov: trak"},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<Tree> tree = ReadTree(c.bytes);
        ASSERT_EQ(tree->Count(), 1) << c.what << tree->error;
        CContainerAtom* top = static_cast<CContainerAtom*>(tree->atoms[0]);
        CAtom* verified = top->GetCode() == KvFourCC("moov") ? top : top->GetChild(0);
        EXPECT_EQ(ErrorText([&] { verified->Verify(nullptr, 0); }), c.error) << c.what;
    }
    std::unique_ptr<Tree> loose = ReadTree(Box("edts", Tkhd(1, 1)));
    EXPECT_EQ(ErrorText([&] { static_cast<CContainerAtom*>(loose->atoms[0])->GetChild(0)->Verify(nullptr, 0); }),
              "tkhd Parent is not trak: tkhd");
}

} // namespace
