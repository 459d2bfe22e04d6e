// Feeds arbitrary bytes (read as UTF-8) to the JSON reader and walks the tree.
#include "web/CParseJSON.h"

#include <cstddef>
#include <cstdint>

// Visits the tree depth first, recursing once per level, and traps on a null child; the entry
// point runs it even after a failed parse, when the root must be there but childless.
static int Walk(const CParseJSON::CNode* node)
{
    int count = 1;
    for (int i = 0; i < node->GetChildCount(); ++i)
    {
        const CParseJSON::CNode* child = node->GetChildAt(i);
        if (!child)
            __builtin_trap();
        count += Walk(child);
    }
    return count;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    KvString text;
    text.SetUTF8(reinterpret_cast<const char*>(data), int(size));
    CParseJSON json;
    const bool parsed = json.Parse(text);
    if (!json.GetRoot())
        __builtin_trap();
    if (!parsed && json.GetRoot()->GetChildCount() != 0)
        __builtin_trap();
    Walk(json.GetRoot());
    // After C++ escaping the path is a\0\b, with single backslashes.
    json.FindNode(L"a\\0\\b");
    json.GetValue(L"\\\\");
    json.GetRoot()->GetValueAtPath(L"x\\y");
    return 0;
}
