// The list-edit values, their KVLD and plain texts, the merge and the recent
// values.
#include "ui/report/KvListEditData.h"

#include "core/CStringHelper.h"
#include "ui/window/KvMenuGlobalState.h"

namespace
{

// Holds the values of a list edit as texts with states, converts them to tagged or plain text and
// back, and exchanges them with the string lists of single objects. A merge runs as Begin, one
// AddSource per object, then End: the sources append new texts as unchecked, count their holders
// and watch the order, and End turns the counts into states. ApplyTo writes such a model into one
// object's list, where a grayed value is neither added nor removed. The recent values are kept
// apart from the models, in the menu code's global state.
const wchar_t* const KvldTag = L"KVLD";

int CompareTexts(const wchar_t* a, const wchar_t* b)
{
    return CStringHelper::GetCurrent()->CompareForSort(a, b);
}

// Before the first element that sorts after the text; the count when none.
int SortedInsertIndex(const KvStringArray& list, const wchar_t* text)
{
    // A text that compares equal to one in the list lands behind it. For {Blues, Rock} and "Jazz",
    // Rock at 1 is the first to sort later, so the result is 1.
    for (int i = 0; i < list.GetCount(); ++i)
    {
        if (CompareTexts(list[i], text) > 0)
            return i;
    }
    return list.GetCount();
}

}  // namespace

int KvListEditData::Compare(const KvListEditDataValue* a, const KvListEditDataValue* b)
{
    return CompareTexts(a->text, b->text);
}

void KvListEditData::Clear()
{
    values.RemoveAll(true);
    ordered = true;
}

int KvListEditData::Append(const KvListEditDataValue& value)
{
    return values.Add(value);
}

int KvListEditData::Append(const wchar_t* text, int state)
{
    KvListEditDataValue value;
    value.text = KvString(text ? text : L"");
    value.state = state;
    return values.Add(value);
}

// A null text is looked up as the empty text. With skipUnchecked the search goes on past an
// unchecked match, so a later value of the same text can still be found.
int KvListEditData::Find(const wchar_t* text, bool skipUnchecked) const
{
    for (int i = 0; i < values.GetCount(); ++i)
    {
        const KvListEditDataValue& value = values[i];
        if (skipUnchecked && value.state == KvListEditDataValue::Unchecked)
            continue;
        if (value.text.CompareNoCase(text ? text : L"") == 0)
            return i;
    }
    return -1;
}

bool KvListEditData::IsSorted()
{
    // Starts at the second value, so a list of none or one is sorted; equal neighbours count as in
    // order.
    for (int i = 1; i < values.GetCount(); ++i)
    {
        if (Compare(&values[i - 1], &values[i]) > 0)
            return false;
    }
    return true;
}

void KvListEditData::Sort()
{
    if (values.GetCount() >= 2)
        values.Sort(this);
}

int KvListEditData::Move(int toIndex, int fromIndex)
{
    const int count = values.GetCount();
    if (fromIndex < 0 || fromIndex >= count)
        return -1;
    if (toIndex < 0)
        toIndex = 0;
    // The upper bound is the last index, not the count, because the value is taken out before it
    // goes back in. With A, B, C, D, Move(2, 0) leaves B, C, D and inserts at 2, which gives B, C,
    // A, D.
    if (toIndex > count - 1)
        toIndex = count - 1;
    if (toIndex != fromIndex)
    {
        // A copy rather than a reference, since RemoveAt takes the element away before it is
        // inserted again.
        const KvListEditDataValue moving = values[fromIndex];
        values.RemoveAt(fromIndex);
        values.InsertAt(toIndex, moving);
    }
    return toIndex;
}

void KvListEditData::CopyFrom(const KvListEditData& other)
{
    // Without this test the Clear below would empty the very list that is to be copied.
    if (this == &other)
        return;
    Clear();
    for (int i = 0; i < other.values.GetCount(); ++i)
        values.Add(other.values[i]);
    ordered = other.ordered;
}

