/*
 * Does arithmetic on unsigned integers of bounded size and builds ElGamal signatures and
 * encryption on it. A number is an array of 32-bit digits, lowest first, plus a count; the top
 * counted digit is not zero, and zero itself has count 0. Comparison and bit length depend on that
 * form, so routines that may leave zero digits on top trim them before returning. The basic
 * operations feed the modular helpers, which feed the gcd, the prime search and the key functions.
 * A key has to go through BigNumSetKey before use, because that prepares the modulus context the
 * powers work with.
 */
#include "settings/BigNum.h"

#include "core/KvBuffer.h"
#include "core/KvString.h"
#include "settings/KvKeyRandom.h"

#include <cstring>
#include <type_traits>

#include <crypto++/integer.h>

// A character's position is its digit value. Texts in this alphabet are plain base-64 numbers with
// the highest digit first, not bytes packed in groups of three, so a leading "A" adds nothing.
const char BigNumBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

namespace
{
void Normalize(BigNum* n)
{
    // Digits from count upwards are leftovers and may never have been set, so nothing may read
    // them.
    while (n->count > 0 && n->digits[n->count - 1] == 0)
        --n->count;
}

int TopBitLength(uint32_t v)
{
    // Bit lengths of 0..255.
    static const unsigned char kBits[256] = {
        0, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
        6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,
        7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
        7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
        8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
        8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
        8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
        8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
    // Finds the highest byte that is not zero and looks up its length: 0x00012345 has 1 in its
    // third byte, giving 16 + 1 = 17.
    if (v >> 24)
        return 24 + kBits[v >> 24];
    if (v >> 16)
        return 16 + kBits[v >> 16];
    if (v >> 8)
        return 8 + kBits[v >> 8];
    return kBits[v];
}

// Remainder of n divided by a one-digit divisor; n becomes the quotient when asked.
uint32_t DivideSmall(BigNum* n, uint32_t divisor, bool keepQuotient)
{
    // Long division from the top digit down. The rest stays below the divisor, so each partial
    // quotient fits in 32 bits. For 2^32 + 5 divided by 2, the top digit gives 0 rest 1, the next
    // gives 0x80000002 rest 1.
    uint64_t rest = 0;
    for (int i = (int)n->count - 1; i >= 0; --i) {
        uint64_t cur = (rest << 32) | n->digits[i];
        if (keepQuotient)
            n->digits[i] = (uint32_t)(cur / divisor);
        rest = cur % divisor;
    }
    if (keepQuotient)
        Normalize(n);
    return (uint32_t)rest;
}

// The same long division without a quotient, so the trial divisions can run on a const number.
uint32_t RemainderSmall(const BigNum* n, uint32_t divisor)
{
    uint64_t rest = 0;
    for (int i = (int)n->count - 1; i >= 0; --i)
        rest = ((rest << 32) | n->digits[i]) % divisor;
    return (uint32_t)rest;
}

int LowZeroBits(const BigNum* n)
{
    for (uint32_t i = 0; i < n->count; ++i) {
        // __builtin_ctz is undefined for 0, so zero digits are passed over first. Digits {0, 8}
        // give 32 + 3 = 35.
        if (n->digits[i])
            return (int)i * 32 + __builtin_ctz(n->digits[i]);
    }
    return 0;
}

bool IsOne(const BigNum* n) { return n->count == 1 && n->digits[0] == 1; }

// a * b mod m, for any m the division takes.
int MulMod(const BigNum* a, const BigNum* b, const BigNum* m, BigNum* result)
{
    // The product has its own storage, so result may be the same object as a, b or m.
    BigNum product;
    int e = BigNumMultiply(a, b, &product);
    if (e)
        return e;
    return BigNumModulo(&product, m, result);
}

CryptoPP::Integer ToInteger(const BigNum* n)
{
    CryptoPP::Integer value;
    // Each step moves the value up one digit and adds the next lower one.
    for (int i = int(n->count) - 1; i >= 0; --i)
        value = (value << 32) + CryptoPP::Integer(CryptoPP::word(n->digits[i]));
    return value;
}

int FromInteger(const CryptoPP::Integer& value, BigNum* n)
{
    // Rounds up to whole digits: 33 bits need two.
    const unsigned words = (value.BitCount() + 31) / 32;
    if (words > BigNumMaxDigits)
        return BigNumErrOverflow;
    // GetByte counts from the lowest byte. The top byte is widened to uint32_t before its shift,
    // since shifting it as an int could run into the sign bit.
    for (unsigned i = 0; i < words; ++i)
        n->digits[i] = uint32_t(value.GetByte(4 * i) | value.GetByte(4 * i + 1) << 8 |
                                value.GetByte(4 * i + 2) << 16 | uint32_t(value.GetByte(4 * i + 3)) << 24);
    n->count = words;
    Normalize(n);
    return BigNumOK;
}

// base^exponent mod m by Crypto++'s exponentiation (Montgomery's for an odd
// m), which the program carries anyway: the digit-by-digit division of
// MulMod made the check of the options file's signature (three powers of a
// 1024-bit modulus) the slowest step of every start.
int PowMod(const BigNum* base, const BigNum* exponent, const BigNum* m, BigNum* result)
{
    // A zero modulus is answered with an error code before it can reach the library.
    if (BigNumIsZero(m))
        return BigNumErrDivideByZero;
    // Found by argument lookup: the header declares it only as a friend.
    return FromInteger(a_exp_b_mod_c(ToInteger(base), ToInteger(exponent), ToInteger(m)), result);
}

// Extended Euclid with the coefficient kept modulo m: coefficient * a = gcd (mod m).
int CoefficientModulo(const BigNum* a, const BigNum* m, BigNum* coefficient, BigNum* gcd)
{
    BigNum r0, r1, s0, s1, q, r2, t;
    // Throughout the loop s0 * a = r0 and s1 * a = r1 (mod m). With a = 3 and m = 7, (r0, r1) runs
    // (7, 3), (3, 1), (1, 0) and (s0, s1) runs (0, 1), (1, 5), (5, 0), so the coefficient is 5: 3
    // * 5 = 15 = 1 (mod 7).
    BigNumCopy(m, &r0);
    int e = BigNumModulo(a, m, &r1);
    if (e)
        return e;
    BigNumSetZero(&s0);
    BigNumSetUInt32(&s1, 1);
    // Matters for m = 1, where the starting coefficient 1 has to become 0.
    if ((e = BigNumModulo(&s1, m, &s1)))
        return e;
    while (!BigNumIsZero(&r1)) {
        if ((e = BigNumDivide(&r0, &r1, &q, &r2)))
            return e;
        // s2 = s0 - q * s1 (mod m)
        if ((e = BigNumModulo(&q, m, &q)) || (e = MulMod(&q, &s1, m, &t)))
            return e;
        // Numbers here have no sign, so m is added before a subtraction that would go below zero.
        // Both values are below m, so one addition is enough.
        if (BigNumCompare(&s0, &t) < 0 && (e = BigNumAddInPlace(&s0, m)))
            return e;
        if ((e = BigNumSubtractInPlace(&s0, &t)))
            return e;
        // shift: (r0, r1) = (r1, r2), (s0, s1) = (s1, s2)
        BigNumCopy(&r1, &r0);
        BigNumCopy(&r2, &r1);
        // s0 already holds the new coefficient, so t parks the old s1 while the two change places.
        BigNumCopy(&s1, &t);
        BigNumCopy(&s0, &s1);
        BigNumCopy(&t, &s0);
    }
    BigNumCopy(&s0, coefficient);
    BigNumCopy(&r0, gcd);
    return BigNumOK;
}

// The 302 odd primes from 3 to 1999, computed once.
struct SmallPrimes
{
    uint16_t values[310];
    int count = 0;
    SmallPrimes()
    {
        for (int c = 3; c < 2000; c += 2) {
            bool prime = true;
            // A composite c has a factor no larger than its square root, so the search can stop
            // there.
            for (int d = 3; d * d <= c; d += 2) {
                if (c % d == 0) {
                    prime = false;
                    break;
                }
            }
            if (prime)
                values[count++] = (uint16_t)c;
        }
    }
};
const SmallPrimes& GetSmallPrimes()
{
    static const SmallPrimes primes;
    return primes;
}

bool KeyPart(const BigNum* n) { return !BigNumIsZero(n); }

// k odd with bits bits and coprime to pm1.
int DrawK(BigNumRandomSource* source, int bits, const BigNum* pm1, BigNum* k)
{
    // k needs an inverse modulo pm1. For an odd prime p, pm1 is even and an even k could never
    // have one, so only odd values are drawn.
    for (;;) {
        int e = BigNumRandom(k, source, bits, true);
        if (e)
            return e;
        if (BigNumIsCoprime(k, pm1))
            return BigNumOK;
    }
}
} // namespace

void BigNumSetZero(BigNum* n) { n->count = 0; }

void BigNumSetSmall(BigNum* n, uint32_t value)
{
    n->digits[0] = value & 0xFFFF;
    n->count = n->digits[0] ? 1 : 0;
}

void BigNumSetInt(BigNum* n, uint32_t value)
{
    if (value == 0)
        BigNumSetZero(n);
    else
        BigNumSetSmall(n, value);
}

void BigNumSetUInt32(BigNum* n, uint32_t value)
{
    n->digits[0] = value;
    n->count = value ? 1 : 0;
}

int BigNumSetDigits(BigNum* n, const uint32_t* digits, int count)
{
    // A count out of range leaves n as it was. With count 0 the pointer is not read and may be
    // null.
    if (count < 0 || count > BigNumMaxDigits)
        return BigNumErrOverflow;
    if (count)
        memcpy(n->digits, digits, sizeof(uint32_t) * (size_t)count);
    n->count = (uint32_t)count;
    Normalize(n);
    return BigNumOK;
}

void BigNumCopy(const BigNum* source, BigNum* destination)
{
    // memcpy must not be given overlapping memory, and callers may pass one object for both.
    if (source == destination)
        return;
    destination->count = source->count;
    if (source->count)
        memcpy(destination->digits, source->digits, sizeof(uint32_t) * source->count);
}

int BigNumToUInt32(const BigNum* n, uint32_t* value)
{
    // On failure *value keeps its old content; a null value just asks whether the number fits.
    if (n->count > 1)
        return BigNumErrNotUInt32;
    if (value)
        *value = n->count ? n->digits[0] : 0;
    return BigNumOK;
}

int BigNumBitLength(const BigNum* n)
{
    if (n->count == 0)
        return 0;
    // Two digits with 5 on top give 32 + 3 = 35 bits.
    return (int)(n->count - 1) * 32 + TopBitLength(n->digits[n->count - 1]);
}

bool BigNumIsZero(const BigNum* n) { return n->count == 0; }

int BigNumCompare(const BigNum* a, const BigNum* b)
{
    // Comparing counts first is right only because top digits are never zero.
    if (a->count != b->count)
        return a->count > b->count ? 1 : -1;
    for (int i = (int)a->count - 1; i >= 0; --i) {
        if (a->digits[i] != b->digits[i])
            return a->digits[i] > b->digits[i] ? 1 : -1;
    }
    return 0;
}

// Gives 0 for equal and -1 for different, so it must not be used as a truth value.
int BigNumEquals(const BigNum* a, const BigNum* b) { return BigNumCompare(a, b) == 0 ? 0 : -1; }

int BigNumShiftLeft(BigNum* n, int bits)
{
    if (bits <= 0 || n->count == 0)
        return BigNumOK;
    // The new size is checked before anything is written, so n is unchanged on overflow.
    const int newBits = BigNumBitLength(n) + bits;
    if (newBits > BigNumMaxBits)
        return BigNumErrOverflow;
    // A shift by 40 moves digits up one place and bits by 8.
    const int whole = bits / 32, part = bits % 32;
    const int newCount = (newBits + 31) / 32;
    uint32_t out[BigNumMaxDigits] = {};
    for (int i = 0; i < (int)n->count; ++i) {
        // The 64-bit value keeps the bits pushed out of the digit in its upper half, which goes to
        // the next digit. With part 0 that half is zero, so no special case is needed.
        uint64_t v = (uint64_t)n->digits[i] << part;
        out[i + whole] |= (uint32_t)v;
        if (i + whole + 1 < newCount)
            out[i + whole + 1] |= (uint32_t)(v >> 32);
    }
    memcpy(n->digits, out, sizeof(uint32_t) * (size_t)newCount);
    n->count = (uint32_t)newCount;
    Normalize(n);
    return BigNumOK;
}

void BigNumShiftRight(BigNum* n, int bits)
{
    if (bits <= 0 || n->count == 0)
        return;
    const int whole = bits / 32, part = bits % 32;
    if (whole >= (int)n->count) {
        n->count = 0;
        return;
    }
    const int newCount = (int)n->count - whole;
    for (int i = 0; i < newCount; ++i) {
        // Works in place because it reads at or above the digit being written. Joining two digits
        // in 64 bits also makes a part of 0 a valid shift.
        uint64_t v = n->digits[i + whole];
        if (i + whole + 1 < (int)n->count)
            v |= (uint64_t)n->digits[i + whole + 1] << 32;
        n->digits[i] = (uint32_t)(v >> part);
    }
    n->count = (uint32_t)newCount;
    Normalize(n);
}

int BigNumAdd(const BigNum* a, const BigNum* b, BigNum* sum)
{
    const uint32_t longest = a->count > b->count ? a->count : b->count;
    // Built apart from the inputs with room for one carry digit, so sum may be a or b, and stays
    // untouched on overflow.
    uint32_t out[BigNumMaxDigits + 1];
    uint64_t carry = 0;
    for (uint32_t i = 0; i < longest; ++i) {
        uint64_t v = carry;
        if (i < a->count)
            v += a->digits[i];
        if (i < b->count)
            v += b->digits[i];
        out[i] = (uint32_t)v;
        carry = v >> 32;
    }
    uint32_t count = longest;
    if (carry) {
        if (longest >= BigNumMaxDigits)
            return BigNumErrOverflow;
        out[count++] = (uint32_t)carry;
    }
    if (count)
        memcpy(sum->digits, out, sizeof(uint32_t) * count);
    sum->count = count;
    return BigNumOK;
}

int BigNumAddInPlace(BigNum* a, const BigNum* b) { return BigNumAdd(a, b, a); }

int BigNumSubtract(const BigNum* a, const BigNum* b, BigNum* difference)
{
    if (BigNumCompare(a, b) < 0)
        return BigNumErrNegative;
    const uint32_t count = a->count;
    int64_t borrow = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // A negative step borrows 2^32 from the next digit: 0 - 1 gives -1, stored as 0xFFFFFFFF
        // with borrow 1. Both inputs are read at i before i is written, so the result may replace
        // either.
        int64_t v = (int64_t)a->digits[i] - borrow - (i < b->count ? (int64_t)b->digits[i] : 0);
        borrow = v < 0 ? 1 : 0;
        difference->digits[i] = (uint32_t)(v + (borrow << 32));
    }
    difference->count = count;
    Normalize(difference);
    return BigNumOK;
}

