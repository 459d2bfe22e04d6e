// Damaged and hostile tags are refused cleanly: no read outside the bytes,
// no unbounded allocation, the frames before the damage stay.
#include "audioinfo/CID3v2Tag.h"
#include "core/KvBuffer.h"
#include "web/CZLib.h"

#include <gtest/gtest.h>

#include "ID3TestSupport.h"

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
using id3test::BigEndian;
using id3test::Bytes;
using id3test::Cat;
using id3test::Str;
using id3test::Syncsafe;

// The size bytes are taken as they are, so a frame can claim a length that its data does not have.
Bytes FrameWithSize(const char* id, const Bytes& size, const Bytes& data, uint16_t flags = 0)
{
    // The low byte of flags goes first: 0x0900 is stored as 00 09.
    return Cat({Str(id), size, {(uint8_t)(flags & 0xFF), (uint8_t)(flags >> 8)}, data});
}

Bytes Frame(const char* id, const Bytes& data, int version = 3, uint16_t flags = 0)
{
    // Version 2.4 stores frame sizes with seven bits to a byte, 2.3 as a plain big-endian number.
    // A size of 200 is 00 00 01 48 in the first form and 00 00 00 C8 in the second.
    return FrameWithSize(id, version == 4 ? Syncsafe((uint32_t)data.size()) : BigEndian((uint32_t)data.size()), data,
                         flags);
}

Bytes Tag(int version, const Bytes& body, uint8_t flags = 0, int padding = 0)
{
    // The tag size covers the frames and the padding but not the ten header bytes. No footer is
    // added, even when flags announces one.
    Bytes tag = Cat({Str("ID3"), {(uint8_t)version, 0, flags}, Syncsafe((uint32_t)(body.size() + padding)), body});
    tag.resize(tag.size() + padding, 0);
    return tag;
}

// Reads the bytes from a buffer of exactly their length, so that any read
// past the end is caught by the address sanitizer build.
bool ReadExact(CID3v2Tag& tag, const Bytes& bytes)
{
    // For empty input one byte is allocated, so the pointer is valid, but the length passed on is
    // still 0.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() ? bytes.size() : 1]);
    if (!bytes.empty())
        memcpy(copy.get(), bytes.data(), bytes.size());
    return tag.Read(copy.get(), (int64_t)bytes.size(), 0);
}

using id3test::Deflate;

// Gives the first frame with this id, or null when there is none.
const CID3v2Frame* FindFrame(const CID3v2Tag& tag, const char* id)
{
    for (int i = 0; i < tag.GetFrameCount(); ++i)
        if (tag.GetFrame(i)->HasID(id))
            return tag.GetFrame(i);
    return nullptr;
}

TEST(Id3Corrupt, FrameSizesPastTheTagStopTheFrames)
{
    // This intact frame leads the tag in each case, so the checks below can tell "stopped at the
    // damage" from "threw the whole tag away".
    const Bytes good = Frame("TIT2", Cat({{0}, Str("kept")}));
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    // In the first case the frame claims 6 bytes and has 5. The sizes near 2 and 4 GiB would turn
    // negative or wrap if added up in 32 bits.
    const Case cases[] = {
        {"size one past the end", Tag(3, Cat({good, FrameWithSize("TALB", BigEndian(6), Cat({{0}, Str("abcd")}))}))},
        {"size near 4 GiB", Tag(3, Cat({good, FrameWithSize("TALB", {0xFF, 0xFF, 0xFF, 0xF0}, Cat({{0}, Str("x")}))}))},
        {"size just below 2 GiB", Tag(3, Cat({good, FrameWithSize("TALB", {0x7F, 0xFF, 0xFF, 0xFF}, {0})}))},
        {"2.4 syncsafe size past the end", Tag(4, Cat({Frame("TIT2", Cat({{0}, Str("kept")}), 4),
                                                      FrameWithSize("TALB", {0x7F, 0x7F, 0x7F, 0x7F}, {0, 'x'})}))},
        {"2.4 size with high bits", Tag(4, Cat({Frame("TIT2", Cat({{0}, Str("kept")}), 4),
                                               FrameWithSize("TALB", {0x80, 0x80, 0x80, 0x80}, {0, 'x'})}))},
        {"frame header cut short", Cat({Tag(3, Cat({good, Str("TAL")}))})},
        {"frame beyond the declared tag size",
         [&] {
             // The tag size was fixed before the extra frame was appended, so the intact TALB lies
             // outside the tag and must not be found.
             Bytes t = Tag(3, good);
             Bytes extra = Frame("TALB", Cat({{0}, Str("outside")}));
             t.insert(t.end(), extra.begin(), extra.end());
             return t;
         }()},
        {"unsynchronised frame past the end",
         Tag(3, Cat({good, FrameWithSize("TALB", BigEndian(40), {0, 0xFF, 0x00, 0xFF, 0x00})}), 0x80)},
    };
    for (const Case& c : cases)
    {
        CID3v2Tag tag;
        // Damage inside the frames does not fail the read: it succeeds with what came before.
        ASSERT_TRUE(ReadExact(tag, c.bytes)) << c.what;
        EXPECT_EQ(1, tag.GetFrameCount()) << c.what;
        EXPECT_EQ(L"kept", tag.GetValue(L"Name")) << c.what;
        EXPECT_EQ(L"", tag.GetValue(L"Album")) << c.what;
        KvBuffer out;
        EXPECT_TRUE(tag.Render(out, 0)) << c.what;
    }
}

