// The array templates and the owning pointer holder.
#pragma once

#include <cassert>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "core/KvQSort.h"
#include "core/KvTypes.h"

// Largest storage an array asks for; anything above is refused rather than
// attempted (and counts never pass INT_MAX).
static const int64_t KvArrayMaxBytes = int64_t(1) << 40;

// The capacity an array needs to hold `wanted` elements when it has
// `capacity` now. growBy > 0 grows by at least that many elements; otherwise
// growth is automatic: 4, 64, 256, 1024, 4096, 16384, 65536 elements, then
// 65536 more at a time. -1 when the size cannot be had.
inline int64_t KvArrayGrowCapacity(int64_t wanted, int64_t capacity, int growBy, size_t elementSize)
{
    if (wanted < 0 || wanted > INT_MAX || elementSize == 0)
        return -1;
    if (wanted <= capacity)
        return capacity;
    int64_t result;
    if (growBy > 0)
    {
        result = capacity + growBy;
        if (result < wanted)
            result = wanted;
    }
    else
    {
        static const int64_t steps[] = {4, 64, 256, 1024, 4096, 16384, 65536};
        result = 0;
        for (int64_t s : steps)
        {
            if (wanted <= s)
            {
                result = s;
                break;
            }
        }
        if (result == 0)
        {
            int64_t base = capacity > 65536 ? capacity : 65536;
            int64_t steps65536 = (wanted - base + 65535) / 65536;
            result = base + steps65536 * 65536;
        }
    }
    if (result > INT_MAX)
        result = INT_MAX;
    int64_t maxCount = KvArrayMaxBytes / int64_t(elementSize);
    if (result > maxCount)
    {
        // Fall back to the exact size when the rounded one is too big.
        if (wanted > maxCount)
            return -1;
        result = wanted;
    }
    return result;
}

// KvCoreArray: count, capacity and grow-by value over one block of TYPE.
// SetAt and ReleaseElement are the per-element steps the derived arrays
// refine; ReleaseElement does nothing here (elements are destroyed when
// they leave the array). The last template argument selects nothing; only
// the plain form exists.
template <class TYPE, class ARG_TYPE = const TYPE&, bool FLAG = false>
class KvCoreArray
{
    static_assert(!FLAG, "only the plain array form exists");

public:
    explicit KvCoreArray(int growBy = -1) : m_pData(nullptr), m_nCount(0), m_nCapacity(0), m_nGrowBy(growBy) {}

    KvCoreArray(const KvCoreArray& other) : m_pData(nullptr), m_nCount(0), m_nCapacity(0), m_nGrowBy(other.m_nGrowBy)
    {
        Copy(other);
    }

    KvCoreArray& operator=(const KvCoreArray& other)
    {
        Copy(other);
        return *this;
    }

    virtual ~KvCoreArray() { FreeAll(); }

    // Stores value at index; with releaseFirst the old element is released first.
    virtual void SetAt(int index, ARG_TYPE value, bool releaseFirst = true)
    {
        assert(index >= 0 && index < m_nCount);
        if (releaseFirst)
            ReleaseElement(index);
        m_pData[index] = value;
    }

    virtual void ReleaseElement(int index) { (void)index; }

    int GetCount() const { return m_nCount; }
    int GetSize() const { return m_nCount; }
    int GetUpperBound() const { return m_nCount - 1; }
    bool IsEmpty() const { return m_nCount == 0; }
    int GetCapacity() const { return m_nCapacity; }
    int GetGrowBy() const { return m_nGrowBy; }
    void SetGrowBy(int growBy) { m_nGrowBy = growBy; }

    TYPE* GetData() { return m_pData; }
    const TYPE* GetData() const { return m_pData; }

    TYPE& ElementAt(int index)
    {
        assert(index >= 0 && index < m_nCount);
        return m_pData[index];
    }
    const TYPE& ElementAt(int index) const
    {
        assert(index >= 0 && index < m_nCount);
        return m_pData[index];
    }
    const TYPE& GetAt(int index) const { return ElementAt(index); }
    TYPE& operator[](int index) { return ElementAt(index); }
    const TYPE& operator[](int index) const { return ElementAt(index); }

