// Fixed-size unsigned big numbers with the modular arithmetic of ElGamal
// signatures and encryption, digit-text conversion over a caller's alphabet,
// and SHA-1. Numbers live in fixed arrays; nothing here allocates.
//
// Every operation that can fail returns an error code (BigNumOK on success);
// the outputs are undefined after a failure.
#pragma once

#include "core/KvHash.h"
#include "core/KvTypes.h"

#include <cstdint>

enum
{
    BigNumMaxDigits = 192,          // 32-bit digits: values stay below 2^6144
    BigNumMaxBits = BigNumMaxDigits * 32
};

enum BigNumError
{
    BigNumOK = 0,
    BigNumErrOverflow = 1,        // more than 192 digits, or an operand over an operation's limit
    BigNumErrNegative = 2,        // subtraction below zero; p too small to sign or encrypt with
    BigNumErrDivideByZero = 3,
    BigNumErrQuotient = 4,        // internal check of the division
    BigNumErrNotUInt32 = 5,
    BigNumErrBadModulus = 7,      // p has fewer than 64 bits, or a top word the reduction cannot use
    BigNumErrBufferTooSmall = 8,
    BigNumErrBadDigit = 9,        // a character outside the alphabet
    BigNumErrMissingKeyPart = 10,
    BigNumErrNotBelowModulus = 11, // message not below p, or no inverse
    BigNumErrNoRandom = 12         // the random source could not deliver
};

// Digits least significant first; count digits in use (0 for zero), the top
// one never zero.
struct BigNum
{
    uint32_t digits[BigNumMaxDigits];
    uint32_t count;
};

// Reduction context of a modulus p.
struct BigNumModContext
{
    BigNum p;
    uint64_t top;        // p's top 64 bits
    uint64_t reciprocal; // floor(2^127 / top) / 2 + 1
    uint32_t bitOffset;  // bit length of p modulo 32, 32 for 0
};

// An ElGamal key; a part is present when it is not zero.
struct BigNumKey
{
    BigNum p; // prime modulus
    BigNum g; // base
    BigNum x; // private exponent (zero in a public key)
    BigNum y; // g^x mod p
    BigNumModContext context;
};

// Draws come from the kernel (see KvKeyRandom.h). failed is set when a draw
// could not be made; key operations then fail with BigNumErrNoRandom.
struct BigNumRandomSource
{
    uint32_t word = 0; // last value drawn
    bool failed = false;
};

// The 64-character digit alphabet of keys and signatures.
extern const char BigNumBase64Alphabet[];

void BigNumSetZero(BigNum* n);
// The low 16 bits of value.
void BigNumSetSmall(BigNum* n, uint32_t value);
void BigNumSetInt(BigNum* n, uint32_t value);
void BigNumCopy(const BigNum* source, BigNum* destination);
// Any 32-bit value; not one of the specified operations but handy for callers.
void BigNumSetUInt32(BigNum* n, uint32_t value);
// From digits least significant first (count at most 192).
int BigNumSetDigits(BigNum* n, const uint32_t* digits, int count);

int BigNumToUInt32(const BigNum* n, uint32_t* value);
int BigNumBitLength(const BigNum* n);
bool BigNumIsZero(const BigNum* n);
// -1, 0 or 1.
int BigNumCompare(const BigNum* a, const BigNum* b);
// 0 when equal, -1 otherwise.
int BigNumEquals(const BigNum* a, const BigNum* b);

int BigNumShiftLeft(BigNum* n, int bits);
void BigNumShiftRight(BigNum* n, int bits);

