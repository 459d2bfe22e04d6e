// The movie, media and handler headers, the media-type headers and the
// media and media-information boxes: both layouts, reserved bytes, short
// bodies, new boxes, the version promotion, merges and dumps.
#include "MovieSupport.h"

#include "mp4/CHDLRAtom.h"
#include "mp4/CHMHDAtom.h"
#include "mp4/CMDHDAtom.h"
#include "mp4/CMDIAAtom.h"
#include "mp4/CMINFAtom.h"
#include "mp4/CMVHDAtom.h"
#include "mp4/CNMHDAtom.h"
#include "mp4/CSMHDAtom.h"
#include "mp4/CSTBLAtom.h"
#include "mp4/CVMHDAtom.h"
#include "mp4/KvMP4Time.h"

using namespace mp4test;

namespace {

// The one box of the bytes, as T (null when it is not).
template <class T>
struct One
{
    explicit One(const std::string& bytes) : tree(ReadTree(bytes))
    {
        // box points into tree, so it can be used only while this object lives. The count is
        // tested first, because a read that fails leaves no atoms[0] to cast. A box of another
        // type gives null, and the tests then print the tree's error text.
        box = tree->Count() == 1 ? dynamic_cast<T*>(tree->atoms[0]) : nullptr;
    }
    std::unique_ptr<Tree> tree;
    T* box;
};

TEST(HeaderBoxes, BothLayoutsReadTheSameValuesAndWriteBack)
{
    // Wider than 32 bits, so a reader that took four bytes for the 64-bit field would not give it
    // back. Version 0 has only 32 bits for the duration and gets a value that fits.
    const uint64_t big = 0x123456789ULL;
    // Version 2 is read in the 64-bit layout of version 1, and the comparison of the written bytes
    // shows that it keeps its version number.
    for (unsigned version : {0u, 1u, 2u})
    {
        SCOPED_TRACE(version);
        const uint64_t duration = version == 0 ? 441000 : big;
        const std::string mvhdBytes = Mvhd(44100, duration, version);
        One<CMVHDAtom> mvhd(mvhdBytes);
        ASSERT_NE(mvhd.box, nullptr) << mvhd.tree->error;
        // 8 bytes of box header, 4 of version and flags and 96 of fields. In the long layout
        // creation time, modification time and duration grow by 4 bytes each: 108 + 12 = 120. mdhd
        // goes from 32 to 44 for the same reason.
        EXPECT_EQ(mvhd.box->GetSize(), version == 0 ? 108u : 120u);
        EXPECT_EQ(mvhd.box->GetCreationTime(), 100u);
        EXPECT_EQ(mvhd.box->GetModificationTime(), 200u);
        EXPECT_EQ(mvhd.box->GetTimeScale(), 44100u);
        EXPECT_EQ(mvhd.box->GetDuration(), duration);
        EXPECT_EQ(mvhd.box->GetRate(), 0x10000u);
        EXPECT_EQ(mvhd.box->GetVolume(), 0x100u);
        EXPECT_EQ(mvhd.box->GetMatrix(8), 0x40000000u);
        EXPECT_EQ(mvhd.box->GetNextTrackId(), 3u);
        EXPECT_EQ(Hex(WriteAtoms(mvhd.tree->atoms)), Hex(mvhdBytes));

        const std::string mdhdBytes = Mdhd(48000, duration, version);
        One<CMDHDAtom> mdhd(mdhdBytes);
        ASSERT_NE(mdhd.box, nullptr) << mdhd.tree->error;
        EXPECT_EQ(mdhd.box->GetSize(), version == 0 ? 32u : 44u);
        EXPECT_EQ(mdhd.box->GetTimeScale(), 48000u);
        EXPECT_EQ(mdhd.box->GetDuration(), duration);
        EXPECT_EQ(mdhd.box->GetCreationTime(), 100u);
        EXPECT_EQ(mdhd.box->GetLanguage(), 21956u);
        EXPECT_EQ(Hex(WriteAtoms(mdhd.tree->atoms)), Hex(mdhdBytes));
    }
}

TEST(HeaderBoxes, ReservedBytesAndShortBodies)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* error;
        // What a box that reads writes back ("" when it fails).
        std::string written;
    };
    std::vector<Case> cases;
    // Each of the 10 reserved bytes of mvhd after the volume (at 22 of the body).
    for (size_t i = 0; i < 10; ++i)
    {
        // The body is built anew on each pass, so exactly one reserved byte is wrong. Offset 22 is
        // four 4-byte fields (two times, time scale, duration), the 4 of the rate and the 2 of the
        // volume.
        std::string body = MvhdBody(0, 600, 1);
        body[22 + i] = '\x80';
        cases.push_back({"mvhd reserved byte", FullBox("mvhd", 0, 0, body), "SkipZero error", ""});
    }
    std::string mdhd = MdhdBody(0, 600, 1);
    // Only the low byte of the closing two-byte field is set, so a check of its first byte alone
    // would let it through.
    mdhd[mdhd.size() - 1] = 1;
    cases.push_back({"mdhd pre-defined 0x0001", FullBox("mdhd", 0, 0, mdhd), "SkipZero error", ""});
    // The reserved bytes of smhd and hmhd are not checked; they go back as zeros.
    cases.push_back({"smhd reserved", FullBox("smhd", 0, 0, BE16(5) + BE16(0xFFFF)), "",
                     FullBox("smhd", 0, 0, BE16(5) + BE16(0))});
    cases.push_back({"hmhd reserved", FullBox("hmhd", 0, 0, BE16(1) + BE16(2) + BE32(3) + BE32(4) + BE32(0xFFFFFFFF)), "",
                     FullBox("hmhd", 0, 0, BE16(1) + BE16(2) + BE32(3) + BE32(4) + BE32(0))});
    cases.push_back({"mvhd too short", FullBox("mvhd", 0, 0, Zeros(20)),
                     "mvhd atom has 20 bytes left for fields of 96 bytes", ""});
    // The version decides the layout: 44 - 12 = 32 bytes are wanted after the flags, while a
    // version 0 body has 32 - 12 = 20.
    cases.push_back({"version 1 mdhd in a version 0 body", FullBox("mdhd", 1, 0, MdhdBody(0, 1, 1)),
                     "mdhd atom has 20 bytes left for fields of 32 bytes", ""});
    cases.push_back({"vmhd too short", FullBox("vmhd", 0, 0, Zeros(6)), "vmhd atom has 6 bytes left for fields of 8 bytes",
                     ""});
    cases.push_back({"nmhd", FullBox("nmhd", 0, 3, ""), "", FullBox("nmhd", 0, 3, "")});
    // nmhd has no fields, so bytes left after the flags are an error and are not skipped. The
    // newline belongs to the message.
    cases.push_back({"nmhd with a field", FullBox("nmhd", 0, 0, Zeros(4)),
                     "CAtom::Read Expected empty size 4, Pos 0, Size 12, nmhd\n", ""});
    for (const Case& c : cases)
    {
        std::unique_ptr<Tree> tree = ReadTree(c.bytes);
        EXPECT_EQ(tree->error, c.error) << c.what;
        // An empty written marks the cases that must fail; such a box is not left in the tree, not
        // even half read.
        if (c.written.empty())
        {
            EXPECT_EQ(tree->Count(), 0) << c.what;
            continue;
        }
        ASSERT_EQ(tree->Count(), 1) << c.what;
        EXPECT_EQ(Hex(WriteAtoms(tree->atoms)), Hex(c.written)) << c.what;
    }
}

