// Decoder configuration boxes: the esds descriptor parse with its edge
// cases, the expandable descriptor size, the ALAC cookie and the decoder
// configuration it builds, the initial object descriptor, and the
// AudioSpecificConfig fields that a sound entry cannot hold.
#include "MP4TestSupport.h"

#include "mp4/CALACDesc.h"
#include "mp4/CESDSAtom.h"
#include "mp4/CIODSAtom.h"
#include "mp4/CSOUNAtomGeneral.h"
#include "mp4/CSTSDAtom.h"
#include "mp4/KvAacConfig.h"

using namespace mp4test;

namespace {

// The text "(none)" keeps a refused configuration apart from one that was delivered but is empty.
std::string Config(CESDescriptorAtom& box)
{
    KvBuffer config;
    return box.GetDecoderConfig(config) ? Bytes(config) : "(none)";
}

// Bits written as '0' and '1' (blanks ignored), padded with zero bits.
std::string BitBytes(const std::string& bits)
{
    std::string out;
    int n = 0;
    unsigned value = 0;
    for (char c : bits)
    {
        if (c != '0' && c != '1')
            continue;
        value = (value << 1) | unsigned(c == '1');
        // Bits enter from the right, so the first one written ends up as the highest bit of its
        // byte.
        if (++n == 8)
        {
            out += char(value);
            n = 0;
            value = 0;
        }
    }
    // The leftover bits move to the top of the last byte. "00010 0100 0001" has 13 bits and gives
    // 12 08: the last five, 00001, are shifted by 3. Input of exactly 8 bits gets no padding,
    // which the truncated cases rely on.
    if (n > 0)
        out += char(value << (8 - n));
    return out;
}

// The decoder-configuration descriptor: object type 0x40, stream type 5,
// buffer size 0x000300, maximum and average bit rate.
std::string DecoderConfig(const std::string& tail)
{
    // The length byte is fixed at 0x11 = 17, which is 13 bytes of fields plus the 4 of kASC, and
    // it is not adjusted for other tails. In 0x15 the stream type 5 sits in the upper six bits,
    // above a clear upstream bit and a set reserved bit.
    return std::string("\x04\x11\x40\x15\x00\x03\x00", 7) + BE32(128000) + BE32(96000) + tail;
}
// Tag 5 with two bytes: 12 10 holds object type 2, rate index 4 (44100 Hz) and 2 channels.
const std::string kASC = std::string("\x05\x02\x12\x10", 4);
const std::string kSL = std::string("\x06\x01\x02", 3);
// Tag 3 with ES ID 1 and no flags. Its length 0x19 = 25 covers its own 3 bytes, the 19 of the
// decoder configuration with kASC, and the 3 of kSL.
const std::string kES = std::string("\x03\x19\x00\x01\x00", 5);

// One box read alone, its parent code given.
template <class T>
std::unique_ptr<T> ReadAs(const std::string& bytes, std::unique_ptr<Tree>& tree)
{
    tree = ReadTree(bytes);
    EXPECT_EQ(tree->Count(), 1) << tree->error;
    // The ASSERT macros cannot be used in a function that returns a value, so the checks are made
    // with EXPECT and the null is returned by hand for the caller to assert on.
    if (tree->Count() != 1)
        return nullptr;
    T* box = dynamic_cast<T*>(tree->atoms[0]);
    EXPECT_NE(box, nullptr);
    // Detaching leaves the returned pointer as the sole owner; otherwise the tree would delete the
    // box a second time. A box of another type stays in the tree. Callers may reuse the tree for a
    // new read while the detached box is alive.
    if (box)
        tree->atoms.Detach(0);
    return std::unique_ptr<T>(box);
}

// Each byte gives 7 bits and its high bit announces another byte, up to four: 81 7F is (1 << 7) |
// 0x7F = 0xFF. The fourth byte ends the size even with its high bit set, so the fifth stays
// unread. After a cut the missing byte counts as 0, turning 81 into 0x80, but the position never
// passes the end.
TEST(Descriptors, DescriptorSizesAreExpandable)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        uint32_t value;
        uint64_t position;
    } cases[] = {
        {"one byte", "\x11", 0x11, 1},
        {"padded with continuation bytes", std::string("\x80\x80\x80\x11", 4), 0x11, 4},
        {"two bytes", "\x81\x7F", 0xFF, 2},
        {"the fourth byte ends the size", "\x81\x81\x81\x81\x01", 0x204081, 4},
        {"cut after a continuation byte", "\x81", 0x80, 1},
        {"cut after two", "\x82\x81", ((2u << 7) | 1) << 7, 2},
        {"no bytes", "", 0, 0},
    };
    for (const Case& c : cases)
    {
        uint64_t position = 0;
        EXPECT_EQ(ReadDescriptorSize(reinterpret_cast<const KvByte*>(c.bytes.data()), c.bytes.size(), position),
                  c.value)
            << c.what;
        EXPECT_EQ(position, c.position) << c.what;
    }
}