    // Appends a copy of value; the new index, or -1 when the storage cannot grow.
    int Add(ARG_TYPE value)
    {
        if (m_nCount == m_nCapacity)
        {
            // value may live in this array: copy it before the storage moves.
            TYPE keep(value);
            if (!Grow(int64_t(m_nCount) + 1))
                return -1;
            new (m_pData + m_nCount) TYPE(std::move(keep));
        }
        else
        {
            new (m_pData + m_nCount) TYPE(value);
        }
        return m_nCount++;
    }

    // Inserts count copies of value at index (clamped to 0..count); false
    // when the storage cannot grow or count is not positive.
    bool InsertAt(int index, ARG_TYPE value, int count = 1)
    {
        if (count <= 0)
            return false;
        if (index < 0)
            index = 0;
        if (index > m_nCount)
            index = m_nCount;
        TYPE keep(value);
        int oldCount = m_nCount;
        if (!Grow(int64_t(m_nCount) + count))
            return false;
        if constexpr (std::is_trivially_copyable<TYPE>::value)
        {
            if (oldCount > index)
                std::memmove(static_cast<void*>(m_pData + index + count), m_pData + index,
                             size_t(oldCount - index) * sizeof(TYPE));
            for (int i = 0; i < count; ++i)
                new (m_pData + index + i) TYPE(keep);
        }
        else
        {
            // Build the new tail cells from the old elements, back to front.
            for (int i = oldCount - 1 + count; i >= index + count; --i)
            {
                int from = i - count;
                if (i >= oldCount)
                    new (m_pData + i) TYPE(std::move(m_pData[from]));
                else
                    m_pData[i] = std::move(m_pData[from]);
            }
            for (int i = index; i < index + count; ++i)
            {
                if (i < oldCount)
                    m_pData[i] = keep;
                else
                    new (m_pData + i) TYPE(keep);
            }
        }
        m_nCount = oldCount + count;
        return true;
    }

    // Removes count elements from index (clamped to the array): each goes
    // through ReleaseElement, the tail moves down and the freed cells are
    // cleared.
    void RemoveAt(int index, int count = 1)
    {
        if (index < 0 || index >= m_nCount || count <= 0)
            return;
        if (count > m_nCount - index)
            count = m_nCount - index;
        for (int i = index; i < index + count; ++i)
            ReleaseElement(i);
        int newCount = m_nCount - count;
        if constexpr (std::is_trivially_copyable<TYPE>::value)
        {
            std::memmove(static_cast<void*>(m_pData + index), m_pData + index + count,
                         size_t(m_nCount - index - count) * sizeof(TYPE));
        }
        else
        {
            for (int i = index; i < newCount; ++i)
                m_pData[i] = std::move(m_pData[i + count]);
        }
        DestroyCells(newCount, m_nCount);
        m_nCount = newCount;
    }

    // Releases every element; count 0; the storage is kept unless freeStorage.
    void RemoveAll(bool freeStorage = true)
    {
        for (int i = 0; i < m_nCount; ++i)
            ReleaseElement(i);
        DestroyCells(0, m_nCount);
        m_nCount = 0;
        if (freeStorage)
        {
            std::free(m_pData);
            m_pData = nullptr;
            m_nCapacity = 0;
        }
    }

    // Grows with value-initialised (zeroed) elements or cuts the tail
    // (released, cells cleared). False for a negative or impossible size.
    bool SetSize(int newCount)
    {
        if (newCount < 0)
            return false;
        if (newCount < m_nCount)
        {
            RemoveAt(newCount, m_nCount - newCount);
            return true;
        }
        if (!Grow(newCount))
            return false;
        for (int i = m_nCount; i < newCount; ++i)
            new (m_pData + i) TYPE();
        m_nCount = newCount;
        return true;
    }

    // Makes the capacity at least `capacity` elements (exactly that when it grows).
    bool Reserve(int capacity)
    {
        if (capacity <= m_nCapacity)
            return capacity >= 0;
        return Reallocate(capacity);
    }

    // Shrinks the capacity to the count.
    void FreeExtra()
    {
        if (m_nCount == 0)
        {
            std::free(m_pData);
            m_pData = nullptr;
            m_nCapacity = 0;
        }
        else if (m_nCapacity > m_nCount)
        {
            Reallocate(m_nCount);
        }
    }

    // Makes this array an element-by-element copy of other.
    bool Copy(const KvCoreArray& other)
    {
        if (&other == this)
            return true;
        RemoveAll(false);
        if (!Grow(other.m_nCount))
            return false;
        for (int i = 0; i < other.m_nCount; ++i)
            new (m_pData + i) TYPE(other.m_pData[i]);
        m_nCount = other.m_nCount;
        return true;
    }

