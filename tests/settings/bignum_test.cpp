/*
 * Exercises the big-number library, its key operations, the random word source and the SHA-1 code,
 * using fixed vectors and, for random operands, outside programs. FromHex, Small and Operand build
 * inputs, and ToHex turns results back into text, so most arithmetic is compared as upper-case
 * hex. The Python tests write operands to a temporary file, collect our answers in the same order
 * and let ExpectPythonLines compare them line by line; without python3 they are skipped. The
 * signing and encryption tests share one generated key through KeyFixture, so a test that needs a
 * damaged key works on a copy.
 */
#include "settings/BigNum.h"
#include "settings/KvKeyRandom.h"

#include "core/KvBuffer.h"
#include "core/KvString.h"

#include "signing_test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace signing_test;

namespace
{
// A character's position is its digit value, and the length of the alphabet is the base, here 16.
// The upper-case letters match Python's 'X' format, which the comparisons with script output rely
// on.
const char kHex[] = "0123456789ABCDEF";

// Uses EXPECT rather than ASSERT because an ASSERT needs a function returning void. After a bad
// digit the test therefore goes on with whatever n holds, and the printed text tells which literal
// failed.
BigNum FromHex(const char* text)
{
    BigNum n;
    EXPECT_EQ(BigNumOK, BigNumFromDigitText8(&n, kHex, text)) << text;
    return n;
}

std::string ToHex(const BigNum& n)
{
    // A hex digit carries four bits, so a quarter of BigNumMaxBits digits is the longest text. The
    // extra two leave room for the terminator and one spare character.
    char buffer[BigNumMaxBits / 4 + 2];
    EXPECT_EQ(BigNumOK, BigNumToDigitText(&n, kHex, buffer, (int)sizeof buffer));
    return buffer;
}

// Takes a full 32-bit value, unlike BigNumSetSmall, which keeps the low 16 bits.
BigNum Small(uint32_t v)
{
    BigNum n;
    BigNumSetUInt32(&n, v);
    return n;
}

// Runs an empty script, so a zero status means that the interpreter was found and started.
bool HavePython()
{
    return RunProgram({"python3", "-c", "pass"}, nullptr) == 0;
}

// Runs the Python script over the input file (removed afterwards) and checks
// its output lines against ours, one for one.
void ExpectPythonLines(const char* script, const std::string& input, const std::vector<std::string>& ours)
{
    std::string out;
    // An ASSERT leaves just this helper, not the test that called it. Both callers make this their
    // last step, so nothing runs on after a failure.
    ASSERT_EQ(0, RunProgram({"python3", "-c", script, input}, &out));
    unlink(input.c_str());
    std::istringstream lines(out);
    std::string line;
    // Our results drive the loop: if the script printed too few lines, getline fails and the
    // ASSERT ends the check instead of comparing a stale line.
    for (size_t i = 0; i < ours.size(); ++i) {
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(line, ours[i]) << "case " << i;
    }
}

// The process id keeps runs that go on at the same time from sharing a file. A TMPDIR that is set
// but empty counts as unset.
std::string TempPath(const char* name)
{
    const char* dir = getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/bignum_test_" + std::to_string(getpid()) + "_" + name;
}

// Operands with the digit patterns that stress the quotient estimate.
BigNum Operand(int digits)
{
    BigNum n;
    for (int i = 0; i < digits; ++i) {
        // The three extreme digits come up about one time in five each, a mixed one otherwise.
        // lrand48 yields 31 bits, so a second draw shifted by 16 is needed to let bit 31 be set.
        switch (lrand48() % 5) {
        case 0: n.digits[i] = 0xFFFFFFFFu; break;
        case 1: n.digits[i] = 0x80000000u; break;
        case 2: n.digits[i] = 0; break;
        default: n.digits[i] = (uint32_t)lrand48() ^ ((uint32_t)lrand48() << 16); break;
        }
    }
    // Sets some bit of the top digit, which may have been drawn as 0, so that count never includes
    // a leading zero digit. With digits equal to 0 there is no top digit and the result is zero
    // with a count of 0.
    if (digits)
        n.digits[digits - 1] |= 1u << (lrand48() % 32);
    n.count = (uint32_t)digits;
    return n;
}

// Generates a 512-bit key once for the whole suite. The tests share this one object, so none may
// change it; those that need a key without x or y clear the part in a copy.
struct KeyFixture : ::testing::Test
{
    static BigNumKey key;
    static void SetUpTestSuite()
    {
        BigNumRandomSource source;
        ASSERT_EQ(BigNumOK, BigNumGenerateKey(&key, 512, &source));
    }
};
BigNumKey KeyFixture::key;
} // namespace