TEST(Descriptors, ESDSParseCases)
{
    // The first byte is consumed whatever it is, and tag 4 must follow at the next descriptor.
    // That is why a lone leading tag 4 fails while a doubled one parses. Only the absence of tag 4
    // or of anything after it fails the parse; a missing or overlong tag 5 just leaves the box
    // without a decoder configuration.
    struct Case
    {
        const char* what;
        std::string descriptor;
        bool parses;
        uint32_t objectType;
        uint32_t averageBitrate;
        std::string config;
    } cases[] = {
        {"as ffmpeg writes it", kES + DecoderConfig(kASC + kSL), true, 0x40, 96000, "\x12\x10"},
        {"starting with tag 4", DecoderConfig(kASC), false, 0, 0, "(none)"},
        {"starting with tag 4 twice", "\x04" + DecoderConfig(kASC), true, 0x40, 96000, "\x12\x10"},
        {"any other first byte is passed over", "\x07" + DecoderConfig(kASC), true, 0x40, 96000, "\x12\x10"},
        {"without tag 5", kES + DecoderConfig(kSL), true, 0x40, 96000, "(none)"},
        {"a tag-5 size past the end", kES + DecoderConfig(std::string("\x05\x10\x12\x10", 4)), true, 0x40, 96000,
         "(none)"},
        {"tag 5 as the last byte", kES + DecoderConfig("\x05"), true, 0x40, 96000, "(none)"},
        {"tag 4 as the last byte", kES + "\x04", false, 0, 0, "(none)"},
        {"fields past the end read as 0", std::string("\x00\x04\x0d\x40", 4), true, 0x40, 0, "(none)"},
        {"no descriptor bytes", "", false, 0, 0, "(none)"},
    };
    for (const Case& c : cases)
    {
        const std::string bytes = FullBox("esds", 0, 0, c.descriptor);
        std::unique_ptr<Tree> tree;
        std::unique_ptr<CESDSAtom> esds = ReadAs<CESDSAtom>(bytes, tree);
        ASSERT_NE(esds, nullptr) << c.what;
        // This has to come before any getter: reading the box does not parse it, and the bitrate
        // getter on the next line triggers the parse by itself.
        EXPECT_FALSE(esds->IsParsed()) << c.what;
        EXPECT_EQ(esds->GetAverageBitrate(), c.averageBitrate) << c.what;
        // The parse has already been tried by the getter, so this checks that a repeated call
        // gives the same answer, for success and failure alike.
        EXPECT_EQ(esds->Parse(), c.parses) << c.what;
        EXPECT_EQ(esds->IsParsed(), c.parses) << c.what;
        EXPECT_EQ(esds->GetObjectType(), c.objectType) << c.what;
        EXPECT_EQ(Hex(Config(*esds)), Hex(c.config)) << c.what;
        // However often it was parsed, the box writes the bytes it was read with.
        EXPECT_EQ(Hex(WriteOne(*esds)), Hex(bytes)) << c.what;
        // The box answers 0 for the sound properties even when its configuration holds them;
        // working them out is left to the sample entry.
        EXPECT_EQ(esds->GetChannels() + esds->GetSampleRate() + esds->GetBitsPerSample(), 0u) << c.what;
    }
}

