// Sample entries and the sample description: the fixed layouts with their
// raw runs, extension and trailing bytes, the stream questions, new
// entries, copies, merges and dumps; then the classification of an stsd.
#include "MP4TestSupport.h"

#include "mp4/CESDSAtom.h"
#include "mp4/CRTPAtom.h"
#include "mp4/CSOUNAtomGeneral.h"
#include "mp4/CSTSDAtom.h"
#include "mp4/CSWOTAtom.h"
#include "mp4/CSampleEntryAtom.h"
#include "mp4/CVIDEAtom.h"

using namespace mp4test;

namespace {

// The base and sound fields of an entry: version bytes "VVVVVVVV", the
// compression bytes "CCCC".
std::string SoundFields(uint16_t channels, uint16_t bits, uint16_t rate, uint16_t fraction = 0)
{
    // The result is 28 bytes: 8 base bytes that end in a data reference index of 1, then 20 bytes
    // of sound fields. With the 8-byte box header a bare sound entry is 36 bytes, the length the
    // dump test expects. The V and C runs are non-zero so that a writer that cleared them would
    // fail the byte comparison.
    return std::string(6, '\0') + BE16(1) + "VVVVVVVV" + BE16(channels) + BE16(bits) + "CCCC" + BE16(rate) +
           BE16(fraction);
}

// The base and video fields, with the compressor name given.
std::string VideoFields(uint16_t width, uint16_t height, const std::string& name = "namer",
                        uint32_t reserved = 0)
{
    // Resizing pads a short name with zeros and cuts a long one, so the name fills exactly 32
    // bytes and the fields after it keep their place. The whole block is 78 bytes, which puts a
    // first child at 8 + 78 = 86.
    std::string padded = name;
    padded.resize(32, '\0');
    return std::string(6, '\0') + BE16(1) + std::string(16, 'L') + BE16(width) + BE16(height) + BE32(0x480000) +
           BE32(0x480000) + BE32(reserved) + BE16(1) + padded + BE16(24) + BE16(0xFFFF);
}

// The literal holds zero bytes, so its length of 8 must be given; without it the string would end
// at the first zero. With 12 more zeros the box is 8 + 4 + 20 = 32 bytes long.
const std::string kEsds = FullBox("esds", 0, 0, std::string("\x03\x05\x00\x01\x00\x04\x0d\x20", 8) +
                                                    std::string(12, '\0'));

// Gives the one top-level box as a T, or null when the count is not one or the box has another
// type. A fatal check can't be used in a function that returns a value, so callers must test the
// result for null. The tree keeps the box, and the pointer is good only as long as the tree holds
// it.
template <class T>
T* Single(const std::unique_ptr<Tree>& tree)
{
    EXPECT_EQ(tree->Count(), 1) << tree->error;
    return tree->Count() == 1 ? dynamic_cast<T*>(tree->atoms[0]) : nullptr;
}

// Checks how the bytes after the fixed fields are split, then writes the entry back. Under sowt,
// 16 bytes after the rate are an extension, 5 are too few and become trailing bytes, and a rest
// after the last child, such as xyz, is kept as trailing bytes too. The types differ on a rate
// fraction: mp4a accepts it and writes 0, twos refuses it.
TEST(SampleEntries, SoundLayoutsAndWhatTheyKeep)
{
    const std::string extension = "0123456789abcdef";
    struct Case
    {
        const char* what;
        std::string bytes;
        std::string error;
        // What writing gives back (empty: the bytes read).
        std::string written;
        bool hasExtension;
        std::string trailing;
        int children;
    } cases[] = {
        {"sowt with 16 bytes after the rate", Box("sowt", SoundFields(2, 16, 44100) + extension), "", "", true, "", 0},
        {"sowt with 5 bytes after the rate", Box("sowt", SoundFields(2, 16, 44100) + "12345"), "", "", false, "12345",
         0},
        {"sowt without an extension", Box("sowt", SoundFields(2, 16, 44100)), "", "", false, "", 0},
        {"sowt with an extension, a child and trailing bytes",
         Box("sowt", SoundFields(1, 8, 8000) + extension + Box("chan", "c") + "xyz"), "", "", true, "xyz", 1},
        {"mp4a with a rate fraction", Box("mp4a", SoundFields(2, 16, 44100, 0x8000) + kEsds), "",
         Box("mp4a", SoundFields(2, 16, 44100, 0) + kEsds), false, "", 1},
        {"twos with a rate fraction", Box("twos", SoundFields(2, 16, 44100, 0x8000)), "SkipZero error", "", false, "",
         0},
        {"a non-zero reserved byte", Box("mp4a", "\x01" + SoundFields(2, 16, 44100).substr(1)), "SkipZero error", "",
         false, "", 0},
        {"a box too short for its fields", Box("mp4a", SoundFields(2, 16, 44100).substr(0, 20)),
         "mp4a atom has 12 bytes left for fields of 20 bytes", "", false, "", 0},
        // A version-1 description under mp4a: its 16 extension bytes do not
        // begin a child, so the rest of the body is skipped and not kept.
        {"a version-1 description under mp4a", Box("mp4a", SoundFields(2, 16, 44100) + BE32(1024) + "12345678abcd"),
         "", Box("mp4a", SoundFields(2, 16, 44100)), false, "", 0},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<Tree> tree = ReadTree(c.bytes);
        EXPECT_EQ(tree->error, c.error) << c.what;
        // A refused entry must leave no box behind. In the row cut to 20 bytes, 8 go to the base
        // fields, and the 12 left can't hold 20 bytes of sound fields.
        if (!c.error.empty())
        {
            EXPECT_EQ(tree->Count(), 0) << c.what;
            continue;
        }
        CSOUNAtom* entry = Single<CSOUNAtom>(tree);
        ASSERT_NE(entry, nullptr) << c.what;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry->GetTrailingBytes().GetData()),
                              size_t(entry->GetTrailingBytes().GetLength())),
                  c.trailing)
            << c.what;
        EXPECT_EQ(entry->GetChildCount(), c.children) << c.what;
        if (CSWOTAtom* sowt = dynamic_cast<CSWOTAtom*>(entry))
        {
            EXPECT_EQ(sowt->HasExtension(), c.hasExtension) << c.what;
        }
        EXPECT_EQ(entry->GetDataReferenceIndex(), 1u) << c.what;
        // An empty written text stands for the bytes read. In the two rows that set it the output
        // differs from the input: the rate fraction becomes 0, or the bytes after the fields are
        // gone.
        EXPECT_EQ(Hex(WriteAtoms(tree->atoms)), Hex(c.written.empty() ? c.bytes : c.written)) << c.what;
    }
}