TEST(BigNumDigitText, ZeroEmptyAndRoundTrip)
{
    BigNum n;
    BigNumSetZero(&n);
    char buffer[8];
    // Zero still produces one digit, the first of the alphabet, which is "A" in base 64 and "0" in
    // hex.
    ASSERT_EQ(BigNumOK, BigNumToDigitText(&n, BigNumBase64Alphabet, buffer, sizeof buffer));
    EXPECT_STREQ("A", buffer);
    ASSERT_EQ(BigNumOK, BigNumFromDigitText(&n, BigNumBase64Alphabet, L"A"));
    EXPECT_TRUE(BigNumIsZero(&n));
    ASSERT_EQ(BigNumOK, BigNumFromDigitText(&n, BigNumBase64Alphabet, L""));
    EXPECT_TRUE(BigNumIsZero(&n));
    // A size of 1 has room for the terminator alone, so even the single digit of zero does not
    // fit.
    EXPECT_EQ(BigNumErrBufferTooSmall, BigNumToDigitText(&n, BigNumBase64Alphabet, buffer, 1));

    // "BA" in base 64 is 64; "//" is 4095.
    ASSERT_EQ(BigNumOK, BigNumFromDigitText(&n, BigNumBase64Alphabet, L"BA"));
    // B is 1 and A is 0, giving 1 * 64 + 0 = 0x40. A slash is 63, so the next text gives 63 * 64 +
    // 63 = 0xFFF.
    EXPECT_EQ("40", ToHex(n));
    ASSERT_EQ(BigNumOK, BigNumFromDigitText(&n, BigNumBase64Alphabet, L"//"));
    EXPECT_EQ("FFF", ToHex(n));

    const char* big = "1FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF";
    n = FromHex(big);
    EXPECT_EQ(big, ToHex(n));
    // Base-64 digits carry six bits and 32 is no multiple of six, so in a number this long some of
    // them straddle two 32-bit words. The round trip checks that those bits are joined correctly.
    char b64[64];
    ASSERT_EQ(BigNumOK, BigNumToDigitText(&n, BigNumBase64Alphabet, b64, sizeof b64));
    BigNum back;
    ASSERT_EQ(BigNumOK, BigNumFromDigitText8(&back, BigNumBase64Alphabet, b64));
    EXPECT_EQ(0, BigNumEquals(&n, &back));
    // Exactly enough room for the digits and the terminator, then one less.
    const int need = (int)strlen(b64) + 1;
    EXPECT_EQ(BigNumOK, BigNumToDigitText(&n, BigNumBase64Alphabet, b64, need));
    EXPECT_EQ(BigNumErrBufferTooSmall, BigNumToDigitText(&n, BigNumBase64Alphabet, b64, need - 1));
}

TEST(BigNumDigitText, Errors)
{
    BigNum n;
    EXPECT_EQ(BigNumErrBadDigit, BigNumFromDigitText(&n, BigNumBase64Alphabet, L"AB*C"));
    // This is one wide character, 0x141, whose low byte is 0x41, the letter A. A reader that cut
    // characters down to a byte would take it for a valid digit.
    EXPECT_EQ(BigNumErrBadDigit, BigNumFromDigitText(&n, BigNumBase64Alphabet, L"A\x141"));
    EXPECT_EQ(BigNumErrBadDigit, BigNumFromDigitText(&n, BigNumBase64Alphabet, L"A=")); // padding is no digit
    EXPECT_EQ(BigNumErrBadDigit, BigNumFromDigitText(&n, "", L"A"));
    EXPECT_EQ(BigNumOK, BigNumFromDigitText(&n, "", L""));
    // 6144 bits take 1024 base-64 digits; one more needs a 193rd word.
    std::wstring fits(1024, L'/'), tooLong(1025, L'/');
    EXPECT_EQ(BigNumOK, BigNumFromDigitText(&n, BigNumBase64Alphabet, fits.c_str()));
    // A slash has all six bits set, so the topmost bit is set too and the length is exactly 1024 *
    // 6 = 6144, or 192 words of 32 bits.
    EXPECT_EQ(6144, BigNumBitLength(&n));
    EXPECT_EQ(BigNumErrOverflow, BigNumFromDigitText(&n, BigNumBase64Alphabet, tooLong.c_str()));
}