KvString KvListEditData::ToKvldText() const
{
    KvString text;
    KvString::AppendToken(text, KvldTag);
    KvString::AppendTokenInt(text, Version);
    KvString::AppendTokenInt(text, ordered ? 1 : 0);
    for (int i = 0; i < values.GetCount(); ++i)
    {
        KvString::AppendToken(text, values[i].text);
        KvString::AppendTokenInt(text, values[i].state);
    }
    return text;
}

bool KvListEditData::IsKvldText(const wchar_t* text, int* position)
{
    if (!KvString::IsTokenText(text))
        return false;
    int at = 0;
    KvString tag;
    if (!KvString::ReadToken(text, &at, tag, L"") || tag != KvldTag)
        return false;
    if (KvString::ReadTokenInt(text, &at, 0) != Version)
        return false;
    // Written on success only; a refused text leaves the caller's position as it was.
    if (position)
        *position = at;
    return true;
}

bool KvListEditData::FromKvldText(const wchar_t* text)
{
    // Emptied before the text is checked, so a refused text leaves no old values behind.
    Clear();
    int at = 0;
    if (!IsKvldText(text, &at))
        return false;
    ordered = KvString::ReadTokenInt(text, &at, 1) != 0;
    // The text may come from the clipboard or the text editor: a token that
    // is not well formed (ReadToken refuses lengths past the end) ends it.
    KvString valueText;
    KvString stateText;
    while (KvString::ReadToken(text, &at, valueText, L"") && KvString::ReadToken(text, &at, stateText, L""))
        Append(valueText, stateText.ToInt());
    return true;
}

KvString KvListEditData::ToPlainText(bool multiline) const
{
    KvStringArray texts;
    for (int i = 0; i < values.GetCount(); ++i)
    {
        if (values[i].state != KvListEditDataValue::Unchecked && !values[i].text.IsEmpty())
            texts.Add(values[i].text);
    }
    texts.RemoveDuplicates();
    return texts.Join(multiline ? L"\r\n" : L"; ");
}

void KvListEditData::SplitValues(const wchar_t* text, KvStringArray& pieces)
{
    pieces.Split(text, L";", true, true);
    // Split keeps an empty piece between two delimiters; no value is empty.
    for (int i = pieces.GetCount() - 1; i >= 0; --i)
    {
        // Going down from the last piece, a removal shifts only pieces that were already looked
        // at.
        if (pieces[i].IsEmpty())
            pieces.RemoveAt(i);
    }
}

void KvListEditData::FromPlainText(const wchar_t* text)
{
    Clear();
    KvString joined(text ? text : L"");
    // Carriage returns go first, so that a CR LF pair leaves a single delimiter: "Rock\r\nJazz"
    // becomes "Rock;Jazz".
    joined.Replace(L"\r", L"");
    joined.Replace(L"\n", L";");
    KvStringArray pieces;
    SplitValues(joined, pieces);
    // Plain text carries no states, so a value that was grayed when the text was made comes back
    // checked.
    for (int i = 0; i < pieces.GetCount(); ++i)
        Append(pieces[i], KvListEditDataValue::Checked);
}

void KvListEditData::ApplyTo(KvStringArray& list) const
{
    if (ordered)
    {
        // Built apart from the list, because the test for grayed values still has to read the old
        // contents. With Rock checked, Jazz grayed and Pop unchecked, a list {Pop, Jazz} becomes
        // {Rock, Jazz}.
        KvStringArray result;
        for (int i = 0; i < values.GetCount(); ++i)
        {
            const KvListEditDataValue& value = values[i];
            if (value.state == KvListEditDataValue::Checked ||
                (value.state == KvListEditDataValue::Grayed && list.Contains(value.text, true)))
                result.Add(value.text);
        }
        list = result;
        return;
    }
    // Asked once, before the additions; each insertion at its sorted place then keeps the order.
    const bool sorted = list.IsSorted(4);
    for (int i = 0; i < values.GetCount(); ++i)
    {
        const KvListEditDataValue& value = values[i];
        if (value.state != KvListEditDataValue::Checked || list.Contains(value.text, false))
            continue;
        if (sorted)
            list.InsertAt(SortedInsertIndex(list, value.text), value.text);
        else
            list.Add(value.text);
    }
    // Runs after the additions and drops what the model lacks or holds unchecked. With Jazz
    // checked and Rock grayed, {Blues, Rock} first becomes {Blues, Jazz, Rock} and then {Jazz,
    // Rock}.
    for (int i = list.GetCount() - 1; i >= 0; --i)
    {
        if (Find(list[i], true) < 0)
            list.RemoveAt(i);
    }
}

