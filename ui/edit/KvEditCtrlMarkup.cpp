#include "ui/edit/KvEditCtrlMarkup.h"

#include "ui/edit/KvEditCtrlData.h"
#include "ui/edit/KvEditCtrlMarkupReader.h"

KvString MarkupToPlainText(const KvString& markup, KvNumberArray<int>* map)
{
    if (map)
        map->RemoveAll();
    // Only the characters count here, and they do not depend on which
    // elements are open, so the units are scanned without building tags.
    const wchar_t* text = markup.GetString();
    const int length = markup.GetLength();
    KvString result;
    wchar_t* out = result.GetBuffer(length, true, false);
    if (!out)
        return KvString();
    int count = 0;
    KvEditCtrlUnitScan unit;
    for (int position = 0; position < length; position = unit.end)
    {
        KvEditCtrlScanUnit(text, length, position, true, &unit);
        if (unit.ch == 0)
            continue;
        out[count++] = unit.ch;
        if (map)
            map->Add(position);
    }
    result.ReleaseBuffer(count);
    if (map)
        map->Add(length);
    return result;
}

int MarkupTextIndexOf(const KvNumberArray<int>& map, int sourcePos)
{
    // The entries rise; the last one is the markup length.
    int low = 0;
    int high = map.GetCount() - 1;
    if (high < 0)
        return 0;
    while (low < high)
    {
        const int middle = (low + high) / 2;
        if (map[middle] < sourcePos)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

KvString GetMarkupRange(const KvString& markup, int start, int end)
{
    KvString result;
    if (start >= end)
        return result;
    const int length = markup.GetLength();
    KvEditCtrlMarkupReader reader(nullptr);
    bool started = false;
    int position = 0;
    while (position < length)
    {
        const int unitStart = position;
        if (!started)
        {
            KvEditCtrlUnitScan scan;
            KvEditCtrlScanUnit(markup.GetString(), length, position, false, &scan);
            if (scan.end > start)
            {
                started = true;
                for (int i = 0; i < reader.open.GetCount(); ++i)
                    result += reader.open[i]->GetOpenText();
            }
        }
        wchar_t character = 0;
        KvEditCtrlMarkupUnit unit;
        reader.ReadUnit(markup, &position, &character, &unit);
        if (!started)
            continue;
        result.AppendChars(markup.GetString() + unitStart, position - unitStart);
        if (position >= end)
            break;
    }
    // Also when the range runs past the end of the text: the result stays
    // balanced.
    if (started)
        for (int i = reader.open.GetCount() - 1; i >= 0; --i)
            result += reader.open[i]->GetCloseText();
    return result;
}

bool RemoveEmptyElements(KvEditCtrlData* model, KvString& markup)
{
    // Reading goes on after each deletion point, so it reads the original
    // text unchanged; the result is the original without the deleted ranges,
    // put together once. Positions in the model follow the text as it
    // shrinks, one deletion after another.
    const KvString original = markup;
    const wchar_t* text = original.GetString();
    const int length = original.GetLength();
    KvEditCtrlMarkupReader reader(model);
    KvString result;
    int copied = 0;
    int deleted = 0;
    int lastStart = -1;  // the start of the unit just read when it was a start tag
    int position = 0;
    while (position < length)
    {
        const int unitStart = position;
        wchar_t character = 0;
        KvEditCtrlMarkupUnit unit;
        reader.ReadUnit(original, &position, &character, &unit);
        if (unit.kind == KvEditCtrlMarkupUnit::StartTag)
        {
            lastStart = unitStart;
            continue;
        }
        if (unit.kind == KvEditCtrlMarkupUnit::EndTagOpen && lastStart >= 0 && unit.tag->sourcePos == lastStart)
        {
            result.AppendChars(text + copied, lastStart - copied);
            copied = position;
            if (model)
            {
                model->selection.caret.AdjustForDeletion(lastStart - deleted, position - deleted);
                model->selection.anchor.AdjustForDeletion(lastStart - deleted, position - deleted);
            }
            deleted += position - lastStart;
        }
        // Anything else between a start tag and an end tag keeps the element.
        lastStart = -1;
    }
    if (deleted == 0)
        return false;
    result.AppendChars(text + copied, length - copied);
    markup = result;
    return true;
}
