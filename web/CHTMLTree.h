// A shallow block tree of an HTML page: div, form, tr and td blocks open
// into start tag, content and end tag; object, script and style blocks and
// comments stay whole; all other markup is plain text between blocks. Text
// is kept exactly as written, so the visible items joined give the page back.
#pragma once

#include "core/KvArray.h"
#include "core/KvString.h"
#include "core/KvStringArray.h"
#include "web/KvOwnedChildren.h"

class CHTMLTree
{
public:
    enum
    {
        KindRoot = 0,
        KindText = 1,
        KindDiv = 2,
        KindObject = 3,
        KindScript = 4,
        KindStyle = 5,
        KindForm = 6,
        KindComment = 7,
        KindTableRow = 8,
        KindTableCell = 9
    };
    enum
    {
        FlagStartTag = 1,
        FlagEndTag = 2,
        FlagHidden = 4
    };
    // Blocks nested deeper than this make Parse fail instead of exhausting
    // the stack.
    static constexpr int MaxDepth = 256;

    class CItem : public KvOwnedChildren<CItem>
    {
    public:
        explicit CItem(int kind = KindRoot, const KvString& text = KvString(), int flags = 0)
            : m_pParent(nullptr), m_pPrevious(nullptr), m_pNext(nullptr), m_kind(kind),
              m_text(text), m_flags(flags)
        {
        }
        ~CItem() override {}

        CItem* GetParent() const { return m_pParent; }
        CItem* GetPreviousSibling() const { return m_pPrevious; }
        CItem* GetNextSibling() const { return m_pNext; }
        int GetKind() const { return m_kind; }
        int GetFlags() const { return m_flags; }
        const KvString& GetOwnText() const { return m_text; }
        bool IsStartTag() const { return (m_flags & FlagStartTag) != 0; }
        bool IsEndTag() const { return (m_flags & FlagEndTag) != 0; }
        bool IsHidden() const { return (m_flags & FlagHidden) != 0; }

        // Own text, the texts of all descendants in document order and the
        // next sibling's own text, each when asked; hidden items included.
        // For a start tag all three give the whole block, descendants alone
        // its inner HTML.
        KvString GetText(bool withOwnText, bool withDescendants, bool withNextSibling) const;

    private:
        friend class CHTMLTree;
        void AppendDescendantText(KvString& out) const;

        CItem* m_pParent;
        CItem* m_pPrevious;
        CItem* m_pNext;
        int m_kind;
        KvString m_text;
        int m_flags;
    };

    CHTMLTree();
    virtual ~CHTMLTree();

    // Clear, then builds the tree. True unless blocks nest deeper than
    // MaxDepth; the tree is then left empty.
    bool Parse(const KvString& text);
    void Clear();

    CItem* GetRoot() { return &m_root; }
    const CItem* GetRoot() const { return &m_root; }
    // Document order: null gives the root; null after the last item.
    CItem* GetNextItem(CItem* item);
    const CItem* GetNextItem(const CItem* item) const;
    // Links the item after the parent's last child and hands it to the parent.
    void AppendChild(CItem* parent, CItem* item);

    // A start tag takes its end tag along; recursive takes all descendants.
    void SetHidden(CItem* item, bool visible, bool recursive);
    // A text item with text that is not hidden (or, when recursive, any
    // descendant that is one).
    bool HasVisibleText(const CItem* item, bool recursive) const;
    // Hides every div without visible text inside, with its end tag.
    void HideEmptyDivs();

    // The words of the id and class attributes of the item when it is a
    // start tag of that kind; with ancestors, of its parents too.
    void CollectIdsAndClasses(const CItem* item, int kind, KvStringArray& words,
                              bool withAncestors) const;
    // Start tags of the kind with an id or class word equal to the name
    // (ignoring case), or all of them for an empty name; true when any.
    bool FindBlocks(int kind, const wchar_t* name, KvPointerArray<CItem>& items);
    // The inner HTML of the first div found for the name; empty when none.
    KvString GetDivInnerHTML(const wchar_t* name);
    // The texts of all visible items in document order.
    KvString GetHTML() const;

private:
    CHTMLTree(const CHTMLTree&) = delete;
    CHTMLTree& operator=(const CHTMLTree&) = delete;

    CItem m_root;
};