TEST(HeaderBoxes, TheHandlerBox)
{
    // 16 bytes after the flags: too short for the fields, kept raw.
    const std::string shortForm = FullBox("hdlr", 0, 0, "0123456789abcdef");
    One<CHDLRAtom> raw(shortForm);
    ASSERT_NE(raw.box, nullptr) << raw.tree->error;
    // 12 bytes of header and flags and the 16 kept as they came. The fields would need 20: 4
    // predefined, 4 handler type, 12 reserved. So the accessors answer zero and an empty name
    // instead of taking 4567 as the handler type.
    EXPECT_EQ(raw.box->GetSize(), 28u);
    EXPECT_TRUE(raw.box->IsShortForm());
    EXPECT_EQ(raw.box->GetHandlerType(), 0u);
    EXPECT_EQ(raw.box->GetPredefined(), 0u);
    EXPECT_EQ(raw.box->GetName().GetLength(), 0);
    EXPECT_EQ(Printed(*raw.box, 0), "HDLR handler type 0 Name \n Atom: hdlr\tPosition: 0, length=28 \n");
    EXPECT_EQ(Hex(WriteAtoms(raw.tree->atoms)), Hex(shortForm));

    struct Case
    {
        const char* what;
        std::string name;
    };
    // The name runs to the end of the box, and its bytes are kept as found: a terminating zero is
    // neither demanded, added nor dropped. The explicit length 8 keeps the three zeros, which a
    // plain literal would lose.
    const Case names[] = {
        {"no terminating zero", "SoundHandler"},
        {"zeros after the name", std::string("Sound\0\0\0", 8)},
        {"empty", ""},
    };
    for (const Case& c : names)
    {
        const std::string bytes = FullBox("hdlr", 0, 0, BE32(7) + "soun" + "reserved1234" + c.name);
        One<CHDLRAtom> hdlr(bytes);
        ASSERT_NE(hdlr.box, nullptr) << c.what << hdlr.tree->error;
        EXPECT_FALSE(hdlr.box->IsShortForm()) << c.what;
        EXPECT_EQ(hdlr.box->GetPredefined(), 7u) << c.what;
        EXPECT_EQ(hdlr.box->GetHandlerType(), KvFourCC("soun")) << c.what;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(hdlr.box->GetReserved()), 12), "reserved1234");
        EXPECT_EQ(Bytes(hdlr.box->GetName()), c.name) << c.what;
        EXPECT_EQ(Hex(WriteAtoms(hdlr.tree->atoms)), Hex(bytes)) << c.what;
    }
    One<CHDLRAtom> named(Hdlr("vide", "Video"));
    // 1986618469 is the code vide read as one big-endian number, 0x76696465. The length is 12 + 20
    // + the 5 letters of the name, with no zero behind them.
    EXPECT_EQ(Printed(*named.box, 1),
              "HDLR handler type 1986618469 Name Video\n Atom: hdlr\tPosition: 0, length=37 \n");

    CHDLRAtom created(KvFourCC("soun"), nullptr);
    // 12 + 20 + 2: a box made here gets two zero bytes as its name, where one read with an empty
    // name has 32 bytes.
    EXPECT_EQ(created.GetSize(), 34u);
    EXPECT_EQ(Hex(WriteOne(created)), Hex(FullBox("hdlr", 0, 0, BE32(0) + "soun" + Zeros(12) + Zeros(2))));
}