int BigNumSubtractInPlace(BigNum* a, const BigNum* b) { return BigNumSubtract(a, b, a); }

int BigNumMultiplySmall(const BigNum* a, uint32_t factor, BigNum* product)
{
    if (a->count == 0 || factor == 0) {
        BigNumSetZero(product);
        return BigNumOK;
    }
    uint32_t out[BigNumMaxDigits + 1];
    uint64_t carry = 0;
    for (uint32_t i = 0; i < a->count; ++i) {
        // Cannot overflow: the largest product plus the largest carry is still below 2^64.
        uint64_t v = (uint64_t)a->digits[i] * factor + carry;
        out[i] = (uint32_t)v;
        carry = v >> 32;
    }
    uint32_t count = a->count;
    if (carry) {
        if (count >= BigNumMaxDigits)
            return BigNumErrOverflow;
        out[count++] = (uint32_t)carry;
    }
    memcpy(product->digits, out, sizeof(uint32_t) * count);
    product->count = count;
    return BigNumOK;
}

int BigNumMultiply(const BigNum* a, const BigNum* b, BigNum* product)
{
    if (a->count == 0 || b->count == 0) {
        BigNumSetZero(product);
        return BigNumOK;
    }
    // The product has either the sum of the counts or one digit fewer. This refuses only what
    // could not fit even in the shorter case; the exact count is tested once it is known.
    if (a->count + b->count - 1 > BigNumMaxDigits)
        return BigNumErrOverflow;
    uint32_t out[2 * BigNumMaxDigits] = {};
    for (uint32_t i = 0; i < a->count; ++i) {
        uint64_t carry = 0;
        const uint64_t ai = a->digits[i];
        for (uint32_t j = 0; j < b->count; ++j) {
            // At its largest this is (2^32 - 1)^2 + 2 * (2^32 - 1) = 2^64 - 1, which just fits.
            uint64_t v = ai * b->digits[j] + out[i + j] + carry;
            out[i + j] = (uint32_t)v;
            carry = v >> 32;
        }
        // Earlier rows have not reached this digit, so the carry is stored, not added.
        out[i + b->count] = (uint32_t)carry;
    }
    uint32_t count = a->count + b->count;
    while (count > 0 && out[count - 1] == 0)
        --count;
    if (count > BigNumMaxDigits)
        return BigNumErrOverflow;
    memcpy(product->digits, out, sizeof(uint32_t) * count);
    product->count = count;
    return BigNumOK;
}