// Results may be one of the operands for every operation below.
int BigNumAdd(const BigNum* a, const BigNum* b, BigNum* sum);
int BigNumAddInPlace(BigNum* a, const BigNum* b);
int BigNumSubtract(const BigNum* a, const BigNum* b, BigNum* difference);
int BigNumSubtractInPlace(BigNum* a, const BigNum* b);
int BigNumMultiplySmall(const BigNum* a, uint32_t factor, BigNum* product);
int BigNumMultiply(const BigNum* a, const BigNum* b, BigNum* product);
// Dividend of at most 191 digits. Either output may be null.
int BigNumDivide(const BigNum* dividend, const BigNum* divisor, BigNum* quotient, BigNum* remainder);
int BigNumModulo(const BigNum* dividend, const BigNum* divisor, BigNum* remainder);

// Most significant digit first; a character's value is its first position in
// the alphabet, the base the alphabet's length. The empty text is zero.
int BigNumFromDigitText(BigNum* n, const char* alphabet, const wchar_t* text);
int BigNumFromDigitText8(BigNum* n, const char* alphabet, const char* text);
// Zero-terminated; BigNumErrBufferTooSmall when the digits and the 0 do not fit.
int BigNumToDigitText(const BigNum* n, const char* alphabet, char* buffer, int bufferSize);

// A number of exactly bits bits (top bit set), odd when asked; 0 bits is zero.
int BigNumRandom(BigNum* n, BigNumRandomSource* source, int bits, bool odd);

int BigNumModContextInit(BigNumModContext* context, const BigNum* p);
// p of at most 95 digits.
int BigNumModMultiply(const BigNumModContext* context, const BigNum* a, const BigNum* b, BigNum* result);
int BigNumModPower(const BigNumModContext* context, const BigNum* base, const BigNum* exponent, BigNum* result);

void BigNumGcd(const BigNum* a, const BigNum* b, BigNum* result);
bool BigNumIsCoprime(const BigNum* a, const BigNum* b);
// gcd of a and b, with u * a = gcd (mod b) and v * b = gcd (mod a), u below
// b and v below a.
int BigNumExtendedGcd(const BigNum* a, const BigNum* b, BigNum* u, BigNum* v, BigNum* gcd);
// The inverse in 1..m-1; 0, or 1 when a and m are not coprime (another code
// for an arithmetic failure).
int BigNumModInverse(const BigNum* a, const BigNum* m, BigNum* result);

// 1 when n has a factor below 2000 (even when n is that prime) or fails
// five Miller-Rabin rounds; also 1 for numbers the arithmetic cannot take.
int BigNumIsComposite(const BigNum* n, BigNumRandomSource* source);
// A probable prime of exactly bits bits (at least 11).
int BigNumRandomPrime(BigNum* n, int bits, BigNumRandomSource* source);

// The key entry points.
int BigNumGenerateKey(BigNumKey* key, int bits, BigNumRandomSource* source);
int BigNumSetKey(BigNumKey* key, const BigNum* p, const BigNum* g, const BigNum* x, const BigNum* y);
int BigNumEncrypt(const BigNumKey* key, BigNumRandomSource* source, const BigNum* m, BigNum* a, BigNum* b);
int BigNumDecrypt(const BigNumKey* key, const BigNum* a, const BigNum* b, BigNum* m);
int BigNumSign(const BigNumKey* key, BigNumRandomSource* source, const BigNum* m, BigNum* r, BigNum* s);
// 0 valid, -1 invalid (r outside 1..p-1 or s outside 1..p-2 included), or an
// error code.
int BigNumVerify(const BigNumKey* key, const BigNum* m, const BigNum* r, const BigNum* s);

uint32_t BigNumRandomWord(BigNumRandomSource* source);
void BigNumReseed(BigNumRandomSource* source);

// SHA-1 over the core digest.
struct Sha1Context
{
    KvSha1 sha;
};
void Sha1Init(Sha1Context* context);
void Sha1Update(Sha1Context* context, const void* bytes, int64_t length);
void Sha1Final(KvByte digest[20], Sha1Context* context);

// Installs the big-number check behind KvBuffer::VerifySignature. The tool
// library calls it when it starts; calling it again does no harm.
void BigNumRegisterSignatureCheck();