TEST(BigNumBasics, SmallValuesCompareAndShift)
{
    BigNum n;
    // Only the low 16 bits are kept: 65537 is 0x10001 and becomes 1, while 65536 becomes 0.
    BigNumSetSmall(&n, 65537);
    EXPECT_EQ("1", ToHex(n));
    BigNumSetSmall(&n, 65536);
    EXPECT_TRUE(BigNumIsZero(&n));
    BigNumSetInt(&n, 0);
    EXPECT_TRUE(BigNumIsZero(&n));

    uint32_t v = 0;
    EXPECT_EQ(BigNumOK, BigNumToUInt32(&n, &v));
    EXPECT_EQ(0u, v);
    n = FromHex("FFFFFFFF");
    EXPECT_EQ(BigNumOK, BigNumToUInt32(&n, &v));
    EXPECT_EQ(0xFFFFFFFFu, v);
    // One more than the largest 32-bit value needs a second digit, which is reported as an error
    // instead of being cut off.
    n = FromHex("100000000");
    EXPECT_EQ(BigNumErrNotUInt32, BigNumToUInt32(&n, &v));

    BigNum a = FromHex("100000000"), b = FromHex("FFFFFFFF");
    // BigNumCompare orders its operands with 1 and -1. BigNumEquals is no boolean: it returns 0
    // for equal and -1 for different, so using its result as a condition reads the wrong way
    // round.
    EXPECT_EQ(1, BigNumCompare(&a, &b));
    EXPECT_EQ(-1, BigNumCompare(&b, &a));
    EXPECT_EQ(-1, BigNumEquals(&a, &b));
    EXPECT_EQ(33, BigNumBitLength(&a));

    BigNum s = FromHex("1");
    // Moves the single bit to position 6143, the highest there is, so one further step overflows.
    // The refused shift has to leave the number as it was, since the next checks go on from it.
    ASSERT_EQ(BigNumOK, BigNumShiftLeft(&s, 6143));
    EXPECT_EQ(6144, BigNumBitLength(&s));
    EXPECT_EQ(BigNumErrOverflow, BigNumShiftLeft(&s, 1));
    // The bit drops from position 6143 to 43, and 2^43 is 0x80000000000. The following shift by 44
    // pushes it out and leaves zero.
    BigNumShiftRight(&s, 6100);
    EXPECT_EQ("80000000000", ToHex(s));
    BigNumShiftRight(&s, 44);
    EXPECT_TRUE(BigNumIsZero(&s));
}

TEST(BigNumBasics, ArithmeticErrors)
{
    BigNum a = Small(5), b = Small(7), r, q;
    // Numbers carry no sign, so a smaller minus a larger value is an error and does not wrap
    // around, with a separate result as well as in place.
    EXPECT_EQ(BigNumErrNegative, BigNumSubtract(&a, &b, &r));
    EXPECT_EQ(BigNumErrNegative, BigNumSubtractInPlace(&a, &b));
    BigNum zero;
    BigNumSetZero(&zero);
    EXPECT_EQ(BigNumErrDivideByZero, BigNumDivide(&a, &zero, &q, &r));
    EXPECT_EQ(BigNumErrDivideByZero, BigNumModulo(&a, &zero, &r));

    // The division needs a spare digit.
    BigNum full, top = FromHex("1");
    // The source comes first and the destination second.
    BigNumCopy(&top, &full);
    // Bit 191 * 32 is the lowest bit of the 192nd digit, so all the digits are taken. Shifting
    // back by 32 leaves 191 digits, and the same division then succeeds.
    ASSERT_EQ(BigNumOK, BigNumShiftLeft(&full, 191 * 32));
    EXPECT_EQ(192u, full.count);
    EXPECT_EQ(BigNumErrOverflow, BigNumDivide(&full, &b, &q, &r));
    BigNumShiftRight(&full, 32);
    EXPECT_EQ(BigNumOK, BigNumDivide(&full, &b, &q, &r));

    // Sums and products that would need a 193rd digit.
    BigNum max;
    std::wstring all(1024, L'/');
    // 1024 slashes make 2^6144 - 1, the largest number that fits, so adding 1 or doubling it must
    // overflow.
    ASSERT_EQ(BigNumOK, BigNumFromDigitText(&max, BigNumBase64Alphabet, all.c_str()));
    BigNum one = Small(1);
    EXPECT_EQ(BigNumErrOverflow, BigNumAdd(&max, &one, &r));
    EXPECT_EQ(BigNumErrOverflow, BigNumMultiplySmall(&max, 2, &r));
    BigNum half = FromHex("1");
    // half is 2^3072, and its square 2^6144 has 6145 bits, one more than fits.
    BigNumShiftLeft(&half, 96 * 32);
    EXPECT_EQ(BigNumErrOverflow, BigNumMultiply(&half, &half, &r));
}