TEST(HeaderBoxes, NewHeadersAndTheVersionPromotion)
{
    // The clock is read on both sides, so the creation time is held between two bounds; comparing
    // with one reading would fail whenever the second changes in between.
    const uint64_t before = KvMP4CurrentTime();
    CMVHDAtom mvhd(nullptr, 0);
    CMDHDAtom mdhd(nullptr, 0);
    const uint64_t after = KvMP4CurrentTime();
    // 2020-01-01 is 3786825600 seconds after 1904-01-01.
    EXPECT_GT(before, 3786825600u - 86400);
    EXPECT_GE(mvhd.GetCreationTime(), before);
    EXPECT_LE(mvhd.GetCreationTime(), after);
    EXPECT_EQ(mvhd.GetCreationTime(), mvhd.GetModificationTime());
    EXPECT_EQ(mdhd.GetCreationTime(), mdhd.GetModificationTime());
    EXPECT_EQ(mvhd.GetSize(), 108u);
    EXPECT_EQ(mvhd.GetTimeScale(), 44100u);
    EXPECT_EQ(mvhd.GetDuration(), 0u);
    EXPECT_EQ(mvhd.GetRate(), 0x10000u);
    EXPECT_EQ(mvhd.GetVolume(), 0x100u);
    EXPECT_EQ(mvhd.GetMatrix(0), 0x10000u);
    EXPECT_EQ(mvhd.GetMatrix(4), 0x10000u);
    EXPECT_EQ(mvhd.GetMatrix(8), 0x40000000u);
    EXPECT_EQ(mvhd.GetPredefined(5), 0u);
    EXPECT_EQ(mvhd.GetNextTrackId(), 1u);
    EXPECT_EQ(mdhd.GetSize(), 32u);
    EXPECT_EQ(mdhd.GetTimeScale(), 44100u);
    EXPECT_EQ(mdhd.GetLanguage(), 21956u);
    EXPECT_NE(Printed(mdhd, 0).find("Timescale 44100, Duration 0 (0.000000) Language 21956\n"), std::string::npos);
    CSMHDAtom smhd(nullptr);
    EXPECT_EQ(Hex(WriteOne(smhd)), Hex(Smhd()));
    CMVHDAtom longOne(nullptr, 1);
    EXPECT_EQ(longOne.GetSize(), 120u);

    // A duration past 32 bits turns version 0 into version 1 when written,
    // instead of keeping its low 32 bits.
    mvhd.SetDuration(0x100000005ULL);
    mdhd.SetDuration(0x100000005ULL);
    for (CFullAtom* header : {static_cast<CFullAtom*>(&mvhd), static_cast<CFullAtom*>(&mdhd)})
    {
        // Writing and reading again shows what reached the bytes. Cut to 32 bits, the duration
        // would come back as 5.
        std::unique_ptr<Tree> again = ReadTree(WriteOne(*header));
        ASSERT_EQ(again->Count(), 1) << again->error;
        CFullAtom* read = static_cast<CFullAtom*>(again->atoms[0]);
        EXPECT_EQ(read->GetVersion(), 1);
        EXPECT_EQ(read->GetSize(), header == &mvhd ? 120u : 44u);
        EXPECT_EQ(header == &mvhd ? static_cast<CMVHDAtom*>(read)->GetDuration()
                                  : static_cast<CMDHDAtom*>(read)->GetDuration(),
                  0x100000005ULL);
    }
    // The same after a merge of two files.
    One<CMVHDAtom> first(Mvhd(600, 0xFFFFFFF0));
    // 0xFFFFFFF0 + 0x20 = 0x100000010, just past 32 bits. The time scales differ: mvhd adds the
    // durations as stored and keeps the first scale, while mdhd refuses such a merge.
    One<CMVHDAtom> second(Mvhd(44100, 0x20));
    first.box->Append(second.box);
    EXPECT_EQ(first.box->GetDuration(), 0x100000010ULL);
    EXPECT_EQ(first.box->GetTimeScale(), 600u);
    // RecomputeSize is enough to bring out the promotion, without writing: 108 + 12 = 120.
    EXPECT_EQ(first.box->RecomputeSize(), 120u);
    EXPECT_EQ(first.box->GetVersion(), 1);
}