int BigNumDivide(const BigNum* dividend, const BigNum* divisor, BigNum* quotient, BigNum* remainder)
{
    if (divisor->count == 0)
        return BigNumErrDivideByZero;
    // A dividend must be one digit short of full capacity. MulMod is bound by this too, since it
    // divides a whole product.
    if (dividend->count > BigNumMaxDigits - 1)
        return BigNumErrOverflow;
    if (BigNumCompare(dividend, divisor) < 0) {
        // The remainder is copied out before the quotient is cleared, so the quotient may share
        // storage with the dividend.
        if (remainder)
            BigNumCopy(dividend, remainder);
        if (quotient)
            BigNumSetZero(quotient);
        return BigNumOK;
    }
    if (divisor->count == 1) {
        BigNum q;
        BigNumCopy(dividend, &q);
        uint32_t r = DivideSmall(&q, divisor->digits[0], true);
        if (remainder)
            BigNumSetUInt32(remainder, r);
        if (quotient)
            BigNumCopy(&q, quotient);
        return BigNumOK;
    }
    // Schoolbook division with the divisor's top bit set.
    const int n = (int)divisor->count;
    const int m = (int)dividend->count - n;
    // With the top bit of the divisor set, a quotient digit guessed from the leading digits is at
    // most two too large. The same shift on both numbers leaves the quotient as it is and scales
    // the remainder.
    const int shift = __builtin_clz(divisor->digits[n - 1]);
    uint32_t v[BigNumMaxDigits];
    uint32_t u[BigNumMaxDigits + 1];
    for (int i = n - 1; i >= 0; --i) {
        uint64_t w = (uint64_t)divisor->digits[i] << shift;
        // A shift of 0 is tested separately because moving a 32-bit value by 32 is undefined.
        if (i > 0 && shift)
            w |= divisor->digits[i - 1] >> (32 - shift);
        v[i] = (uint32_t)w;
    }
    const int un = (int)dividend->count;
    // One extra top digit catches the bits shifted out of the dividend.
    u[un] = shift ? dividend->digits[un - 1] >> (32 - shift) : 0;
    for (int i = un - 1; i >= 0; --i) {
        uint64_t w = (uint64_t)dividend->digits[i] << shift;
        if (i > 0 && shift)
            w |= dividend->digits[i - 1] >> (32 - shift);
        u[i] = (uint32_t)w;
    }
    uint32_t q[BigNumMaxDigits] = {};
    const uint64_t base = (uint64_t)1 << 32;
    for (int j = m; j >= 0; --j) {
        const uint64_t top = ((uint64_t)u[j + n] << 32) | u[j + n - 1];
        uint64_t qhat = top / v[n - 1];
        uint64_t rhat = top % v[n - 1];
        // Lowers the guess using one more digit of each number. v[n - 2] exists because one-digit
        // divisors were handled above. Once rhat reaches 2^32 the condition can no longer hold and
        // rhat << 32 would lose bits, hence the break.
        while (qhat >= base || qhat * v[n - 2] > ((rhat << 32) | u[j + n - 2])) {
            --qhat;
            rhat += v[n - 1];
            if (rhat >= base)
                break;
        }
        // u[j..j+n] -= qhat * v
        int64_t borrow = 0;
        uint64_t carry = 0;
        for (int i = 0; i < n; ++i) {
            // Multiplies and subtracts in one pass: carry takes the upper half of each product,
            // borrow the shortfall of each subtraction.
            uint64_t p = qhat * v[i] + carry;
            carry = p >> 32;
            int64_t t = (int64_t)u[i + j] - borrow - (int64_t)(uint32_t)p;
            borrow = t < 0 ? 1 : 0;
            u[i + j] = (uint32_t)(t + (borrow << 32));
        }
        int64_t t = (int64_t)u[j + n] - borrow - (int64_t)carry;
        borrow = t < 0 ? 1 : 0;
        u[j + n] = (uint32_t)(t + (borrow << 32));
        if (borrow) {
            // One too many: add the divisor back.
            --qhat;
            uint64_t c = 0;
            for (int i = 0; i < n; ++i) {
                uint64_t s = (uint64_t)u[i + j] + v[i] + c;
                u[i + j] = (uint32_t)s;
                c = s >> 32;
            }
            // The negative step left 0xFFFFFFFF in this digit and the carry of the addition wraps
            // it to 0. Anything else means the digit estimate did not hold.
            u[j + n] = (uint32_t)((uint64_t)u[j + n] + c);
            if (u[j + n] != 0)
                return BigNumErrQuotient;
        }
        q[j] = (uint32_t)qhat;
    }
    if (remainder) {
        for (int i = 0; i < n; ++i) {
            uint64_t w = u[i] >> shift;
            // Undoes the scaling. For the last digit u[i + 1] is the extra top digit, which is
            // zero once the division is done.
            if (shift)
                w |= (uint64_t)u[i + 1] << (32 - shift);
            remainder->digits[i] = (uint32_t)w;
        }
        remainder->count = (uint32_t)n;
        Normalize(remainder);
    }
    if (quotient) {
        memcpy(quotient->digits, q, sizeof(uint32_t) * (size_t)(m + 1));
        quotient->count = (uint32_t)(m + 1);
        Normalize(quotient);
    }
    return BigNumOK;
}