TEST(Id3Corrupt, BadHeaderSizesAreRefused)
{
    const Bytes body = Frame("TIT2", Cat({{0}, Str("x")}));
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    Bytes highBit = Tag(3, body);
    // Bytes 6 to 9 of the header hold the size, with the top bit of each byte clear.
    highBit[6] = 0x80; // not a syncsafe byte
    Bytes huge = Tag(3, body);
    huge[6] = huge[7] = huge[8] = huge[9] = 0x7F; // 256 MiB claimed
    // Flag 0x10 promises a ten-byte footer after the frames. Tag() writes none, so the input is
    // ten bytes short.
    Bytes footer = Tag(4, body, 0x10);
    const Case cases[] = {{"high bit in size", highBit}, {"size larger than the bytes", huge}, {"footer missing", footer}};
    for (const Case& c : cases)
    {
        CID3v2Tag tag;
        EXPECT_FALSE(ReadExact(tag, c.bytes)) << c.what;
        EXPECT_EQ(0, tag.GetFrameCount()) << c.what;
        KvBuffer out;
        ASSERT_TRUE(tag.Render(out, 0));
        // A refused tag behaves like a new, empty one and renders to 4096 bytes in all.
        EXPECT_EQ(4096, out.GetLength()) << c.what;
    }
}

TEST(Id3Corrupt, ExtendedHeaderSizesAreBounded)
{
    const Bytes frame = Frame("TIT2", Cat({{0}, Str("x")}), 4);
    // The three sizes are far too large, zero, and not syncsafe. Flag 0x40 below makes the reader
    // expect them in front of the frames.
    for (const Bytes& size : {Bytes{0x7F, 0x7F, 0x7F, 0x7F}, Bytes{0, 0, 0, 0}, Bytes{0xFF, 0xFF, 0xFF, 0xFF}})
    {
        CID3v2Tag tag24;
        EXPECT_TRUE(ReadExact(tag24, Tag(4, Cat({size, {1, 0}, frame}), 0x40)));
        // Whether the frame behind the bad extended header is still found is left open; inventing
        // further frames is not.
        EXPECT_LE(tag24.GetFrameCount(), 1);
        CID3v2Tag tag23;
        EXPECT_TRUE(ReadExact(tag23, Tag(3, Cat({size, {0, 0}}), 0x40)));
        // This body has no frame at all, so any frame found would have been made up from header
        // bytes.
        EXPECT_EQ(0, tag23.GetFrameCount());
    }
    // An extended header flag with no bytes after the header.
    CID3v2Tag empty;
    EXPECT_TRUE(ReadExact(empty, Tag(3, {}, 0x40)));
    EXPECT_EQ(0, empty.GetFrameCount());
}