TEST(HeaderBoxes, Merges)
{
    One<CMDHDAtom> mdhd(Mdhd(44100, 100));
    One<CMDHDAtom> other(Mdhd(44100, 50));
    One<CMDHDAtom> faster(Mdhd(48000, 50));
    mdhd.box->Append(other.box);
    EXPECT_EQ(mdhd.box->GetDuration(), 150u);
    // The scales are compared before anything is added, so the refused merge leaves the 100 + 50 =
    // 150 of the first one.
    EXPECT_EQ(ErrorText([&] { mdhd.box->Append(faster.box); }), "MDHD: Timescales are different\n");
    EXPECT_EQ(mdhd.box->GetDuration(), 150u);

    One<CHDLRAtom> sound(Hdlr("soun", "a"));
    One<CHDLRAtom> sound2(Hdlr("soun", "b"));
    One<CHDLRAtom> video(Hdlr("vide"));
    EXPECT_EQ(ErrorText([&] { sound.box->Append(sound2.box); }), "");
    // Only the handler type has to agree; the name of the first box stays.
    EXPECT_EQ(Bytes(sound.box->GetName()), "a");
    EXPECT_EQ(ErrorText([&] { sound.box->Append(video.box); }), "HDLR: Handler types are different");

    One<CSMHDAtom> smhd(FullBox("smhd", 0, 0, BE16(1) + BE16(0)));
    One<CSMHDAtom> smhd2(FullBox("smhd", 0, 0, BE16(9) + BE16(0)));
    EXPECT_EQ(ErrorText([&] { smhd.box->Append(smhd2.box); }), "");
    // The balance of the second box is dropped without an error: 1 stays, 9 is lost.
    EXPECT_EQ(smhd.box->GetBalance(), 1u);

    One<CVMHDAtom> vmhd(Vmhd());
    One<CVMHDAtom> same(Vmhd());
    One<CVMHDAtom> coloured(FullBox("vmhd", 0, 1, BE16(0) + BE16(0) + BE16(7) + BE16(0)));
    EXPECT_EQ(ErrorText([&] { vmhd.box->Append(same.box); }), "");
    EXPECT_EQ(ErrorText([&] { vmhd.box->Append(coloured.box); }), "VMHD Atom has different data");

    One<CHMHDAtom> hmhd(FullBox("hmhd", 0, 0, Zeros(16)));
    One<CHMHDAtom> hmhd2(FullBox("hmhd", 0, 0, Zeros(16)));
    // Two equal boxes are refused all the same, since this type has no merge of its own; nmhd
    // answers alike.
    EXPECT_EQ(ErrorText([&] { hmhd.box->Append(hmhd2.box); }), "CContainerAtom::AppendRoot not implemented for hmhd");
    One<CNMHDAtom> nmhd(FullBox("nmhd", 0, 0, ""));
    One<CNMHDAtom> nmhd2(FullBox("nmhd", 0, 0, ""));
    EXPECT_EQ(ErrorText([&] { nmhd.box->Append(nmhd2.box); }), "CContainerAtom::AppendRoot not implemented for nmhd");
}