TEST(Descriptors, ESDescriptorFieldsAndDecoderConfiguration)
{
    // Stream dependence, URL and OCR flags with priority 3.
    const std::string es = std::string("\x03\x20\x00\x2A\xE3\x00\x07\x03", 8) + "abc" + std::string("\x00\x09", 2);
    std::unique_ptr<Tree> tree;
    std::unique_ptr<CESDSAtom> esds = ReadAs<CESDSAtom>(FullBox("esds", 0, 0, es + DecoderConfig(kASC)), tree);
    ASSERT_NE(esds, nullptr);
    ASSERT_TRUE(esds->Parse());
    EXPECT_EQ(esds->GetESID(), 42u);
    EXPECT_TRUE(esds->GetStreamDependence());
    EXPECT_TRUE(esds->GetURLFlag());
    EXPECT_TRUE(esds->GetOCRStream());
    EXPECT_EQ(esds->GetStreamPriority(), 3u);
    EXPECT_EQ(esds->GetDependsOnESID(), 7u);
    EXPECT_EQ(Bytes(esds->GetURL()), "abc");
    EXPECT_EQ(esds->GetOCRESID(), 9u);
    EXPECT_EQ(esds->GetStreamType(), 5u);
    EXPECT_FALSE(esds->GetUpStream());
    EXPECT_EQ(esds->GetBufferSize(), 0x300u);
    EXPECT_EQ(esds->GetMaxBitrate(), 128000u);

    // A clone of a parsed box answers at once, with its own copies.
    std::unique_ptr<CAtom> copy(esds->Clone(nullptr));
    // The original goes first, so a clone that still pointed into it could not pass the checks
    // below.
    esds.reset();
    CESDSAtom* clone = dynamic_cast<CESDSAtom*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->IsParsed());
    EXPECT_EQ(clone->GetObjectType(), 0x40u);
    EXPECT_EQ(Bytes(clone->GetURL()), "abc");
    EXPECT_EQ(Hex(Config(*clone)), "12 10");

    // An unparsed clone parses by itself.
    std::unique_ptr<CESDSAtom> fresh = ReadAs<CESDSAtom>(FullBox("esds", 0, 0, kES + DecoderConfig(kASC)), tree);
    std::unique_ptr<CAtom> unparsed(fresh->Clone(nullptr));
    // As above, the state is checked before the getter, which would parse the clone.
    EXPECT_FALSE(static_cast<CESDSAtom*>(unparsed.get())->IsParsed());
    EXPECT_EQ(static_cast<CESDSAtom*>(unparsed.get())->GetAverageBitrate(), 96000u);
}

// An "alac" sample entry with 2 channels, 16 bits and 44100 Hz, holding a
// cookie box with the bytes given.
std::string AlacEntry(const std::string& cookie, uint16_t rate = 44100)
{
    // These are the 28 bytes of fields between the 8-byte box header and the child boxes. The rate
    // is 16.16 fixed point with only 16 bits for whole hertz, so it cannot express more than
    // 65535.
    const std::string fields = std::string(6, '\0') + BE16(1) + std::string(8, '\0') + BE16(2) + BE16(16) +
                               std::string(4, '\0') + BE16(rate) + BE16(0);
    return Box("alac", fields + FullBox("alac", 0, 0, cookie));
}
std::string Stsd(const std::string& entries, uint32_t count = 1)
{
    return FullBox("stsd", 0, 0, BE32(count) + entries);
}

// A 24-byte cookie: 4096 frames, the bit depth, channels and rate given.
std::string Cookie(unsigned bits, unsigned channels, uint32_t rate)
{
    // The bit depth is at byte 5, the channels are at byte 9 and the rate fills bytes 20 to 23;
    // the truncated cookies in the tests are cut by these offsets.
    return BE32(4096) + std::string{'\0', char(bits), 40, 10, 14, char(channels)} + BE16(255) + BE32(0) +
           BE32(0) + BE32(rate);
}