// Random operands checked against Python's integers.
TEST(BigNumArithmetic, MatchesPythonIntegers)
{
    if (!HavePython())
        GTEST_SKIP() << "python3 is not available";
    // A fixed seed gives the same operands in every run with the same lrand48, so a failing case
    // number can be reproduced.
    srand48(20240611);
    const std::string input = TempPath("ops.txt");
    std::ofstream in(input);
    std::vector<std::string> ours;
    for (int i = 0; i < 60; ++i) {
        // At most 95 digits each keeps the product within 190, which still leaves the spare digit
        // that dividing it by b needs.
        const int da = 1 + (int)(lrand48() % 95), db = 1 + (int)(lrand48() % 95);
        BigNum a = Operand(da), b = Operand(db);
        if (BigNumIsZero(&b))
            b = Small(3);
        BigNum sum, prod, q, r, diff, g;
        ASSERT_EQ(BigNumOK, BigNumAdd(&a, &b, &sum));
        ASSERT_EQ(BigNumOK, BigNumMultiply(&a, &b, &prod));
        // Dividing the product by b must give back a with nothing left over, which is why the
        // script prints a and 0 in these two places.
        ASSERT_EQ(BigNumOK, BigNumDivide(&prod, &b, &q, &r)) << i;
        // The larger operand has to come first because subtraction refuses a negative result. The
        // script prints abs(a - b) to match.
        BigNum big = BigNumCompare(&a, &b) >= 0 ? a : b, little = BigNumCompare(&a, &b) >= 0 ? b : a;
        ASSERT_EQ(BigNumOK, BigNumSubtract(&big, &little, &diff));
        BigNum qa, ra;
        ASSERT_EQ(BigNumOK, BigNumDivide(&a, &b, &qa, &ra));
        BigNumGcd(&a, &b, &g);
        in << ToHex(a) << ' ' << ToHex(b) << '\n';
        // The eight values must stay in the order of the script's print call, because whole lines
        // are compared.
        ours.push_back(ToHex(sum) + ' ' + ToHex(prod) + ' ' + ToHex(q) + ' ' + ToHex(r) + ' ' + ToHex(diff) + ' ' +
                       ToHex(qa) + ' ' + ToHex(ra) + ' ' + ToHex(g));
    }
    // Closing flushes the stream; without it the script could read a file whose last lines are
    // still in the buffer.
    in.close();
    const char* script = "import sys, math\n"
                         "for line in open(sys.argv[1]):\n"
                         "    a, b = (int(x, 16) for x in line.split())\n"
                         "    f = lambda v: format(v, 'X')\n"
                         "    print(f(a + b), f(a * b), f(a), f(0), f(abs(a - b)), f(a // b), f(a % b), f(math.gcd(a, b)))\n";
    ExpectPythonLines(script, input, ours);
}

TEST(BigNumArithmetic, ModularOperationsMatchPython)
{
    if (!HavePython())
        GTEST_SKIP() << "python3 is not available";
    srand48(77);
    const std::string input = TempPath("mod.txt");
    std::ofstream in(input);
    std::vector<std::string> ours;
    for (int i = 0; i < 25; ++i) {
        // The modulus gets 2 to 41 digits. It need not be prime or odd, so some operands may have
        // no inverse.
        const int dp = 2 + (int)(lrand48() % 40);
        BigNum p = Operand(dp);
        p.digits[dp - 1] |= 0x40000000u; // at least 64 bits, usable top word
        BigNumModContext context;
        ASSERT_EQ(BigNumOK, BigNumModContextInit(&context, &p));
        // These have up to as many digits as p and may be larger than p, so operands that were not
        // reduced beforehand are covered too.
        BigNum a = Operand(1 + (int)(lrand48() % dp)), b = Operand(1 + (int)(lrand48() % dp));
        BigNum e = Operand(1 + (int)(lrand48() % 8));
        BigNum prod, pw, inv;
        ASSERT_EQ(BigNumOK, BigNumModMultiply(&context, &a, &b, &prod));
        ASSERT_EQ(BigNumOK, BigNumModPower(&context, &a, &e, &pw));
        // Returns 0 when an inverse exists. Otherwise inv is not used and a dash is recorded, as
        // the script does when the gcd of a and p is not 1.
        int invResult = BigNumModInverse(&a, &p, &inv);
        in << ToHex(p) << ' ' << ToHex(a) << ' ' << ToHex(b) << ' ' << ToHex(e) << '\n';
        ours.push_back(ToHex(prod) + ' ' + ToHex(pw) + ' ' + (invResult == 0 ? ToHex(inv) : std::string("-")));
    }
    in.close();
    const char* script = "import sys, math\n"
                         "for line in open(sys.argv[1]):\n"
                         "    p, a, b, e = (int(x, 16) for x in line.split())\n"
                         "    f = lambda v: format(v, 'X')\n"
                         "    inv = f(pow(a, -1, p)) if math.gcd(a, p) == 1 else '-'\n"
                         "    print(f(a * b % p), f(pow(a, e, p)), inv)\n";
    ExpectPythonLines(script, input, ours);
}