int BigNumModulo(const BigNum* dividend, const BigNum* divisor, BigNum* remainder)
{
    return BigNumDivide(dividend, divisor, nullptr, remainder);
}

namespace
{
template <class CHAR> int FromDigitText(BigNum* n, const char* alphabet, const CHAR* text)
{
    // Cleared first, so null or empty text gives zero with success. After a bad digit n holds the
    // value of the digits read so far.
    BigNumSetZero(n);
    if (!text || !*text)
        return BigNumOK;
    const size_t base = alphabet ? strlen(alphabet) : 0;
    if (base == 0)
        return BigNumErrBadDigit;
    for (; *text; ++text) {
        // Going through the unsigned type keeps a negative char from spreading its sign over the
        // upper bits; it lands in 128..255 and is looked up like the rest.
        const uint32_t c = (uint32_t)(typename std::make_unsigned<CHAR>::type)*text;
        if (c > 255)
            return BigNumErrBadDigit;
        const char* hit = (const char*)memchr(alphabet, (int)c, base);
        if (!hit)
            return BigNumErrBadDigit;
        BigNum digit;
        BigNumSetUInt32(&digit, (uint32_t)(hit - alphabet));
        // Multiply by the base, then add the digit. In BigNumBase64Alphabet "BA" gives 1 after "B"
        // and 1 * 64 + 0 = 64 after "A".
        int e = BigNumMultiplySmall(n, (uint32_t)base, n);
        if (!e)
            e = BigNumAddInPlace(n, &digit);
        if (e)
            return e;
    }
    return BigNumOK;
}
} // namespace

