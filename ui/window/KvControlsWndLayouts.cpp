/*
 * Lays out dialog content through scope objects: constructors narrow the remaining rectangle of a
 * layout helper, and destructors widen it again and move its top past the finished block. The
 * fixed-size layout is itself such a helper, while the group box and section objects only borrow
 * one through a pointer. It must therefore outlive them, since their destructors still change it
 * and its own destructor then turns the used height into the window's ideal height.
 */
#include "ui/window/KvControlsWndLayouts.h"

#include "ui/window/KvCompositeWnd.h"
#include "ui/window/KvControlMetrics.h"

#include <algorithm>

KvControlsWndFixedSizeLayout::KvControlsWndFixedSizeLayout(KvLayoutWnd* window, int width, bool widthIsClient)
    : CLayoutHelper(window->GetFixedWidthLayout(width, widthIsClient)), m_window(window)
{
}

KvControlsWndFixedSizeLayout::~KvControlsWndFixedSizeLayout()
{
    // The gap after the last child is not part of the dialog.
    IndentTop(-m_window->GetSpacing(1));
    // Read after the gap is given back, or the dialog would be one spacing too tall. An ideal
    // height of 40 and a used height of 200 give 240.
    const int height = std::max(m_window->GetFixedIdealHeight(), 0) + GetUsedHeight(true);
    m_window->SetFixedIdealSize(m_window->GetFixedIdealWidth(), height);
}

KvControlsWndGroupboxLayout::KvControlsWndGroupboxLayout(KvCompositeWnd* window, CLayoutHelper* helper,
                                                         const KvTypedWndPtr<KvGroupBox>& box)
    : m_window(window), m_helper(helper), m_box(box), m_saved(helper->GetRemaining())
{
    const KvRect borders = GetGroupboxBorders();
    const int s = m_window->GetSpacing(1);
    // With a spacing of 8 and borders of 3 left and 16 top, controls start 11 px right of and 24
    // px below the saved corner.
    m_helper->DeflateRect(s + borders.left, s + borders.top, s + borders.right, 0);
}

KvControlsWndGroupboxLayout::~KvControlsWndGroupboxLayout()
{
    const KvRect borders = GetGroupboxBorders();
    const int s = m_window->GetSpacing(1);
    // While the layout is only measured, no child moves.
    KvWnd* box = m_box.KvWndPtr::Get();
    // The helper is advanced below in either case, so a measuring pass and an applying pass use
    // the same height.
    if (box && m_window->IsApplyingToChildren())
    {
        KvWndPtr none;
        box->SetWindowPos(m_saved.left, m_saved.top, m_saved.right, m_helper->GetRemaining().top + borders.bottom, 0,
                          &none);
    }
    m_helper->DeflateRect(-(s + borders.left), 0, -(s + borders.right), borders.bottom);
    m_helper->IndentTop(m_window->GetSpacing(2));
}

KvControlsWndSectionLayout::KvControlsWndSectionLayout(KvCompositeWnd* window, CLayoutHelper* helper,
                                                       const KvString& caption, int indent)
    : m_window(window), m_helper(helper), m_caption(window->AddBoldStatic(caption, true))
{
    Open(indent);
}

KvControlsWndSectionLayout::KvControlsWndSectionLayout(KvCompositeWnd* window, CLayoutHelper* helper,
                                                       const KvTypedWndPtr<KvStatic>& caption, int indent)
    : m_window(window), m_helper(helper), m_caption(caption)
{
    Open(indent);
}

void KvControlsWndSectionLayout::Open(int indent)
{
    m_indent = indent < 0 ? m_window->GetSpacing(2) : indent;
    m_window->LayoutTop(m_caption, m_helper, -1, 0);
    // Indented only after the caption is placed, which keeps the caption flush with the
    // surrounding controls.
    m_helper->IndentLeft(m_indent);
}

KvControlsWndSectionLayout::~KvControlsWndSectionLayout()
{
    // Uses the resolved indent: a requested -1 that became 16 is undone by 16.
    m_helper->IndentLeft(-m_indent);
    m_helper->IndentTop(m_window->GetSpacing(1));
}