TEST(Descriptors, ALACCookiesAndTheirValidRanges)
{
    const std::string full = Cookie(24, 6, 96000);
    // Each field is judged alone. One that is cut off or out of range reads as 0 in the cookie,
    // and the entry then answers with its own field. The limits shown are 32 bits, 31 channels and
    // 192000 Hz: with 7 bits and 32 channels the entry says 16 and 2 but still takes 48000 from
    // the cookie.
    struct Case
    {
        const char* what;
        std::string cookie;
        uint32_t bits, channels, rate;
        // What the sound entry reports (its own fields: 2, 16, 44100).
        uint32_t entryBits, entryChannels, entryRate;
    } cases[] = {
        {"a full cookie", full, 24, 6, 96000, 24, 6, 96000},
        {"6 bytes: the bit depth only", full.substr(0, 6), 24, 0, 0, 24, 2, 44100},
        {"10 bytes: the channels too", full.substr(0, 10), 24, 6, 0, 24, 6, 44100},
        {"a rate of 0", Cookie(16, 2, 0), 16, 2, 0, 16, 2, 44100},
        {"a rate above 192000", Cookie(16, 2, 192001), 16, 2, 0, 16, 2, 44100},
        {"a rate of 192000", Cookie(16, 2, 192000), 16, 2, 192000, 16, 2, 192000},
        {"a bit depth of 7 and 32 channels", Cookie(7, 32, 48000), 0, 0, 48000, 16, 2, 48000},
        {"a bit depth of 32 and 31 channels", Cookie(32, 31, 1), 32, 31, 1, 32, 31, 1},
    };
    for (const Case& c : cases)
    {
        const std::string bytes = Stsd(AlacEntry(c.cookie));
        std::unique_ptr<Tree> tree;
        std::unique_ptr<CSTSDAtom> stsd = ReadAs<CSTSDAtom>(bytes, tree);
        ASSERT_NE(stsd, nullptr) << c.what;
        CSOUNAtomGeneral* entry = dynamic_cast<CSOUNAtomGeneral*>(stsd->GetChild(0));
        ASSERT_NE(entry, nullptr) << c.what;
        CALACDesc* cookie = dynamic_cast<CALACDesc*>(entry->GetChild(0));
        ASSERT_NE(cookie, nullptr) << c.what;
        // The cookie parses as it is read.
        EXPECT_TRUE(cookie->IsParsed()) << c.what;
        EXPECT_EQ(cookie->GetBitsPerSample(), c.bits) << c.what;
        EXPECT_EQ(cookie->GetChannels(), c.channels) << c.what;
        EXPECT_EQ(cookie->GetSampleRate(), c.rate) << c.what;
        EXPECT_EQ(entry->GetBitsPerSample(), c.entryBits) << c.what;
        EXPECT_EQ(entry->GetChannels(), c.entryChannels) << c.what;
        EXPECT_EQ(entry->GetSampleRate(), c.entryRate) << c.what;
        // The codec type does not depend on a complete cookie; the 6-byte one yields it too.
        EXPECT_EQ(entry->GetCodecType(), 0xFEu) << c.what;
        EXPECT_EQ(Hex(WriteOne(*stsd)), Hex(bytes)) << c.what;
    }
}

TEST(Descriptors, TheALACDecoderConfigurationCarriesItsPrefix)
{
    const std::string cookie = Cookie(16, 2, 44100);
    std::unique_ptr<Tree> tree;
    std::unique_ptr<CSTSDAtom> stsd = ReadAs<CSTSDAtom>(Stsd(AlacEntry(cookie)), tree);
    ASSERT_NE(stsd, nullptr);
    CSOUNAtomGeneral* entry = static_cast<CSOUNAtomGeneral*>(stsd->GetChild(0));
    CALACDesc* box = static_cast<CALACDesc*>(entry->GetChild(0));
    EXPECT_EQ(box->GetSize(), 36u);
    // The 24-byte prefix is a 12-byte "frma" box followed by the 12-byte header of the cookie box,
    // whose size of 36 includes the cookie. Together with the 24 cookie bytes this makes the 48
    // checked below.
    const std::string prefix = BE32(12) + "frma" + "alac" + BE32(36) + "alac" + BE32(0);
    EXPECT_EQ(Hex(Config(*box)), Hex(prefix + cookie));
    KvBuffer config;
    ASSERT_TRUE(entry->GetDecoderConfig(config));
    EXPECT_EQ(config.GetLength(), 48);
    EXPECT_EQ(box->GetObjectType(), 0xFEu);
    EXPECT_EQ(box->GetStreamType(), 5u);
    EXPECT_EQ(box->GetAverageBitrate() + box->GetMaxBitrate(), 0u);

    // A version and flags of the box show in the prefix.
    std::unique_ptr<CSTSDAtom> flagged = ReadAs<CSTSDAtom>(
        Stsd(Box("alac", AlacEntry("").substr(8, 28) + FullBox("alac", 1, 0x020304, cookie))), tree);
    ASSERT_NE(flagged, nullptr);
    CALACDesc* second = static_cast<CALACDesc*>(static_cast<CSOUNAtomGeneral*>(flagged->GetChild(0))->GetChild(0));
    // Offset 20 is where the version and flags of the inner box lie: 12 bytes of "frma", then 8 of
    // size and type.
    EXPECT_EQ(Hex(Config(*second).substr(20, 4)), "01 02 03 04");

    // A cookie box without bytes does not parse: the entry falls back.
    std::unique_ptr<CSTSDAtom> empty = ReadAs<CSTSDAtom>(Stsd(AlacEntry("")), tree);
    ASSERT_NE(empty, nullptr);
    CSOUNAtomGeneral* bare = static_cast<CSOUNAtomGeneral*>(empty->GetChild(0));
    EXPECT_FALSE(static_cast<CALACDesc*>(bare->GetChild(0))->IsParsed());
    EXPECT_EQ(bare->GetCodecType(), 0u);
    EXPECT_EQ(bare->GetChannels(), 2u);
    // Only the return value counts here, since config was already filled by the successful call
    // above.
    EXPECT_FALSE(bare->GetDecoderConfig(config));
}