TEST(Id3Corrupt, CompressedFramesThatInflateHugeAreKeptAsStored)
{
    // Over twenty times the stored size: refused by the ratio.
    Bytes bomb = Cat({{0}, Bytes(2000000, 'z')});
    // A compressed 2.4 frame starts with the inflated length as four syncsafe bytes, followed by
    // the zlib stream.
    Bytes stored = Cat({Syncsafe((uint32_t)bomb.size()), Deflate(bomb)});
    ASSERT_LT(stored.size() * 20, bomb.size());

    // Under the ratio but above the absolute cap: refused by the cap.
    std::mt19937 random(7);
    // Random bytes hardly compress, so the first 1,000,000 keep the stored form at about that
    // size, and the ratio of 20 would then allow some 20,000,000 bytes. The zeros that follow add
    // length at almost no cost.
    Bytes large(ID3MaxInflatedFrameSize + 4096, 0);
    for (size_t i = 0; i < 1000000; ++i)
        large[i] = (uint8_t)random();
    // The first byte of a text frame is its encoding.
    large[0] = 0;
    // The declared length is 0, so the stated size does not give away how much comes out.
    Bytes storedLarge = Cat({Syncsafe(0), Deflate(large)});
    // The 4 takes away the length field, which is not part of the compressed stream.
    ASSERT_GT((int64_t)(storedLarge.size() - 4) * 20, (int64_t)large.size());

    // A damaged stream.
    Bytes damaged = Cat({Syncsafe(10), {0x78, 0x9C, 0xDE, 0xAD, 0xBE, 0xEF}});

    for (const Bytes* data : {&stored, &storedLarge, &damaged})
    {
        // 0x0900 puts 09 into the second flag byte: 08 marks compression and 01 the length field
        // in front. The TALB behind it shows that a refused frame does not stop the scan.
        Bytes tagBytes = Tag(4, Cat({Frame("TIT2", *data, 4, 0x0900), Frame("TALB", Cat({{0}, Str("after")}), 4)}));
        CID3v2Tag tag;
        ASSERT_TRUE(ReadExact(tag, tagBytes));
        ASSERT_EQ(2, tag.GetFrameCount());
        EXPECT_EQ(L"after", tag.GetValue(L"Album"));
        const CID3v2Frame* frame = FindFrame(tag, "TIT2");
        ASSERT_NE(nullptr, frame);
        // The frame keeps its stored bytes, length field included.
        EXPECT_EQ(*data, Bytes(frame->m_data.GetData(), frame->m_data.GetData() + frame->m_data.GetLength()));
        EXPECT_LT(tag.GetValue(L"Name").GetLength(), 20);
        // Written back unchanged.
        KvBuffer out;
        ASSERT_TRUE(tag.Render(out, 0));
        CID3v2Tag again;
        ASSERT_TRUE(again.Read(out, 0));
        const CID3v2Frame* back = FindFrame(again, "TIT2");
        ASSERT_NE(nullptr, back);
        EXPECT_EQ(*data, Bytes(back->m_data.GetData(), back->m_data.GetData() + back->m_data.GetLength()));
        // The flags must survive with the bytes, or the next reader would take compressed data for
        // plain text.
        EXPECT_EQ(0x0900, back->m_flags);
    }
}

