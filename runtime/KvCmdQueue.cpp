#include "runtime/KvCmdQueue.h"

namespace {

// Below this many taken slots at the front the move is not worth making.
const int kMinFrontToDrop = 256;

} // namespace

bool KvCmdQueue::Add(const KvCmd& cmd)
{
    Slot slot;
    slot.cmd = cmd;
    slot.queued = true;
    if (m_slots.Add(slot) < 0)
        return false;
    ++m_count;
    return true;
}

int KvCmdQueue::IndexOf(uint64_t position) const
{
    if (position < GetFirst() || position >= GetEnd())
        return -1;
    const int index = int(position - m_base);
    return m_slots[index].queued ? index : -1;
}

bool KvCmdQueue::Get(uint64_t position, KvCmd* cmd) const
{
    const int index = IndexOf(position);
    if (index < 0)
        return false;
    if (cmd)
        *cmd = m_slots[index].cmd;
    return true;
}

void KvCmdQueue::Remove(uint64_t position)
{
    const int index = IndexOf(position);
    if (index < 0)
        return;
    m_slots[index].queued = false;
    --m_count;
    const int size = m_slots.GetCount();
    if (m_count == 0)
    {
        // The usual end of a pump: start again at the front of the storage.
        m_base += uint64_t(size);
        m_slots.RemoveAll(false);
        m_head = 0;
        return;
    }
    while (m_head < size && !m_slots[m_head].queued)
        ++m_head;
    // Each slot is moved at most once for every slot dropped with it, so the
    // move costs a constant share of every record taken.
    if (m_head >= kMinFrontToDrop && int64_t(m_head) * 2 >= size)
    {
        m_slots.RemoveAt(0, m_head);
        m_base += uint64_t(m_head);
        m_head = 0;
    }
}

void KvCmdQueue::RemoveAll()
{
    m_base += uint64_t(m_slots.GetCount());
    m_slots.RemoveAll(true);
    m_head = 0;
    m_count = 0;
}
