// The wide, copy-on-write text type of the system.
#pragma once

#include "core/KvTypes.h"
#include "core/KvFormatArg.h"
#include "core/KvTextConvert.h"

#include <atomic>
#include <climits>

class KvStringGlobals;
class KvStringArray;
class KvBuffer;
template <class T> class KvNumberArray;
template <class T> class KvOwnedPtr;

// Header that precedes the characters of every string block.
struct KvStringHeader
{
    KvStringGlobals* manager;      // the manager that allocated the block
    intptr_t length;               // characters in use
    intptr_t capacity;             // characters that fit, without the terminator
    std::atomic<intptr_t> refs;    // sharing count; see the two marks below
};

// Reference count of a block that is never freed (the shared empty text).
const intptr_t KvStringStaticRefs = 0x7ffffc17;
// Reference count of a block handed out for writing by GetBuffer; such a
// block is never shared, copies take their own text.
const intptr_t KvStringLockedRefs = -1;
// Reference count of a block that lives in a KvStringArena: no string frees
// it (it goes with its arena) and copies take their own text, so a copy
// outlives the arena.
const intptr_t KvStringArenaRefs = -2;

// A 16-byte GUID in its usual field layout.
struct KvGUID
{
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};

class KvString
{
public:
    KvString();
    KvString(const wchar_t* text);
    KvString(const wchar_t* text, int length);
    KvString(const KvString& other);
    KvString(KvString&& other) noexcept;
    ~KvString();

    KvString& operator=(const KvString& other);
    KvString& operator=(KvString&& other) noexcept;
    KvString& operator=(const wchar_t* text);

    // --- basic access ------------------------------------------------------
    int GetLength() const { return (int)GetHeader()->length; }
    bool IsEmpty() const { return GetHeader()->length == 0; }
    operator const wchar_t*() const { return m_pch; }
    const wchar_t* GetString() const { return m_pch; }
    // 0 outside the text.
    wchar_t GetAt(int index) const
    {
        return (index >= 0 && index < GetLength()) ? m_pch[index] : 0;
    }
    wchar_t operator[](int index) const { return GetAt(index); }
    // False (and nothing written) outside the text.
    bool SetAt(int index, wchar_t c);

    // --- assignment ----------------------------------------------------------
    // Shares the block when possible; self-assignment does nothing.
    void Assign(const KvString& source);
    // count -1: up to the terminating 0. A null text empties.
    void SetWideText(const wchar_t* text, int count = -1);
    // count characters copied from a buffer; 0 or less empties.
    void AssignChars(const wchar_t* chars, int count);
    // Copies the text of a SysAllocString block (the caller still frees it).
    void AssignHolderText(const wchar_t* block);
    static KvString ConstructFromHolder(const wchar_t* block);
    void Empty();

    // --- appending -----------------------------------------------------------
    KvString& operator+=(const KvString& other);
    KvString& operator+=(const wchar_t* text);
    KvString& operator+=(wchar_t c);
    // count < 0: up to the terminating 0. growBy > 0: when the storage must
    // grow it grows by at least that many characters.
    void AppendChars(const wchar_t* chars, int count, int growBy = -1);
    // Appends the texts in order in one step; null pieces add nothing.
    void AppendPieces(const wchar_t* p1, const wchar_t* p2, const wchar_t* p3 = nullptr,
                      const wchar_t* p4 = nullptr, const wchar_t* p5 = nullptr,
                      const wchar_t* p6 = nullptr);
    static KvString Concat(const KvString& a, const KvString& b);
    static KvString ConcatText(const KvString& a, const wchar_t* b);
    // Joins a path component with exactly one '/' between and one at the end.
    void AppendPathComponent(const wchar_t* component);

    // --- comparison ----------------------------------------------------------
    // Difference of the first unequal characters; a null text counts as empty.
    int Compare(const wchar_t* text) const;
    // The same on case-folded characters.
    int CompareNoCase(const wchar_t* text) const;
    bool StartsWith(const wchar_t* text, bool ignoreCase = false) const;
    bool EndsWith(const wchar_t* text, bool ignoreCase = false) const;
    // 64-bit hash h = h * 65599 + c from 0, over folded characters when asked.
    uint64_t GetHash64(bool foldCase = false) const;
    static uint64_t GetHash64(const wchar_t* text, bool foldCase = false);

