// UTF-8 / UTF-16 conversions of the XML module and the reader of a declared
// encoding.
#include "web/KvXMLDocument.h"

#include <cstring>

namespace
{

bool IsSurrogate(uint32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

// A value that cannot be written as a Unicode scalar value becomes U+FFFD,
// so no encoder drops bits or writes surrogates.
uint32_t Writable(uint32_t c)
{
    return KvIsValidCodePoint(c) ? c : 0xFFFD;
}

// Bytes a lead byte announces; 0 for a byte that cannot start a sequence.
int SequenceLength(unsigned char b)
{
    if (b < 0x80)
        return 1;
    if ((b & 0xE0) == 0xC0)
        return 2;
    if ((b & 0xF0) == 0xE0)
        return 3;
    if ((b & 0xF8) == 0xF0)
        return 4;
    return 0;
}

}  // namespace

int KvXMLDocument::ReadCodePoint(const KvChar** cursor)
{
    const KvChar* p = *cursor;
    const uint32_t c = (uint32_t)*p;
    if (c == 0)
        return 0;
    if (c >= 0xD800 && c <= 0xDBFF)
    {
        const uint32_t d = (uint32_t)p[1];
        if (d == 0)
        {
            *cursor = p + 1;
            return -1;
        }
        if (d >= 0xDC00 && d <= 0xDFFF)
        {
            *cursor = p + 2;
            return (int)((((c & 0x3FF) << 10) | (d & 0x3FF)) + 0x10000);
        }
        // The unit after a high surrogate is not swallowed: it may be text.
        *cursor = p + 1;
        return 0xFFFD;
    }
    *cursor = p + 1;
    return (int)Writable(c);
}

void KvXMLDocument::EncodeUTF8(uint32_t codePoint, char* buffer, int* position)
{
    const uint32_t c = Writable(codePoint);
    int n;
    if (c < 0x80)
        n = 1;
    else if (c < 0x800)
        n = 2;
    else if (c < 0x10000)
        n = 3;
    else
        n = 4;
    if (buffer)
    {
        unsigned char* out = reinterpret_cast<unsigned char*>(buffer) + *position;
        switch (n)
        {
        case 1:
            out[0] = (unsigned char)c;
            break;
        case 2:
            out[0] = (unsigned char)(0xC0 | (c >> 6));
            out[1] = (unsigned char)(0x80 | (c & 0x3F));
            break;
        case 3:
            out[0] = (unsigned char)(0xE0 | (c >> 12));
            out[1] = (unsigned char)(0x80 | ((c >> 6) & 0x3F));
            out[2] = (unsigned char)(0x80 | (c & 0x3F));
            break;
        default:
            out[0] = (unsigned char)(0xF0 | (c >> 18));
            out[1] = (unsigned char)(0x80 | ((c >> 12) & 0x3F));
            out[2] = (unsigned char)(0x80 | ((c >> 6) & 0x3F));
            out[3] = (unsigned char)(0x80 | (c & 0x3F));
            break;
        }
    }
    *position += n;
}

int KvXMLDocument::WideToUTF8(char* buffer, const KvChar* text, int bufferSize)
{
    if (buffer && bufferSize <= 0)
        return 0;
    int position = 0;
    if (text)
    {
        const KvChar* p = text;
        while (*p)
        {
            const KvChar* before = p;
            const int c = ReadCodePoint(&p);
            const uint32_t cp = c < 0 ? 0xFFFD : (uint32_t)c;
            if (buffer && bufferSize - position < 4)
            {
                int end = position;
                EncodeUTF8(cp, nullptr, &end);
                if (end > bufferSize)
                {
                    p = before;
                    break;
                }
            }
            EncodeUTF8(cp, buffer, &position);
        }
    }
    if (buffer && position < bufferSize)
        buffer[position] = 0;
    return position;
}

int KvXMLDocument::DecodeUTF8Char(const char** cursor)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*cursor);
    const unsigned char lead = *p++;
    const int length = SequenceLength(lead);
    if (length == 1)
    {
        *cursor = reinterpret_cast<const char*>(p);
        return lead;
    }
    if (length == 0)
    {
        *cursor = reinterpret_cast<const char*>(p);
        return -1;
    }
    static const uint32_t kLeadMask[5] = {0, 0, 0x1F, 0x0F, 0x07};
    static const uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    uint32_t c = lead & kLeadMask[length];
    for (int i = 1; i < length; ++i)
    {
        // A byte that is not 10xxxxxx (the terminating 0 included) breaks the
        // sequence and is left for the next call.
        if ((*p & 0xC0) != 0x80)
        {
            *cursor = reinterpret_cast<const char*>(p);
            return -1;
        }
        c = (c << 6) | (*p++ & 0x3F);
    }
    *cursor = reinterpret_cast<const char*>(p);
    if (c < kSmallest[length] || c > 0x10FFFF || IsSurrogate(c))
        return -1;
    return (int)c;
}

void KvXMLDocument::EncodeUTF16(uint32_t codePoint, KvChar* cells, int* position)
{
    const uint32_t c = Writable(codePoint);
    if (c < 0x10000)
    {
        if (cells)
            cells[*position] = (KvChar)c;
        *position += 1;
        return;
    }
    if (cells)
    {
        cells[*position] = (KvChar)(0xD800 | (((c - 0x10000) >> 10) & 0x3FF));
        cells[*position + 1] = (KvChar)(0xDC00 | (c & 0x3FF));
    }
    *position += 2;
}

int KvXMLDocument::UTF8ToWide(KvChar* cells, const char* bytes, int byteCount, int cellCapacity)
{
    if (cells && cellCapacity <= 0)
        return 0;
    int consumed = 0;
    int written = 0;
    while (bytes && consumed < byteCount)
    {
        const int remain = byteCount - consumed;
        // Near the end the sequence is decoded from a padded copy, so the
        // decoder never reads past the given bytes.
        char local[5] = {0, 0, 0, 0, 0};
        const char* start = bytes + consumed;
        if (remain < 4)
        {
            memcpy(local, start, (size_t)remain);
            start = local;
        }
        if (*start == 0)
            break;
        const int wanted = SequenceLength((unsigned char)*start);
        if (wanted > remain)
        {
            // Check whether the bytes that are there could still begin a
            // valid sequence; if so it is cut off by the count and ends here.
            bool prefix = true;
            for (int i = 1; i < remain; ++i)
                if (((unsigned char)start[i] & 0xC0) != 0x80)
                    prefix = false;
            if (prefix)
                break;
        }
        const char* next = start;
        const int c = DecodeUTF8Char(&next);
        const uint32_t cp = c < 0 ? 0xFFFD : (uint32_t)c;
        if (cells)
        {
            int end = written;
            EncodeUTF16(cp, nullptr, &end);
            if (end > cellCapacity)
                break;
        }
        EncodeUTF16(cp, cells, &written);
        consumed += (int)(next - start);
    }
    if (cells)
    {
        if (written < cellCapacity)
            cells[written] = 0;
        return consumed;
    }
    return written;
}

KvString KvXMLDocument::GetDeclaredEncoding(const KvChar* text)
{
    if (!text)
        return KvString();
    const KvString all(text);
    const int open = all.Find(L'<');
    if (open < 0 || all[open + 1] != L'?')
        return KvString();
    const int close = all.Find(L"?>");
    if (close < open)
        return KvString();
    KvXMLDocument declaration(all.Mid(open, close + 2 - open));
    if (declaration.FindNextNode(0) != KvXMLNodeProcessingInstruction)
        return KvString();
    return declaration.GetAttribute(declaration.GetCurrentElement(), L"encoding");
}