    // Sorts the elements with KvQSort (large arrays use a worker thread).
    void Sort(IKvQSortCompare<TYPE>* comparer)
    {
        if (m_nCount < 2 || !comparer)
            return;
        KvQSort<TYPE> sorter;
        sorter.Sort(comparer, m_pData, m_pData + m_nCount - 1);
    }

protected:
    // Destroys the elements without the release step (used by destructors
    // of derived arrays after their own release pass).
    void FreeAll()
    {
        DestroyCells(0, m_nCount);
        m_nCount = 0;
        std::free(m_pData);
        m_pData = nullptr;
        m_nCapacity = 0;
    }

    TYPE* m_pData;
    int m_nCount;
    int m_nCapacity;
    int m_nGrowBy;

private:
    // Ends the elements in [from, to) and clears those cells.
    void DestroyCells(int from, int to)
    {
        if (to <= from)
            return;
        if constexpr (!std::is_trivially_destructible<TYPE>::value)
        {
            for (int i = from; i < to; ++i)
                m_pData[i].~TYPE();
        }
        if constexpr (std::is_trivially_copyable<TYPE>::value)
            std::memset(static_cast<void*>(m_pData + from), 0, size_t(to - from) * sizeof(TYPE));
    }

    bool Grow(int64_t wanted)
    {
        if (wanted <= m_nCapacity)
            return wanted >= 0;
        int64_t capacity = KvArrayGrowCapacity(wanted, m_nCapacity, m_nGrowBy, sizeof(TYPE));
        if (capacity < wanted)
            return false;
        return Reallocate(int(capacity));
    }

    bool Reallocate(int capacity)
    {
        if (capacity < 0 || capacity < m_nCount || int64_t(capacity) > KvArrayMaxBytes / int64_t(sizeof(TYPE)))
            return false;
        size_t bytes = size_t(capacity) * sizeof(TYPE);
        if constexpr (std::is_trivially_copyable<TYPE>::value)
        {
            void* p = std::realloc(m_pData, bytes ? bytes : 1);
            if (!p)
                return false;
            m_pData = static_cast<TYPE*>(p);
        }
        else
        {
            TYPE* p = static_cast<TYPE*>(std::malloc(bytes ? bytes : 1));
            if (!p)
                return false;
            for (int i = 0; i < m_nCount; ++i)
            {
                new (p + i) TYPE(std::move(m_pData[i]));
                m_pData[i].~TYPE();
            }
            std::free(m_pData);
            m_pData = p;
        }
        m_nCapacity = capacity;
        return true;
    }
};

// KvArray: array of values (records) copied in with their assignment.
template <class TYPE, class ARG_TYPE = const TYPE&, bool FLAG = false>
class KvArray : public KvCoreArray<TYPE, ARG_TYPE, FLAG>
{
public:
    explicit KvArray(int growBy = -1) : KvCoreArray<TYPE, ARG_TYPE, FLAG>(growBy) {}
};

// KvNumberArray: array of plain numbers.
template <class TYPE>
class KvNumberArray : public KvCoreArray<TYPE, TYPE>
{
    static_assert(std::is_arithmetic<TYPE>::value || std::is_enum<TYPE>::value, "numbers only");

public:
    explicit KvNumberArray(int growBy = -1) : KvCoreArray<TYPE, TYPE>(growBy) {}
};

// KvPointerArray: array of pointers it does not own.
template <class TYPE>
class KvPointerArray : public KvCoreArray<TYPE*, TYPE*>
{
public:
    explicit KvPointerArray(int growBy = -1) : KvCoreArray<TYPE*, TYPE*>(growBy) {}
};

// KvOwnedPtrArray: pointer array that deletes an element when it is
// removed, replaced or the array is destroyed, while its owned flag is set
// (the default); with the flag cleared removal only takes the pointer out.
template <class TYPE, bool FLAG = false>
class KvOwnedPtrArray : public KvPointerArray<TYPE>
{
    static_assert(!FLAG, "only the plain owned-array form exists");
    typedef KvPointerArray<TYPE> Base;

public:
    explicit KvOwnedPtrArray(bool owned = true, int growBy = -1) : Base(growBy), m_bOwned(owned) {}
    ~KvOwnedPtrArray() override
    {
        this->RemoveAll(true);
    }