TEST(HeaderBoxes, Dumps)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        std::string printed;
    };
    // The seconds are duration over time scale in floating point: 441000 / 44100 = 10, 1500 / 1000
    // = 1.5, and 5 / 0 prints inf where an integer division would be undefined. The space before
    // Atom and Version is absent for smhd and nmhd; the comparison is exact, so it counts.
    const Case cases[] = {
        {"mvhd", Mvhd(44100, 441000),
         "MVHD timescale=44100  duration=441000 Length = 10.000000\n"
         " Atom: mvhd\tPosition: 0, length=108 \n Version: 0, Flags: 0\n"},
        {"mvhd without a time scale", Mvhd(0, 5),
         "MVHD timescale=0  duration=5 Length = inf\n Atom: mvhd\tPosition: 0, length=108 \n Version: 0, Flags: 0\n"},
        {"mdhd", Mdhd(1000, 1500),
         "MDHD Create 100 Mod 200 Timescale 1000, Duration 1500 (1.500000) Language 21956\n"
         " Atom: mdhd\tPosition: 0, length=32 \n Version: 0, Flags: 0\n"},
        {"smhd", FullBox("smhd", 0, 0, BE16(3) + BE16(0)),
         "SMHD balance 3\nAtom: smhd\tPosition: 0, length=16 \nVersion: 0, Flags: 0\n"},
        {"vmhd", FullBox("vmhd", 0, 1, BE16(64) + BE16(1) + BE16(2) + BE16(3)),
         "VMHD, mode 64, opcolor 1 2 3 \n Atom: vmhd\tPosition: 0, length=20 \n Version: 0, Flags: 1\n"},
        {"hmhd", FullBox("hmhd", 0, 0, BE16(1450) + BE16(800) + BE32(64000) + BE32(32000) + BE32(0)),
         "HMHD: Max PDU 1450, Avg PDU 800, Max bitrate 64000, Avg bitrate 32000\n"
         " Atom: hmhd\tPosition: 0, length=28 \n Version: 0, Flags: 0\n"},
        {"nmhd", FullBox("nmhd", 0, 0, ""), "Atom: nmhd\tPosition: 0, length=12 \nVersion: 0, Flags: 0\n"},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<Tree> tree = ReadTree(c.bytes);
        ASSERT_EQ(tree->Count(), 1) << c.what << tree->error;
        EXPECT_EQ(Printed(*tree->atoms[0], 1), c.printed) << c.what;
    }
}