int BigNumFromDigitText(BigNum* n, const char* alphabet, const wchar_t* text)
{
    return FromDigitText(n, alphabet, text);
}

int BigNumFromDigitText8(BigNum* n, const char* alphabet, const char* text)
{
    return FromDigitText(n, alphabet, text);
}

int BigNumToDigitText(const BigNum* n, const char* alphabet, char* buffer, int bufferSize)
{
    const size_t base = alphabet ? strlen(alphabet) : 0;
    // A base of 1 has to be refused because dividing by it would never bring the number to zero.
    if (base < 2 || base > 256)
        return BigNumErrBadDigit;
    if (!buffer)
        return BigNumErrBufferTooSmall;
    if (n->count == 0) {
        if (bufferSize < 2)
            return BigNumErrBufferTooSmall;
        buffer[0] = alphabet[0];
        buffer[1] = 0;
        return BigNumOK;
    }
    // Sized for base 2, the longest form, with one character per bit.
    char digits[BigNumMaxBits + 1];
    int length = 0;
    BigNum rest;
    BigNumCopy(n, &rest);
    // Remainders come out lowest digit first and are turned round below. 64 in a 64-character
    // alphabet yields digit 0, then 1, and ends up as "BA".
    while (rest.count)
        digits[length++] = alphabet[DivideSmall(&rest, (uint32_t)base, true)];
    if (length + 1 > bufferSize)
        return BigNumErrBufferTooSmall;
    for (int i = 0; i < length; ++i)
        buffer[i] = digits[length - 1 - i];
    buffer[length] = 0;
    return BigNumOK;
}

uint32_t BigNumRandomWord(BigNumRandomSource* source)
{
    bool ok = true;
    source->word = KvKeyRandomWord(&ok);
    // The mark is set but not cleared here, so callers can draw several words and test it once
    // afterwards.
    if (!ok)
        source->failed = true;
    return source->word;
}

void BigNumReseed(BigNumRandomSource* source)
{
    if (source->word == 0)
        source->word = 2;
    KvKeyRandomReseed(source->word);
}

int BigNumRandom(BigNum* n, BigNumRandomSource* source, int bits, bool odd)
{
    if (bits < 0 || bits > BigNumMaxBits)
        return BigNumErrOverflow;
    BigNumSetZero(n);
    if (bits == 0)
        return BigNumOK;
    const int count = (bits + 31) / 32;
    for (int i = 0; i < count; ++i)
        n->digits[i] = BigNumRandomWord(source);
    // Leaves before count is set, so n reads as zero after a failure. An earlier failure of the
    // same source counts too.
    if (source->failed)
        return BigNumErrNoRandom;
    // For 40 bits count is 2 and topBits is 8: the top digit is masked with 0xFF and gets bit
    // 0x80, so the number is exactly 40 bits long. A full top digit skips the mask, as a shift by
    // 32 is undefined.
    const int topBits = bits - (count - 1) * 32;
    if (topBits < 32)
        n->digits[count - 1] &= ((uint32_t)1 << topBits) - 1;
    n->digits[count - 1] |= (uint32_t)1 << (topBits - 1);
    if (odd)
        n->digits[0] |= 1;
    n->count = (uint32_t)count;
    return BigNumOK;
}

