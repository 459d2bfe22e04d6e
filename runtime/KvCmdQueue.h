// The pending records of a command target, in posting order.
//
// Each record keeps the position it got when it was added; positions only
// grow. A pump that lets go of the target lock while a handler runs finds
// its place again by position, whatever was added or taken meanwhile, and
// taking a record (the first one or any other) costs the same however deep
// the queue is: a taken record leaves a gap that is dropped once it reaches
// the front, and the dropped front is given back in one move once it is
// the larger part of the storage.
//
// No lock of its own: the target's lock guards it.
#pragma once

#include "core/KvArray.h"
#include "runtime/KvCmd.h"

#include <cstdint>

class KvCmdQueue
{
public:
    KvCmdQueue() = default;

    KvCmdQueue(const KvCmdQueue&) = delete;
    KvCmdQueue& operator=(const KvCmdQueue&) = delete;

    // Appends a copy; false when no memory could be had.
    bool Add(const KvCmd& cmd);

    // Records still queued.
    int GetCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }

    // Positions [GetFirst, GetEnd) may hold records; every earlier one was
    // taken.
    uint64_t GetFirst() const { return m_base + uint64_t(m_head); }
    uint64_t GetEnd() const { return m_base + uint64_t(m_slots.GetCount()); }

    // The record at the position; false when it was taken or never added.
    bool Get(uint64_t position, KvCmd* cmd) const;
    // Takes the record at the position out; nothing when there is none.
    void Remove(uint64_t position);
    // Drops every record; positions go on from where they were.
    void RemoveAll();

private:
    struct Slot
    {
        KvCmd cmd;
        bool queued;
    };

    // The index of a position in m_slots; -1 when it holds no record.
    int IndexOf(uint64_t position) const;

    KvArray<Slot> m_slots;
    uint64_t m_base = 0;  // the position of m_slots[0]
    int m_head = 0;       // slots before it are all taken
    int m_count = 0;
};
