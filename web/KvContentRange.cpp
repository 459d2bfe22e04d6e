/*
 * Splits the header at its slash and dash and stores the parts only after every check has passed,
 * so a refused header leaves all three fields at -1.
 */
#include "web/KvContentRange.h"

bool KvParseByteCount(const KvString& text, int64_t& value)
{
    // Eighteen digits stay below 10^18, which int64_t holds, so the multiply-and-add below cannot
    // overflow.
    if (text.IsEmpty() || text.GetLength() > 18)
        return false;
    int64_t v = 0;
    for (int i = 0; i < text.GetLength(); ++i)
    {
        const wchar_t c = text[i];
        if (c < L'0' || c > L'9')
            return false;
        v = v * 10 + (c - L'0');
    }
    value = v;
    return true;
}

bool KvContentRange::Parse(const KvString& header)
{
    first = last = total = -1;
    KvString text(header);
    text.Trim();
    if (!text.StartsWith(L"bytes ", true))
        return false;
    KvString value(text.GetString() + 6);
    value.Trim();
    const int slash = value.Find(L'/');
    if (slash < 0)
        return false;
    const KvString range(value.GetString(), slash);
    const KvString size(value.GetString() + slash + 1);
    int64_t count = -1;
    if (size != L"*" && !KvParseByteCount(size, count))
        return false;
    if (range != L"*")
    {
        const int dash = range.Find(L'-');
        int64_t from = -1;
        int64_t to = -1;
        // A known total bounds the last index: 0-99/100 passes, 0-100/100 is refused. With "*" as
        // the total, count is still -1 and the bound is skipped.
        if (dash <= 0 || !KvParseByteCount(KvString(range.GetString(), dash), from) ||
            !KvParseByteCount(KvString(range.GetString() + dash + 1), to) || to < from ||
            (count >= 0 && to >= count))
            return false;
        first = from;
        last = to;
    }
    total = count;
    return true;
}