// The codec type comes from the box code for twos, sowt, raw and ulaw, and from the esds child for
// soun. An mp4a entry without a descriptor and a code such as QDM2 answer 0, so callers must be
// ready for 0.
TEST(SampleEntries, StreamQuestionsAndCodecTypes)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        uint32_t codec;
        uint32_t channels, bits, rate;
    } cases[] = {
        {"twos", Box("twos", SoundFields(2, 16, 44100)), 0xFF03, 2, 16, 44100},
        {"sowt", Box("sowt", SoundFields(1, 24, 48000)), 0xFF04, 1, 24, 48000},
        {"raw ", Box("raw ", SoundFields(2, 8, 22050)), 0xFF06, 2, 8, 22050},
        {"ulaw", Box("ulaw", SoundFields(1, 8, 8000)), 0xFF07, 1, 8, 8000},
        {"QDM2", Box("QDM2", SoundFields(2, 16, 44100)), 0, 2, 16, 44100},
        {"mp4a without a descriptor", Box("mp4a", SoundFields(2, 16, 32000)), 0, 2, 16, 32000},
        {"soun with an esds", Box("soun", SoundFields(2, 16, 32000) + kEsds), 0x20, 2, 16, 32000},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<Tree> tree = ReadTree(c.bytes);
        CSOUNAtom* entry = Single<CSOUNAtom>(tree);
        ASSERT_NE(entry, nullptr) << c.what;
        EXPECT_EQ(entry->GetCodecType(), c.codec) << c.what;
        EXPECT_EQ(entry->GetChannels(), c.channels) << c.what;
        EXPECT_EQ(entry->GetBitsPerSample(), c.bits) << c.what;
        EXPECT_EQ(entry->GetSampleRate(), c.rate) << c.what;
        EXPECT_EQ(entry->GetAverageBitrate() + entry->GetMaxBitrate(), 0u) << c.what;
        KvBuffer config;
        EXPECT_FALSE(entry->GetDecoderConfig(config)) << c.what;
    }
}