TEST(BigNumArithmetic, OperandsMayBeTheResult)
{
    BigNum a = FromHex("123456789ABCDEF0123456789"), b = FromHex("FEDCBA987654321");
    BigNum expected;
    ASSERT_EQ(BigNumOK, BigNumMultiply(&a, &b, &expected));
    // Works on a copy, so a keeps its value for the later cases. The result here overwrites the
    // first factor, so the product must not be built up in an operand that is still being read.
    BigNum x = a;
    ASSERT_EQ(BigNumOK, BigNumMultiply(&x, &b, &x));
    EXPECT_EQ(0, BigNumEquals(&x, &expected));
    x = a;
    // Both operands and the result are the same object, so the call has to double it.
    ASSERT_EQ(BigNumOK, BigNumAdd(&x, &x, &x));
    EXPECT_EQ("2468ACF13579BDE02468ACF12", ToHex(x));
    x = a;
    ASSERT_EQ(BigNumOK, BigNumSubtract(&x, &b, &x));
    EXPECT_EQ("1234567899BE023579BE02468", ToHex(x));
    BigNum y = b;
    // The quotient replaces the divisor, which must stay readable until the division is done.
    // Passing nullptr asks for no remainder.
    ASSERT_EQ(BigNumOK, BigNumDivide(&a, &y, &y, nullptr));
    EXPECT_EQ("1249249249", ToHex(y));
}

TEST(BigNumModular, ContextLimits)
{
    BigNumModContext context;
    BigNum p = FromHex("7FFFFFFFFFFFFFFF"); // 63 bits
    EXPECT_EQ(BigNumErrBadModulus, BigNumModContextInit(&context, &p));
    // Exactly 64 bits are not enough here: with a top digit of 0x80000000 this two-digit modulus
    // is refused, while 0x80000001 on top is accepted.
    p = FromHex("8000000000000001");
    EXPECT_EQ(BigNumErrBadModulus, BigNumModContextInit(&context, &p));
    p = FromHex("8000000100000001");
    ASSERT_EQ(BigNumOK, BigNumModContextInit(&context, &p));
    EXPECT_EQ(32u, context.bitOffset);
    // The same top word is fine once p has more than three digits.
    p = FromHex("80000000000000000000000000000001");
    EXPECT_EQ(BigNumOK, BigNumModContextInit(&context, &p));

    BigNum wide = FromHex("1");
    // Gives 2^3045 + 1 once the lowest bit is set. The context accepts it, yet even 2 * 2
    // overflows, so the limit on products follows the size of the modulus and not that of the
    // operands.
    BigNumShiftLeft(&wide, 95 * 32 + 5); // 96 digits
    wide.digits[0] |= 1;
    ASSERT_EQ(BigNumOK, BigNumModContextInit(&context, &wide));
    BigNum two = Small(2), r;
    EXPECT_EQ(BigNumErrOverflow, BigNumModMultiply(&context, &two, &two, &r));
}

TEST(BigNumModular, InverseGcdAndCoprime)
{
    BigNum a = Small(240), b = Small(46), g, u, v;
    BigNumGcd(&a, &b, &g);
    EXPECT_EQ("2", ToHex(g));
    EXPECT_FALSE(BigNumIsCoprime(&a, &b));
    BigNum c = Small(17);
    EXPECT_TRUE(BigNumIsCoprime(&a, &c));

    // The numbers have no sign, so the factors are checked as residues and not through u * a + v *
    // c = 1. Here u must be 9 modulo 17, as 9 * 240 = 2160 = 127 * 17 + 1, and v must be 113
    // modulo 240, as 113 * 17 = 1921 = 8 * 240 + 1.
    ASSERT_EQ(BigNumOK, BigNumExtendedGcd(&a, &c, &u, &v, &g));
    EXPECT_EQ("1", ToHex(g));
    // u * a = 1 (mod c) and v * c = 1 (mod a)
    BigNum t, rest;
    BigNumMultiply(&u, &a, &t);
    BigNumModulo(&t, &c, &rest);
    EXPECT_EQ("1", ToHex(rest));
    BigNumMultiply(&v, &c, &t);
    BigNumModulo(&t, &a, &rest);
    EXPECT_EQ("1", ToHex(rest));

    BigNum inv;
    ASSERT_EQ(0, BigNumModInverse(&c, &a, &inv));
    BigNumMultiply(&inv, &c, &t);
    BigNumModulo(&t, &a, &rest);
    EXPECT_EQ("1", ToHex(rest));
    // 46 and 240 share the factor 2, so there is no inverse and the result is 1.
    EXPECT_EQ(1, BigNumModInverse(&b, &a, &inv));
}