TEST(MediaBoxes, VerifyLinksTheChildrenAndPassesTheQuestionsOn)
{
    const std::string tables = ChunkTables(AudioStsd(), {100, 200}, {10, 20});
    const std::string mdiaBytes =
        Box("mdia", Mdhd(44100, 2048) + Hdlr("soun") + Box("minf", Smhd() + Dinf() + Box("stbl", tables)));
    One<CMDIAAtom> mdia(mdiaBytes);
    ASSERT_NE(mdia.box, nullptr) << mdia.tree->error;
    EXPECT_EQ(Printed(*mdia.box, 0).substr(0, 5), "MDIA\n");
    // Reading alone does not link the children: until VerifyChildren has run, the kind is 'o' and
    // the channel count 0, although the bytes say soun.
    EXPECT_EQ(mdia.box->GetMediaKind(), 'o');
    EXPECT_EQ(mdia.box->GetChannels(), 0u);

    CSTBLAtom* stbl = nullptr;
    // stbl is an output: VerifyChildren goes down through the media information and hands back the
    // sample table it finds there.
    ASSERT_EQ(ErrorText([&] { mdia.box->VerifyChildren(nullptr, 0, stbl); }), "");
    ASSERT_NE(stbl, nullptr);
    EXPECT_EQ(stbl, mdia.box->GetMediaInformation()->GetSampleTable());
    EXPECT_EQ(mdia.box->GetMediaKind(), 'a');
    EXPECT_EQ(mdia.box->GetMediaDuration(), 2048u);
    EXPECT_EQ(mdia.box->GetTimeScale(), 44100u);
    EXPECT_DOUBLE_EQ(mdia.box->GetDurationSeconds(), 2048.0 / 44100);
    EXPECT_EQ(mdia.box->GetChannels(), 2u);
    EXPECT_EQ(mdia.box->GetBitsPerSample(), 16u);
    EXPECT_EQ(mdia.box->GetSampleRate(), 44100u);
    EXPECT_EQ(mdia.box->GetCodecType(), stbl->GetCodecType());
    const std::string printed = Printed(*mdia.box, 0);
    EXPECT_EQ(printed.substr(0, printed.find('\n')), "MDIA duration 2048, timescale 44100, time 0.046440");
    EXPECT_NE(printed.find("\n  MINF\n"), std::string::npos);
    EXPECT_EQ(Hex(WriteAtoms(mdia.tree->atoms)), Hex(mdiaBytes));

    // The copy waits for its track's Verify.
    std::unique_ptr<CAtom> copy(mdia.box->Clone(nullptr));
    // Links taken over from the original would point at the children of the original, so the copy
    // starts without them and again answers 'o'.
    EXPECT_EQ(static_cast<CMDIAAtom*>(copy.get())->GetMediaHeader(), nullptr);
    EXPECT_EQ(static_cast<CMDIAAtom*>(copy.get())->GetMediaKind(), 'o');

    struct Case
    {
        const char* what;
        std::string bytes;
        const char* error;
    };
    // The message names the box whose count is wrong and the parent it was counted in. The last
    // two cases have no hdlr and still get as far as the stbl, so a handler is not required.
    const Case broken[] = {
        {"two mdhd", Box("mdia", Mdhd(1, 1) + Mdhd(1, 1) + Box("minf", Box("stbl", tables))),
         "mdia atom has wrong number of mdhd atoms"},
        {"no minf", Box("mdia", Mdhd(1, 1) + Hdlr("soun")), "mdia atom has wrong number of minf atoms"},
        {"no stbl", Box("mdia", Mdhd(1, 1) + Box("minf", Smhd())), "minf atom has wrong number of stbl atoms"},
        {"an stbl without stts", Box("mdia", Mdhd(1, 1) + Box("minf", Box("stbl", AudioStsd()))),
         "stbl atom has wrong number of stts atoms"},
    };
    for (const Case& c : broken)
    {
        One<CMDIAAtom> box(c.bytes);
        // Reading accepts all of these; the counts are tested only in VerifyChildren.
        ASSERT_NE(box.box, nullptr) << c.what << box.tree->error;
        CSTBLAtom* none = nullptr;
        EXPECT_EQ(ErrorText([&] { box.box->VerifyChildren(nullptr, 0, none); }), c.error) << c.what;
        // The output stays null even in the last case, where an stbl is present but fails.
        EXPECT_EQ(none, nullptr) << c.what;
    }

    // New boxes count what is added to them.
    CMDIAAtom made(nullptr);
    made.AddChild(new CMDHDAtom(&made, 0));
    made.AddChild(new CHDLRAtom(KvFourCC("soun"), &made));
    CMINFAtom* minf = new CMINFAtom(&made);
    // minf gets its child before it joins made, so its full 24 bytes are known when made adds
    // them.
    minf->AddChild(new CSMHDAtom(minf));
    made.AddChild(minf);
    EXPECT_EQ(minf->GetSize(), 8u + 16);
    EXPECT_EQ(made.GetSize(), 8u + 32 + 34 + 24);
    EXPECT_EQ(made.RecomputeSize(), 98u);
}

} // namespace
