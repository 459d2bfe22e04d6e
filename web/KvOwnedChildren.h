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