TEST(Descriptors, NewCookiesAndSetCookie)
{
    const CALACCookie fresh = KvNewALACCookie(24, 2, 96000);
    const std::string expected = Cookie(24, 2, 96000);
    // The structure is compared as raw memory, so it must be exactly 24 bytes without padding,
    // with its numbers stored in big-endian order.
    EXPECT_EQ(Hex(std::string(reinterpret_cast<const char*>(&fresh), sizeof(fresh))), Hex(expected));

    // A created box: size 12 before sizing, unparsed, no bytes.
    CSOUNAtomGeneral entry(KvFourCC("alac"), nullptr, 2, 24, 0);
    CALACDesc* box = new CALACDesc(&entry, 0);
    EXPECT_EQ(box->GetSize(), 12u);
    // This failed parse must not be final: once SetCookie has supplied bytes, the entry below gets
    // its rate from the same box.
    EXPECT_FALSE(box->Parse());
    entry.AddChild(box);
    // The 20 bytes are the entry's 8-byte header and the 12-byte child. The 28 bytes of entry
    // fields are not in this figure, whereas an entry read from bytes counts them, as in the 8 +
    // 28 + 36 further down.
    EXPECT_EQ(entry.GetSize(), 20u);
    box->SetCookie(fresh);
    EXPECT_EQ(box->RecomputeSize(), 36u);
    EXPECT_EQ(entry.GetSampleRate(), 96000u);
    EXPECT_EQ(entry.GetBitsPerSample(), 24u);

    struct Case
    {
        const char* what;
        std::string before;
    } cases[] = {
        {"fewer than 24 bytes are replaced", Cookie(16, 1, 8000).substr(0, 6)},
        {"the first 24 of more are overwritten and the rest cut", Cookie(16, 1, 8000) + "extra!"},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<Tree> tree;
        std::unique_ptr<CSTSDAtom> stsd = ReadAs<CSTSDAtom>(Stsd(AlacEntry(c.before)), tree);
        ASSERT_NE(stsd, nullptr) << c.what;
        stsd->SetALACCookie(fresh);
        CALACDesc* cookie = static_cast<CALACDesc*>(static_cast<CContainerAtom*>(stsd->GetChild(0))->GetChild(0));
        EXPECT_EQ(Hex(Bytes(cookie->GetDescriptorBytes())), Hex(expected)) << c.what;
        // The parse made when the box was read stays in force.
        EXPECT_EQ(cookie->GetSampleRate(), c.before.size() >= 24 ? 8000u : 0u) << c.what;
        // Written out and read back, the new cookie answers.
        std::unique_ptr<CSTSDAtom> again = ReadAs<CSTSDAtom>(WriteOne(*stsd), tree);
        ASSERT_NE(again, nullptr) << c.what;
        // The sizes written must follow the change in both directions: the cookie box grows from
        // 18 to 36 bytes in the first case and shrinks from 42 to 36 in the second.
        EXPECT_EQ(again->GetChild(0)->GetSize(), 8u + 28u + 36u) << c.what;
        EXPECT_EQ(static_cast<CSOUNAtomGeneral*>(again->GetChild(0))->GetSampleRate(), 96000u) << c.what;
    }
}

