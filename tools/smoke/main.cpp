// A few string results, printed so a build can be checked by eye.
#include "core/KvString.h"
#include "core/KvStringArray.h"

#include <cstdio>

int main()
{
    KvString s(L"  Hello, W\u00F6rld \U0001F600  ");
    s.Trim();
    KvStringArray parts;
    parts.Split(s, L",", true);
    KvString joined = parts.Join(L" | ");
    KvUTF8Text text(joined);
    std::printf("kvsmoke: %s (%d pieces, %d UTF-8 bytes)\n", static_cast<const char*>(text),
                parts.GetCount(), text.GetLength());
    return 0;
}