int BigNumModContextInit(BigNumModContext* context, const BigNum* p)
{
    const int bits = BigNumBitLength(p);
    if (bits < 64)
        return BigNumErrBadModulus;
    BigNum top;
    BigNumCopy(p, &top);
    // Leaves exactly the 64 leading bits, so both digits read next exist and h has its top bit
    // set.
    BigNumShiftRight(&top, bits - 64);
    const uint64_t h = ((uint64_t)top.digits[1] << 32) | top.digits[0];
    if (p->count <= 3 && (h >> 32) == 0x80000000u)
        return BigNumErrBadModulus;
    // 2^127 does not fit in 64 bits, hence the wider type.
    unsigned __int128 r = ((unsigned __int128)1 << 127) / h;
    r = r / 2 + 1;
    if (r >> 64)
        r /= 2;
    BigNumCopy(p, &context->p);
    context->top = h;
    context->reciprocal = (uint64_t)r;
    // The number of bits in use in the top digit, 1 to 32: a 70-bit modulus gives 6, a 64-bit one
    // 32.
    context->bitOffset = bits % 32 ? (uint32_t)(bits % 32) : 32u;
    return BigNumOK;
}

int BigNumModMultiply(const BigNumModContext* context, const BigNum* a, const BigNum* b, BigNum* result)
{
    if (context->p.count > 95)
        return BigNumErrOverflow;
    return MulMod(a, b, &context->p, result);
}

int BigNumModPower(const BigNumModContext* context, const BigNum* base, const BigNum* exponent, BigNum* result)
{
    if (context->p.count > 95)
        return BigNumErrOverflow;
    return PowMod(base, exponent, &context->p, result);
}

void BigNumGcd(const BigNum* a, const BigNum* b, BigNum* result)
{
    BigNum x, y;
    BigNumCopy(a, &x);
    BigNumCopy(b, &y);
    // Zero inputs are settled first: with x = 0 the loop below would subtract nothing and never
    // end, and with y = 0 the factors of two in x would be lost.
    if (x.count == 0) {
        BigNumCopy(&y, result);
        return;
    }
    if (y.count == 0) {
        BigNumCopy(&x, result);
        return;
    }
    const int zx = LowZeroBits(&x), zy = LowZeroBits(&y);
    // Factors of two shared by both are set aside and put back at the end. For 12 and 18, common
    // is 1 and x starts as 3; y goes 9, 6, 3, 0, and 3 shifted left by 1 gives 6.
    const int common = zx < zy ? zx : zy;
    BigNumShiftRight(&x, zx);
    while (y.count) {
        BigNumShiftRight(&y, LowZeroBits(&y));
        // Keeps x the smaller so the subtraction cannot go negative. Both are odd here, so the
        // difference is even and the next pass shifts it by at least one bit.
        if (BigNumCompare(&x, &y) > 0) {
            BigNum t = x;
            x = y;
            y = t;
        }
        BigNumSubtractInPlace(&y, &x);
    }
    BigNumShiftLeft(&x, common); // no larger than the inputs
    BigNumCopy(&x, result);
}

bool BigNumIsCoprime(const BigNum* a, const BigNum* b)
{
    BigNum g;
    BigNumGcd(a, b, &g);
    return IsOne(&g);
}

int BigNumExtendedGcd(const BigNum* a, const BigNum* b, BigNum* u, BigNum* v, BigNum* gcd)
{
    BigNum cu, cv, g;
    // A zero cannot serve as modulus for CoefficientModulo, so both zero cases are answered
    // directly.
    if (b->count == 0) {
        BigNumCopy(a, &g);
        BigNumSetUInt32(&cu, 1);
        BigNumSetZero(&cv);
    } else if (a->count == 0) {
        BigNumCopy(b, &g);
        BigNumSetZero(&cu);
        BigNumSetUInt32(&cv, 1);
    } else {
        // Each coefficient is found on its own as a residue: u * a = gcd (mod b) and v * b = gcd
        // (mod a). The plain sum need not equal the gcd: 3 and 7 give u = 5 and v = 1, and 3 * 5 +
        // 7 * 1 = 22, which is 1 only modulo 21.
        int e = CoefficientModulo(a, b, &cu, &g);
        if (!e)
            e = CoefficientModulo(b, a, &cv, &g);
        if (e)
            return e;
    }
    if (u)
        BigNumCopy(&cu, u);
    if (v)
        BigNumCopy(&cv, v);
    if (gcd)
        BigNumCopy(&g, gcd);
    return BigNumOK;
}

int BigNumModInverse(const BigNum* a, const BigNum* m, BigNum* result)
{
    if (m->count == 0)
        return BigNumErrDivideByZero;
    BigNum c, g;
    int e = CoefficientModulo(a, m, &c, &g);
    if (e)
        return e;
    // Without a gcd of 1 there is no inverse; result stays as it was and callers see a nonzero
    // code.
    if (!IsOne(&g))
        return 1;
    BigNumCopy(&c, result);
    return BigNumOK;
}

// Returns 0 for a number that is very probably prime and 1 for everything else, including cases
// where the arithmetic fails, so an error never passes for a prime.
int BigNumIsComposite(const BigNum* n, BigNumRandomSource* source)
{
    if (BigNumBitLength(n) < 2 || (n->digits[0] & 1) == 0)
        return 1;
    const SmallPrimes& primes = GetSmallPrimes();
    for (int i = 0; i < primes.count; ++i) {
        // A prime from the table divides itself, so 13 or 1999 is reported as composite. Whatever
        // gets past this loop is above 2000.
        if (RemainderSmall(n, primes.values[i]) == 0)
            return 1;
    }
    if (n->count > 95)
        return 1;
    BigNum one, nm1, d, x, base;
    BigNumSetUInt32(&one, 1);
    BigNumSubtract(n, &one, &nm1);
    BigNumCopy(&nm1, &d);
    // Miller-Rabin test: writes n - 1 as d * 2^s with d odd. For 2017 that is 2016 = 63 * 32, so d
    // = 63 and s = 5.
    const int s = LowZeroBits(&d);
    BigNumShiftRight(&d, s);
    for (int round = 0; round < 5; ++round) {
        // Bases run from 2 to 101 and so stay below n, which has passed the trial divisions.
        BigNumSetUInt32(&base, BigNumRandomWord(source) % 100 + 2);
        if (PowMod(&base, &d, n, &x))
            return 1;
        if (IsOne(&x) || BigNumCompare(&x, &nm1) == 0)
            continue;
        bool passed = false;
        // Squares x up to s - 1 times. For a prime n the chain has to meet n - 1 on the way unless
        // it began at 1; missing it proves n composite.
        for (int i = 1; i < s && !passed; ++i) {
            if (MulMod(&x, &x, n, &x))
                return 1;
            passed = BigNumCompare(&x, &nm1) == 0;
        }
        if (!passed)
            return 1;
    }
    return 0;
}

