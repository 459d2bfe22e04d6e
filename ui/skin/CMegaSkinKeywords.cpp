#include "ui/skin/CMegaSkinKeywords.h"

namespace {

// Replacements may hold further keywords, so a few lines of keywords could
// grow a text without end; a replacement that would grow it past this
// length is left out.
const int64_t kMaxReplacedLength = 65536;

int64_t CountOccurrences(const KvString& text, const KvString& keyword)
{
    int64_t count = 0;
    for (int at = text.Find(keyword); at >= 0; at = text.Find(keyword, at + keyword.GetLength()))
        ++count;
    return count;
}

} // namespace

MEGA_SKIN_KEYWORD* CMegaSkinKeywords::Add(const KvString& keyword)
{
    MEGA_SKIN_KEYWORD* record = new MEGA_SKIN_KEYWORD();
    record->keyword = keyword;
    m_keywords.Add(record);
    return record;
}

KvString CMegaSkinKeywords::Replace(const KvString& text) const
{
    KvString result(text);
    for (int i = 0; i < m_keywords.GetCount(); ++i)
    {
        const MEGA_SKIN_KEYWORD* record = m_keywords[i];
        // An empty keyword would match everywhere.
        if (record->keyword.IsEmpty() || result.Find(record->keyword) < 0)
            continue;
        const KvString* replacement = nullptr;
        if (!m_selected.IsEmpty())
            replacement = record->variants.Find(m_selected);
        if (!replacement)
            replacement = record->variants.Find(L"Default");
        const KvString with = replacement ? *replacement : KvString();
        const int64_t grown = int64_t(result.GetLength()) + CountOccurrences(result, record->keyword) *
                                                                (int64_t(with.GetLength()) - record->keyword.GetLength());
        if (grown > kMaxReplacedLength && grown > result.GetLength())
            continue;
        result.Replace(record->keyword, with);
    }
    return result;
}