TEST(SampleEntries, NewEntriesAndCopies)
{
    CSOUNAtomGeneral created(KvFourCC("alac"), nullptr, 2, 16, 44100);
    // A new entry counts only its 8 header bytes until its size is worked out again, while the box
    // written below is 36 bytes long, 28 of them fields. Code that needs the size of a new entry
    // must recompute it first.
    EXPECT_EQ(created.GetSize(), 8u);
    EXPECT_EQ(created.GetDataReferenceIndex(), 1u);
    EXPECT_EQ(Hex(WriteOne(created)), Hex(Box("alac", std::string(6, '\0') + BE16(1) + std::string(8, '\0') +
                                                          BE16(2) + BE16(16) + std::string(4, '\0') + BE16(44100) +
                                                          BE16(0))));

    const std::string bytes = Box("sowt", SoundFields(2, 16, 44100) + "0123456789abcdef" + Box("chan", "c") + "xyz");
    std::unique_ptr<Tree> tree = ReadTree(bytes);
    ASSERT_EQ(tree->Count(), 1);
    std::unique_ptr<CAtom> copy(tree->atoms[0]->Clone(nullptr));
    // The originals go before the copy is written, so a copy that still pointed into them would
    // fail here or read freed memory.
    tree->atoms.RemoveAll();
    EXPECT_EQ(Hex(WriteOne(*copy)), Hex(bytes));
    EXPECT_EQ(static_cast<CSOUNAtom*>(copy.get())->GetTrailingBytes().GetLength(), 3);

    const std::string video = Box("avc1", VideoFields(64, 48) + Box("avcC", "cfg") + "tt");
    tree = ReadTree(video);
    ASSERT_EQ(tree->Count(), 1);
    copy.reset(tree->atoms[0]->Clone(nullptr));
    tree->atoms.RemoveAll();
    EXPECT_EQ(Hex(WriteOne(*copy)), Hex(video));
}

// Rows that differ in more than one field fix the order of the checks: channels first, then sample
// size, then rate. With 2 channels, 24 bits and 48000 against 2, 16 and 44100, the message is
// about the sample size although the rate differs too.
TEST(SampleEntries, SoundMergesCompareTheFormat)
{
    struct Case
    {
        const char* what;
        std::string other;
        std::string error;
    } cases[] = {
        {"the same format", Box("mp4a", SoundFields(2, 16, 44100) + kEsds), ""},
        {"channels and rate differ", Box("mp4a", SoundFields(1, 16, 48000) + kEsds),
         "Sound tracks have different number of channels"},
        {"the sample size differs", Box("mp4a", SoundFields(2, 24, 48000) + kEsds),
         "Sound tracks have different sample sizes"},
        {"the rate differs", Box("mp4a", SoundFields(2, 16, 48000) + kEsds), "Sound tracks have different sample rates"},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<Tree> mine = ReadTree(Box("mp4a", SoundFields(2, 16, 44100) + kEsds));
        std::unique_ptr<Tree> theirs = ReadTree(c.other);
        ASSERT_EQ(mine->Count(), 1);
        ASSERT_EQ(theirs->Count(), 1);
        EXPECT_EQ(ErrorText([&] { mine->atoms[0]->Append(theirs->atoms[0]); }), c.error) << c.what;
    }
    std::unique_ptr<Tree> a = ReadTree(Box("sowt", SoundFields(2, 16, 44100)));
    std::unique_ptr<Tree> b = ReadTree(Box("sowt", SoundFields(2, 8, 44100)));
    EXPECT_EQ(ErrorText([&] { a->atoms[0]->Append(b->atoms[0]); }), "Sound tracks have different sample sizes");
}

