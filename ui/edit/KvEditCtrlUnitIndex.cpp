#include "ui/edit/KvEditCtrlUnitIndex.h"

#include "ui/edit/KvEditCtrlMarkupReader.h"

#include <cwchar>

namespace {

// How far past its own end a unit's reading looks: a lone "&" is told from
// an entity by the five characters after it.
const int kLookahead = 5;

bool IsStop(const wchar_t* text, const KvEditCtrlUnitScan& unit, bool passFieldEnd)
{
    if (unit.ch != 0)
        return true;
    return !passFieldEnd && unit.kind == KvEditCtrlUnitScan::EndTag && unit.IsNamed(text, L"f");
}

int CommonPrefix(const KvString& a, const KvString& b)
{
    const int n = a.GetLength() < b.GetLength() ? a.GetLength() : b.GetLength();
    const wchar_t* pa = a.GetString();
    const wchar_t* pb = b.GetString();
    const int chunk = 4096;
    int i = 0;
    while (i + chunk <= n && wmemcmp(pa + i, pb + i, chunk) == 0)
        i += chunk;
    while (i < n && pa[i] == pb[i])
        ++i;
    return i;
}

}  // namespace

int KvEditCtrlUnitIndex::NextStop(const KvString& text, int offset, bool passFieldEnd)
{
    const wchar_t* chars = text.GetString();
    const int length = text.GetLength();
    if (offset < 0)
        offset = 0;
    if (offset >= length)
        return length;
    KvEditCtrlUnitScan unit;
    KvEditCtrlScanUnit(chars, length, offset, true, &unit);
    int position = unit.end;
    while (position < length)
    {
        KvEditCtrlScanUnit(chars, length, position, true, &unit);
        if (IsStop(chars, unit, passFieldEnd))
            break;
        position = unit.end;
    }
    return position;
}

void KvEditCtrlUnitIndex::Sync(const KvString& text)
{
    if (text.GetString() == m_text.GetString())
        return;
    // A boundary stays one when nothing in front of it, nor in the few
    // characters its last unit looked at beyond it, has changed.
    const int same = CommonPrefix(m_text, text);
    int keep = 0;
    while (keep < m_marks.GetCount() && m_marks[keep] + kLookahead <= same)
        ++keep;
    m_marks.SetSize(keep);
    m_text = text;
}

int KvEditCtrlUnitIndex::PreviousStop(const KvString& text, int offset, bool passFieldEnd)
{
    const int length = text.GetLength();
    if (offset <= 0)
        return 0;
    if (offset > length)
        return length;
    Sync(text);
    const wchar_t* chars = text.GetString();
    // The last mark before the offset.
    int index = m_marks.GetCount() - 1;
    while (index >= 0 && m_marks[index] >= offset)
        --index;
    int limit = offset;
    for (;;)
    {
        const int from = index >= 0 ? m_marks[index] : 0;
        int best = -1;
        int insertAt = index + 1;
        int nextMark = from + MarkSpacing;
        KvEditCtrlUnitScan unit;
        for (int position = from; position < limit;)
        {
            KvEditCtrlScanUnit(chars, length, position, true, &unit);
            if (IsStop(chars, unit, passFieldEnd))
                best = position;
            position = unit.end;
            if (position >= nextMark && position < length)
            {
                if (insertAt >= m_marks.GetCount() || m_marks[insertAt] > position)
                    m_marks.InsertAt(insertAt, position);
                ++insertAt;
                nextMark = position + MarkSpacing;
            }
        }
        if (best >= 0)
            return best;
        // Nothing but hidden units since that mark: look further back.
        if (from == 0)
            return 0;
        limit = from;
        --index;
    }
}