    // --- searching -----------------------------------------------------------
    // -1 when absent, for an empty or null search text, or a start past the end.
    int Find(const wchar_t* text, int start = 0) const;
    int Find(wchar_t c, int start = 0) const;
    int FindText(const wchar_t* text, int start = 0) const { return Find(text, start); }
    int FindChar(wchar_t c, int start = 0) const { return Find(c, start); }
    int FindTextNoCase(const wchar_t* text, int start = 0) const;
    int ReverseFind(wchar_t c) const;
    int ReverseFindChar(wchar_t c) const { return ReverseFind(c); }
    // The n-th occurrence (from 1), each search after the previous hit.
    int FindNth(const wchar_t* text, int n, bool caseSensitive = true) const;
    // The start marker from startIndex, then the matching end marker after it
    // (nested: every further start marker needs one more end marker). With
    // includeMarkers the range covers both markers. A missing end marker
    // gives the rest of the text with restIfMissing; otherwise both outs are
    // -1 and the answer is false.
    bool FindBetween(int* start, int* end, const wchar_t* startMarker, const wchar_t* endMarker,
                     bool caseSensitive = true, int startIndex = 0, bool includeMarkers = false,
                     bool nested = false, bool restIfMissing = false) const;
    KvString GetBetweenOrRest(const wchar_t* startMarker, const wchar_t* endMarker,
                              bool caseSensitive = true, int startIndex = 0,
                              bool includeMarkers = false, bool orRest = false,
                              bool nested = false) const;
    KvString GetBetween(const wchar_t* startMarker, const wchar_t* endMarker) const;
    // Empties the array, then appends every range found, scanning on from the
    // end of the previous hit. True when any was found.
    bool GetAllBetween(KvStringArray& result, const wchar_t* startMarker,
                       const wchar_t* endMarker, bool caseSensitive = true, int startIndex = 0,
                       bool includeMarkers = false, bool nested = false) const;
    // Removes the first range (every range with everyRange), in one pass;
    // gives the number removed.
    int RemoveBetween(const wchar_t* startMarker, const wchar_t* endMarker,
                      bool caseSensitive = true, int startIndex = 0, bool includeMarkers = true,
                      bool everyRange = true);
    int RemoveAllBetween(const wchar_t* startMarker, const wchar_t* endMarker,
                         bool caseSensitive = true)
    {
        return RemoveBetween(startMarker, endMarker, caseSensitive, 0, true, true);
    }
    // Text from start up to the first c (included when asked); when absent
    // the rest from start or the empty text by wholeIfMissing.
    KvString GetUntilChar(wchar_t c, bool wholeIfMissing = true, bool includeChar = false,
                          int start = 0) const;
    KvString GetUntilOneOf(const wchar_t* set, bool wholeIfMissing = true,
                           bool includeChar = false, int start = 0) const;
    // Text after the last c (with it when asked); when absent the whole text
    // or the empty text by wholeIfMissing.
    KvString GetAfterLastChar(wchar_t c, bool wholeIfMissing = true,
                              bool includeChar = false) const;
    KvString GetAfterLastOneOf(const wchar_t* set, bool wholeIfMissing = true,
                               bool includeChar = false) const;
    // The next token at or after *position, runs of delimiters skipped;
    // *position becomes -1 after the last one.
    KvString Tokenize(const wchar_t* delimiters, int& position) const;
    // "\#" a digit, "\a" a letter, "\h" a hexadecimal digit, "\\" a
    // backslash; other characters match themselves. A null pattern matches
    // only the empty string.
    bool MatchesPattern(const wchar_t* pattern, bool caseSensitive = false) const;
    // Length within [minLength, maxLength] and every character a letter
    // (when allowed), a digit (when allowed) or one of extra.
    bool ConsistsOf(bool letters, bool digits, const wchar_t* extra, int minLength,
                    int maxLength) const;

    // --- substrings (indexes and counts clamped) ------------------------------
    KvString Mid(int index, int count) const;
    KvString MidFrom(int index) const;
    KvString Left(int count) const;
    KvString Right(int count) const;