TEST(SampleEntries, VideoEntries)
{
    const std::string bytes = Box("avc1", VideoFields(320, 240) + Box("avcC", "cfg"));
    std::unique_ptr<Tree> tree = ReadTree(bytes);
    CVIDEAtom* video = Single<CVIDEAtom>(tree);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->GetWidth(), 320u);
    EXPECT_EQ(video->GetHeight(), 240u);
    EXPECT_EQ(video->GetCodecType(), 0xFF00u);
    EXPECT_EQ(Hex(WriteAtoms(tree->atoms)), Hex(bytes));
    // The dump prints the compressor name with its padding, so the expected text needs all 32
    // bytes, the 27 zeros included.
    std::string name = "namer";
    name.resize(32, '\0');
    // The resolutions are printed as the raw 32-bit fields: 0x480000 is 4718592. The child starts
    // at 86, after the header and 78 bytes of fields, and its 11 bytes bring the entry to 97.
    EXPECT_EQ(Printed(*video, 0),
              "VIDE Height 240, Width: 320, Hor. Res. 4718592, Ver Res 4718592\n"
              " Frame count 1, Depth: 24, Compressor: " +
                  name +
                  ", Unknown: ffff\n"
                  " Atom: avc1\tPosition: 0, length=97 \n"
                  "  FREE\n"
                  "   Atom: avcC\tPosition: 86, length=11 \n");

    struct Codec
    {
        const char* code;
        std::string children;
        uint32_t type;
    } codecs[] = {{"rle ", "", 0xFF01}, {"SVQ3", "", 0xFF02}, {"SVQ1", "", 0xFF05}, {"jpeg", "", 0x6C},
                  {"mp4v", "", 0x20},   {"cvid", "", 0},      {"mp4v", kEsds, 0x20}, {"vide", kEsds, 0x20}};
    for (const Codec& c : codecs)
    {
        std::unique_ptr<Tree> one = ReadTree(Box(c.code, VideoFields(8, 8) + c.children));
        CVIDEAtom* entry = Single<CVIDEAtom>(one);
        ASSERT_NE(entry, nullptr) << c.code;
        EXPECT_EQ(entry->GetCodecType(), c.type) << c.code;
    }

    EXPECT_EQ(ReadTree(Box("mp4v", VideoFields(8, 8, "", 1)))->error, "SkipZero error");

    // The merge compares the fields but leaves out the compressor name. A different box code gets
    // its own message, and a width of 64 against 65 is enough to refuse.
    struct Merge
    {
        const char* what;
        std::string mine, theirs, error;
    } merges[] = {
        {"only the compressor names differ", Box("avc1", VideoFields(64, 48, "one")),
         Box("avc1", VideoFields(64, 48, "two")), ""},
        {"the width differs", Box("avc1", VideoFields(64, 48)), Box("avc1", VideoFields(65, 48)),
         "VIDEAtom: Different encodings"},
        {"the codes differ", Box("avc1", VideoFields(64, 48)), Box("mp4v", VideoFields(64, 48)),
         "VIDEAtom: different types"},
    };
    for (const Merge& m : merges)
    {
        std::unique_ptr<Tree> mine = ReadTree(m.mine);
        std::unique_ptr<Tree> theirs = ReadTree(m.theirs);
        CVIDEAtom* entry = Single<CVIDEAtom>(mine);
        ASSERT_NE(entry, nullptr) << m.what;
        EXPECT_EQ(ErrorText([&] { entry->AppendRoot(theirs->atoms[0]); }), m.error) << m.what;
    }
}

TEST(SampleEntries, GenericAndHintEntries)
{
    // An index of 3, not the 1 that the field helpers write, shows that the value is read from the
    // bytes and is not a default.
    const std::string base = std::string(6, '\0') + BE16(3);
    const std::string mp4s = Box("mp4s", base + kEsds);
    std::unique_ptr<Tree> tree = ReadTree(mp4s);
    CSampleEntryAtom* generic = Single<CSampleEntryAtom>(tree);
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(generic->GetDataReferenceIndex(), 3u);
    EXPECT_EQ(generic->GetChildCount(), 1);
    EXPECT_EQ(Hex(WriteAtoms(tree->atoms)), Hex(mp4s));
    std::unique_ptr<CAtom> copy(generic->Clone(nullptr));
    EXPECT_NE(dynamic_cast<CSampleEntryAtom*>(copy.get()), nullptr);
    EXPECT_EQ(ErrorText([&] { generic->AppendRoot(copy.get()); }),
              "CContainerAtom::AppendRoot not implemented for mp4s");
    // One to seven bytes can't hold an 8-byte box header. The sound and video entries above keep
    // such a rest as trailing bytes, but this type refuses it. Only the start of the message is
    // compared, up to the number of extra bytes.
    for (int extra = 1; extra < 8; ++extra)
    {
        std::unique_ptr<Tree> bad = ReadTree(Box("mp4s", base + kEsds + std::string(size_t(extra), 'x')));
        EXPECT_EQ(bad->error.find("CAtom::Read Expected empty size " + std::to_string(extra)), 0u) << bad->error;
    }

    // A hint entry does not parse what follows its 8 bytes of own fields: the 12-byte tims box and
    // the 3 bytes behind it stay one run of 15, and there are no children. The box is 8 + 8 + 8 +
    // 15 = 39 bytes.
    const std::string rtp = Box("rtp ", base + BE16(1) + BE16(2) + BE32(1450) + Box("tims", BE32(90000)) + "raw");
    tree = ReadTree(rtp);
    CRTPAtom* hint = Single<CRTPAtom>(tree);
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->GetHintTrackVersion(), 1u);
    EXPECT_EQ(hint->GetHighestCompatibleVersion(), 2u);
    EXPECT_EQ(hint->GetMaxPacketSize(), 1450u);
    EXPECT_EQ(hint->GetChildCount(), 0);
    EXPECT_EQ(hint->GetRawBytes().GetLength(), 15);
    EXPECT_EQ(Hex(WriteAtoms(tree->atoms)), Hex(rtp));
    EXPECT_EQ(Printed(*hint, 0), "RTP hint version 1, compatible revision 2\n Atom: rtp \tPosition: 0, length=39 \n");
    EXPECT_EQ(ReadTree(Box("rtp ", base + BE16(1)))->error, "rtp  atom has 2 bytes left for fields of 8 bytes");
}

