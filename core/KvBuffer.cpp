// Byte-level operations of KvBuffer.
#include "core/KvBuffer.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

KvBuffer::KvBuffer() : m_data(nullptr), m_length(0), m_capacity(0) {}

KvBuffer::KvBuffer(int64_t length, bool zero) : m_data(nullptr), m_length(0), m_capacity(0)
{
    // A failed allocation is not reported here: the length then stays 0, as it does for a length
    // of 0 or less, so callers must look at GetLength.
    if (length > 0)
        AddSpace(length, zero, 0, true);
}

KvBuffer::~KvBuffer() { free(m_data); }

void KvBuffer::Free()
{
    free(m_data);
    m_data = nullptr;
    m_length = 0;
    m_capacity = 0;
}

bool KvBuffer::Reserve(int64_t needed, int64_t growBy)
{
    if (needed < 0 || needed > MaxSize)
        return false;
    if (needed <= m_capacity)
        return true;
    // Doubling starts at 64. Capacity 64 and needed 65 give 128, while needed 200 gives 200,
    // because the step counts only when it reaches further. A step that would pass MaxSize is
    // ignored.
    int64_t step = growBy < 0 ? (m_capacity > 0 ? m_capacity : 64) : growBy;
    int64_t wanted = needed;
    if (step <= MaxSize - m_capacity && m_capacity + step > wanted)
        wanted = m_capacity + step;
    KvByte* p = static_cast<KvByte*>(realloc(m_data, (size_t)wanted));
    if (!p && wanted > needed) {
        // The step was a wish; the needed size is the duty.
        wanted = needed;
        p = static_cast<KvByte*>(realloc(m_data, (size_t)wanted));
    }
    // A failed realloc leaves the old block valid, so the fields change only after success and the
    // old contents survive a refusal.
    if (!p)
        return false;
    m_data = p;
    m_capacity = wanted;
    return true;
}

KvByte* KvBuffer::AddSpace(int64_t count, bool zero, int64_t growBy, bool extend)
{
    // Subtracting from MaxSize, rather than adding to the length, keeps a huge count from
    // overflowing.
    if (count < 0 || count > MaxSize - m_length)
        return nullptr;
    if (!Reserve(m_length + count, growBy))
        return nullptr;
    if (!m_data)
        return nullptr; // nothing held and nothing asked for
    KvByte* part = m_data + m_length;
    if (zero && count)
        memset(part, 0, (size_t)count);
    // Without extend the call only reserves room and the length stays, which KvLoadLocalFile uses
    // to size its block before reading into it.
    if (extend)
        m_length += count;
    return part;
}

bool KvBuffer::Append(const void* bytes, int64_t count, int64_t growBy)
{
    if (count == 0)
        return true;
    if (!bytes || count < 0)
        return false;
    // The source may lie inside this buffer; keep its offset across a move.
    const KvByte* src = static_cast<const KvByte*>(bytes);
    bool inside = m_data && src >= m_data && src < m_data + m_capacity;
    int64_t offset = inside ? src - m_data : 0;
    KvByte* part = AddSpace(count, false, growBy, true);
    if (!part)
        return false;
    // m_data is read again here because AddSpace may have moved the block; src itself would then
    // point into released memory.
    memmove(part, inside ? m_data + offset : src, (size_t)count);
    return true;
}

bool KvBuffer::SetData(const void* bytes, int64_t length)
{
    if (!bytes || length <= 0 || length > MaxSize) {
        Free();
        return false;
    }
    const KvByte* src = static_cast<const KvByte*>(bytes);
    // A block that is large enough is reused, and memmove allows the source to be part of it, as
    // when CopyFrom is given this same buffer.
    if (length <= m_capacity) {
        memmove(m_data, src, (size_t)length);
        m_length = length;
        return true;
    }
    // Copy before the old block goes: the source may be part of it.
    KvByte* p = static_cast<KvByte*>(malloc((size_t)length));
    if (!p) {
        Free();
        return false;
    }
    memcpy(p, src, (size_t)length);
    free(m_data);
    m_data = p;
    m_length = length;
    m_capacity = length;
    return true;
}

