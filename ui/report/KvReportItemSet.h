// A set of item addresses kept as bits by address: one bit for every
// 8 bytes, in windows of 64 KB of address space that exist while they hold
// an address. Rows made one after another lie side by side, so their bits
// share a few cache lines and a run of look-ups walks memory in order,
// where a hash of the addresses would touch a random line for every one.
// Membership never reads the memory an address points to, so deleted
// items can be asked about. One thread at a time, look-ups included (they
// remember the last window).
#pragma once

#include <cstddef>
#include <cstdint>

class KvReportItemSet
{
public:
    KvReportItemSet() = default;
    ~KvReportItemSet();

    KvReportItemSet(const KvReportItemSet&) = delete;
    KvReportItemSet& operator=(const KvReportItemSet&) = delete;

    // True when p was added; false when it was there, is null or not
    // 8-byte aligned (no item lies there), or memory ran out.
    bool Add(const void* p);
    bool Contains(const void* p) const;
    // True when p was there.
    bool Remove(const void* p);
    int GetCount() const { return m_count; }
    void RemoveAll();

private:
    static constexpr int kWindowShift = 16;
    static constexpr int kGranuleShift = 3;
    static constexpr int kWords = (1 << (kWindowShift - kGranuleShift)) / 64;

    struct Window
    {
        uint64_t bits[kWords];
        int count;
    };
    struct Slot
    {
        uintptr_t key;  // the address >> kWindowShift, plus one; 0 for a free slot
        Window* window;
    };

    // The window key and the bit inside it of an item's address; false for
    // null or an address no item can have.
    static bool Locate(const void* p, uintptr_t& key, size_t& bit);
    // Puts slot at the first free place of its probe run (one is free).
    void Place(const Slot& slot);
    Window* FindWindow(uintptr_t key) const;
    size_t SlotOf(uintptr_t key) const;
    bool Grow();
    void DropWindow(uintptr_t key);

    Slot* m_slots = nullptr;  // open addressing, linear probing; a power of two of them
    size_t m_capacity = 0;
    size_t m_windows = 0;
    int m_count = 0;
    // The window of the last address asked about: runs stay in one window.
    mutable uintptr_t m_lastKey = 0;
    mutable Window* m_lastWindow = nullptr;
};