int BigNumRandomPrime(BigNum* n, int bits, BigNumRandomSource* source)
{
    // Below 11 bits every prime is one of the trial divisors.
    if (bits < 11)
        return BigNumErrNegative;
    for (int candidate = 0;; ++candidate) {
        int e = BigNumRandom(n, source, bits, true);
        if (e)
            return e;
        const int composite = BigNumIsComposite(n, source);
        BigNumReseed(source);
        // Tested before the candidate is accepted, because the primality test draws its bases from
        // the same source.
        if (source->failed)
            return BigNumErrNoRandom;
        // The first five candidates are passed over even when they are prime.
        if (candidate >= 5 && !composite)
            return BigNumOK;
    }
}

int BigNumSetKey(BigNumKey* key, const BigNum* p, const BigNum* g, const BigNum* x, const BigNum* y)
{
    if (!key || !p || !g || !x || !y)
        return BigNumErrMissingKeyPart;
    // Zero parts are accepted here, so a key without x can still check signatures; each key
    // function tests the parts it needs.
    BigNumCopy(p, &key->p);
    BigNumCopy(g, &key->g);
    BigNumCopy(x, &key->x);
    BigNumCopy(y, &key->y);
    // The context is derived from p, so a key whose p changes must come through here again. On an
    // error the four numbers have already been replaced.
    return BigNumModContextInit(&key->context, &key->p);
}

int BigNumGenerateKey(BigNumKey* key, int bits, BigNumRandomSource* source)
{
    if (!key || !source)
        return BigNumErrMissingKeyPart;
    if (bits < 64)
        return BigNumErrBadModulus;
    if (bits > 95 * 32)
        return BigNumErrOverflow;
    BigNum p, g, x, y;
    int e = BigNumRandomPrime(&p, bits, source);
    if (e)
        return e;
    // Takes off 1 to 9 bits, so x is shorter than p and therefore below it: with 1024 bits it has
    // 1015 to 1023. The draw for g works the same way.
    if ((e = BigNumRandom(&x, source, bits - 1 - (int)(BigNumRandomWord(source) % 9), false)))
        return e;
    if ((e = BigNumRandom(&g, source, bits - 1 - (int)(BigNumRandomWord(source) % 9), false)))
        return e;
    BigNumModContext context;
    if ((e = BigNumModContextInit(&context, &p)) || (e = BigNumModPower(&context, &g, &x, &y)))
        return e;
    return BigNumSetKey(key, &p, &g, &x, &y);
}

// Finds r = g^k mod p and s = (m - x * r) / k mod (p - 1). In numbers far below the accepted
// sizes: p = 23, g = 5, x = 6, m = 10, k = 3 give r = 10 and x * r = 60 = 16 (mod 22). Then m - 16
// becomes 16, the inverse of 3 is 15, and s = 240 mod 22 = 20.
int BigNumSign(const BigNumKey* key, BigNumRandomSource* source, const BigNum* m, BigNum* r, BigNum* s)
{
    if (!key || !source || !m || !r || !s || !KeyPart(&key->p) || !KeyPart(&key->g) || !KeyPart(&key->x))
        return BigNumErrMissingKeyPart;
    if (BigNumCompare(m, &key->p) >= 0)
        return BigNumErrNotBelowModulus;
    const int bits = BigNumBitLength(&key->p);
    // k is drawn with ten bits fewer than p and needs at least one.
    if (bits < 11)
        return BigNumErrNegative;
    BigNum one, pm1, k, kinv, rr, t, diff, ss;
    BigNumSetUInt32(&one, 1);
    BigNumSubtract(&key->p, &one, &pm1);
    int e;
    for (;;) {
        // k must be new for each signature and stay secret, since two signatures made with the
        // same k reveal x.
        if ((e = DrawK(source, bits - 10, &pm1, &k)))
            return e;
        if ((e = BigNumModPower(&key->context, &key->g, &k, &rr)))
            return e;
        if ((e = MulMod(&key->x, &rr, &pm1, &t)))
            return e;
        // Adds p - 1 first when the difference would be negative. That leaves the residue
        // unchanged, and t is below p - 1, so the sum is large enough.
        if (BigNumCompare(m, &t) < 0) {
            if ((e = BigNumAdd(m, &pm1, &diff)) || (e = BigNumSubtractInPlace(&diff, &t)))
                return e;
        } else if ((e = BigNumSubtract(m, &t, &diff))) {
            return e;
        }
        if (BigNumModInverse(&k, &pm1, &kinv))
            return BigNumErrNotBelowModulus;
        if ((e = MulMod(&diff, &kinv, &pm1, &ss)))
            return e;
        // s = 0 would be refused by the check; take another k.
        if (!BigNumIsZero(&ss) && !BigNumIsZero(&rr))
            break;
    }
    // Outputs are written only after everything has succeeded, so an error leaves r and s alone.
    BigNumCopy(&rr, r);
    BigNumCopy(&ss, s);
    return BigNumOK;
}