TEST(SampleEntries, SoundDumps)
{
    std::unique_ptr<Tree> tree = ReadTree(Box("mp4a", SoundFields(2, 16, 44100) + kEsds));
    ASSERT_EQ(tree->Count(), 1);
    const std::string dump = Printed(*tree->atoms[0], 0);
    EXPECT_EQ(dump.substr(0, dump.find('\n') + 1), "SOUN channels 2, sample size 16 sample rate 44100\n");
    EXPECT_NE(dump.find("\n  Atom: mp4a\tPosition: 0, length=68 \n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\n   ESDS 3 5 0 1 0 4 d 20 0 "), std::string::npos) << dump;
    tree = ReadTree(Box("sowt", SoundFields(1, 8, 8000)));
    EXPECT_EQ(Printed(*tree->atoms[0], 0),
              "SOWT channels 1, sample size 8 sample rate 8000\n  Atom: sowt\tPosition: 0, length=36 \n");
}

// An stsd holding the entries given (declaring count entries, or their number).
std::string Stsd(const std::vector<std::string>& entries, int count = -1)
{
    // A count of -1 declares the real number of entries. A count of zero or more changes only the
    // declared number and not the entries written, so a box can claim 3 and hold 1.
    std::string body;
    for (const std::string& e : entries)
        body += e;
    return FullBox("stsd", 0, 0, BE32(count < 0 ? uint32_t(entries.size()) : uint32_t(count)) + body);
}

