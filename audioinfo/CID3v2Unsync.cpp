/*
 * Undoes the byte stuffing that puts a 0x00 after 0xFF, and converts sizes of up to 28 bits to and
 * from four bytes of seven bits each. RemoveUnsynchronisation decodes into a second buffer and
 * swaps it in.
 */
#include "audioinfo/CID3v2Unsync.h"

#include <vector>

int64_t Deunsynchronise(const KvByte* in, int64_t count, int64_t limit, KvBuffer& out, int64_t& consumed)
{
    out.Empty();
    int64_t removed = 0;
    int64_t i = 0;
    std::vector<KvByte> bytes;
    bytes.reserve((size_t)(limit >= 0 && limit < count ? limit : count));
    while (i < count && (limit < 0 || (int64_t)bytes.size() < limit))
    {
        KvByte b = in[i++];
        bytes.push_back(b);
        // FF 00 00 becomes FF 00: one zero is dropped per FF. The check also runs after the byte
        // that reaches the limit, so consumed covers its stuffed zero.
        if (b == 0xFF && i < count && in[i] == 0x00)
        {
            ++i;
            ++removed;
        }
    }
    consumed = i;
    if (!bytes.empty())
        out.SetData(bytes.data(), (int64_t)bytes.size());
    return removed;
}

void RemoveUnsynchronisation(KvBuffer& data, int64_t limit, int64_t& removed)
{
    KvBuffer out;
    int64_t consumed = 0;
    removed = Deunsynchronise(data.GetData(), data.GetLength(), limit, out, consumed);
    data.Swap(out);
}

uint32_t SyncsafeDecode(const KvByte* bytes)
{
    // 00 00 02 01 gives 2 * 128 + 1 = 257.
    return ((uint32_t)(bytes[0] & 0x7F) << 21) | ((uint32_t)(bytes[1] & 0x7F) << 14) |
           ((uint32_t)(bytes[2] & 0x7F) << 7) | (uint32_t)(bytes[3] & 0x7F);
}

void SyncsafeEncode(uint32_t value, KvByte* bytes)
{
    if (value > ID3MaxSyncsafe)
        value = ID3MaxSyncsafe;
    bytes[0] = (KvByte)((value >> 21) & 0x7F);
    bytes[1] = (KvByte)((value >> 14) & 0x7F);
    bytes[2] = (KvByte)((value >> 7) & 0x7F);
    bytes[3] = (KvByte)(value & 0x7F);
}

bool IsSyncsafe(const KvByte* bytes)
{
    return ((bytes[0] | bytes[1] | bytes[2] | bytes[3]) & 0x80) == 0;
}