TEST(Descriptors, SetALACCookieNeedsTheEntryAndItsCookie)
{
    const CALACCookie fresh = KvNewALACCookie(16, 2, 44100);
    // Cutting 28 bytes from offset 8 takes the entry fields alone, without the box header before
    // them and the empty cookie box after them.
    const std::string fields = AlacEntry("").substr(8, 28);
    const std::string noCookie = Stsd(Box("alac", fields));
    const std::string otherEntry = Stsd(Box("mp4a", fields + FullBox("alac", 0, 0, "")));
    // The first entry is "alac" without a cookie box, the second has a cookie box but is "mp4a".
    // In both the call does nothing and reports nothing; it neither adds a cookie box nor fills
    // one under another kind of entry.
    for (const std::string& bytes : {noCookie, otherEntry})
    {
        std::unique_ptr<Tree> tree;
        std::unique_ptr<CSTSDAtom> stsd = ReadAs<CSTSDAtom>(bytes, tree);
        ASSERT_NE(stsd, nullptr);
        stsd->SetALACCookie(fresh);
        EXPECT_EQ(Hex(WriteOne(*stsd)), Hex(bytes));
    }
}

TEST(Descriptors, InitialObjectDescriptorAndDumps)
{
    const std::string bytes = FullBox("iods", 0, 0, std::string("\x10\x07\x0a", 3));
    std::unique_ptr<Tree> tree;
    std::unique_ptr<CIODSAtom> iods = ReadAs<CIODSAtom>(bytes, tree);
    ASSERT_NE(iods, nullptr);
    EXPECT_EQ(Hex(WriteOne(*iods)), Hex(bytes));
    // The descriptor is kept as plain bytes and printed in hex without leading zeros, so 07
    // appears as 7.
    EXPECT_EQ(Printed(*iods, 1),
              "IODS Length: 3\n"
              "  10 7 a \n"
              " Atom: iods\tPosition: 0, length=15 \n"
              " Version: 0, Flags: 0\n");
    std::unique_ptr<CAtom> copy(iods->Clone(nullptr));
    iods.reset();
    EXPECT_EQ(Hex(WriteOne(*copy)), Hex(bytes));

    std::unique_ptr<CESDSAtom> esds = ReadAs<CESDSAtom>(FullBox("esds", 0, 0, "\x0a\x01"), tree);
    ASSERT_NE(esds, nullptr);
    // The third argument sets the starting indentation, which moves the whole dump one blank to
    // the right.
    EXPECT_EQ(Printed(*esds, 0, 1),
              " ESDS a 1 \n"
              "  Atom: esds\tPosition: 0, length=14 \n");
}

