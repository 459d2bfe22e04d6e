// Feeds bytes as rich edit markup (UTF-8 after a first byte of options) to
// the unit reader, the plain-text conversion, the range and empty-element
// conversions, stepping in both directions and deletion. Every read moves
// forward and ends at the end of the text, every position stays within its
// token, and every loop ends.
#include "ui/edit/KvEditCtrlData.h"
#include "ui/edit/KvEditCtrlMarkup.h"
#include "ui/edit/KvEditCtrlMarkupReader.h"

#include <cstddef>
#include <cstdint>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void CheckPosition(const KvEditCtrlPosition& p)
{
    Check(p.IsValid());
    Check(p.offset >= 0 && p.offset <= p.GetTokenLength());
}

// A number from the input, for positions and choices.
int Take(const uint8_t* data, size_t size, size_t index)
{
    return size ? int(data[index % size]) * 257 + int(data[(index * 7 + 3) % size]) : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1 << 17))
        return 0;
    const uint8_t options = data[0];
    KvString markup;
    markup.SetUTF8(reinterpret_cast<const char*>(data + 1), int(size - 1));
    const int length = markup.GetLength();

    KvEditCtrlData model;
    model.designView = (options & 1) == 0;
    model.multiLine = (options & 2) != 0;

    // Units: each moves forward, the last one ends at the end.
    {
        KvEditCtrlMarkupReader reader(&model);
        int position = 0;
        while (position < length)
        {
            const int before = position;
            wchar_t character = 0;
            KvEditCtrlMarkupUnit unit;
            reader.ReadUnit(markup, &position, &character, &unit);
            Check(position > before && position <= length);
        }
        Check(position == length);
    }

    KvNumberArray<int> map;
    const KvString plain = MarkupToPlainText(markup, &map);
    Check(map.GetCount() == plain.GetLength() + 1);
    for (int i = 1; i < map.GetCount(); ++i)
        Check(map[i] > map[i - 1]);
    Check(map[map.GetCount() - 1] == length);

    const int a = length ? Take(data, size, 1) % (length + 1) : 0;
    const int b = length ? Take(data, size, 2) % (length + 1) : 0;
    GetMarkupRange(markup, a < b ? a : b, a < b ? b : a);
    KvString cleaned = markup;
    RemoveEmptyElements(nullptr, cleaned);
    Check(cleaned.GetLength() <= length);

    model.tokens.Add(model.CreateTextToken(markup));
    // Forward and backward through the whole text, with both step rules.
    for (int flags = 0; flags < 3; flags += 2)
    {
        KvEditCtrlPosition p(&model, 0, 0);
        int steps = 0;
        while (p.Step(1, flags))
        {
            CheckPosition(p);
            Check(++steps <= length);
        }
        Check(p.offset == length);
        steps = 0;
        while (p.Step(-1, flags))
        {
            CheckPosition(p);
            Check(++steps <= length);
        }
        Check(p.offset == 0);
    }

    // A few deletions and a selection deleted, from places the input picks.
    for (size_t round = 0; round < 8 && model.tokens.GetCount() == 1; ++round)
    {
        const int tokenLength = model.tokens[0]->GetLength();
        KvEditCtrlPosition p(&model, 0, tokenLength ? Take(data, size, round + 5) % (tokenLength + 1) : 0);
        p.DeleteChar((round & 1) ? 1 : -1);
        CheckPosition(p);
    }
    const int tokenLength = model.tokens[0]->GetLength();
    model.selection.caret = KvEditCtrlPosition(&model, 0, tokenLength ? a % (tokenLength + 1) : 0);
    model.selection.anchor = KvEditCtrlPosition(&model, 0, tokenLength ? b % (tokenLength + 1) : 0);
    model.selection.DeleteSelection(-1);
    CheckPosition(model.selection.caret);
    CheckPosition(model.selection.anchor);
    model.CleanEmptyElements();
    CheckPosition(model.selection.caret);
    return 0;
}
