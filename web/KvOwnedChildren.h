// Base of tree nodes that own their children. The child slots are made when
// the first child arrives and deleted, children included, with the node.
#pragma once

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

template <class T>
class KvOwnedChildren
{
public:
    KvOwnedChildren() : m_children(nullptr), m_count(0), m_capacity(0) {}
    virtual ~KvOwnedChildren() { DeleteChildren(); }

    int GetChildCount() const { return m_count; }
    // Null for an index out of range.
    T* GetChildAt(int index) const
    {
        if (index < 0 || index >= m_count)
            return nullptr;
        return m_children[index];
    }
    // Appends and takes ownership; false (and the child deleted) when there
    // is no room, so nothing leaks.
    bool AddChild(T* child)
    {
        if (!child)
            return false;
        if (!MakeRoom(1))
        {
            delete child;
            return false;
        }
        m_children[m_count++] = child;
        OnChildrenAdded();
        return true;
    }
    // Appends count children in order and takes ownership of all of them,
    // making room for them in one step; false (and every one of them
    // deleted) when there is no room.
    bool AddChildren(T* const* children, int count)
    {
        if (count <= 0)
            return true;
        if (!MakeRoom(count))
        {
            for (int i = 0; i < count; ++i)
                delete children[i];
            return false;
        }
        std::memcpy(m_children + m_count, children, size_t(count) * sizeof(T*));
        m_count += count;
        OnChildrenAdded();
        return true;
    }
    // Deletes every child and the slots.
    void DeleteChildren()
    {
        T** children = m_children;
        const int count = m_count;
        const bool owned = m_capacity > 0;
        m_children = nullptr;
        m_count = 0;
        m_capacity = 0;
        for (int i = 0; i < count; ++i)
            delete children[i];
        if (owned)
            std::free(children);
    }

protected:
    // The children go into slots that the node does not own (memory of an
    // arena that outlives it); they are still the node's to delete. A later
    // AddChild moves them into slots of the node's own. Only for a node
    // without children.
    void SetChildSlots(T** slots, int count)
    {
        m_children = count > 0 ? slots : nullptr;
        m_count = count > 0 ? count : 0;
        m_capacity = 0;
    }
    // Called after AddChild and AddChildren have added children.
    virtual void OnChildrenAdded() {}

private:
    KvOwnedChildren(const KvOwnedChildren&) = delete;
    KvOwnedChildren& operator=(const KvOwnedChildren&) = delete;

    bool MakeRoom(int more)
    {
        const int64_t wanted = int64_t(m_count) + more;
        if (wanted > INT_MAX / int(sizeof(T*)))
            return false;
        if (wanted <= m_capacity)
            return true;
        int64_t capacity = m_capacity > 0 ? int64_t(m_capacity) * 2 : 4;
        if (capacity < wanted)
            capacity = wanted;
        if (capacity > INT_MAX / int(sizeof(T*)))
            capacity = wanted;
        T** grown = static_cast<T**>(std::malloc(size_t(capacity) * sizeof(T*)));
        if (!grown)
            return false;
        if (m_count > 0)
            std::memcpy(grown, m_children, size_t(m_count) * sizeof(T*));
        if (m_capacity > 0)
            std::free(m_children);
        m_children = grown;
        m_capacity = int(capacity);
        return true;
    }

    T** m_children;
    int m_count;
    int m_capacity;   // 0 while the slots (if any) are not the node's own
};
