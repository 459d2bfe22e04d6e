#include "system/KvReaderIO.h"

#include "core/KvBuffer.h"
#include "system/IKvReader.h"

#include <algorithm>

namespace {

// Bytes asked of the reader per call; the buffer grows as they arrive, so a
// large count on a short stream allocates only what came.
const int64_t ReadChunk = 1 << 20;

} // namespace

bool KvReadFromStream(KvBuffer& buffer, IKvReader& reader, int64_t count)
{
    buffer.Empty();
    if (!reader.IsOpen())
        return false;
    const int64_t size = reader.GetSize();
    const int64_t position = reader.Tell();
    const int64_t left = size >= 0 && position >= 0 ? std::max<int64_t>(size - position, 0) : -1;
    if (count < 0)
        count = left;
    else if (left >= 0)
        count = std::min(count, left);
    const int64_t most = KvBuffer::MaxSize;
    count = std::min(count, most);
    while (count > 0)
    {
        const int want = int(std::min(count, ReadChunk));
        KvByte* space = buffer.AddSpace(want);
        if (!space)
            break;
        // A reader that claims more than it was asked for is taken at its word
        // only for the bytes that fit.
        const int got = std::min(reader.Read(space, want), want);
        buffer.RemoveFromEnd(want - std::max(got, 0));
        if (got <= 0)
            break;
        count -= got;
    }
    return !buffer.IsEmpty();
}

KvString KvTakeReaderProperty(IKvReader& reader, const wchar_t* name)
{
    KvString text;
    if (wchar_t* block = reader.GetProperty(name))
    {
        text.AssignHolderText(block);
        SysFreeString(block);
    }
    return text;
}