void KvListEditData::FilterRecent(KvStringArray& out, const KvStringArray& choices, bool skipChecked) const
{
    out = GetRecentValues();
    for (int i = out.GetCount() - 1; i >= 0; --i)
    {
        if (!choices.Contains(out[i], true) || (skipChecked && Find(out[i], true) >= 0))
            out.RemoveAt(i);
    }
}

void AddRecentValue(const wchar_t* text)
{
    KvStringArray& recent = GetMenuGlobalState().recentValues;
    const KvString value(text ? text : L"");
    recent.RemoveString(value, true);
    recent.InsertAt(0, value);
    // The cut is at the old end, since new values enter at the front: an eleventh value pushes out
    // the one at index 10.
    if (recent.GetCount() > KvListEditData::RecentLimit)
        recent.RemoveAt(KvListEditData::RecentLimit, recent.GetCount() - KvListEditData::RecentLimit);
}

const KvStringArray& GetRecentValues()
{
    return GetMenuGlobalState().recentValues;
}

// --- merge ---------------------------------------------------------------------------------

void KvListEditDataMerge::Begin(KvListEditData* mergeTarget)
{
    target = mergeTarget;
    // A null target is allowed; AddSource and End then do nothing.
    if (target)
        target->Clear();
    counts.RemoveAll();
    sourceCount = 0;
    sameOrder = true;
}

KvListEditDataMerge::CEntry* KvListEditDataMerge::FindEntry(const wchar_t* text)
{
    return counts.Find(CKey(text));
}

void KvListEditDataMerge::AddSource(const KvStringArray& sourceValues)
{
    if (!target)
        return;
    // The number of this source marks the entries it has counted. Entries start at -1, so the
    // first source, number 0, is counted too.
    const int source = sourceCount;
    for (int i = 0; i < sourceValues.GetCount(); ++i)
    {
        bool added = false;
        CEntry* entry = counts.FindOrAdd(CKey(sourceValues[i]), &added);
        if (!entry)
            continue;
        if (added)
            entry->index = target->Append(sourceValues[i], KvListEditDataValue::Unchecked);
        // A text listed twice by one object still counts once for it.
        if (entry->lastSource != source)
        {
            entry->lastSource = source;
            ++entry->count;
        }
    }
    // The order differs when the values this source shares with the ones
    // before it come in another order than the merged list keeps.
    if (sameOrder && source > 0)
    {
        // Index in the target of the value before. If the first source gave Rock index 0 and Jazz
        // index 1, a second one listing Jazz, Rock yields 1 and then 0, a step back.
        int previous = -1;
        for (int i = 0; i < sourceValues.GetCount() && sameOrder; ++i)
        {
            const CEntry* entry = FindEntry(sourceValues[i]);
            if (!entry)
                continue;
            if (entry->index < previous)
                sameOrder = false;
            previous = entry->index;
        }
    }
    ++sourceCount;
}

void KvListEditDataMerge::End()
{
    if (!target)
        return;
    for (int i = 0; i < target->values.GetCount(); ++i)
    {
        KvListEditDataValue& value = target->values[i];
        const CEntry* entry = FindEntry(value.text);
        // Without a source, values put into the target between Begin and End count as held and
        // come out checked; with sources, a value none of them named comes out unchecked. Of three
        // sources, a count of 3 gives checked, 1 or 2 grayed.
        const int count = entry ? entry->count : (sourceCount == 0 ? 1 : 0);
        if (count <= 0)
            value.state = KvListEditDataValue::Unchecked;
        else if (count >= sourceCount)
            value.state = KvListEditDataValue::Checked;
        else
            value.state = KvListEditDataValue::Grayed;
    }
    if (!sameOrder)
    {
        target->Sort();
        target->ordered = false;
    }
    counts.RemoveAll();
    sourceCount = 0;
    sameOrder = true;
}
