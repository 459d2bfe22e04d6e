// Scoped helpers for the OnLayout code of dialogs. They live on the stack of
// one OnLayout call and close in reverse order of opening:
//
//   void OnLayout(CLayoutHelper* layout) override
//   {
//       KvControlsWndFixedSizeLayout page(this, 320, true);     // records the height at the end
//       {
//           KvControlsWndSectionLayout section(this, &page, L"Output", -1);  // bold caption, indented block
//           KvControlsWndGroupboxLayout box(this, &page, m_box);  // the box around what follows
//           LayoutTop(m_check, &page);
//       }
//   }
#pragma once

#include "core/KvString.h"
#include "ui/window/CLayoutHelper.h"
#include "ui/window/KvWndPtr.h"

class KvCompositeWnd;
class KvGroupBox;
class KvLayoutWnd;
class KvStatic;

// The layout of a fixed-size dialog: the helper GetFixedWidthLayout gives
// (unbounded height); at the end of its scope it gives back the trailing gap
// and adds the height it used to the window's fixed ideal height (taken as
// 0 while it is -1, so a layout run twice accumulates).
class KvControlsWndFixedSizeLayout : public CLayoutHelper
{
public:
    KvControlsWndFixedSizeLayout(KvLayoutWnd* window, int width, bool widthIsClient);
    ~KvControlsWndFixedSizeLayout() override;

private:
    KvLayoutWnd* m_window;  // not owned
};

// A group box around the controls laid out while it lives: they start one
// spacing inside the box's borders; at the end the box reaches from where
// the helper's remaining rectangle started to just below the last of them,
// and what follows starts two spacings lower.
class KvControlsWndGroupboxLayout
{
public:
    KvControlsWndGroupboxLayout(KvCompositeWnd* window, CLayoutHelper* helper, const KvTypedWndPtr<KvGroupBox>& box);
    virtual ~KvControlsWndGroupboxLayout();

    KvControlsWndGroupboxLayout(const KvControlsWndGroupboxLayout&) = delete;
    KvControlsWndGroupboxLayout& operator=(const KvControlsWndGroupboxLayout&) = delete;

private:
    KvCompositeWnd* m_window;  // not owned
    CLayoutHelper* m_helper;   // not owned
    KvTypedWndPtr<KvGroupBox> m_box;
    KvRect m_saved;            // the helper's remaining rectangle at the start
};

// A bold caption over an indented block: the caption at the top, then the
// block indented (a negative indent is two spacings); at the end the indent
// goes and one spacing follows.
class KvControlsWndSectionLayout
{
public:
    // A new bold static with the text and option c (an empty caption still
    // measures 2 px high) is the caption.
    KvControlsWndSectionLayout(KvCompositeWnd* window, CLayoutHelper* helper, const KvString& caption, int indent);
    // The given control is the caption.
    KvControlsWndSectionLayout(KvCompositeWnd* window, CLayoutHelper* helper, const KvTypedWndPtr<KvStatic>& caption,
                               int indent);
    ~KvControlsWndSectionLayout();

    KvControlsWndSectionLayout(const KvControlsWndSectionLayout&) = delete;
    KvControlsWndSectionLayout& operator=(const KvControlsWndSectionLayout&) = delete;

    const KvTypedWndPtr<KvStatic>& GetCaption() const { return m_caption; }
    int GetIndent() const { return m_indent; }

private:
    void Open(int indent);

    KvCompositeWnd* m_window;  // not owned
    CLayoutHelper* m_helper;   // not owned
    KvTypedWndPtr<KvStatic> m_caption;
    int m_indent = 0;
};