    // --- editing -------------------------------------------------------------
    void DeleteFromStart(int count);
    void DeleteFromEnd(int count);
    void Delete(int index, int count);
    // index clamped to 0..length; gives the new length.
    int InsertText(int index, const wchar_t* text);
    int InsertChar(int index, wchar_t c);
    // Keeps the first position characters (removeChar) or position + 1.
    void TruncateAt(int position, bool removeChar);
    // Cuts at the first c at or after start (c dropped too with dropChar);
    // false when absent.
    bool TruncateAtChar(wchar_t c, bool dropChar = true, int start = 0);
    bool TruncateAtLastChar(wchar_t c, bool removeChar = true);
    // Removes everything before the first c (and c itself with includeChar);
    // false when absent.
    bool RemoveThroughChar(wchar_t c, bool includeChar = true);
    int ReplaceChar(wchar_t from, wchar_t to);
    // Every occurrence, left to right, without overlap; gives the count.
    int Replace(const wchar_t* from, const wchar_t* to);
    int ReplaceNoCase(const wchar_t* from, const wchar_t* to, int maxCount = INT_MAX);
    // One pass from the left: at each step the nearest occurrence of any find
    // text wins (the earlier pair at the same place). Without replacements
    // the found text itself is used. open/close, when given, wrap each
    // replacement. Gives the number of replacements.
    int ReplaceMany(const wchar_t* const* finds, const wchar_t* const* replacements,
                    int pairCount, bool caseSensitive = true, int maxCount = INT_MAX,
                    const wchar_t* open = nullptr, const wchar_t* close = nullptr);
    // CR LF, CR and LF by the replacement; with trim, breaks at both ends go
    // and a run of breaks gives one replacement.
    int ReplaceLineBreaks(bool trim, const wchar_t* replacement);
    int RemoveChar(wchar_t c);
    int RemoveChars(const wchar_t* set);
    // A non-empty string ends in exactly one c; an empty one stays empty.
    void EnsureSingleTrailingChar(wchar_t c);
    // A trailing " (n)" is raised by one, else " (1)" is appended; with
    // reset an existing number becomes 1.
    void IncrementNameNumber(bool reset = false);

    // --- case and white space ------------------------------------------------
    void MakeLower();
    void MakeUpper();
    // Mode 0: first letter of each word upper-cased; mode 1: words lower-cased
    // first, and words of the built-in list upper-cased whole.
    void MakeTitleCase(int mode = 1);
    void Trim();
    void TrimLeft();
    void TrimRight();
    void TrimChar(wchar_t c);
    void TrimLeftChar(wchar_t c);
    void TrimRightChar(wchar_t c);
    void TrimSet(const wchar_t* set);
    void TrimLeftSet(const wchar_t* set);
    void TrimRightSet(const wchar_t* set);

    // --- direct writing ------------------------------------------------------
    // A writable buffer of at least minChars characters; without exact the
    // capacity is rounded up to the next power of two (a multiple of 1048576
    // above that); with keepText it starts with the current text. The block
    // is not shared until ReleaseBuffer. Null when memory runs out.
    wchar_t* GetBuffer(int minChars, bool exact = false, bool keepText = true);
    // Ends the writing; length < 0 measures up to the terminating 0.
    void ReleaseBuffer(int length = -1);
    int GetCapacity() const { return (int)GetHeader()->capacity; }

    // --- conversions ----------------------------------------------------------
    // UTF-8 up to a zero byte (or bytes bytes); invalid input gives U+FFFD.
    void SetUTF8(const char* text);
    void SetUTF8(const char* text, int bytes);
    void SetUTF8Length(const char* text, int bytes) { SetUTF8(text, bytes); }
    // The same, but every byte of an ill-formed part is the Latin-1
    // character of its value (UTF8OrLatin1ToWide): text of unknown encoding.
    void SetUTF8OrLatin1(const char* text, int bytes);
    static KvString FromUTF8(const char* text);
    // Each byte one character; length -1 stops at a zero byte.
    void SetNarrow(const char* text, int length = -1, bool stopAtZero = true);
    // 16-bit units up to a zero unit (or count); surrogate pairs are joined,
    // lone surrogates give U+FFFD. With testBOM a leading FFFE (as read)
    // turns on swapping and either mark is skipped.
    void SetUTF16(const uint16_t* units, int count = -1, bool testBOM = false,
                  bool swap = false);
    // Takes the low 8 bits of each character as a byte and decodes them as UTF-8.
    void RedecodeUTF8();
    // Encoding kinds: 0 detect, 1 8-bit, 2 UTF-8 (no mark test), 3 UTF-16
    // (marks honoured, else little-endian), 4 UTF-16 little-endian, 5 UTF-8
    // with an optional mark. Decoding stops at the first zero character.
    bool SetFromBytes(const void* bytes, int64_t length, int encoding = 0);
    bool SetFromBuffer(const KvBuffer& buffer, int encoding = 0, int flags = 0);
    // Owned zero-terminated copies; each gives the length without the zero.
    int ToUTF8Buffer(KvCharBuffer& out) const;
    int ToLatin1Buffer(KvCharBuffer& out) const;
    int ToUTF16Buffer(KvUTF16Buffer& out) const;
    // The same handed to an owning pointer (as an array).
    int ToUTF8Buffer(KvOwnedPtr<char>& out) const;
    int ToLatin1Buffer(KvOwnedPtr<char>& out) const;
    int ToUTF16Buffer(KvOwnedPtr<uint16_t>& out) const;