TEST(BigNumPrimes, KnownPrimesAndComposites)
{
    BigNumRandomSource source;
    struct Case
    {
        const char* hex;
        // The expected return value, which is not strictly number theory: 2 and 1999 are prime but
        // count as composite, as do 0 and 1. The function is therefore no use for deciding whether
        // a small number is prime.
        int composite;
    } cases[] = {
        {"7FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", 0},   // 2^127 - 1
        {"1FFFFFFFFFFFFFFFFFFFFFF", 0},            // 2^89 - 1
        {"7D3", 0},                                // 2003, the first prime past the trial divisors
        {"7CF", 1},                                // 1999 is a trial divisor itself
        {"2", 1},
        {"1", 1},
        {"0", 1},
        {"8E98CE78A6D50E6FEA4B8E1D", 1},           // even
        {"10000000000000000000000000000000000000000000000000000000000000000000000000000001", 1}, // 17 divides it
        // 3215031751 = 151 * 751 * 28351, a strong pseudoprime to small bases
        {"BFA17DC7", 1},
        // (2^61 - 1) * (2^89 - 1): no small factor, only Miller-Rabin finds it
        {"3FFFFFFFFFFFFFFDFFFFFFE000000000000001", 1},
    };
    for (const Case& c : cases)
    {
        BigNum n = FromHex(c.hex);
        EXPECT_EQ(c.composite, BigNumIsComposite(&n, &source)) << c.hex;
    }
}

TEST(BigNumPrimes, RandomPrimeHasExactBits)
{
    BigNumRandomSource source;
    BigNum p;
    // The smallest size that works is 11 bits. Primes up to 1999 are trial divisors and count as
    // composite, which leaves those from 2003 to 2047. Ten bits end at 1023, so no candidate could
    // pass and the call has to fail.
    for (int bits : {11, 64, 200}) {
        ASSERT_EQ(BigNumOK, BigNumRandomPrime(&p, bits, &source));
        EXPECT_EQ(bits, BigNumBitLength(&p));
        EXPECT_EQ(0, BigNumIsComposite(&p, &source));
    }
    EXPECT_NE(BigNumOK, BigNumRandomPrime(&p, 10, &source));
}

TEST(BigNumRandomNumbers, SizesAndOddness)
{
    BigNumRandomSource source;
    BigNum n;
    // The size is exact and not an upper bound: the top bit is set, so the length always equals
    // the number of bits asked for.
    ASSERT_EQ(BigNumOK, BigNumRandom(&n, &source, 6144, false));
    EXPECT_EQ(6144, BigNumBitLength(&n));
    EXPECT_EQ(BigNumErrOverflow, BigNumRandom(&n, &source, 6145, false));
    // With no bits there is nothing to make odd, so the request for an odd number is ignored and
    // zero comes back.
    ASSERT_EQ(BigNumOK, BigNumRandom(&n, &source, 0, true));
    EXPECT_TRUE(BigNumIsZero(&n));
    // The sizes lie on both sides of the 32-bit digit border. For one bit, the top bit and the odd
    // bit are the same, so the number must be 1.
    for (int bits : {1, 31, 32, 33, 100}) {
        ASSERT_EQ(BigNumOK, BigNumRandom(&n, &source, bits, true));
        EXPECT_EQ(bits, BigNumBitLength(&n));
        EXPECT_EQ(1u, n.digits[0] & 1);
    }
    // Asking for too many bits above was an error of the call and must not mark the source itself
    // as failed.
    EXPECT_FALSE(source.failed);
}

TEST(KvKeyRandomSource, KernelWordsAndTestMode)
{
    unsigned char a[64], b[64];
    ASSERT_TRUE(KvKeyRandomFill(a, sizeof a));
    ASSERT_TRUE(KvKeyRandomFill(b, sizeof b));
    // Two independent draws of 64 bytes agree with a chance of 1 in 2^512, so equality would mean
    // that the source repeats itself.
    EXPECT_NE(0, memcmp(a, b, sizeof a));

    KvKeyRandomSetTestMode(true, 1234);
    EXPECT_TRUE(KvKeyRandomIsTestMode());
    const uint32_t first = KvKeyRandomWord(), second = KvKeyRandomWord();
    // Setting the same seed again restarts the sequence, so the same two words must follow in the
    // same order.
    KvKeyRandomSetTestMode(true, 1234);
    EXPECT_EQ(first, KvKeyRandomWord());
    EXPECT_EQ(second, KvKeyRandomWord());
    // The word is made of two 16-bit halves of 65536 * drand48.
    srand48(1234);
    // The low half takes the first draw and the high half the second. Swapping the two would give
    // another word for the same seed.
    const uint32_t low = (uint32_t)(65536.0 * drand48()), high = (uint32_t)(65536.0 * drand48());
    EXPECT_EQ(low | (high << 16), first);
    // The mode outlives this test, so it is switched off before others run in the same process.
    KvKeyRandomSetTestMode(false);
    EXPECT_FALSE(KvKeyRandomIsTestMode());
}