TEST(Descriptors, AudioSpecificConfigFields)
{
    // Object type 31 is an escape: 6 more bits are added to 32, so 000010 gives 34. Rate index 15
    // is followed by the rate itself in 24 bits, here 0x015B22 = 88866. With SBR or PS up front,
    // the reported type stays 5 or 29 while the rate is the extension's, for example 44100 over a
    // core of 22050. Signalling after the core leaves the type at 2.
    struct Case
    {
        const char* what;
        std::string bits;
        bool parses;
        uint32_t objectType, rate, channels;
        bool parametricStereo = false;
    } cases[] = {
        {"AAC LC mono 44100", "00010 0100 0001", true, 2, 44100, 1},
        {"AAC LC 5.1 48000", "00010 0011 0110", true, 2, 48000, 6},
        {"AAC LC stereo 96000", "00010 0000 0010", true, 2, 96000, 2},
        {"an explicit rate", "00010 1111 000000010101101100100010 0010", true, 2, 88866, 2},
        {"configuration 7 is 8 channels", "00010 0011 0111", true, 2, 48000, 8},
        {"configuration 0 leaves channels open", "00010 0011 0000", true, 2, 48000, 0},
        {"explicit SBR runs at the extension rate", "00101 0111 0010 0100 00010", true, 5, 44100, 2},
        {"PS makes a mono core stereo", "11101 0110 0001 0011 00010", true, 29, 48000, 2, true},
        // A mono AAC LC core followed by the backward-compatible SBR and PS
        // signalling, as HE-AAC v2 files carry it.
        {"signalled after the core: SBR and PS", "00010 0110 0001 000 01010110111 00101 1 0011 10101001000 1", true, 2,
         48000, 2, true},
        {"signalled after the core: SBR alone", "00010 0110 0001 000 01010110111 00101 1 0011", true, 2, 48000, 1},
        {"PS signalled absent", "00010 0110 0001 000 01010110111 00101 1 0011 10101001000 0", true, 2, 48000, 1},
        {"an SBR flag of 0 keeps the core rate", "00010 0110 0001 000 01010110111 00101 0", true, 2, 24000, 1},
        {"a mono core without signalling stays mono", "00010 0100 0001 000", true, 2, 44100, 1},
        {"an escaped object type", "11111 000010 0100 0010", true, 34, 44100, 2},
        {"a reserved rate index", "00010 1101 0010", false, 0, 0, 0},
        {"cut inside the rate index", "00010 010", false, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        const std::string bytes = BitBytes(c.bits);
        KvAudioSpecificConfig config;
        EXPECT_EQ(KvParseAudioSpecificConfig(reinterpret_cast<const KvByte*>(bytes.data()), int64_t(bytes.size()),
                                             config),
                  c.parses)
            << c.what;
        // A failed parse has to leave the result at zero: with the reserved rate index, object
        // type 2 has been read by then but must not show.
        EXPECT_EQ(config.objectType, c.objectType) << c.what;
        EXPECT_EQ(config.sampleRate, c.rate) << c.what;
        EXPECT_EQ(config.channels, c.channels) << c.what;
        EXPECT_EQ(config.parametricStereo, c.parametricStereo) << c.what;
    }
}

// An "mp4a" entry with the channels and rate given in its fields and an
// esds whose AudioSpecificConfig is the bits given.
std::string Mp4aEntry(uint16_t channels, uint16_t rate, const std::string& ascBits, unsigned objectType = 0x40)
{
    const std::string asc = BitBytes(ascBits);
    // The tag and size are built as a list of characters. The configurations used here all come to
    // 2 bytes, so the fixed lengths in DecoderConfig and kES still hold.
    std::string config = DecoderConfig(std::string{5, char(asc.size())} + asc);
    // Byte 2 is the object type, after the tag and the length byte.
    config[2] = char(objectType);
    const std::string fields = std::string(6, '\0') + BE16(1) + std::string(8, '\0') + BE16(channels) + BE16(16) +
                               std::string(4, '\0') + BE16(rate) + BE16(0);
    return Box("mp4a", fields + FullBox("esds", 0, 0, kES + config + kSL));
}

// The configuration's channel count wins unless it is 0. Its rate is taken where the 16-bit field
// cannot hold it: 88200 is stored as 88200 - 65536 = 22664 and corrected, while a field of 44100
// stands against a configured 22050. Object types 0x40 and 0x67 are consulted, 0x6B is not.
TEST(Descriptors, AnAudioSpecificConfigSaysWhatTheEntryCannotHold)
{
    struct Case
    {
        const char* what;
        std::string entry;
        uint32_t channels, rate;
    } cases[] = {
        {"mono written as 2 channels", Mp4aEntry(2, 44100, "00010 0100 0001"), 1, 44100},
        {"5.1 written as 2 channels", Mp4aEntry(2, 48000, "00010 0011 0110"), 6, 48000},
        {"96 kHz written as rate 0", Mp4aEntry(2, 0, "00010 0000 0010"), 2, 96000},
        {"88.2 kHz written as its low 16 bits", Mp4aEntry(2, 88200 & 0xFFFF, "00010 0001 0010"), 2, 88200},
        {"a rate the field holds stays", Mp4aEntry(2, 44100, "00010 0111 0010"), 2, 44100},
        {"channels the config leaves open", Mp4aEntry(2, 44100, "00010 0100 0000"), 2, 44100},
        {"MPEG-2 AAC", Mp4aEntry(2, 0, "00010 0000 0001", 0x67), 1, 96000},
        {"not an audio object type", Mp4aEntry(2, 0, "00010 0000 0001", 0x6B), 2, 0},
        {"a config that does not parse", Mp4aEntry(2, 0, "00010 1101 0001"), 2, 0},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<Tree> tree;
        std::unique_ptr<CSOUNAtomGeneral> entry = ReadAs<CSOUNAtomGeneral>(c.entry, tree);
        ASSERT_NE(entry, nullptr) << c.what;
        EXPECT_EQ(entry->GetChannels(), c.channels) << c.what;
        EXPECT_EQ(entry->GetSampleRate(), c.rate) << c.what;
        // The configuration has no sample size; the entry's stays.
        EXPECT_EQ(entry->GetBitsPerSample(), 16u) << c.what;
        // The stored field stays available beside the corrected count, and the correction must not
        // leak into the written bytes.
        EXPECT_EQ(entry->GetEntryChannels(), 2u) << c.what;
        EXPECT_EQ(Hex(WriteOne(*entry)), Hex(c.entry)) << c.what;
    }
}

} // namespace