    // --- base64 and GUIDs ----------------------------------------------------
    // Standard base64 with "=" padding, LF after every 64 characters when more
    // follow; a length below 1 gives the empty text.
    void SetBase64(const void* bytes, int length);
    // CR and LF skipped, other characters outside the alphabet count as zero
    // bits, "=" ends the data.
    bool DecodeBase64(KvBuffer& out) const;
    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; null makes a new random one.
    void SetGUID(const KvGUID* guid);
    // False (and a zero GUID) when the text spells none.
    bool ToGUID(KvGUID* guid) const;

    // --- files ----------------------------------------------------------------
    // Reads a local file or URL and decodes it by the encoding kind (see
    // SetFromBytes). The string is empty on failure; an empty path empties
    // it and succeeds.
    bool LoadFromFile(const KvString& path, int encoding = 0, int flags = 0);
    // Kinds: 1 8-bit, 2 UTF-8, 3 UTF-16 with its mark, 4 UTF-16 without,
    // 5 EF BB BF then UTF-8. The old file is replaced only by a complete new one.
    bool SaveToFile(const KvString& path, int encoding = 2) const;
    // The debug-string output does nothing on this platform.
    void DebugOutput(bool lineEnd = true) const;

    // --- numbers kept here -----------------------------------------------------
    // Unsigned digits in base 2..36, at least width of them; flag 1 lower-case.
    bool SetUInt(uint64_t value, int width = 0, int base = 10, int flags = 0);

    // --- text algorithms ---------------------------------------------------------
    // Formatting, numbers, escapes, URL and HTML forms, length-prefixed
    // tokens, word splitting and regular expressions, in the sections below.

