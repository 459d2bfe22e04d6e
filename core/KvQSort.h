// The quicksort used by the arrays and the controls.
#pragma once

#include <cstddef>
#include <utility>

// Three-way comparison of two elements: negative, 0 or positive.
template <class T>
class IKvQSortCompare
{
public:
    virtual ~IKvQSortCompare() {}
    virtual int Compare(const T* a, const T* b) = 0;
};

// Type-free part of the sort: one worker thread that takes sub-ranges handed
// to it while the calling thread sorts the rest. Lives in KvQSort.cpp.
class KvQSortWorker
{
public:
    typedef void (*RangeFn)(void* context, KvQSortWorker* worker, void* first, void* last);

    KvQSortWorker();
    ~KvQSortWorker();

    // Sorts [first, last] with fn on the calling thread and on the worker
    // thread; returns when every handed sub-range is done.
    void Run(RangeFn fn, void* context, void* first, void* last);
    // Queues a sub-range for the worker; false when the caller should sort it
    // itself (no worker, or the worker already has enough queued).
    bool Hand(RangeFn fn, void* context, void* first, void* last);

    struct Impl;  // defined in KvQSort.cpp

private:
    KvQSortWorker(const KvQSortWorker&) = delete;
    KvQSortWorker& operator=(const KvQSortWorker&) = delete;
    Impl* m_pImpl;
};

// KvQSort<T>: sorts a range of T in place with an IKvQSortCompare<T>.
// Median of three and partitioning above 16 elements, insertion sort below.
// Ranges of at least ThreadMinimum elements are split between the calling
// thread and the object's own worker thread, so the comparer must accept
// calls from both threads at once. The sort is not stable. An inconsistent
// comparer gives an unspecified order but never reaches outside the range.
template <class T>
class KvQSort
{
public:
    enum
    {
        InsertionMaximum = 16,
        ThreadMinimum = 32768,  // smaller sorts stay on the calling thread
        HandMinimum = 4096      // smallest sub-range worth handing over
    };

    KvQSort() {}

    // Sorts first..last, both inclusive (pointers into one array).
    void Sort(IKvQSortCompare<T>* comparer, T* first, T* last)
    {
        if (!comparer || !first || !last || last <= first)
            return;
        if (last - first + 1 < ThreadMinimum)
        {
            SortRange(comparer, nullptr, first, last);
            return;
        }
        m_worker.Run(&KvQSort::RangeThunk, comparer, first, last);
    }

    // Sorts count elements from data on the calling thread only.
    static void SortSingle(IKvQSortCompare<T>* comparer, T* data, ptrdiff_t count)
    {
        if (comparer && data && count > 1)
            SortRange(comparer, nullptr, data, data + count - 1);
    }

private:
    KvQSort(const KvQSort&) = delete;
    KvQSort& operator=(const KvQSort&) = delete;

    static void RangeThunk(void* context, KvQSortWorker* worker, void* first, void* last)
    {
        SortRange(static_cast<IKvQSortCompare<T>*>(context), worker, static_cast<T*>(first),
                  static_cast<T*>(last));
    }

    static void Swap(T* a, T* b)
    {
        using std::swap;
        swap(*a, *b);
    }

    static void InsertionSort(IKvQSortCompare<T>* cmp, T* lo, T* hi)
    {
        for (T* k = lo + 1; k <= hi; ++k)
        {
            if (cmp->Compare(k, k - 1) >= 0)
                continue;
            T moving(std::move(*k));
            T* j = k;
            do
            {
                *j = std::move(*(j - 1));
                --j;
            } while (j > lo && cmp->Compare(&moving, j - 1) < 0);
            *j = std::move(moving);
        }
    }

    // Splits [lo, hi] (more than 16 elements) around a median-of-three pivot;
    // returns the pivot's final place. Every scan is bounded by the range.
    static T* Partition(IKvQSortCompare<T>* cmp, T* lo, T* hi)
    {
        T* mid = lo + (hi - lo) / 2;
        if (cmp->Compare(mid, lo) < 0)
            Swap(mid, lo);
        if (cmp->Compare(hi, mid) < 0)
        {
            Swap(hi, mid);
            if (cmp->Compare(mid, lo) < 0)
                Swap(mid, lo);
        }
        T* pivot = hi - 1;
        Swap(mid, pivot);
        T* i = lo;
        T* j = pivot;
        for (;;)
        {
            do
                ++i;
            while (i < pivot && cmp->Compare(i, pivot) < 0);
            do
                --j;
            while (j > lo && cmp->Compare(pivot, j) < 0);
            if (i >= j)
                break;
            Swap(i, j);
        }
        if (i != pivot)
            Swap(i, pivot);
        return i;
    }

    static void SortRange(IKvQSortCompare<T>* cmp, KvQSortWorker* worker, T* lo, T* hi)
    {
        while (hi - lo + 1 > InsertionMaximum)
        {
            T* p = Partition(cmp, lo, hi);
            T* leftLo = lo;
            T* leftHi = p - 1;
            T* rightLo = p + 1;
            T* rightHi = hi;
            // Keep the smaller side here; the larger one goes to the worker
            // or is looped on, so the recursion depth stays logarithmic.
            bool leftSmaller = (leftHi - leftLo) < (rightHi - rightLo);
            T* smallLo = leftSmaller ? leftLo : rightLo;
            T* smallHi = leftSmaller ? leftHi : rightHi;
            T* bigLo = leftSmaller ? rightLo : leftLo;
            T* bigHi = leftSmaller ? rightHi : leftHi;
            if (worker && bigHi - bigLo + 1 >= HandMinimum &&
                worker->Hand(&KvQSort::RangeThunk, cmp, bigLo, bigHi))
            {
                lo = smallLo;
                hi = smallHi;
                continue;
            }
            if (smallHi > smallLo)
                SortRange(cmp, worker, smallLo, smallHi);
            lo = bigLo;
            hi = bigHi;
        }
        if (hi > lo)
            InsertionSort(cmp, lo, hi);
    }

    KvQSortWorker m_worker;
};