bool KvBuffer::CopyFrom(const KvBuffer& source, int64_t position, int64_t length)
{
    int64_t have = source.m_length;
    if (have <= 0 || position < 0 || position > have || length < -1) {
        Free();
        return false;
    }
    // A position equal to have passes the check above, so -1 becomes 0 here; that frees the buffer
    // yet answers true, unlike an empty source.
    if (length == -1)
        length = have - position;
    if (length > have - position) {
        Free();
        return false;
    }
    if (length == 0) {
        Free();
        return true;
    }
    return SetData(source.m_data + position, length);
}

void KvBuffer::Swap(KvBuffer& other)
{
    // Only the fields change hands, so a pointer from GetData stays with its block, which the
    // other buffer now owns.
    KvByte* d = m_data;
    int64_t l = m_length, c = m_capacity;
    m_data = other.m_data;
    m_length = other.m_length;
    m_capacity = other.m_capacity;
    other.m_data = d;
    other.m_length = l;
    other.m_capacity = c;
}

bool KvBuffer::SetSize(int64_t length, KvByte fill)
{
    if (length <= 0) {
        m_length = 0;
        return true;
    }
    if (length <= m_length) {
        m_length = length;
        return true;
    }
    int64_t more = length - m_length;
    KvByte* part = AddSpace(more, false, 0, true);
    if (!part)
        return false;
    memset(part, fill, (size_t)more);
    return true;
}

bool KvBuffer::PadToMultiple(int64_t n, KvByte fill, int64_t growBy)
{
    if (n <= 0)
        return false;
    // With n 32, length 45 gives (32 - 13) % 32 = 19 and ends at 64; the outer % turns 32 into 0
    // when the length is already a multiple.
    int64_t more = (n - m_length % n) % n;
    if (!more)
        return true;
    KvByte* part = AddSpace(more, false, growBy, true);
    if (!part)
        return false;
    memset(part, fill, (size_t)more);
    return true;
}

void KvBuffer::RemoveFromEnd(int64_t n)
{
    if (n <= 0)
        return;
    m_length = n >= m_length ? 0 : m_length - n;
}

void KvBuffer::RemoveFromStart(int64_t n)
{
    if (n <= 0)
        return;
    if (n >= m_length) {
        m_length = 0;
        return;
    }
    memmove(m_data, m_data + n, (size_t)(m_length - n));
    m_length -= n;
}

int64_t KvBuffer::Find(const void* bytes, int64_t count, int64_t start, int64_t step) const
{
    if (!bytes || count < 1 || start < 0 || step < 1 || count > m_length)
        return -1;
    const KvByte* pat = static_cast<const KvByte*>(bytes);
    int64_t last = m_length - count;
    for (int64_t pos = start; pos <= last; pos += step) {
        if (m_data[pos] == pat[0] && memcmp(m_data + pos, pat, (size_t)count) == 0)
            return pos;
        // Testing the distance left before adding keeps pos from overflowing under a huge step.
        // With 10 bytes and count 3, last is 7; at pos 6 a step of 4 ends the search.
        if (step > last - pos)
            break;
    }
    return -1;
}

namespace {
std::atomic<KvBufferVerifySignatureFn> g_verifyHandler{nullptr};
// The message number has room for fewer bytes than this.
const int64_t kMaxSignedBytes = 767;
} // namespace

void KvBuffer::SetVerifySignatureHandler(KvBufferVerifySignatureFn fn) { g_verifyHandler.store(fn); }

bool KvBuffer::VerifySignature(const KvString& keyA, const KvString& keyB, const KvString& keyC,
                               const KvString& signature1, const KvString& signature2) const
{
    KvBufferVerifySignatureFn fn = g_verifyHandler.load();
    // At most 766 bytes pass, so with the extra byte 767 have to fit, and the 192 digits below
    // hold 768.
    if (!fn || m_length >= kMaxSignedBytes)
        return false;
    // The bytes and one 0x01 after them, four to a digit, low byte first.
    uint32_t digits[(kMaxSignedBytes + 4) / 4] = {};
    int64_t total = m_length + 1;
    for (int64_t i = 0; i < total; ++i) {
        uint32_t byte = i < m_length ? m_data[i] : 0x01;
        // The bytes 61 62 63 (hex) give the single digit 0x01636261. The closing 0x01 keeps zero
        // bytes at the end significant; without it, contents differing only in their count would
        // give the same number.
        digits[i / 4] |= byte << (8 * (i % 4));
    }
    int count = (int)((total + 3) / 4);
    return fn(digits, count, keyA, keyB, keyC, signature1, signature2) == 0;
}