    // --- printf-like formatting from typed argument records ---------------
    // Conversions: %s (text, KvString, 8-bit text, or a four-character code
    // from an integer), %S (8-bit text), %c, %d %i %u %x %X %o (with h l ll
    // I32 I64 q j z t), %p (FormatPointer form), %f %F %e %E %g %G, %%.
    // Flags - + space 0 #, width and precision (numbers or *). A conversion
    // past the record count takes no record and writes nothing; a null text
    // writes "(null)". %n is never honoured.
    void Format(const wchar_t* format, const KvFormatArg& a1 = KvFormatArg(),
                const KvFormatArg& a2 = KvFormatArg(), const KvFormatArg& a3 = KvFormatArg(),
                const KvFormatArg& a4 = KvFormatArg());
    void AppendFormat(const wchar_t* format, const KvFormatArg& a1 = KvFormatArg(),
                      const KvFormatArg& a2 = KvFormatArg(), const KvFormatArg& a3 = KvFormatArg(),
                      const KvFormatArg& a4 = KvFormatArg());
    static KvString MakeFormatted(const wchar_t* format, const KvFormatArg& a1 = KvFormatArg(),
                                  const KvFormatArg& a2 = KvFormatArg(),
                                  const KvFormatArg& a3 = KvFormatArg(),
                                  const KvFormatArg& a4 = KvFormatArg());
    // Up to twenty records. Records of type None end the list.
    void FormatMany(const wchar_t* format, const KvFormatArg& a1 = KvFormatArg(),
                    const KvFormatArg& a2 = KvFormatArg(), const KvFormatArg& a3 = KvFormatArg(),
                    const KvFormatArg& a4 = KvFormatArg(), const KvFormatArg& a5 = KvFormatArg(),
                    const KvFormatArg& a6 = KvFormatArg(), const KvFormatArg& a7 = KvFormatArg(),
                    const KvFormatArg& a8 = KvFormatArg(), const KvFormatArg& a9 = KvFormatArg(),
                    const KvFormatArg& a10 = KvFormatArg(), const KvFormatArg& a11 = KvFormatArg(),
                    const KvFormatArg& a12 = KvFormatArg(), const KvFormatArg& a13 = KvFormatArg(),
                    const KvFormatArg& a14 = KvFormatArg(), const KvFormatArg& a15 = KvFormatArg(),
                    const KvFormatArg& a16 = KvFormatArg(), const KvFormatArg& a17 = KvFormatArg(),
                    const KvFormatArg& a18 = KvFormatArg(), const KvFormatArg& a19 = KvFormatArg(),
                    const KvFormatArg& a20 = KvFormatArg());
    static KvString MakeFormattedMany(
        const wchar_t* format, const KvFormatArg& a1 = KvFormatArg(),
        const KvFormatArg& a2 = KvFormatArg(), const KvFormatArg& a3 = KvFormatArg(),
        const KvFormatArg& a4 = KvFormatArg(), const KvFormatArg& a5 = KvFormatArg(),
        const KvFormatArg& a6 = KvFormatArg(), const KvFormatArg& a7 = KvFormatArg(),
        const KvFormatArg& a8 = KvFormatArg(), const KvFormatArg& a9 = KvFormatArg(),
        const KvFormatArg& a10 = KvFormatArg(), const KvFormatArg& a11 = KvFormatArg(),
        const KvFormatArg& a12 = KvFormatArg(), const KvFormatArg& a13 = KvFormatArg(),
        const KvFormatArg& a14 = KvFormatArg(), const KvFormatArg& a15 = KvFormatArg(),
        const KvFormatArg& a16 = KvFormatArg(), const KvFormatArg& a17 = KvFormatArg(),
        const KvFormatArg& a18 = KvFormatArg(), const KvFormatArg& a19 = KvFormatArg(),
        const KvFormatArg& a20 = KvFormatArg());
    // Replaces the string by the format filled from count records (null
    // entries write nothing); never reads a record beyond count.
    void FormatArgs(const wchar_t* format, const KvFormatArg* const* args, int count);
    void AppendFormatArgs(const wchar_t* format, const KvFormatArg* const* args, int count);

    // --- integers -----------------------------------------------------------
    enum
    {
        IntLowerCase = 0x1,     // letters above 9 in lower case
        IntForcePlus = 0x2,     // "+" before values above 0
        IntHexPrefix = 0x4,     // "0x" in base 16
        IntThousands = 0x8,     // group separator every three digits
        IntOrdinal = 0x10       // English ordinal suffix by the last digit
    };
    // Writes the value at *position in buffer (not terminated): "-" for
    // negatives, then the digits zero-padded to minDigits. Writes nothing and
    // returns false unless at least 8 cells are free and the whole text fits
    // in the capacity; base must be 2..36. Flags: IntLowerCase, IntForcePlus,
    // IntHexPrefix.
    static bool FormatIntDigits(wchar_t* buffer, int capacity, int* position, int64_t value,
                                int minDigits, int base, int flags);
    // The "%p" text: upper-case hexadecimal, 16 digits, no prefix.
    void FormatPointer(const void* pointer);
    // Integer text in radix 2..36 with at least minDigits digits; see the Int*
    // flags. An unusable radix empties the string and gives false.
    bool SetInt(int value, int minDigits = 0, int radix = 10, int flags = 0);
    bool SetInt64(int64_t value, int minDigits = 0, int radix = 10, int flags = 0);

    // --- doubles ------------------------------------------------------------
    enum
    {
        DoublePointMark = 0x1   // always "." instead of the locale's mark
    };
    // decimals -1 (or above 16): as many as the value needs, at most 16.
    // Otherwise rounded to that many; fixed pads with zeros to exactly that
    // many, else trailing zeros are dropped (no mark for a whole number).
    void SetDouble(double value, int decimals = -1, bool fixed = false, int minIntDigits = 0,
                   int flags = 0);
    void SetNumber(double value, int decimals = -1, bool fixed = false, int flags = 0);
    // The number at the start of text: blanks and "+" skipped, "-" (or
    // U+2012) negates, digits with one decimal mark ("." or, with
    // acceptComma, "," too), an exponent after "e"/"E". Reads at most length
    // characters (-1: to the end). *end receives the index after the number
    // (0 when there is none). 0 when there is no number.
    static double ParseDouble(const wchar_t* text, int* end = nullptr, bool acceptComma = false,
                              int length = -1);
    // Leading decimal integer (white space and a sign allowed); saturates at
    // the 32-bit range.
    int ToInt() const;
    // The same in 64 bits.
    int64_t ToInt64() const;
    // Hexadecimal digits after white space, a sign and an optional "0x";
    // 0 when there are none; saturates when too long.
    uint32_t HexToUInt() const;
    uint64_t HexToUInt64() const;
    static uint32_t HexToUInt(const wchar_t* text);
    static uint64_t HexToUInt64(const wchar_t* text);

