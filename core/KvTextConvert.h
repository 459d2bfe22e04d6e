// Free text functions: UTF-8, UTF-16 and 8-bit conversions of wide text, and
// the text blocks that cross library boundaries.
#pragma once

#include "core/KvTypes.h"

// Owning holder of a zero-terminated array allocated with new[].
template <class T>
class KvTextBuffer
{
public:
    KvTextBuffer() : m_data(nullptr), m_length(0) {}
    ~KvTextBuffer() { delete[] m_data; }
    KvTextBuffer(const KvTextBuffer&) = delete;
    KvTextBuffer& operator=(const KvTextBuffer&) = delete;

    // Takes ownership of data (new[]), length without the terminator.
    void Attach(T* data, int length)
    {
        if (data != m_data)
            delete[] m_data;
        m_data = data;
        m_length = data ? length : 0;
    }
    // Gives up ownership.
    T* Detach()
    {
        T* p = m_data;
        m_data = nullptr;
        m_length = 0;
        return p;
    }
    void Reset() { Attach(nullptr, 0); }

    T* Get() const { return m_data; }
    operator const T*() const { return m_data; }
    int GetLength() const { return m_length; }

private:
    T* m_data;
    int m_length;
};

typedef KvTextBuffer<char> KvCharBuffer;
typedef KvTextBuffer<uint16_t> KvUTF16Buffer;

// The character that replaces anything that cannot be decoded or encoded.
const wchar_t KvReplacementChar = 0xFFFD;

// True for a Unicode scalar value (no surrogate, at most U+10FFFF).
inline bool KvIsValidCodePoint(uint32_t c)
{
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// UTF-8 bytes the text needs (1 below 0x80, 2 below 0x800, 3 below 0x10000,
// 4 above; 3 for what is written as U+FFFD), plus one with terminate.
// count -1: up to the terminating 0. A null text needs nothing.
int GetUTF8Length(const wchar_t* text, bool terminate = false, int count = -1);
// Writes the text as UTF-8 (the bytes GetUTF8Length counts), then a zero byte
// with terminate. Gives the bytes written without the terminator.
int WideToUTF8(const wchar_t* text, char* dest, bool terminate = false, int count = -1);
// Decodes UTF-8 up to a zero byte or byteCount bytes (-1: to the zero byte).
// Every ill-formed part (bad lead byte, missing continuation, overlong form,
// surrogate, value above U+10FFFF) gives one U+FFFD. dest may be null to
// count. Gives the characters written, without a terminator.
int UTF8ToWide(const char* bytes, int byteCount, wchar_t* dest);
// The same, but every byte of an ill-formed part stands for the Latin-1
// character of its value: text of unknown origin loses nothing.
int UTF8OrLatin1ToWide(const char* bytes, int byteCount, wchar_t* dest);
// Both decodings one byte at a time (latin1: UTF8OrLatin1ToWide),
// without the block fast path: the reference the fast path is checked
// against.
int UTF8ToWidePlain(const char* bytes, int byteCount, wchar_t* dest, bool latin1 = false);

// The value of a hexadecimal digit of either case; -1 for any other character.
inline int KvHexDigitValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}
// True when bytes hold at least one well-formed multi-byte UTF-8 sequence.
bool HasUTF8Sequence(const KvByte* bytes, int64_t length);

// 16-bit units the text needs (pairs above U+FFFF).
int GetUTF16Length(const wchar_t* text, int count = -1);
// Writes UTF-16 units (no terminator); gives the units written.
int WideToUTF16(const wchar_t* text, int count, uint16_t* dest);
// Decodes UTF-16 up to a zero unit or count units (-1: to the zero unit),
// byte-swapping each unit first with swap. dest may be null to count.
int UTF16ToWide(const uint16_t* units, int count, wchar_t* dest, bool swap = false);

// A new[] zero-terminated 8-bit copy, characters above 255 as "?"; null for null.
char* WideTextToLatin1(const wchar_t* text);

// Exact equality; a null pointer counts as the empty text.
bool WideStringEqual(const wchar_t* a, const wchar_t* b);
// Copies at most n - 1 characters of source (null: none) into dest and
// always terminates there; nothing for n <= 0. The characters copied.
int StringCopyN(wchar_t* dest, const wchar_t* source, int n);

// A copy of the text in a block that can cross library boundaries (the empty
// text for null); free it with SysFreeString. Null only when memory runs out.
wchar_t* SysAllocString(const wchar_t* text);
wchar_t* SysAllocStringLen(const wchar_t* text, int length);
// Characters in a SysAllocString block (0 for null).
int SysStringLen(const wchar_t* block);
// Null is ignored.
void SysFreeString(wchar_t* block);
// Frees the block and clears the holder.
void FreeWideTextHolder(wchar_t** holder);

// h = c + h * 65599 over the characters (case-folded with ignoreCase); 0 for
// a null or empty text.
uint64_t HashText(const wchar_t* text, bool ignoreCase);
