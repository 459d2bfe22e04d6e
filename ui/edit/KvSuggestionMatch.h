// The edit field's candidate texts folded once (accents stripped and case
// folded as the string service's find compares them), so that a keystroke
// searches one folded text for the words typed instead of folding every
// candidate again. What it finds is what the string service's Find finds.
#pragma once

#include "core/KvString.h"
#include "core/KvStringArray.h"

#include <cstring>
#include <cwchar>
#include <vector>

class KvFoldedCandidates
{
public:
    // Folds the texts under the comparison bits of mode (CStringHelper's
    // CompareFoldCase and CompareStripAccents), unless it holds the same
    // texts folded the same way already.
    void Prepare(const KvStringArray& texts, int mode);
    int GetCount() const { return int(m_starts.size()); }
    // The characters the string service reads of text i (up to a zero).
    int GetLength(int i) const { return m_offsets[i + 1] - m_offsets[i] - 1; }
    // The leading characters Find skips with CompareSkipPunctuation.
    int GetSkipped(int i) const { return m_starts[i]; }
    // How many times Prepare had to fold (for tests).
    int GetFoldCount() const { return m_folds; }

    // The pattern as the texts are folded, after the leading characters
    // that are skipped when skipPunctuation.
    std::vector<wchar_t> FoldPattern(const wchar_t* pattern, bool skipPunctuation) const;

    // CStringHelper::Find of a folded pattern in text i from the first
    // character Find considers; with wordEnd only where the match ends the
    // text or is followed by white space. -1 when absent or empty.
    int Find(int i, const std::vector<wchar_t>& pattern, bool skipPunctuation, bool wordEnd) const;

    // Calls found (text index, position) with the first match of a folded
    // pattern in each text that has one, in the order of the texts, until
    // it answers false.
    template <typename Found>
    void ForEachFirstMatch(const std::vector<wchar_t>& pattern, bool skipPunctuation, Found found) const
    {
        if (!m_narrow)
        {
            ForEachFirstMatchIn(m_wide.data(), m_wide.size(), pattern.data(), pattern.size(), skipPunctuation, found);
            return;
        }
        // Texts folded into single bytes only hold patterns that fold so.
        std::vector<unsigned char> bytes;
        for (wchar_t c : pattern)
        {
            if (uint32_t(c) > 0xFF)
                return;
            bytes.push_back((unsigned char)c);
        }
        ForEachFirstMatchIn(m_bytes.data(), m_bytes.size(), bytes.data(), bytes.size(), skipPunctuation, found);
    }

private:
    bool HoldsSame(const KvStringArray& texts);
    wchar_t FoldedAt(int i, int position) const
    {
        const size_t at = size_t(m_offsets[i] + position);
        return m_narrow ? wchar_t(m_bytes[at]) : m_wide[at];
    }

    static const unsigned char* FindChar(const unsigned char* text, unsigned char c, size_t count)
    {
        return static_cast<const unsigned char*>(memchr(text, c, count));
    }
    static const wchar_t* FindChar(const wchar_t* text, wchar_t c, size_t count) { return wmemchr(text, c, count); }
    static bool Same(const unsigned char* a, const unsigned char* b, size_t count) { return memcmp(a, b, count) == 0; }
    static bool Same(const wchar_t* a, const wchar_t* b, size_t count) { return wmemcmp(a, b, count) == 0; }

    template <typename Char, typename Found>
    void ForEachFirstMatchIn(const Char* base, size_t total, const Char* pattern, size_t length, bool skipPunctuation,
                             Found found) const;

    KvStringArray m_texts;  // what was folded (sharing the blocks)
    int m_mode = -1;
    // Every text folded, each followed by a zero: in single bytes when every
    // folded character fits one (a quarter of the memory to read), else wide.
    bool m_narrow = false;
    std::vector<unsigned char> m_bytes;
    std::vector<wchar_t> m_wide;
    std::vector<int> m_offsets;  // where each text starts; one more for the end
    std::vector<int> m_starts;   // leading skipped characters of each text
    int m_folds = 0;
};

template <typename Char, typename Found>
void KvFoldedCandidates::ForEachFirstMatchIn(const Char* base, size_t total, const Char* pattern, size_t length,
                                             bool skipPunctuation, Found found) const
{
    if (length == 0)
        return;
    size_t at = 0;
    int text = 0;
    // No text holds a zero, so no match runs from one text into the next.
    while (at + length <= total)
    {
        const Char* hit = FindChar(base + at, pattern[0], total - at - length + 1);
        if (!hit)
            return;
        const size_t h = size_t(hit - base);
        if (Same(hit + 1, pattern + 1, length - 1))
        {
            while (size_t(m_offsets[text + 1]) <= h)
                ++text;
            const int position = int(h - size_t(m_offsets[text]));
            if (!skipPunctuation || position >= m_starts[text])
            {
                if (!found(text, position))
                    return;
                at = size_t(m_offsets[text + 1]);
                continue;
            }
        }
        at = h + 1;
    }
}