    // --- escapes ------------------------------------------------------------
    enum
    {
        XmlApostrophe = 0x4,     // ' as &apos;
        XmlQuote = 0x8,          // " as &quot;
        XmlControls = 0x10,      // controls below 32 but tab, LF, CR as &#xNN;
        XmlControlsAsQuery = 0x20 // ... as "?" (character 1 still as &#x1;)
    };
    // & < > always; the rest by the mode bits above.
    void EscapeXML(int mode);
    // Each character of set becomes esc + a letter (CR r, LF n, TAB t, NUL 0)
    // or esc + itself; esc itself is doubled.
    void EscapeChars(const wchar_t* set, wchar_t esc);
    // esc + next character become one (r, n, t, 0 decoded, others as they
    // are); an esc at the very end stays.
    void UnescapeChars(wchar_t esc);
    // First index at or after start holding ch not directly preceded by esc;
    // the last character is never considered; -1 when none.
    int FindUnescapedChar(wchar_t ch, wchar_t esc, int start = 0) const;
    static int FindUnescapedChar(const wchar_t* text, wchar_t ch, wchar_t esc, int start = 0);

    // --- URL and HTML forms -------------------------------------------------
    // Percent-encodes everything but A-Z a-z 0-9 - . _ ~ as the UTF-8 bytes of
    // the character, each esc + two upper-case hexadecimal digits.
    void EncodeURL(wchar_t esc = L'%');
    // esc + two hexadecimal digits become that byte; protect copies up to
    // three hexadecimal digits after a decoded esc unchanged (else the decoded
    // esc may start a further escape); plusAsBlank turns "+" into " ". When a
    // decoded byte is 0x80 or above, the result is read again as UTF-8.
    void DecodeURL(wchar_t esc = L'%', bool protect = false, bool plusAsBlank = false);
    // Named entities of the built-in table and &#decimal; / &#xhex; references.
    // A reference outside Unicode, a surrogate or 0 gives U+FFFD.
    void DecodeHTMLEntities();

    // --- length-prefixed tokens "(n:text)" -------------------------------------
    static void AppendToken(KvString& target, const wchar_t* text);
    static void AppendTokenInt(KvString& target, int value);
    // Reads the token at *position; on success stores its text, moves
    // *position past it and gives true. Otherwise stores def (null: empty),
    // leaves *position and gives false.
    static bool ReadToken(const wchar_t* text, int* position, KvString& out,
                          const wchar_t* def = nullptr);
    static int ReadTokenInt(const wchar_t* text, int* position, int def);
    // Starts with "(", one or more digits and ":".
    static bool IsTokenText(const wchar_t* text);
    // The first token of the string (def when it starts with none); remove
    // drops it from the string.
    KvString TakeToken(const wchar_t* def, bool remove);
    int TakeTokenInt(int def, bool remove);

    // --- token replacement ----------------------------------------------------
    class IKvStringTokenReplaceCallback
    {
    public:
        virtual ~IKvStringTokenReplaceCallback() {}
        // replacement arrives preset to the whole token as written.
        virtual void ReplaceToken(const KvString& name, KvString& replacement,
                                  intptr_t userValue) = 0;
    };
    // Replaces every open + name + close token by what the callback leaves;
    // tokens nest and the innermost goes first; an open text directly after
    // esc (when not 0) is plain text; an unclosed open text stays. False only
    // without a callback.
    bool ReplaceTokens(const wchar_t* open, const wchar_t* close,
                       IKvStringTokenReplaceCallback* callback, wchar_t esc = 0,
                       intptr_t userValue = 0);

