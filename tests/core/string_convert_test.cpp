// Conversions of KvString: UTF-8, UTF-16, 8-bit, byte detection, base64,
// GUID text, and files.
#include "core/KvArray.h"
#include "core/KvBuffer.h"
#include "core/KvString.h"
#include "core/KvStringGlobals.h"

#include "common/KvTestSupport.h"

#include "common/KvStringTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace
{

using kvtest::W;

// Measures first, then writes into a string of exactly that size. The false argument leaves the
// terminator out of both the count and the output.
std::string Utf8Of(const std::wstring& text)
{
    std::string out((size_t)GetUTF8Length(text.c_str(), false, (int)text.size()), '\0');
    WideToUTF8(text.c_str(), &out[0], false, (int)text.size());
    return out;
}

// The byte count is passed on, but decoding still ends at a zero byte inside it.
std::wstring FromUtf8(const std::string& bytes)
{
    KvString s;
    s.SetUTF8(bytes.data(), (int)bytes.size());
    return W(s);
}

using kvtest::ReadFile;
using kvtest::WriteFile;

// Runs a program with an argument vector and gives its standard output.
std::string RunTool(const std::vector<std::string>& args, const std::string& input = std::string())
{
    return kvtest::RunOutput(args, input);
}

// A throw-away folder that counts what was left in it.
class TempDir : public kvtest::TempDir
{
public:
    TempDir() : kvtest::TempDir("kvstrconv") {}
    // Inside the class Path() is the inherited folder path, not the free function below that turns
    // a std::string into a KvString.
    int CountEntries() const { return int(kvtest::ListFolder(Path()).size()); }
};

KvString Path(const std::string& p)
{
    return KvString::FromUTF8(p.c_str());
}

TEST(Utf8, EncodesFullCodePoints)
{
    struct Case
    {
        // The values sit on both sides of each change in length: 7F/80, 7FF/800 and FFFF/10000, up
        // to the last code point 10FFFF.
        wchar_t c;
        const char* bytes;
    } cases[] = {
        {L'A', "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0xE9, "\xC3\xA9"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x20AC, "\xE2\x82\xAC"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        // Not characters: written as U+FFFD.
        {0xD800, "\xEF\xBF\xBD"},
        {0xDFFF, "\xEF\xBF\xBD"},
        {(wchar_t)0x110000, "\xEF\xBF\xBD"},
        {(wchar_t)-1, "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        wchar_t text[2] = {c.c, 0};
        EXPECT_EQ(Utf8Of(text), c.bytes) << std::hex << (uint32_t)c.c;
        EXPECT_EQ(GetUTF8Length(text), (int)strlen(c.bytes));
        // The second argument adds the terminator to the length, for callers that size a buffer
        // with it.
        EXPECT_EQ(GetUTF8Length(text, true), (int)strlen(c.bytes) + 1);
    }
    char buf[16];
    // The filler makes a terminator that was not written visible. WideToUTF8 writes it at index 5
    // but leaves it out of the returned 5.
    memset(buf, 'x', sizeof buf);
    EXPECT_EQ(WideToUTF8(L"a\U0001F600", buf, true), 5);
    EXPECT_EQ(std::string(buf, 6), std::string("a\xF0\x9F\x98\x80\0", 6));
    EXPECT_EQ(GetUTF8Length(nullptr), 0);
    EXPECT_EQ(WideToUTF8(L"abc", buf, false, 2), 2);
}

TEST(Utf8, DecodesAndReplacesIllFormedInput)
{
    // latin1: the same bytes where every byte of an ill-formed part stands
    // for itself (UTF8OrLatin1ToWide); empty when it equals text.
    struct Case
    {
        const char* bytes;
        // A sequence that starts well and is cut short becomes one U+FFFD, as E2 82 before "z".
        // Where the second byte can't follow the lead, each byte is replaced by itself: 80 may not
        // follow E0, so E0 80 AF gives three.
        std::wstring text;
        // Well-formed sequences are still decoded in this mode, so one text can mix both: in the
        // last row E9 stands for itself while C3 A9 becomes U+00E9.
        std::wstring latin1;
    } cases[] = {
        {"plain", L"plain", L""},
        {"caf\xC3\xA9", L"caf\u00E9", L""},
        {"\xE2\x82\xAC", L"\u20AC", L""},
        {"\xF0\x9F\x98\x80!", L"\U0001F600!", L""},
        {"\xF4\x8F\xBF\xBF", L"\U0010FFFF", L""},
        {"\x80", L"\uFFFD", L"\u0080"},                          // lone continuation
        {"a\xE2\x82z", L"a\uFFFDz", L"a\u00E2\u0082z"},            // cut sequence
        {"\xC0\x80", L"\uFFFD\uFFFD", L"\u00C0\u0080"},             // overlong NUL
        {"\xC1\xBF", L"\uFFFD\uFFFD", L"\u00C1\u00BF"},             // overlong
        {"\xE0\x80\xAF", L"\uFFFD\uFFFD\uFFFD", L"\u00E0\u0080\u00AF"}, // overlong 3-byte
        {"\xF0\x8F\xBF\xBF", L"\uFFFD\uFFFD\uFFFD\uFFFD", L"\u00F0\u008F\u00BF\u00BF"}, // overlong 4-byte
        {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD", L"\u00ED\u00A0\u0080"}, // surrogate D800
        {"\xED\xBF\xBF", L"\uFFFD\uFFFD\uFFFD", L"\u00ED\u00BF\u00BF"}, // surrogate DFFF
        {"\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD", L"\u00F4\u0090\u0080\u0080"}, // above U+10FFFF
        {"\xF5\x80", L"\uFFFD\uFFFD", L"\u00F5\u0080"},
        {"\xFF\xFE", L"\uFFFD\uFFFD", L"\u00FF\u00FE"},
        {"\xF0\x9F\x98", L"\uFFFD", L"\u00F0\u009F\u0098"},       // cut at the end
        {"\xE2\x28\xA1", L"\uFFFD(\uFFFD", L"\u00E2(\u00A1"},
        {"caf\xE9 \xC3\xA9", L"caf\uFFFD \u00E9", L"caf\u00E9 \u00E9"}, // Latin-1 beside UTF-8
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(FromUtf8(c.bytes), c.text) << c.bytes;
        // A null output only measures, and -1 reads up to the terminating zero. The second call
        // then fills a string of the measured size.
        std::wstring lenient((size_t)UTF8OrLatin1ToWide(c.bytes, -1, nullptr), L'\0');
        UTF8OrLatin1ToWide(c.bytes, -1, &lenient[0]);
        EXPECT_EQ(lenient, c.latin1.empty() ? c.text : c.latin1) << c.bytes;
    }

    // A given length stops at a zero byte too; null or empty gives empty.
    KvString s;
    s.SetUTF8("ab\0cd", 5);
    EXPECT_EQ(W(s), L"ab");
    s.SetUTF8("abcdef", 3);
    EXPECT_EQ(W(s), L"abc");
    s.SetUTF8(nullptr);
    EXPECT_TRUE(s.IsEmpty());
    // The count is in bytes, not characters: 3 covers the two bytes of U+00E9 and the "x".
    s.SetUTF8Length("\xC3\xA9xyz", 3);
    EXPECT_EQ(W(s), L"\u00E9x");
    EXPECT_EQ(W(KvString::FromUTF8("\xE2\x82\xAC")), L"\u20AC");
}

// The encoder packs runs of 16 ASCII characters at once; texts that mix
// them with every other kind of character, the unencodable ones included,
// must come out as one character at a time, at every offset.
TEST(Utf8, EncoderBlocksMatchOneCharacterAtATime)
{
    auto reference = [](const std::wstring& text) {
        std::string out;
        for (wchar_t wc : text) {
            // wchar_t may be signed, so the cast turns -1 into 0xFFFFFFFF and the single test
            // against 0x10FFFF catches negative values too.
            uint32_t c = (uint32_t)wc;
            if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
                c = 0xFFFD;
            if (c < 0x80) {
                out += (char)c;
            } else if (c < 0x800) {
                // For U+00E9 the upper bits are 3 and the lower six are 0x29, which gives C3 A9.
                out += (char)(0xC0 | (c >> 6));
                out += (char)(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                out += (char)(0xE0 | (c >> 12));
                out += (char)(0x80 | ((c >> 6) & 0x3F));
                out += (char)(0x80 | (c & 0x3F));
            } else {
                // For U+1F600 the four groups are 0, 1F, 18 and 0, which gives F0 9F 98 80.
                out += (char)(0xF0 | (c >> 18));
                out += (char)(0x80 | ((c >> 12) & 0x3F));
                out += (char)(0x80 | ((c >> 6) & 0x3F));
                out += (char)(0x80 | (c & 0x3F));
            }
        }
        return out;
    };
    const wchar_t odd[] = {0x7F, 0x80, 0xE9, 0x20AC, 0x1F600, 0xD800, 0xDFFF, 0x110000, (wchar_t)-1, 0x7FFFFFFF};
    uint32_t x = 99;
    for (int round = 0; round < 2000; ++round) {
        // A fixed seed and unsigned wrap-around give the same texts on every run, so a failing
        // round number can be repeated. The draws shift x first because the low bits of such a
        // generator repeat after short periods.
        x = x * 1664525u + 1013904223u;
        // Lengths from 0 to 79 cover texts below one block of 16 as well as several blocks with a
        // remainder.
        std::wstring text((x >> 8) % 80, L'a');
        for (size_t k = 0; k < text.size(); ++k) {
            x = x * 1664525u + 1013904223u;
            // About one character in seven is taken from odd, which leaves some runs long enough
            // for a block and breaks up others.
            if ((x >> 16) % 7 == 0)
                text[k] = odd[(x >> 4) % 10];
            else
                text[k] = (wchar_t)(1 + (x >> 9) % 0x7F);
        }
        const std::string expected = reference(text);
        ASSERT_EQ(Utf8Of(text), expected) << "round " << round;
        ASSERT_EQ(GetUTF8Length(text.c_str(), false, (int)text.size()), (int)expected.size());
    }
}

// The decoder copies runs of ASCII 16 or 32 bytes at a time; every kind of
// sequence placed across each of those block edges must decode as byte by
// byte, from an exact-size buffer and with the count cutting it short.
TEST(Utf8, BlockEdgesDecodeAsByteByByte)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        std::wstring text;
    } cases[] = {
        {"ascii", "x", L"x"},
        {"two-byte", "\xC3\xA9", L"\u00E9"},
        {"three-byte", "\xE2\x82\xAC", L"\u20AC"},
        {"four-byte", "\xF0\x9F\x98\x80", L"\U0001F600"},
        {"lone continuation", "\x80", L"\uFFFD"},
        {"cut sequence", "\xE2\x82z", L"\uFFFDz"},
        {"overlong", "\xC0\x80", L"\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},
        {"above the range", "\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"bad lead", "\xFF", L"\uFFFD"},
        {"two in a row", "\xC3\xA9\xE2\x82\xAC", L"\u00E9\u20AC"},
        {"zero byte", std::string("\0", 1), L""},
    };
    // Longer than 32, so that the block path can start again after the sequence.
    const std::string tail(40, 'b');
    for (const Case& c : cases) {
        // Going up to 70 puts the sequence at every position of a 16 or 32 byte block and beyond
        // the second 32 byte block.
        for (size_t before = 0; before <= 70; ++before) {
            const std::string head(before, 'a');
            // A zero byte ends the text, so nothing of the tail may be expected behind it.
            const bool stops = c.bytes == std::string("\0", 1);
            const std::wstring expected =
                std::wstring(before, L'a') + c.text + (stops ? L"" : std::wstring(tail.size(), L'b'));
            const std::string all = head + c.bytes + tail;
            // No terminator follows the last byte here, so a block read beyond the count would
            // leave the allocation.
            const std::vector<char> exact(all.begin(), all.end());
            SCOPED_TRACE(std::string(c.name) + " after " + std::to_string(before));
            EXPECT_EQ(FromUtf8(std::string(exact.data(), exact.size())), expected);
            EXPECT_EQ(UTF8ToWide(exact.data(), (int)exact.size(), nullptr), (int)expected.size());

            // Cut one byte into the sequence: the count ends it there.
            const int cut = (int)(before + 1);
            // A byte gives at most one character, so cut characters are room enough. With 15 bytes
            // before C3 A9 the count is 16, and both decoders must give 15 letters and one U+FFFD.
            std::vector<wchar_t> fast((size_t)cut), plain((size_t)cut);
            const int nf = UTF8ToWide(exact.data(), cut, fast.data());
            const int np = UTF8ToWidePlain(exact.data(), cut, plain.data());
            ASSERT_EQ(nf, np);
            EXPECT_EQ(std::wstring(fast.data(), (size_t)nf), std::wstring(plain.data(), (size_t)np));
            EXPECT_EQ(UTF8ToWide(exact.data(), cut, nullptr), nf);

            // Zero-terminated input takes the same path.
            KvString z;
            z.SetUTF8((head + c.bytes + tail).c_str());
            EXPECT_EQ(W(z), expected);
        }
    }
}

// Random bytes, mostly ASCII with bursts of high bytes and an odd zero: the
// fast decoder and the byte-by-byte one agree on every count and character.
TEST(Utf8, FastPathAgreesWithPlainOnRandomBytes)
{
    // As in the encoder test, a fixed seed makes a failing round repeatable; next() gives the
    // upper 24 bits.
    uint32_t x = 2024;
    auto next = [&x] {
        x = x * 1664525u + 1013904223u;
        return x >> 8;
    };
    for (int round = 0; round < 3000; ++round) {
        const size_t length = next() % 300;
        std::vector<char> bytes(length);
        const unsigned highShare = next() % 4;   // 0: none ... 3: many
        for (char& b : bytes) {
            const unsigned r = next();
            if (r % 997 == 0)
                b = 0;
            else if (r % 8 < highShare * 2)
                b = (char)(0x80 + (r >> 4) % 0x80);
            else
                b = (char)(1 + (r >> 4) % 0x7F);
        }
        // Every fifth round passes a count anywhere from 0 to the full length, which can end the
        // input inside a sequence.
        const int count = round % 5 == 0 ? (int)(next() % (length + 1)) : (int)length;
        // The extra element keeps data() from being null at a count of zero, since a null output
        // asks for the length alone.
        std::vector<wchar_t> fast((size_t)count + 1), plain((size_t)count + 1);
        const int nf = UTF8ToWide(bytes.data(), count, fast.data());
        const int np = UTF8ToWidePlain(bytes.data(), count, plain.data());
        // The counts are compared first because the strings below are built from them.
        ASSERT_EQ(nf, np) << "round " << round;
        ASSERT_EQ(std::wstring(fast.data(), (size_t)nf), std::wstring(plain.data(), (size_t)np))
            << "round " << round;
        ASSERT_EQ(UTF8ToWide(bytes.data(), count, nullptr), np);
        KvString s;
        s.SetUTF8(bytes.data(), count);
        ASSERT_EQ(W(s), std::wstring(plain.data(), (size_t)np)) << "round " << round;
        // The Latin-1 fallback for broken bytes takes the same block path.
        const int lf = UTF8OrLatin1ToWide(bytes.data(), count, fast.data());
        // The last argument switches the byte-by-byte decoder to the Latin-1 reading of broken
        // bytes, to match UTF8OrLatin1ToWide.
        const int lp = UTF8ToWidePlain(bytes.data(), count, plain.data(), true);
        ASSERT_EQ(lf, lp) << "round " << round;
        ASSERT_EQ(std::wstring(fast.data(), (size_t)lf), std::wstring(plain.data(), (size_t)lp))
            << "round " << round;
    }
}

TEST(Utf8, RoundTripsEveryPlane)
{
    std::wstring all;
    // Starts at 1, as a zero would end the text, and leaves out the surrogates, which would come
    // back as U+FFFD. Up to 0x800 every code point is taken, after that one in 61.
    for (uint32_t c = 1; c <= 0x10FFFF; c += (c < 0x800 ? 1 : 61))
        if (c < 0xD800 || c > 0xDFFF)
            all.push_back((wchar_t)c);
    // Steps of 61 from 0x800 do not land on the last code point, so it is added by hand.
    all.push_back((wchar_t)0x10FFFF);
    KvString s(all.c_str(), (int)all.size());
    KvCharBuffer utf8;
    int n = s.ToUTF8Buffer(utf8);
    ASSERT_NE(utf8.Get(), nullptr);
    EXPECT_EQ(n, (int)strlen(utf8.Get()));
    EXPECT_EQ(n, GetUTF8Length(all.c_str()));
    KvString back;
    back.SetUTF8(utf8.Get());
    EXPECT_TRUE(back == s);

    // The system's own converter agrees with ours.
    std::string viaIconv = RunTool({"iconv", "-f", "UTF-8", "-t", "UTF-32LE"},
                                   std::string(utf8.Get(), (size_t)n));
    // iconv writes four bytes for each character and no mark, so its output can be compared
    // directly with a wchar_t array, given a 32-bit little-endian wchar_t. The size check keeps
    // memcmp within both buffers.
    ASSERT_EQ(viaIconv.size(), all.size() * 4);
    EXPECT_EQ(memcmp(viaIconv.data(), all.data(), viaIconv.size()), 0);
}

TEST(Utf8, HoldersAndTemporaryText)
{
    KvString s(L"\u00E9\U0001F600");
    KvOwnedPtr<char> owned;
    EXPECT_EQ(s.ToUTF8Buffer(owned), 6);
    EXPECT_STREQ(owned.Get(), "\xC3\xA9\xF0\x9F\x98\x80");
    KvOwnedPtr<char> empty;
    // An empty string still yields a buffer with just the terminator, so callers need not test the
    // pointer.
    EXPECT_EQ(KvString().ToUTF8Buffer(empty), 0);
    ASSERT_NE(empty.Get(), nullptr);
    EXPECT_EQ(empty.Get()[0], '\0');

    KvUTF8Text shortText(s);
    EXPECT_STREQ(shortText, "\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(shortText.GetLength(), 6);
    std::wstring longText(300, L'\u20AC');
    KvUTF8Text big(longText.c_str());
    // U+20AC takes three bytes, so 300 characters make 900; strlen confirms that the terminator
    // sits right behind them.
    EXPECT_EQ(big.GetLength(), 900);
    EXPECT_EQ(strlen(big), 900u);
    // The cast names the pointer type, as a bare nullptr would not say which constructor is meant.
    KvUTF8Text none(static_cast<const wchar_t*>(nullptr));
    EXPECT_STREQ(none, "");

    KvString mojibake(L"caf\u00C3\u00A9 \u00F0\u009F\u0098\u0080");
    // Each character is taken as one byte and the bytes are decoded again: U+00C3 U+00A9 become C3
    // A9 and so U+00E9.
    mojibake.RedecodeUTF8();
    EXPECT_EQ(W(mojibake), L"caf\u00E9 \U0001F600");
}

TEST(Utf16, PairsAndLoneSurrogates)
{
    struct Case
    {
        // A pair gives 0x10000 plus ten bits from each half: D83D DE00 is 0x10000 + 0xF400 + 0x200
        // = 0x1F600. A half without its partner becomes U+FFFD, and the unit after it is still
        // decoded by itself.
        std::vector<uint16_t> units;
        std::wstring text;
    } cases[] = {
        {{0x41, 0xE9}, L"A\u00E9"},
        {{0xD83D, 0xDE00}, L"\U0001F600"},
        {{0xDBFF, 0xDFFF}, L"\U0010FFFF"},
        {{0xD83D, 0x41}, L"\uFFFDA"},          // high without low
        {{0xDE00, 0xD83D}, L"\uFFFD\uFFFD"},    // reversed
        {{0x41, 0xD83D}, L"A\uFFFD"},          // high at the end
        {{0x41, 0, 0x42}, L"A"},               // stops at a zero unit
    };
    for (const Case& c : cases) {
        KvString s;
        s.SetUTF16(c.units.data(), (int)c.units.size());
        EXPECT_EQ(W(s), c.text);
    }
    const uint16_t marked[] = {0xFEFF, 0x41, 0};
    // The mark reads as FFFE when the bytes are the other way round. Each later unit is then
    // swapped before pairs are formed: 4100 becomes 0041, and 3DD8 00DE become D83D DE00.
    const uint16_t swapped[] = {0xFFFE, 0x4100, 0x3DD8, 0x00DE, 0};
    KvString s;
    s.SetUTF16(marked, -1, true);
    EXPECT_EQ(W(s), L"A");
    // With the mark test off, FEFF is kept as an ordinary character.
    s.SetUTF16(marked, -1, false);
    EXPECT_EQ(W(s), L"\uFEFFA");
    s.SetUTF16(swapped, -1, true);
    EXPECT_EQ(W(s), L"A\U0001F600");

    const wchar_t raw[] = {L'A', 0x1F600, 0xD800, 0x110000, 0};
    KvString text(raw);
    KvUTF16Buffer out;
    // The count leaves the terminator out: one unit for "A", two for U+1F600 and one U+FFFD for
    // each of the two values that can't be encoded. The memcmp below covers the terminating zero
    // as well.
    ASSERT_EQ(text.ToUTF16Buffer(out), 5);
    const uint16_t expected[] = {0x41, 0xD83D, 0xDE00, 0xFFFD, 0xFFFD, 0};
    EXPECT_EQ(memcmp(out.Get(), expected, sizeof expected), 0);
    EXPECT_EQ(GetUTF16Length(L"\U0001F600a"), 3);
}

TEST(EightBit, NarrowAndLatin1)
{
    KvString s;
    s.SetNarrow("caf\xE9\0xyz", 8);
    EXPECT_EQ(W(s), L"caf\u00E9");
    // The false argument turns off the stop at a zero byte, so all five bytes become characters.
    s.SetNarrow("ab\0cd", 5, false);
    EXPECT_EQ(W(s), std::wstring(L"ab\0cd", 5));
    // Bytes from 80 up must be read as unsigned, so that FF becomes U+00FF and not a negative
    // value.
    s.SetNarrow("\xFF\x80");
    EXPECT_EQ(W(s), L"\u00FF\u0080");
    s.SetNarrow(nullptr);
    EXPECT_TRUE(s.IsEmpty());

    KvString t(L"caf\u00E9 \u20AC\U0001F600");
    KvCharBuffer latin;
    // A character above U+00FF becomes a single "?", however many bytes it would take in UTF-8, so
    // the count stays at seven.
    EXPECT_EQ(t.ToLatin1Buffer(latin), 7);
    EXPECT_STREQ(latin.Get(), "caf\xE9 ??");
    // The result comes from new[] and belongs to the caller; a null text gives a null result.
    char* copy = WideTextToLatin1(L"\u00FF\u0100");
    EXPECT_STREQ(copy, "\xFF?");
    delete[] copy;
    EXPECT_EQ(WideTextToLatin1(nullptr), nullptr);
}

TEST(Bytes, DetectionAndExplicitKinds)
{
    struct Case
    {
        // Some literals are split in two because a hex escape takes in every hex digit that
        // follows, so an "A" right behind \xFE would become part of it.
        std::string bytes;
        // 0 detects the form, 1 is 8-bit, 2 is UTF-8 with a mark kept as text, 3 is UTF-16 that
        // obeys a mark, 4 is UTF-16LE, and 5 is UTF-8 with a leading mark dropped.
        int kind;
        std::wstring text;
    } cases[] = {
        {std::string("\xFF\xFE" "A\0\x3D\xD8\x00\xDE", 8), 0, L"A\U0001F600"},
        {std::string("\xFE\xFF\0A\xD8\x3D\xDE\x00", 8), 0, L"A\U0001F600"},
        {"\xEF\xBB\xBF" "caf\xC3\xA9", 0, L"caf\u00E9"},
        {"caf\xC3\xA9", 0, L"caf\u00E9"},                    // a valid sequence: UTF-8
        {"caf\xE9", 0, L"caf\u00E9"},                        // none: 8-bit
        {std::string("a\0b\0", 4), 0, L"ab"},                // UTF-16LE without mark
        {std::string("\0a\0b", 4), 0, L"ab"},                // UTF-16BE without mark
        {std::string("a\0\0\0\x00\xF6\x01\0", 8), 0, L"a\U0001F600"}, // UTF-32LE
        {"abc\0\0", 0, L"abc"},                              // trailing zeros only
        {"\xEF\xBB\xBFx", 2, L"\uFEFFx"},                    // kind 2 keeps the mark
        {"\xEF\xBB\xBFx", 5, L"x"},
        {"x\xC3\xA9", 5, L"x\u00E9"},
        {"\xC3\xA9", 1, L"\u00C3\u00A9"},
        {std::string("\xFE\xFF\0A", 4), 3, L"A"},
        {std::string("A\0", 2), 3, L"A"},
        {std::string("A\0B", 3), 4, L"A"},                   // odd byte dropped
        {std::string("a\0b\0", 4), 2, L"a"},                 // UTF-8 stops at zero
    };
    for (const Case& c : cases) {
        KvString s(L"old");
        EXPECT_TRUE(s.SetFromBytes(c.bytes.data(), (int64_t)c.bytes.size(), c.kind));
        EXPECT_EQ(W(s), c.text) << "kind " << c.kind << " bytes " << c.bytes.size();
    }
    KvString s(L"old");
    // An unknown kind fails and also empties the string, so old text can't be mistaken for a
    // result. Null with a length of zero is a valid empty input.
    EXPECT_FALSE(s.SetFromBytes("x", 1, 9));
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_TRUE(s.SetFromBytes(nullptr, 0));

    KvBuffer buffer;
    buffer.SetData("\xEF\xBB\xBF\xE2\x82\xAC", 6);
    EXPECT_TRUE(s.SetFromBuffer(buffer));
    EXPECT_EQ(W(s), L"\u20AC");
}

TEST(Base64, MatchesTheSystemTool)
{
    TempDir dir;
    std::string bytes;
    // 37 is odd, so the 200 byte values all differ and a swapped or lost byte shows up.
    for (int i = 0; i < 200; ++i)
        bytes.push_back((char)(i * 37 + 11));
    // 48 bytes fill one line of 64 characters, so 47 to 50 test the line break from both sides; 1
    // to 4 go through each kind of padding.
    for (int len : {1, 2, 3, 4, 47, 48, 49, 50, 200}) {
        std::string part = bytes.substr(0, (size_t)len);
        KvString s;
        s.SetBase64(part.data(), len);
        std::string tool = RunTool({"base64", "-w", "64"}, part);
        // The tool ends its output with a line feed, while SetBase64 puts line feeds only between
        // lines.
        while (!tool.empty() && tool.back() == '\n')
            tool.pop_back();
        KvUTF8Text ours(s);
        EXPECT_EQ(std::string(ours), tool) << len;

        KvBuffer decoded;
        EXPECT_TRUE(s.DecodeBase64(decoded));
        EXPECT_EQ(std::string((const char*)decoded.GetData(), (size_t)decoded.GetLength()), part)
            << len;
    }
    KvString none;
    none.SetBase64("x", 0);
    EXPECT_TRUE(none.IsEmpty());

    // CR and LF skipped; "=" ends; other characters count as zero bits.
    KvBuffer out;
    EXPECT_TRUE(KvString(L"TW\r\nFu=AAAA").DecodeBase64(out));
    EXPECT_EQ(std::string((const char*)out.GetData(), (size_t)out.GetLength()), "Man");
    // The "!" supplies six zero bits but keeps its place, so four characters still make three
    // bytes. The first comes from "T" and "W" alone and stays "M".
    EXPECT_TRUE(KvString(L"TW!u").DecodeBase64(out));
    EXPECT_EQ(out.GetLength(), 3);
    EXPECT_EQ(out.GetData()[0], (KvByte)'M');
}

TEST(Guid, TextForms)
{
    // The first three fields print as numbers and the eight bytes in order, with a hyphen after
    // the second: 0123-456789ABCDEF.
    KvGUID g = {0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
    KvString s;
    s.SetGUID(&g);
    EXPECT_EQ(W(s), L"{12345678-9ABC-DEF0-0123-456789ABCDEF}");
    KvGUID back;
    ASSERT_TRUE(s.ToGUID(&back));
    EXPECT_EQ(memcmp(&back, &g, sizeof g), 0);
    // Braces are optional and lower case digits are accepted.
    ASSERT_TRUE(KvString(L"12345678-9abc-def0-0123-456789abcdef").ToGUID(&back));
    EXPECT_EQ(memcmp(&back, &g, sizeof g), 0);
    // In turn: no text, one digit too few, a letter that is no hex digit, and a wrong separator.
    for (const wchar_t* bad : {L"", L"{12345678-9ABC-DEF0-0123-456789ABCDE}",
                               L"{12345678-9ABC-DEF0-0123-456789ABCDEG}",
                               L"{12345678+9ABC-DEF0-0123-456789ABCDEF}"})
        EXPECT_FALSE(KvString(bad).ToGUID(&back)) << bad;

    KvString r1, r2;
    // A null pointer asks for a new random GUID, so two calls must differ. The fixed 4 in the
    // pattern is the version digit of a random GUID.
    r1.SetGUID(nullptr);
    r2.SetGUID(nullptr);
    EXPECT_NE(W(r1), W(r2));
    EXPECT_TRUE(r1.MatchesPattern(L"{\\h\\h\\h\\h\\h\\h\\h\\h-\\h\\h\\h\\h-4\\h\\h\\h-\\h\\h\\h\\h-"
                                  L"\\h\\h\\h\\h\\h\\h\\h\\h\\h\\h\\h\\h}",
                                  true))
        << W(r1).c_str();
}

TEST(Numbers, UnsignedDigits)
{
    struct Case
    {
        uint64_t value;
        // The least number of digits, filled up with zeros: 5 in base 2 with width 4 is 0101. 0
        // adds no padding, and the value zero still prints one digit.
        int width;
        int base;
        // A flag of 1 selects lower case letters for digits above 9.
        int flags;
        const wchar_t* text;
    } cases[] = {
        {0xFF0000, 6, 16, 0, L"FF0000"}, {0xFF, 6, 16, 0, L"0000FF"},
        {0xAB, 0, 16, 1, L"ab"},         {0, 0, 10, 0, L"0"},
        {UINT64_MAX, 0, 10, 0, L"18446744073709551615"}, {5, 4, 2, 0, L"0101"},
    };
    for (const Case& c : cases) {
        KvString s;
        EXPECT_TRUE(s.SetUInt(c.value, c.width, c.base, c.flags));
        EXPECT_EQ(W(s), c.text);
    }
    KvString s(L"x");
    // Base 1 has no positional digits, so the call fails and the old text is cleared.
    EXPECT_FALSE(s.SetUInt(1, 0, 1));
    EXPECT_TRUE(s.IsEmpty());
}

TEST(Files, SaveKindsWriteExactBytes)
{
    TempDir dir;
    KvString text(L"A\u00E9\U0001F600");
    struct Case
    {
        // Same numbering as in SetFromBytes. 3 and 4 differ by the two mark bytes, 10 against 8,
        // and 5 is 2 with EF BB BF in front.
        int kind;
        std::string bytes;
    } cases[] = {
        {1, "A\xE9?"},
        {2, "A\xC3\xA9\xF0\x9F\x98\x80"},
        {3, std::string("\xFF\xFE" "A\0\xE9\0\x3D\xD8\x00\xDE", 10)},
        {4, std::string("A\0\xE9\0\x3D\xD8\x00\xDE", 8)},
        {5, "\xEF\xBB\xBF" "A\xC3\xA9\xF0\x9F\x98\x80"},
    };
    std::string file = dir.File("out.txt");
    for (const Case& c : cases) {
        ASSERT_TRUE(text.SaveToFile(Path(file), c.kind)) << c.kind;
        EXPECT_EQ(ReadFile(file), c.bytes) << c.kind;
        KvString back;
        // Kinds 2, 3 and 4 are read back by detection. 8-bit and marked UTF-8 are named outright.
        ASSERT_TRUE(back.LoadFromFile(Path(file), c.kind == 5 ? 5 : (c.kind == 1 ? 1 : 0)));
        // The 8-bit form has written U+1F600 as "?", so it can't give the text back.
        if (c.kind != 1) {
            EXPECT_TRUE(back == text) << c.kind;
        }
    }
    // The UTF-16 form is what the system converter reads.
    ASSERT_TRUE(text.SaveToFile(Path(file), 4));
    EXPECT_EQ(RunTool({"iconv", "-f", "UTF-16LE", "-t", "UTF-8", file}), "A\xC3\xA9\xF0\x9F\x98\x80");
    // 0 means detection and makes sense only for loading, so saving refuses it just like the
    // unknown 7.
    EXPECT_FALSE(text.SaveToFile(Path(file), 0));
    EXPECT_FALSE(text.SaveToFile(Path(file), 7));
    // Only the target is left, no temporary copies.
    EXPECT_EQ(dir.CountEntries(), 1);

    // An empty text makes an empty file.
    ASSERT_TRUE(KvString().SaveToFile(Path(file), 2));
    EXPECT_EQ(ReadFile(file), "");
}

TEST(Files, FailuresLeaveNoTrace)
{
    TempDir dir;
    std::string file = dir.File("keep.txt");
    WriteFile(file, "original");
    // A target that is a folder cannot be replaced; the old file is untouched.
    mkdir(dir.File("sub").c_str(), 0755);
    // Three targets that can't be written: a folder, a file in a folder that does not exist, which
    // is not created, and an empty path.
    EXPECT_FALSE(KvString(L"new").SaveToFile(Path(dir.File("sub")), 2));
    EXPECT_FALSE(KvString(L"new").SaveToFile(Path(dir.File("missing/x.txt")), 2));
    EXPECT_FALSE(KvString(L"new").SaveToFile(KvString(), 2));
    EXPECT_EQ(ReadFile(file), "original");
    // The two entries are keep.txt and the folder sub, so no failed save has left a temporary
    // file.
    EXPECT_EQ(dir.CountEntries(), 2);

    KvString s(L"stale");
    // A failed load clears the string, so a caller that ignores the result does not go on with old
    // text.
    EXPECT_FALSE(s.LoadFromFile(Path(dir.File("nope.txt"))));
    EXPECT_TRUE(s.IsEmpty());
    s = L"stale";
    // An empty path loads as an empty text and succeeds, whereas saving to one fails.
    EXPECT_TRUE(s.LoadFromFile(KvString()));
    EXPECT_TRUE(s.IsEmpty());
}

// Stands in for a loader of remote texts and returns false for a path it does not serve. The 9
// bytes are the three of the UTF-8 mark and the six of "served".
bool ServeFixedText(const KvString& path, KvBuffer& bytes)
{
    if (!path.StartsWith(L"http://"))
        return false;
    return bytes.SetData("\xEF\xBB\xBFserved", 9);
}

TEST(Files, LoadGoesThroughTheInstalledLoader)
{
    // The hook is a global pointer, so it is set back to null at the end; otherwise later loads in
    // the same process would still go through this function.
    g_pfnKvLoadTextResource = ServeFixedText;
    KvString s;
    EXPECT_TRUE(s.LoadFromFile(KvString(L"http://example.invalid/a.txt"), 2));
    EXPECT_EQ(W(s), L"\uFEFFserved");   // kind 2 makes no mark test
    EXPECT_TRUE(s.LoadFromFile(KvString(L"http://example.invalid/a.txt"), 0));
    EXPECT_EQ(W(s), L"served");
    EXPECT_FALSE(s.LoadFromFile(KvString(L"/no/such/file")));
    g_pfnKvLoadTextResource = nullptr;
}

} // namespace
