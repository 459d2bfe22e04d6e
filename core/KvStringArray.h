// Arrays of strings: find, join, split, sort and de-duplication; and the form
// that keeps every text once.
#pragma once

#include "core/KvArray.h"
#include "core/KvMap.h"
#include "core/KvString.h"

#include <cstdint>
#include <unordered_map>

// The comparison Sort mode 1 uses; the string service installs it. While
// null, texts compare without regard to case.
extern int (*g_pfnKvStringCompare)(const KvString& a, const KvString& b);
// The comparison Sort mode 4 starts from (backslashes then sort before every
// other character); falls back to g_pfnKvStringCompare.
extern int (*g_pfnKvStringCompareForSort)(const KvString& a, const KvString& b);

class KvStringArray : public KvArray<KvString>
{
public:
    explicit KvStringArray(int growBy = -1) : KvArray<KvString>(growBy) {}
    KvStringArray(const KvStringArray& other) : KvArray<KvString>(other) {}
    KvStringArray& operator=(const KvStringArray& other)
    {
        Copy(other);
        return *this;
    }

    using KvArray<KvString>::Add;
    using KvArray<KvString>::InsertAt;
    using KvArray<KvString>::Sort;

    // Appends a copy; the new index (-1 when the storage cannot grow).
    int Add(const wchar_t* text) { return KvArray<KvString>::Add(KvString(text)); }
    // Inserts a copy at index, clamped to 0..count.
    bool InsertAt(int index, const wchar_t* text) { return KvArray<KvString>::InsertAt(index, KvString(text)); }
    // Appends copies of every element of another array.
    void Append(const KvStringArray& other);
    bool Copy(const KvStringArray& other) { return KvArray<KvString>::Copy(other); }
    // Nothing when index is negative or count below 1; else RemoveAt.
    void SafeRemoveAt(int index, int count = 1);
    // Arguments 1 .. argc-1 of a command line, read as UTF-8.
    void SetFromCommandLine(int argc, const char* const* argv);

    // --- searching ------------------------------------------------------------
    // First element equal to the text (whole) or containing it; -1 when none.
    // A null text counts as empty.
    int Find(const wchar_t* text, bool caseSensitive = true, bool whole = true) const;
    // With prefix, the first element that begins with the text.
    int FindEx(const wchar_t* text, bool caseSensitive, bool whole, bool prefix) const;
    bool Contains(const wchar_t* text, bool caseSensitive = true) const
    {
        return Find(text, caseSensitive, true) != -1;
    }
    // Neighbours in order by the Sort comparison of the mode.
    bool IsSorted(int mode = 1, bool ascending = true) const;
    // The element holding a character offset of the joined elements (no
    // delimiters) and the offset inside it; -1 when none.
    int GetIndexFromOffset(int offset, int* offsetInside) const;

    // --- joining and splitting -------------------------------------------------
    // count elements from first (-1: all) with the delimiter between them.
    // stoppedEarly, when given, tells whether elements after them were left out.
    KvString Join(const wchar_t* delimiter, int first = 0, int count = -1,
                  bool* stoppedEarly = nullptr) const;
    KvString JoinByChar(wchar_t c) const;
    // Replaces the contents by the pieces of text between delimiters. An
    // empty piece before a leading delimiter or between two delimiters
    // counts; a delimiter at the very end adds none. An empty text gives one
    // empty piece, or none with skipEmptyText. With trim, white space is
    // dropped at both ends of every piece and skipped after each delimiter.
    void Split(const wchar_t* text, const wchar_t* delimiter, bool trim = false,
               bool skipEmptyText = false);
    // The same without trimming; itemLimit > 0 caps the pieces (the last one
    // holds the rest of the text).
    void Split(const wchar_t* text, const wchar_t* delimiter, int itemLimit, bool skipEmptyText);
    // Split, appending to the contents.
    void AppendSplit(const wchar_t* text, const wchar_t* delimiter, bool trim = false,
                     bool skipEmptyText = false);
    // Split at one character; an empty text gives no piece.
    void SplitByChar(const wchar_t* text, wchar_t c);

    // --- editing -----------------------------------------------------------------
    // Removes later elements equal (ignoring case) to an earlier one.
    void RemoveDuplicates();
    // Removes every element equal to the text, from the end; gives the count.
    int RemoveString(const wchar_t* text, bool caseSensitive = true);
    // Replaces every element equal to the text; gives the count.
    int ReplaceElements(const wchar_t* text, const wchar_t* replacement, bool caseSensitive = true);
    // Ascending; mode 1 the string service's comparison, mode 4 the same with
    // backslashes first. Other modes compare exactly.
    void Sort(int mode = 1);

    // --- token text ----------------------------------------------------------------
    // The version token 1, the count, then every element as a token.
    KvString ToTokenText() const;
    // Clears the array and reads it back; false when the version is not 1 or
    // the text ends early (the elements read so far stay).
    bool FromTokenText(const wchar_t* text);

private:
    // Appends the pieces; text and delimiter are copies, so they may come
    // from this array's own elements.
    void SplitImpl(const KvString& text, const KvString& delimiter, bool trim, bool skipEmptyText,
                   int itemLimit);
};

// Texts kept once each: an array in insertion order plus an index from the
// texts' 64-bit hashes (folded unless exact) to their places. Texts whose
// hashes are equal are told apart by comparing them.
class KvUniqueStringArray
{
public:
    explicit KvUniqueStringArray(bool caseSensitive = false) : m_bExact(caseSensitive) {}

    // Appends the text unless it is there; the index of the new element, or
    // -1 when it was there already.
    int Add(const wchar_t* text);
    bool Contains(const wchar_t* text) const { return Find(text) >= 0; }
    // Index of the element, -1 when absent.
    int Find(const wchar_t* text) const;
    void RemoveAt(int index, int count = 1);
    void RemoveAll(bool freeStorage = true);

    int GetCount() const { return m_array.GetCount(); }
    bool IsEmpty() const { return m_array.IsEmpty(); }
    const KvString& GetAt(int index) const { return m_array.GetAt(index); }
    const KvString& operator[](int index) const { return m_array.GetAt(index); }
    const KvStringArray& GetArray() const { return m_array; }

private:
    int Find(const wchar_t* text, uint64_t hash) const;

    KvStringArray m_array;
    std::unordered_multimap<uint64_t, int> m_index;
    bool m_bExact;
};