    bool IsOwned() const { return m_bOwned; }
    void SetOwned(bool owned) { m_bOwned = owned; }

    void SetAt(int index, TYPE* value, bool releaseFirst = true) override
    {
        assert(index >= 0 && index < this->m_nCount);
        // Storing the pointer already there must not delete it.
        if (releaseFirst && this->m_pData[index] != value)
            ReleaseElement(index);
        this->m_pData[index] = value;
    }

    void ReleaseElement(int index) override
    {
        assert(index >= 0 && index < this->m_nCount);
        TYPE* p = this->m_pData[index];
        this->m_pData[index] = nullptr;
        if (m_bOwned && p)
        {
            static_assert(sizeof(TYPE) > 0, "deleting an incomplete type");
            delete p;
        }
    }

    // Takes the element out without deleting it; the caller owns it then.
    TYPE* Detach(int index)
    {
        assert(index >= 0 && index < this->m_nCount);
        TYPE* p = this->m_pData[index];
        this->m_pData[index] = nullptr;
        this->RemoveAt(index, 1);
        return p;
    }

private:
    KvOwnedPtrArray(const KvOwnedPtrArray&) = delete;
    KvOwnedPtrArray& operator=(const KvOwnedPtrArray&) = delete;

    bool m_bOwned;
};

// KvOwnedPtr: a pointer and flags, two words. Flag 1: owned, so resetting,
// replacing or destroying the holder deletes the object; flag 2: the object
// was allocated as an array (deleted with its elements). A new holder is
// empty with the owned flag set.
template <class T>
class KvOwnedPtr
{
public:
    enum
    {
        Owned = 1,
        IsArray = 2
    };

    KvOwnedPtr() : m_p(nullptr), m_nFlags(Owned) {}
    explicit KvOwnedPtr(T* p, uintptr_t flags = Owned) : m_p(p), m_nFlags(flags) {}
    KvOwnedPtr(KvOwnedPtr&& other) noexcept : m_p(other.m_p), m_nFlags(other.m_nFlags)
    {
        other.m_p = nullptr;
        other.m_nFlags = Owned;
    }
    KvOwnedPtr& operator=(KvOwnedPtr&& other) noexcept
    {
        if (&other != this)
        {
            T* p = other.m_p;
            uintptr_t flags = other.m_nFlags;
            other.m_p = nullptr;
            other.m_nFlags = Owned;
            Set(p, flags);
        }
        return *this;
    }
    ~KvOwnedPtr() { Reset(); }

    // Empties the holder first, then deletes the object when it was owned.
    void Reset()
    {
        T* p = m_p;
        uintptr_t flags = m_nFlags;
        m_p = nullptr;
        m_nFlags = Owned;
        Delete(p, flags);
    }

    // Holds p with the flags; the old object is deleted when owned (unless it
    // is p itself).
    void Set(T* p, uintptr_t flags = Owned)
    {
        if (p == m_p)
        {
            m_nFlags = flags;
            return;
        }
        T* old = m_p;
        uintptr_t oldFlags = m_nFlags;
        m_p = p;
        m_nFlags = flags;
        Delete(old, oldFlags);
    }

    // Allocates an array of count default-constructed objects and holds it.
    T* AllocArray(size_t count)
    {
        T* p = new (std::nothrow) T[count];
        if (p)
            Set(p, Owned | IsArray);
        return p;
    }

    // Gives the object up without deleting it.
    T* Detach()
    {
        T* p = m_p;
        m_p = nullptr;
        m_nFlags = Owned;
        return p;
    }

    T* Get() const { return m_p; }
    T* operator->() const
    {
        assert(m_p);
        return m_p;
    }
    T& operator*() const
    {
        assert(m_p);
        return *m_p;
    }
    explicit operator bool() const { return m_p != nullptr; }
    uintptr_t GetFlags() const { return m_nFlags; }
    bool IsOwned() const { return (m_nFlags & Owned) != 0; }

private:
    KvOwnedPtr(const KvOwnedPtr&) = delete;
    KvOwnedPtr& operator=(const KvOwnedPtr&) = delete;

    static void Delete(T* p, uintptr_t flags)
    {
        if (!p || !(flags & Owned))
            return;
        static_assert(sizeof(T) > 0, "deleting an incomplete type");
        if (flags & IsArray)
            delete[] p;
        else
            delete p;
    }

    T* m_p;
    uintptr_t m_nFlags;
};