    // --- words ------------------------------------------------------------------
    enum
    {
        WordKindSpace = 1,
        WordKindWord = 2,
        WordKindDigits = 3,
        WordKindOther = 4
    };
    enum
    {
        WordReaderLetters = 0,  // letters only
        WordReaderWords = 1     // letters, and apostrophes between letters
    };
    // Cuts text into runs from left to right: white space (WordKindSpace,
    // left out with dropWhiteSpace), the reader's word characters
    // (WordKindWord), decimal digits (WordKindDigits), else one character
    // alone (WordKindOther). Both arrays are emptied first.
    static void SplitIntoWords(const wchar_t* text, KvStringArray& words, KvNumberArray<int>& kinds,
                               bool dropWhiteSpace, int reader = WordReaderLetters);
    // The whole run around position of the reader's word characters
    // (*kind WordKindWord), else of digits (WordKindDigits), else empty with
    // *kind 0; *start receives the run's first index.
    static KvString ReadLeadingRun(const wchar_t* text, int position, int* kind, int* start,
                                   int reader = WordReaderWords);

    // --- regular expressions (ECMAScript-style syntax) --------------------------
    // True when the whole string matches; false also for a bad pattern.
    bool RegexMatch(const wchar_t* pattern, bool caseSensitive = true) const;
    // Index of the first match at or after start (its length in *length);
    // -1 when none, -2 for a bad pattern.
    int RegexSearch(const wchar_t* pattern, int start = 0, int* length = nullptr,
                    bool caseSensitive = true) const;
    // Replaces every match ("$&", "$1".. in the replacement); the number of
    // replacements, -1 for a bad pattern (the string then is unchanged).
    int RegexReplace(const wchar_t* pattern, const wchar_t* replacement,
                     bool caseSensitive = true);

private:
    KvStringHeader* GetHeader() const { return reinterpret_cast<KvStringHeader*>(m_pch) - 1; }
    // Makes the block unshared with room for capacity characters; keeps the
    // first keep characters. False when memory runs out.
    bool PrepareWrite(int capacity, int keep);
    void SetLengthInternal(int length);
    // Gives back the unused capacity of an unshared block when it is large.
    void ShrinkBuffer();
    void SetUTF8Impl(const char* text, int bytes, bool latin1);
    void Release();
    void Adopt(KvStringHeader* header);
    int ReplaceImpl(const wchar_t* from, const wchar_t* to, bool caseSensitive, int maxCount);
    void TrimImpl(bool left, bool right, int mode, wchar_t c, const wchar_t* set);
    int FindImpl(const wchar_t* text, int start, bool caseSensitive) const;

    wchar_t* m_pch;

    friend class KvStringGlobals;
    friend class KvStringArena;
};

static_assert(sizeof(KvString) == sizeof(void*), "a string is one pointer");

bool operator==(const KvString& a, const KvString& b);
bool operator==(const KvString& a, const wchar_t* b);
bool operator==(const wchar_t* a, const KvString& b);
bool operator!=(const KvString& a, const KvString& b);
bool operator!=(const KvString& a, const wchar_t* b);
bool operator!=(const wchar_t* a, const KvString& b);
bool operator<(const KvString& a, const KvString& b);

KvString operator+(const KvString& a, const KvString& b);
KvString operator+(const KvString& a, const wchar_t* b);
KvString operator+(const wchar_t* a, const KvString& b);
KvString operator+(const KvString& a, wchar_t c);

// Temporary zero-terminated UTF-8 copy of a text for calls that take 8-bit text.
class KvUTF8Text
{
public:
    explicit KvUTF8Text(const wchar_t* text);
    explicit KvUTF8Text(const KvString& text);
    ~KvUTF8Text();
    KvUTF8Text(const KvUTF8Text&) = delete;
    KvUTF8Text& operator=(const KvUTF8Text&) = delete;

    operator const char*() const { return m_text; }
    const char* GetText() const { return m_text; }
    int GetLength() const { return m_length; }

private:
    void Init(const wchar_t* text, int count);

    char* m_text;
    int m_length;
    char m_small[64];
};

// The text of a signed 32-bit value in the radix with at least minDigits digits.
KvString KvStringFromInt(int value, int minDigits = 0, int radix = 10, int flags = 0);

// Loader behind KvString::LoadFromFile, filled in by the file-loading
// subsystem: replaces bytes by the resource's contents and answers whether
// that worked. While empty, KvBuffer::LoadFile reads local files.
extern bool (*g_pfnKvLoadTextResource)(const KvString& path, KvBuffer& bytes);
// Reads the bytes of a file or URL as KvString::LoadFromFile does, through
// that loader when one is installed.
bool KvLoadTextBytes(const KvString& path, KvBuffer& bytes);
