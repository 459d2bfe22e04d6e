// An object shared by reference count between threads: a result array that
// a worker publishes and the UI thread shows goes with its last release,
// on whichever thread that happens.
#pragma once

#include <atomic>

class CReferenceCountedObject
{
public:
    CReferenceCountedObject() : m_refs(0) {}
    virtual ~CReferenceCountedObject() {}

    CReferenceCountedObject(const CReferenceCountedObject&) = delete;
    CReferenceCountedObject& operator=(const CReferenceCountedObject&) = delete;

    // The new count.
    int AddRef() { return m_refs.fetch_add(1) + 1; }
    // The new count; at 0 or below the object deletes itself (the count is
    // set to 1 first, so that a release from its destructor cannot delete
    // it twice).
    int Release();
    int GetRefCount() const { return m_refs.load(); }

private:
    std::atomic<int> m_refs;
};

// A holder of one reference: storing another object releases the old one
// and adds a reference to the new one.
template <class T>
class CReferenceCountedObjectSmartPtr
{
public:
    CReferenceCountedObjectSmartPtr() = default;
    explicit CReferenceCountedObjectSmartPtr(T* object) { Set(object); }
    CReferenceCountedObjectSmartPtr(const CReferenceCountedObjectSmartPtr& other) { Set(other.m_object); }
    CReferenceCountedObjectSmartPtr& operator=(const CReferenceCountedObjectSmartPtr& other)
    {
        Set(other.m_object);
        return *this;
    }
    CReferenceCountedObjectSmartPtr& operator=(T* object)
    {
        Set(object);
        return *this;
    }
    ~CReferenceCountedObjectSmartPtr() { Clear(); }

    void Set(T* object)
    {
        if (object == m_object && m_held)
            return;
        // The new reference first: the old object may own the new one.
        if (object)
            object->AddRef();
        T* old = m_held ? m_object : nullptr;
        m_object = object;
        m_held = object != nullptr;
        if (old)
            old->Release();
    }
    void Clear()
    {
        T* old = m_held ? m_object : nullptr;
        m_object = nullptr;
        m_held = false;
        if (old)
            old->Release();
    }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object = nullptr;
    bool m_held = false;
};