TEST(Id3Corrupt, TruncatedFramePartsReadAsDefaults)
{
    // Each frame ends before a part that its type needs, such as a terminator, the language or a
    // picture's data.
    struct Case
    {
        const char* id;
        Bytes data;
        const wchar_t* name;
        const wchar_t* value;
    };
    const Case cases[] = {
        {"TIT2", {}, L"Name", L""},
        {"TXXX", {0, 'd', 'e', 's', 'c'}, L"desc", L""},
        {"COMM", {0, 'e'}, L"Comment", L""},
        // The cut description is a broken character, so this is no plain comment.
        {"COMM", {1, 'e', 'n', 'g', 0xFF}, L"Comment", L"<none>"},
        {"APIC", {0}, L"Image File", L""},
        {"APIC", {0, 'i', 'm', 'g'}, L"Image File", L""},
        {"POPM", {'a', 'b'}, L"Rating", L"0"},
        // The flag's row reads its number through the gain conversion.
        {"PCST", {1, 2}, L"!@#$% iTunes Podcast Flag !@#$%", L"0.000000"},
        {"PRIV", {'o', 'w', 'n'}, L"UITS Payload", L"<none>"},
        {"USLT", {1, 'e', 'n', 'g', 0xFF, 0xFE, 'a'}, L"Lyrics", L""},
    };
    for (const Case& c : cases)
    {
        CID3v2Tag tag;
        ASSERT_TRUE(ReadExact(tag, Tag(3, Frame(c.id, c.data)))) << c.id;
        ASSERT_EQ(1, tag.GetFrameCount()) << c.id;
        KvPropertyMap map;
        bool answered = tag.GetField(c.name, map, 0);
        KvString value = answered ? map.GetProperty(L"Value") : KvString(L"<none>");
        EXPECT_EQ(KvString(c.value), value) << c.id << " " << KvUTF8Text(value).GetText();
        // The text itself is not compared; the call is here to run the text reading over the short
        // data.
        tag.GetFrameText(0);
    }
}

TEST(Id3Corrupt, EveryTruncationAndBitFlipOfAValidTagIsHandled)
{
    CID3v2Tag source;
    source.SetField(L"Name", L"N\u00e9me \U0001F600");
    source.SetField(L"Artist", L"A; B");
    source.SetField(L"Comment", L"comment");
    source.SetField(L"Rating", L"3");
    source.SetField(L"UITS Payload", L"<u/>");
    source.SetField(L"Custom", L"value");
    KvBuffer rendered;
    ASSERT_TRUE(source.Render(rendered, 0));
    // Only the frame bytes and a little padding.
    Bytes valid(rendered.GetData(), rendered.GetData() + rendered.GetLength());
    // Starts behind the tag header and steps from frame to frame, ten header bytes plus the data
    // each, until a zero byte where an id should be marks the padding.
    size_t used = 10;
    while (used < valid.size() && valid[used] != 0)
    {
        uint32_t size = (uint32_t)(valid[used + 4] << 24 | valid[used + 5] << 16 | valid[used + 6] << 8 | valid[used + 7]);
        used += 10 + size;
    }
    // Eight bytes of padding are fewer than a frame header. Without this cut, most of the rounds
    // below would hit padding instead of frames.
    valid.resize(used + 8);
    Bytes size = Syncsafe((uint32_t)(valid.size() - 10));
    // The header still claims the old padded length and would be refused as larger than the bytes,
    // so the new size is written over it.
    std::copy(size.begin(), size.end(), valid.begin() + 6);
    for (size_t length = 0; length <= valid.size(); ++length)
    {
        CID3v2Tag tag;
        Bytes cut(valid.begin(), valid.begin() + (long)length);
        // The result is ignored because a cut tag may be refused. Rendering must work either way.
        ReadExact(tag, cut);
        KvBuffer out;
        EXPECT_TRUE(tag.Render(out, 0));
    }
    // The fixed seed makes each run try the same damage, so a failure can be repeated.
    std::mt19937 random(1234);
    for (int round = 0; round < 3000; ++round)
    {
        Bytes bytes = valid;
        int flips = 1 + (int)(random() % 4);
        // One to four bits are flipped. Two flips may hit the same bit and cancel out.
        for (int f = 0; f < flips; ++f)
            bytes[random() % bytes.size()] ^= (uint8_t)(1u << (random() % 8));
        // Byte 5 holds the tag flags.
        if (round % 3 == 0)
            bytes[5] |= 0x80; // try the unsynchronised reading too
        CID3v2Tag tag;
        if (ReadExact(tag, bytes))
        {
            // The values are not checked, as a flip may change them. Asking for them sends the
            // damaged frames through the field parsers.
            for (const wchar_t* name : {L"Name", L"Artist", L"Comment", L"Rating", L"UITS Payload", L"Custom"})
                tag.GetValue(name);
            for (int i = 0; i < tag.GetFrameCount(); ++i)
                tag.GetFrameText(i);
            KvBuffer out;
            EXPECT_TRUE(tag.Render(out, 0));
        }
    }
}
} // namespace
