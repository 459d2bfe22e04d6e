// Feeds bytes (UTF-8) as KVLD text to the list-edit values, as a paste or
// the text editor may: the reading ends, a model that reads writes a text
// that reads back to the same values, and the plain-text form reads back to
// values that are all checked.
#include "ui/report/KvListEditData.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool Same(const KvListEditData& a, const KvListEditData& b)
{
    if (a.GetCount() != b.GetCount() || a.ordered != b.ordered)
        return false;
    for (int i = 0; i < a.GetCount(); ++i)
    {
        if (a.GetAt(i).text != b.GetAt(i).text || a.GetAt(i).state != b.GetAt(i).state)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16))
        return 0;
    KvString text;
    text.SetUTF8(reinterpret_cast<const char*>(data), int(size));

    KvListEditData model;
    const bool read = model.FromKvldText(text);
    Check(read == KvListEditData::IsKvldText(text));
    if (!read)
        Check(model.GetCount() == 0 && model.ordered);

    KvListEditData back;
    Check(back.FromKvldText(model.ToKvldText()));
    Check(Same(model, back));

    KvListEditData plain;
    plain.FromPlainText(model.ToPlainText(size & 1));
    for (int i = 0; i < plain.GetCount(); ++i)
        Check(plain.GetAt(i).state == KvListEditDataValue::Checked && !plain.GetAt(i).text.IsEmpty());
    return 0;
}