TEST_F(KeyFixture, SignAndVerify)
{
    EXPECT_EQ(512, BigNumBitLength(&key.p));
    BigNumRandomSource source;
    BigNum m = FromHex("0123456789ABCDEF0123456789ABCDEF01234567"), r, s;
    ASSERT_EQ(BigNumOK, BigNumSign(&key, &source, &m, &r, &s));
    EXPECT_EQ(0, BigNumVerify(&key, &m, &r, &s));

    BigNum other = m;
    // Changes a single bit of the message. A signature that does not match gives -1, while
    // problems with the key have error codes of their own.
    other.digits[0] ^= 1;
    EXPECT_EQ(-1, BigNumVerify(&key, &other, &r, &s));

    // The public half alone verifies.
    BigNumKey pub;
    BigNum zero;
    BigNumSetZero(&zero);
    // The arguments are p, g, x and y. A zero x stands for a missing private part: verifying does
    // without it, signing reports the missing part.
    ASSERT_EQ(BigNumOK, BigNumSetKey(&pub, &key.p, &key.g, &zero, &key.y));
    EXPECT_EQ(0, BigNumVerify(&pub, &m, &r, &s));
    EXPECT_EQ(BigNumErrMissingKeyPart, BigNumSign(&pub, &source, &m, &r, &s));
}

TEST_F(KeyFixture, VerifyRefusesOutOfRangeParts)
{
    BigNumRandomSource source;
    BigNum m = FromHex("ABCDEF"), r, s;
    ASSERT_EQ(BigNumOK, BigNumSign(&key, &source, &m, &r, &s));
    BigNum zero, one = Small(1), pm1, bad;
    BigNumSetZero(&zero);
    // r must lie from 1 to p - 1 and s from 1 to p - 2; the four calls below try the values just
    // outside both ranges.
    BigNumSubtract(&key.p, &one, &pm1);

    EXPECT_EQ(-1, BigNumVerify(&key, &m, &zero, &s));
    EXPECT_EQ(-1, BigNumVerify(&key, &m, &key.p, &s));
    EXPECT_EQ(-1, BigNumVerify(&key, &m, &r, &zero));
    EXPECT_EQ(-1, BigNumVerify(&key, &m, &r, &pm1));
    // s + (p - 1) satisfies the equation too (r^(p-1) = 1): only the range
    // check tells it from the real signature.
    BigNumAdd(&s, &pm1, &bad);
    EXPECT_EQ(-1, BigNumVerify(&key, &m, &r, &bad));

    BigNumKey noY = key;
    // A key without y is an error in the key and not a bad signature, so the result differs from
    // -1.
    BigNumSetZero(&noY.y);
    EXPECT_EQ(BigNumErrMissingKeyPart, BigNumVerify(&noY, &m, &r, &s));
}

TEST_F(KeyFixture, SignNeedsMessageBelowP)
{
    BigNumRandomSource source;
    BigNum r, s;
    // The message must be smaller than p. p itself is refused, and p - 1 is the largest that can
    // be signed.
    EXPECT_EQ(BigNumErrNotBelowModulus, BigNumSign(&key, &source, &key.p, &r, &s));
    BigNum one = Small(1), below;
    BigNumSubtract(&key.p, &one, &below);
    ASSERT_EQ(BigNumOK, BigNumSign(&key, &source, &below, &r, &s));
    EXPECT_EQ(0, BigNumVerify(&key, &below, &r, &s));
}

TEST_F(KeyFixture, EncryptDecryptRoundTrip)
{
    BigNumRandomSource source;
    BigNum m = FromHex("DEADBEEFCAFEBABE0011223344556677"), a, b, back;
    ASSERT_EQ(BigNumOK, BigNumEncrypt(&key, &source, &m, &a, &b));
    ASSERT_EQ(BigNumOK, BigNumDecrypt(&key, &a, &b, &back));
    EXPECT_EQ(0, BigNumEquals(&m, &back));
    EXPECT_EQ(BigNumErrNotBelowModulus, BigNumEncrypt(&key, &source, &key.p, &a, &b));
    BigNumKey pub = key;
    // Clearing x in a copy leaves the public half, which can encrypt but not decrypt.
    BigNumSetZero(&pub.x);
    EXPECT_EQ(BigNumErrMissingKeyPart, BigNumDecrypt(&pub, &a, &b, &back));
}

