/*
 * Folds a list of texts once into one contiguous buffer and searches that buffer for patterns
 * folded the same way. Prepare must run first: it sets the mode that FoldPattern uses and the
 * offsets and skip counts that Find reads. Folding maps one character to one, so a position in the
 * folded text is also the position in the original.
 */
#include "ui/edit/KvSuggestionMatch.h"

#include "core/CStringHelper.h"
#include "core/KvStringGlobals.h"

#include <cwchar>

namespace {

const int kModeBits = CStringHelper::CompareFoldCase | CStringHelper::CompareStripAccents;

// The text as the string service reads it: up to its first zero.
int ReadLength(const KvString& text)
{
    return int(wcslen(text.GetString()));
}

}  // namespace

bool KvFoldedCandidates::HoldsSame(const KvStringArray& texts)
{
    // An equal text in a different block is swapped in for the held one, so the next call can pass
    // on the pointer comparison alone.
    if (texts.GetCount() != m_texts.GetCount())
        return false;
    for (int i = 0; i < texts.GetCount(); ++i)
    {
        const KvString& text = texts[i];
        KvString& held = m_texts[i];
        if (text.GetString() == held.GetString())
            continue;
        // A copy of the same text (a field that makes its list anew).
        if (text.GetLength() != held.GetLength() ||
            wmemcmp(text.GetString(), held.GetString(), size_t(text.GetLength())) != 0)
            return false;
        held = text;
    }
    return true;
}

void KvFoldedCandidates::Prepare(const KvStringArray& texts, int mode)
{
    // Dropping the other flags keeps a change in them from forcing a new fold.
    mode &= kModeBits;
    if (mode == m_mode && HoldsSame(texts))
        return;
    ++m_folds;
    m_mode = mode;
    m_texts = texts;
    const int count = texts.GetCount();
    size_t total = 0;
    for (int i = 0; i < count; ++i)
        total += size_t(ReadLength(texts[i])) + 1;
    m_wide.resize(total);
    // The extra entry lets a length come from two neighbours: "ab" and "c" give offsets 0, 3, 5,
    // so lengths 2 and 1 without the zeros.
    m_offsets.resize(size_t(count) + 1);
    m_starts.resize(size_t(count));
    // The fold of the first 256 characters, looked up instead of asked for.
    wchar_t low[256];
    for (int c = 0; c < 256; ++c)
        low[c] = CStringHelper::SortChar(wchar_t(c), mode);
    size_t at = 0;
    wchar_t widest = 0;
    for (int i = 0; i < count; ++i)
    {
        const wchar_t* text = texts[i].GetString();
        const int length = ReadLength(texts[i]);
        m_offsets[i] = int(at);
        int skipped = 0;
        // Counted on the unfolded text; a text of nothing but ignored characters is skipped whole.
        while (skipped < length && CStringHelper::IsIgnoredLeadingChar(text[skipped]))
            ++skipped;
        m_starts[i] = skipped;
        for (int k = 0; k < length; ++k)
        {
            const wchar_t c = uint32_t(text[k]) < 256 ? low[text[k]] : CStringHelper::SortChar(text[k], mode);
            m_wide[at++] = c;
            if (uint32_t(c) > uint32_t(widest))
                widest = c;
        }
        m_wide[at++] = 0;
    }
    m_offsets[count] = int(at);
    // One wide character decides for all texts: a widest of 0xE9 packs into bytes, 0x142 keeps
    // everything wide.
    m_narrow = uint32_t(widest) <= 0xFF;
    if (m_narrow)
    {
        m_bytes.assign(m_wide.begin(), m_wide.end());
        // Swapping with an empty vector releases the memory, so only the buffer m_narrow selects
        // stays allocated.
        std::vector<wchar_t>().swap(m_wide);
    }
    else
    {
        std::vector<unsigned char>().swap(m_bytes);
    }
}

std::vector<wchar_t> KvFoldedCandidates::FoldPattern(const wchar_t* pattern, bool skipPunctuation) const
{
    std::vector<wchar_t> folded;
    // Null, or a pattern wholly skipped, gives an empty result, which Find answers with -1.
    if (!pattern)
        return folded;
    if (skipPunctuation)
    {
        while (*pattern && CStringHelper::IsIgnoredLeadingChar(*pattern))
            ++pattern;
    }
    for (; *pattern; ++pattern)
        folded.push_back(CStringHelper::SortChar(*pattern, m_mode));
    return folded;
}

int KvFoldedCandidates::Find(int i, const std::vector<wchar_t>& pattern, bool skipPunctuation, bool wordEnd) const
{
    const int length = int(pattern.size());
    const int textLength = GetLength(i);
    if (length == 0)
        return -1;
    const wchar_t* text = m_texts[i].GetString();
    for (int pos = skipPunctuation ? m_starts[i] : 0; pos + length <= textLength; ++pos)
    {
        const int end = pos + length;
        // The following character is read from the unfolded text. For "car" in "cart car",
        // position 0 fails on the t and position 5 succeeds at the end of the text.
        if (wordEnd && end != textLength && !KvIsSpaceChar(text[end]))
            continue;
        int k = 0;
        while (k < length && FoldedAt(i, pos + k) == pattern[size_t(k)])
            ++k;
        if (k == length)
            return pos;
    }
    return -1;
}