// Verify sorts the entries: the first audio or video entry sets the kind and answers the
// questions, and an entry such as tx3g leaves the kind at o. An audio and a video entry together
// make it throw, in either order.
TEST(SampleDescription, ClassificationAndTheStreamQuestions)
{
    const std::string mp4a = Box("mp4a", SoundFields(1, 16, 22050) + kEsds);
    const std::string alac = Box("alac", SoundFields(2, 24, 48000));
    const std::string avc1 = Box("avc1", VideoFields(320, 240));
    const std::string tx3g = Box("tx3g", "text");
    struct Case
    {
        const char* what;
        std::vector<std::string> entries;
        char kind;
        std::string error;
        uint32_t channels, codec, width;
    } cases[] = {
        {"one mp4a", {mp4a}, 'a', "", 1, 0x20, 0},
        {"one avc1", {avc1}, 'v', "", 0, 0xFF00, 320},
        {"mp4a then alac: the first audio entry", {mp4a, alac}, 'a', "", 1, 0x20, 0},
        {"alac then mp4a", {alac, mp4a}, 'a', "", 2, 0, 0},
        {"mp4a then avc1", {mp4a, avc1}, 'a', "STSD atom has too many content children of conflicting types", 1, 0x20,
         0},
        {"avc1 then mp4a", {avc1, mp4a}, 'v', "STSD atom has too many content children of conflicting types", 0,
         0xFF00, 320},
        {"only tx3g", {tx3g}, 'o', "", 0, 0, 0},
        {"no entries", {}, 'o', "", 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<Tree> tree = ReadTree(Stsd(c.entries));
        CSTSDAtom* stsd = Single<CSTSDAtom>(tree);
        ASSERT_NE(stsd, nullptr) << c.what;
        EXPECT_EQ(stsd->GetMediaKind(), 'o') << c.what;
        EXPECT_EQ(ErrorText([&] { stsd->Verify(nullptr, 0); }), c.error) << c.what;
        // These checks also run for the rows whose Verify threw: the kind and the first entry
        // found stay set after the error. With mp4a then avc1 the box still answers as audio with
        // 1 channel.
        EXPECT_EQ(stsd->GetMediaKind(), c.kind) << c.what;
        EXPECT_EQ(stsd->GetChannels(), c.channels) << c.what;
        EXPECT_EQ(stsd->GetEntryCodecType(), c.codec) << c.what;
        EXPECT_EQ(stsd->GetVideoWidth(), c.width) << c.what;
        EXPECT_EQ(stsd->GetVideoHeight(), c.width ? 240u : 0u) << c.what;
        EXPECT_EQ(stsd->GetAudioEntry() != nullptr, c.kind == 'a') << c.what;
        EXPECT_EQ(stsd->GetVideoEntry() != nullptr, c.kind == 'v') << c.what;
        // These questions answer 0 when there is no audio entry. GetCodecType is among them, while
        // GetEntryCodecType also answers for video, 0xFF00 for avc1.
        if (c.kind != 'a')
        {
            KvBuffer config;
            EXPECT_EQ(stsd->GetSampleRate() + stsd->GetBitsPerSample() + stsd->GetCodecType() +
                          stsd->GetAverageBitrate() + stsd->GetMaxBitrate(),
                      0u)
                << c.what;
            EXPECT_FALSE(stsd->GetDecoderConfig(config)) << c.what;
        }
    }
}

TEST(SampleDescription, CountsMergesDumpsAndNewBoxes)
{
    const std::string mp4a = Box("mp4a", SoundFields(2, 16, 44100) + kEsds);
    // A declared count that differs from the entries is kept as it is.
    const std::string three = Stsd({mp4a}, 3);
    std::unique_ptr<Tree> tree = ReadTree(three);
    CSTSDAtom* stsd = Single<CSTSDAtom>(tree);
    ASSERT_NE(stsd, nullptr);
    EXPECT_EQ(stsd->GetEntryCount(), 3u);
    EXPECT_EQ(Hex(WriteAtoms(tree->atoms)), Hex(three));

    std::unique_ptr<Tree> one = ReadTree(Stsd({mp4a}));
    std::unique_ptr<Tree> two = ReadTree(Stsd({mp4a, mp4a}));
    // The numbers of entries must be equal. The refused merge leaves the box usable, as the next
    // one, 1 entry against 1, goes through.
    EXPECT_EQ(ErrorText([&] { one->atoms[0]->Append(two->atoms[0]); }), "STSD: Mismatched number of children");
    std::unique_ptr<Tree> same = ReadTree(Stsd({mp4a}));
    EXPECT_EQ(ErrorText([&] { one->atoms[0]->Append(same->atoms[0]); }), "");

    stsd = static_cast<CSTSDAtom*>(one->atoms[0]);
    stsd->Verify(nullptr, 0);
    // After the merge there is still one child: matching entries are merged into each other, not
    // added. The length of 84 is 16 bytes for the stsd's header, version and count plus the
    // 68-byte mp4a entry.
    const std::string dump = Printed(*stsd, 0);
    EXPECT_EQ(dump.substr(0, dump.find('\n') + 1), "STSD Type a, # Children: 1\n");
    EXPECT_EQ(dump.substr(dump.find('\n') + 1, 37), " Atom: stsd\tPosition: 0, length=84 \n ");
    // A copy keeps the kind; its content entry comes with its Verify.
    std::unique_ptr<CAtom> copy(stsd->Clone(nullptr));
    CSTSDAtom* clone = static_cast<CSTSDAtom*>(copy.get());
    EXPECT_EQ(clone->GetMediaKind(), 'a');
    EXPECT_EQ(clone->GetChannels(), 0u);
    clone->Verify(nullptr, 0);
    EXPECT_EQ(clone->GetChannels(), 2u);

    CSTSDAtom created(nullptr, 0);
    EXPECT_EQ(created.GetMediaKind(), 'o');
    CSOUNAtomGeneral* entry = new CSOUNAtomGeneral(KvFourCC("alac"), &created, 2, 16, 44100);
    created.AddEntry(entry);
    EXPECT_EQ(created.GetEntryCount(), 1u);
    // At this point the entry counts with its first size of 8, on top of the 16 bytes of an empty
    // stsd. Only the recompute sees the 36 bytes that the entry needs, which gives 16 + 36 = 52.
    EXPECT_EQ(created.GetSize(), 24u);
    EXPECT_EQ(created.RecomputeSize(), 52u);
    created.Verify(nullptr, 0);
    EXPECT_EQ(created.GetAudioEntry(), entry);
}

} // namespace