TEST_F(KeyFixture, BufferSignatureCheckThroughTheRegisteredHandler)
{
    // KvBuffer::VerifySignature reaches the big-number code through a registered handler, so this
    // has to come before the checks below.
    BigNumRegisterSignatureCheck();
    KvBuffer data;
    const char text[] = "twenty bytes of data";
    data.SetData(text, 20);
    // The message number is the bytes and a 0x01, least significant first.
    uint32_t digits[6] = {};
    // Byte i goes to digit i / 4, shifted by 8 * (i % 4) bits: byte 5 fills bits 8 to 15 of digit
    // 1. The closing 0x01 is byte 20 and becomes the value of digit 5.
    for (int i = 0; i < 21; ++i)
        digits[i / 4] |= (uint32_t)(i < 20 ? (unsigned char)text[i] : 1) << (8 * (i % 4));
    BigNum m, r, s;
    BigNumSetDigits(&m, digits, 6);
    BigNumRandomSource source;
    ASSERT_EQ(BigNumOK, BigNumSign(&key, &source, &m, &r, &s));
    auto text64 = [](const BigNum& n) {
        char buffer[BigNumMaxBits / 6 + 2];
        BigNumToDigitText(&n, BigNumBase64Alphabet, buffer, sizeof buffer);
        KvString s;
        s.SetNarrow(buffer);
        return s;
    };
    const KvString A = text64(key.p), B = text64(key.g), C = text64(key.y);
    // The order is p, g, y and then the two signature parts, as base-64 digit text. Swapped parts
    // or text with a character outside the alphabet just give false.
    EXPECT_TRUE(data.VerifySignature(A, B, C, text64(r), text64(s)));
    EXPECT_FALSE(data.VerifySignature(A, B, C, text64(s), text64(r)));
    EXPECT_FALSE(data.VerifySignature(A, B, C, L"", text64(s)));
    EXPECT_FALSE(data.VerifySignature(A, B, C, L"not*digits", text64(s)));
    // Turns the "n" at index 3 into "N", so the signature no longer belongs to the data.
    data.GetData()[3] ^= 0x20;
    EXPECT_FALSE(data.VerifySignature(A, B, C, text64(r), text64(s)));
}

namespace
{
// Writes lower-case digits, as the vectors and sha1sum do, because the digests are compared as
// text.
std::string Sha1Hex(const KvByte digest[20])
{
    std::string out;
    char b[3];
    for (int i = 0; i < 20; ++i) {
        snprintf(b, sizeof b, "%02x", digest[i]);
        out += b;
    }
    return out;
}

// Hashes the data in pieces whose sizes repeat in turn; an empty list means one single piece. The
// sizes must not be zero, since the loop would then never advance.
std::string Sha1Pieces(const std::string& data, const std::vector<size_t>& pieces)
{
    Sha1Context context;
    Sha1Init(&context);
    size_t at = 0;
    for (size_t i = 0; at < data.size(); ++i) {
        size_t n = pieces.empty() ? data.size() : pieces[i % pieces.size()];
        if (n > data.size() - at)
            n = data.size() - at;
        Sha1Update(&context, data.data() + at, (int64_t)n);
        // An update with no bytes after each piece must leave the running state untouched.
        Sha1Update(&context, data.data(), 0);
        at += n;
    }
    KvByte digest[20];
    Sha1Final(digest, &context);
    return Sha1Hex(digest);
}
} // namespace

TEST(Sha1, StandardVectorsWholeAndInPieces)
{
    struct Case
    {
        std::string data;
        const char* digest;
    } cases[] = {
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    };
    // The sizes are chosen around the 64-byte block. 63 + 1 and 55 + 9 fill a block exactly, and 3
    // + 61 does so before 127 bytes cross into further blocks. After 56 bytes the 8-byte length no
    // longer fits in the same block.
    const std::vector<std::vector<size_t>> splits = {{}, {1}, {63, 1}, {64}, {55, 9}, {56}, {3, 61, 127}};
    for (const Case& c : cases)
        for (const auto& split : splits)
            EXPECT_EQ(c.digest, Sha1Pieces(c.data, split)) << c.data.size() << " bytes";
}

TEST(Sha1, MatchesSha1sum)
{
    std::string data;
    srand48(5);
    // 100003 is 1562 * 64 + 35, so the data ends inside a block.
    for (int i = 0; i < 100003; ++i)
        data.push_back((char)lrand48());
    const std::string path = TempPath("sha1.bin");
    {
        // The stream lives in its own scope, so the file is flushed and closed before sha1sum
        // opens it.
        std::ofstream f(path, std::ios::binary);
        f.write(data.data(), (std::streamsize)data.size());
    }
    std::string out;
    int rc = RunProgram({"sha1sum", path}, &out);
    unlink(path.c_str());
    if (rc != 0)
        GTEST_SKIP() << "sha1sum is not available";
    // sha1sum prints 40 hex digits followed by the file name, so only the digits are compared.
    EXPECT_EQ(out.substr(0, 40), Sha1Pieces(data, {16384}));
    EXPECT_EQ(out.substr(0, 40), Sha1Pieces(data, {1000, 24, 7}));
}
