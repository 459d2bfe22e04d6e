/*
 * Keeps two positions apart: the caller's, and the place where the inner reader stands, which runs
 * ahead once a block has been read. Read serves bytes from the block and refills it when the
 * position falls outside; Seek moves only the caller's position when the target lies in the block.
 * Before the inner reader is read, written or truncated, SyncInner brings it to the caller's
 * position.
 */
#include "platform/reader/KvBufferedReader.h"

#include <algorithm>
#include <cstring>

namespace {
const int kBlockSize = 64 * 1024;
}

KvBufferedReader::KvBufferedReader(IKvReader* inner) : m_inner(inner) {}

KvBufferedReader::~KvBufferedReader()
{
    delete m_inner;
}

// The empty block starts and ends at the caller's position, so a later Seek to that same place
// still needs no inner seek.
void KvBufferedReader::Drop()
{
    m_block.clear();
    m_blockStart = m_position;
}

bool KvBufferedReader::OpenForWrite()
{
    if (!m_inner->OpenForWrite())
        return false;
    m_position = m_innerPosition = 0;
    Drop();
    return true;
}

bool KvBufferedReader::Open()
{
    if (!m_inner->IsOpen() && !m_inner->Open())
        return false;
    // An inner reader that was already open is taken over where it stands; a negative position
    // counts as 0.
    const int64_t here = m_inner->Tell();
    m_position = m_innerPosition = here < 0 ? 0 : here;
    Drop();
    return true;
}

bool KvBufferedReader::SyncInner()
{
    if (m_innerPosition == m_position)
        return true;
    const int64_t reached = m_inner->Seek(m_position, 0);
    if (reached != m_position)
    {
        // After a failed seek the inner reader may stand anywhere, so its place is asked for
        // again.
        m_innerPosition = m_inner->Tell();
        return false;
    }
    m_innerPosition = m_position;
    return true;
}

int KvBufferedReader::Read(void* buffer, int count)
{
    if (!buffer)
        return -1;
    if (count <= 0)
        return 0;
    char* out = static_cast<char*>(buffer);
    int done = 0;
    while (done < count)
    {
        const int64_t blockEnd = m_blockStart + static_cast<int64_t>(m_block.size());
        if (m_position >= m_blockStart && m_position < blockEnd)
        {
            const size_t offset = static_cast<size_t>(m_position - m_blockStart);
            const size_t n = std::min(m_block.size() - offset, static_cast<size_t>(count - done));
            std::memcpy(out + done, m_block.data() + offset, n);
            done += static_cast<int>(n);
            m_position += static_cast<int64_t>(n);
            continue;
        }
        Drop();
        if (!SyncInner())
            return done > 0 ? done : -1;
        const int rest = count - done;
        if (rest >= kBlockSize)
        {
            // Large reads go straight through.
            const int got = m_inner->Read(out + done, rest);
            if (got < 0)
                return -1; // a failed stream is no end of the data
            done += got;
            m_position += got;
            m_innerPosition += got;
            // A direct read ends the call even when it brought fewer bytes than asked for.
            Drop();
            break;
        }
        m_block.resize(kBlockSize);
        const int got = m_inner->Read(&m_block[0], kBlockSize);
        if (got < 0)
        {
            m_block.clear();
            return -1;
        }
        m_block.resize(static_cast<size_t>(got));
        m_blockStart = m_position;
        // After a first read of 100 bytes from a longer stream, the inner reader can stand at
        // 65,536 while the caller is at 100.
        m_innerPosition += got;
        if (got == 0)
            break;
    }
    return done;
}

int KvBufferedReader::Write(const void* buffer, int count)
{
    // The block would go stale under the write, and read-ahead has moved the inner reader past the
    // place to write.
    Drop();
    if (!SyncInner())
        return -1;
    const int written = m_inner->Write(buffer, count);
    if (written > 0)
    {
        m_position += written;
        m_innerPosition += written;
    }
    Drop();
    return written;
}

int64_t KvBufferedReader::Seek(int64_t offset, int origin)
{
    int64_t target;
    if (origin == 0)
        target = offset;
    else if (origin == 1)
        target = m_position + offset;
    else if (origin == 2)
    {
        const int64_t size = m_inner->GetSize();
        if (size < 0)
            return -1;
        // The sign of an offset from the end does not matter: with a size of 1000, both 100 and
        // -100 lead to 900, and 5000 stops at 0.
        target = size - (offset < 0 ? -offset : offset);
        if (target < 0)
            target = 0;
    }
    else
        return -1;
    if (target < 0)
        return -1;
    const int64_t blockEnd = m_blockStart + static_cast<int64_t>(m_block.size());
    // The end of the block is included: the next Read finds nothing there and fetches the
    // following block.
    if (target >= m_blockStart && target <= blockEnd)
    {
        m_position = target;
        return m_position;
    }
    const int64_t reached = m_inner->Seek(target, 0);
    if (reached < 0)
        return -1;
    m_position = m_innerPosition = reached;
    Drop();
    return m_position;
}

bool KvBufferedReader::SetEndOfFile()
{
    // The cut must fall at the caller's position, not where read-ahead left the inner reader.
    Drop();
    return SyncInner() && m_inner->SetEndOfFile();
}
