// Base of tree nodes that own their children. The child array is made when
// the first child arrives and deleted, children included, with the node.
#pragma once

#include "core/KvArray.h"

template <class T>
class KvOwnedChildren
{
public:
    KvOwnedChildren() : m_pChildren(nullptr) {}
    virtual ~KvOwnedChildren() { delete m_pChildren; }

    // 0 while there is no child array.
    int GetChildCount() const { return m_pChildren ? m_pChildren->GetCount() : 0; }
    // Null for an index out of range or while there is no child array.
    T* GetChildAt(int index) const
    {
        if (!m_pChildren || index < 0 || index >= m_pChildren->GetCount())
            return nullptr;
        return m_pChildren->GetAt(index);
    }
    // Appends and takes ownership; false (and the child deleted) when the
    // array cannot grow, so nothing leaks.
    bool AddChild(T* child)
    {
        if (!child)
            return false;
        if (!m_pChildren)
            m_pChildren = new KvOwnedPtrArray<T>(true);
        if (m_pChildren->Add(child) < 0)
        {
            delete child;
            return false;
        }
        return true;
    }
    // Appends count children in order and takes ownership of all of them,
    // making room for them in one step; false (and every one of them
    // deleted) when the array cannot grow.
    bool AddChildren(T* const* children, int count)
    {
        if (count <= 0)
            return true;
        if (!m_pChildren)
            m_pChildren = new KvOwnedPtrArray<T>(true);
        const int64_t wanted = int64_t(m_pChildren->GetCount()) + count;
        if (wanted > INT_MAX || !m_pChildren->Reserve(int(wanted)))
        {
            for (int i = 0; i < count; ++i)
                delete children[i];
            return false;
        }
        for (int i = 0; i < count; ++i)
            m_pChildren->Add(children[i]);
        return true;
    }
    // Deletes every child and the array.
    void DeleteChildren()
    {
        KvOwnedPtrArray<T>* children = m_pChildren;
        m_pChildren = nullptr;
        delete children;
    }

private:
    KvOwnedChildren(const KvOwnedChildren&) = delete;
    KvOwnedChildren& operator=(const KvOwnedChildren&) = delete;

    KvOwnedPtrArray<T>* m_pChildren;
};
