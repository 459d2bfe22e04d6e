#include "mp4/KvItemText.h"

#include "mp4/KvBoxBody.h"

#include <cstring>

int64_t KvUTF8WholeLength(const KvByte* bytes, int64_t length, int64_t limit)
{
    if (length <= limit)
        return length;
    // The first byte left out must start a character; continuation bytes
    // before it belong to the character that would be split.
    int64_t cut = limit;
    while (cut > 0 && (bytes[cut] & 0xC0) == 0x80)
        --cut;
    return cut;
}

void KvAppendItemText(KvBuffer& out, const wchar_t* text, bool limited)
{
    KvCharBuffer utf8;
    const KvString value(text ? text : L"");
    const int length = value.ToUTF8Buffer(utf8);
    if (length <= 0)
        return;
    const KvByte* bytes = reinterpret_cast<const KvByte*>(utf8.Get());
    const int64_t keep = limited ? KvUTF8WholeLength(bytes, length, kMP4ItemTextLimit) : length;
    if (keep > 0 && !out.Append(bytes, keep))
        KvThrowOutOfMemory();
}

KvString KvItemTextOf(const KvByte* bytes, int64_t length)
{
    KvString text;
    if (!bytes || length <= 0)
        return text;
    const void* zero = std::memchr(bytes, 0, size_t(length));
    const int64_t end = zero ? static_cast<const KvByte*>(zero) - bytes : length;
    if (end > 0)
        text.SetUTF8(reinterpret_cast<const char*>(bytes), int(end > INT32_MAX ? INT32_MAX : end));
    return text;
}
