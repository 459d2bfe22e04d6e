#include "ui/report/KvReportItemSet.h"

#include <cstdlib>

namespace {

const uint64_t kFibonacci = 0x9E3779B97F4A7C15ull;

}  // namespace

KvReportItemSet::~KvReportItemSet()
{
    RemoveAll();
}

bool KvReportItemSet::Locate(const void* p, uintptr_t& key, size_t& bit)
{
    // Items are 8-byte aligned: any other address holds none.
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if (!p || (address & ((uintptr_t(1) << kGranuleShift) - 1)) != 0)
        return false;
    key = (address >> kWindowShift) + 1;
    bit = (address >> kGranuleShift) & ((size_t(1) << (kWindowShift - kGranuleShift)) - 1);
    return true;
}

void KvReportItemSet::Place(const Slot& slot)
{
    size_t at = SlotOf(slot.key);
    while (m_slots[at].key != 0)
        at = (at + 1) & (m_capacity - 1);
    m_slots[at] = slot;
}

size_t KvReportItemSet::SlotOf(uintptr_t key) const
{
    // Neighbouring windows land apart; the capacity is a power of two.
    return size_t((uint64_t(key) * kFibonacci) >> 32) & (m_capacity - 1);
}

KvReportItemSet::Window* KvReportItemSet::FindWindow(uintptr_t key) const
{
    if (key == m_lastKey)
        return m_lastWindow;
    if (!m_slots)
        return nullptr;
    for (size_t i = SlotOf(key);; i = (i + 1) & (m_capacity - 1))
    {
        const Slot& slot = m_slots[i];
        if (slot.key == key)
        {
            m_lastKey = key;
            m_lastWindow = slot.window;
            return slot.window;
        }
        if (slot.key == 0)
            return nullptr;
    }
}

bool KvReportItemSet::Grow()
{
    const size_t capacity = m_capacity ? m_capacity * 2 : 16;
    Slot* slots = static_cast<Slot*>(std::calloc(capacity, sizeof(Slot)));
    if (!slots)
        return false;
    Slot* old = m_slots;
    const size_t oldCapacity = m_capacity;
    m_slots = slots;
    m_capacity = capacity;
    for (size_t i = 0; i < oldCapacity; ++i)
    {
        if (old[i].key != 0)
            Place(old[i]);
    }
    std::free(old);
    return true;
}

bool KvReportItemSet::Add(const void* p)
{
    uintptr_t key;
    size_t bit;
    if (!Locate(p, key, bit))
        return false;
    Window* window = FindWindow(key);
    if (!window)
    {
        // At most half the slots in use keeps the probes short.
        if ((m_windows + 1) * 2 > m_capacity && !Grow())
            return false;
        window = static_cast<Window*>(std::calloc(1, sizeof(Window)));
        if (!window)
            return false;
        Place(Slot{key, window});
        ++m_windows;
        m_lastKey = key;
        m_lastWindow = window;
    }
    uint64_t& word = window->bits[bit / 64];
    const uint64_t mask = uint64_t(1) << (bit % 64);
    if (word & mask)
        return false;
    word |= mask;
    ++window->count;
    ++m_count;
    return true;
}

bool KvReportItemSet::Contains(const void* p) const
{
    uintptr_t key;
    size_t bit;
    if (!Locate(p, key, bit))
        return false;
    const Window* window = FindWindow(key);
    if (!window)
        return false;
    return (window->bits[bit / 64] >> (bit % 64)) & 1;
}

bool KvReportItemSet::Remove(const void* p)
{
    uintptr_t key;
    size_t bit;
    if (!Locate(p, key, bit))
        return false;
    Window* window = FindWindow(key);
    if (!window)
        return false;
    uint64_t& word = window->bits[bit / 64];
    const uint64_t mask = uint64_t(1) << (bit % 64);
    if (!(word & mask))
        return false;
    word &= ~mask;
    --m_count;
    if (--window->count == 0)
        DropWindow(key);
    return true;
}

void KvReportItemSet::DropWindow(uintptr_t key)
{
    size_t hole = SlotOf(key);
    while (m_slots[hole].key != key)
        hole = (hole + 1) & (m_capacity - 1);
    std::free(m_slots[hole].window);
    m_slots[hole] = Slot{0, nullptr};
    --m_windows;
    if (m_lastKey == key)
    {
        m_lastKey = 0;
        m_lastWindow = nullptr;
    }
    // Backward shift: a later slot of the run moves into the hole unless its
    // home lies cyclically after the hole, so every probe still finds it.
    for (size_t next = (hole + 1) & (m_capacity - 1); m_slots[next].key != 0; next = (next + 1) & (m_capacity - 1))
    {
        const size_t home = SlotOf(m_slots[next].key);
        const bool staysPut = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
        if (staysPut)
            continue;
        m_slots[hole] = m_slots[next];
        m_slots[next] = Slot{0, nullptr};
        hole = next;
    }
}

void KvReportItemSet::RemoveAll()
{
    for (size_t i = 0; i < m_capacity; ++i)
        std::free(m_slots[i].window);
    std::free(m_slots);
    m_slots = nullptr;
    m_capacity = 0;
    m_windows = 0;
    m_count = 0;
    m_lastKey = 0;
    m_lastWindow = nullptr;
}
