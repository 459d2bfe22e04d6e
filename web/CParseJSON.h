// A small, lenient JSON reader: the reply becomes a tree of named text
// nodes. It does not validate; every value is kept as text, numbers, true and
// false as written, an unquoted null as the empty text. Array elements are
// named by their index ("0", "1", ...).
#pragma once

#include "core/KvArray.h"
#include "core/KvString.h"
#include "web/KvOwnedChildren.h"

class CParseJSON
{
public:
    // Objects nested deeper than this make Parse fail instead of exhausting
    // the stack.
    static constexpr int MaxDepth = 512;

    // The arena a parse takes its nodes, texts and child slots from; it goes
    // with the tree.
    class CNodePool;

    class CNode : public KvOwnedChildren<CNode>
    {
    public:
        // Nodes made by a parse live in its pool and cost no allocation of
        // their own; any other node comes from the heap. Deleting either
        // kind is the same to the caller.
        static void* operator new(size_t size);
        static void* operator new(size_t size, CNodePool& pool);
        static void operator delete(void* p);
        static void operator delete(void* p, CNodePool& pool);

        CNode() : m_index(-1) {}
        CNode(const KvString& name, const KvString& value) : m_name(name), m_value(value), m_index(-1) {}
        CNode(KvString&& name, KvString&& value)
            : m_name(static_cast<KvString&&>(name)), m_value(static_cast<KvString&&>(value)), m_index(-1)
        {
        }
        // An array element: its name is the decimal text of its index.
        CNode(int index, KvString&& value) : m_value(static_cast<KvString&&>(value)), m_index(index) {}
        ~CNode() override {}

        // An array element's name is made when it is first asked for.
        const KvString& GetName() const;
        const KvString& GetValue() const { return m_value; }

        // The first child, in document order, whose name equals the name
        // without regard to case; null when none.
        CNode* FindChild(const wchar_t* name) const;
        // The value of FindChild, or the empty text.
        KvString GetChildValue(const wchar_t* name) const;
        // Walks a backslash-separated path from this node: every piece but
        // the last names a child, the last one the value read.
        KvString GetValueAtPath(const wchar_t* path) const;

    protected:
        // A caller's children joined a node of a parse: the tree no longer
        // goes with its pool alone.
        void OnChildrenAdded() override;

    private:
        friend class CParseJSON;
        bool NameEquals(const wchar_t* name) const;
        // The pool of a node made by a parse, null for a heap node.
        CNodePool* GetPool() const;

        mutable KvString m_name;
        KvString m_value;
        int m_index;   // an array element's index; -1 for a member
    };

    CParseJSON();
    virtual ~CParseJSON();

    // Deletes the tree and makes a new empty root.
    void Reset();
    // Reset, then reads the text from its first "{" into the root. True
    // unless the objects nest deeper than MaxDepth; the root is then left
    // empty.
    bool Parse(const KvString& text);

    // The root; null before the first Reset or Parse.
    CNode* GetRoot() const { return m_root.Get(); }
    // The node at a backslash-separated path of child names (case-insensitive)
    // from the root; the empty path gives the root; null when a step fails.
    CNode* FindNode(const wchar_t* path) const;
    // The value of FindNode, or the empty text.
    KvString GetValue(const wchar_t* path) const;

private:
    CParseJSON(const CParseJSON&) = delete;
    CParseJSON& operator=(const CParseJSON&) = delete;

    class CReader;
    // Deletes the tree; one made by a parse alone goes with its pool at once.
    void FreeTree();

    // The pool outlives the tree whose nodes it holds.
    KvOwnedPtr<CNodePool> m_pool;
    KvOwnedPtr<CNode> m_root;
};