int BigNumVerify(const BigNumKey* key, const BigNum* m, const BigNum* r, const BigNum* s)
{
    if (!key || !m || !r || !s || !KeyPart(&key->p) || !KeyPart(&key->y))
        return BigNumErrMissingKeyPart;
    // Checked before the powers, which reduce modulo p and would hide an r that is too large. -1
    // stands for a signature that does not match; other nonzero results are errors, so only 0
    // means accepted.
    if (BigNumIsZero(r) || BigNumCompare(r, &key->p) >= 0)
        return -1;
    // s must be a residue modulo p - 1 and not zero.
    BigNum one, pm1;
    BigNumSetUInt32(&one, 1);
    BigNumSubtract(&key->p, &one, &pm1);
    if (BigNumIsZero(s) || BigNumCompare(s, &pm1) >= 0)
        return -1;
    BigNum left, yr, rs, right;
    int e;
    // Compares g^m with y^r * r^s modulo p. For the small numbers at BigNumSign y is 8: the left
    // side is 5^10 = 9, and the right side is 8^10 * 10^20 = 3 * 3 = 9.
    if ((e = BigNumModPower(&key->context, &key->g, m, &left)) ||
        (e = BigNumModPower(&key->context, &key->y, r, &yr)) ||
        (e = BigNumModPower(&key->context, r, s, &rs)) ||
        (e = BigNumModMultiply(&key->context, &yr, &rs, &right)))
        return e;
    return BigNumCompare(&left, &right) == 0 ? 0 : -1;
}

int BigNumEncrypt(const BigNumKey* key, BigNumRandomSource* source, const BigNum* m, BigNum* a, BigNum* b)
{
    if (!key || !source || !m || !a || !b || !KeyPart(&key->p) || !KeyPart(&key->g) || !KeyPart(&key->y))
        return BigNumErrMissingKeyPart;
    if (BigNumCompare(m, &key->p) >= 0)
        return BigNumErrNotBelowModulus;
    const int bits = BigNumBitLength(&key->p);
    if (bits < 11)
        return BigNumErrNegative;
    BigNum one, pm1, k, aa, yk, bb;
    BigNumSetUInt32(&one, 1);
    BigNumSubtract(&key->p, &one, &pm1);
    int e;
    // a carries g^k and b carries m * y^k. With p = 23, g = 5, y = 8, k = 3 and m = 10, a is 10,
    // y^k is 6 and b is 60 mod 23 = 14.
    if ((e = DrawK(source, bits - 10, &pm1, &k)) || (e = BigNumModPower(&key->context, &key->g, &k, &aa)) ||
        (e = BigNumModPower(&key->context, &key->y, &k, &yk)) ||
        (e = BigNumModMultiply(&key->context, &yk, m, &bb)))
        return e;
    BigNumCopy(&aa, a);
    BigNumCopy(&bb, b);
    return BigNumOK;
}

int BigNumDecrypt(const BigNumKey* key, const BigNum* a, const BigNum* b, BigNum* m)
{
    if (!key || !a || !b || !m || !KeyPart(&key->p) || !KeyPart(&key->x))
        return BigNumErrMissingKeyPart;
    BigNum ax, inv;
    // a^x equals the y^k that masked the message, so multiplying b by its inverse restores m. For
    // a = 10, b = 14, x = 6 and p = 23, a^x is 6, its inverse is 4, and 14 * 4 = 56 = 10 (mod 23).
    int e = BigNumModPower(&key->context, a, &key->x, &ax);
    if (e)
        return e;
    if (BigNumModInverse(&ax, &key->p, &inv))
        return BigNumErrNotBelowModulus;
    return BigNumModMultiply(&key->context, b, &inv, m);
}

void Sha1Init(Sha1Context* context) { context->sha.Reset(); }

void Sha1Update(Sha1Context* context, const void* bytes, int64_t length)
{
    // The test runs before the length is passed on, so a negative length cannot turn into a huge
    // unsigned one.
    if (length > 0)
        context->sha.Update(bytes, length);
}

void Sha1Final(KvByte digest[20], Sha1Context* context) { context->sha.Final(digest); }

namespace
{
int CheckBufferSignature(const uint32_t* messageDigits, int digitCount, const KvString& keyA, const KvString& keyB,
                         const KvString& keyC, const KvString& signature1, const KvString& signature2)
{
    BigNum m, p, g, y, zero, r, s;
    // Checking needs no private part, so zero stands in for x.
    BigNumSetZero(&zero);
    int e;
    // The message is given as digits, lowest first, while the key parts and both signature halves
    // are base-64 number texts. The first one that cannot be read ends the check with its error.
    if ((e = BigNumSetDigits(&m, messageDigits, digitCount)) ||
        (e = BigNumFromDigitText(&p, BigNumBase64Alphabet, keyA.GetString())) ||
        (e = BigNumFromDigitText(&g, BigNumBase64Alphabet, keyB.GetString())) ||
        (e = BigNumFromDigitText(&y, BigNumBase64Alphabet, keyC.GetString())) ||
        (e = BigNumFromDigitText(&r, BigNumBase64Alphabet, signature1.GetString())) ||
        (e = BigNumFromDigitText(&s, BigNumBase64Alphabet, signature2.GetString())))
        return e;
    BigNumKey key;
    // Refuses a modulus shorter than 64 bits before any power is computed.
    if ((e = BigNumSetKey(&key, &p, &g, &zero, &y)))
        return e;
    return BigNumVerify(&key, &m, &r, &s);
}
} // namespace

// Passes the check as a function pointer, so it has to run before KvBuffer is asked to verify a
// signature through this handler.
void BigNumRegisterSignatureCheck() { KvBuffer::SetVerifySignatureHandler(&CheckBufferSignature); }
