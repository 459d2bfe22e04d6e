// The layout window: the class between the core window and the composite
// window that owns the layout pass. OnLayout receives a CLayoutHelper over
// the client area and places each child with the Layout... operations below,
// which ask the children for their ideal sizes. Spacings and sizes go
// through the UI scaler (unchanged while there is none); the spacing unit is
// 8 pixels. Text is measured in the default font of the image library.
//
// A child is always passed as a handle and skipped when the handle no longer
// refers to a window. Gaps of -1 in the Layout... operations mean one spacing.
#pragma once

#include "ui/window/CLayoutHelper.h"
#include "ui/window/KvCoreWnd.h"

class KvLayoutWnd : public KvCoreWnd
{
public:
    KV_DECLARE_WND_CLASS(KvLayoutWnd, KvCoreWnd)

    enum
    {
        SpacingUnit = 8,       // px, before scaling
        FirstPassMinSize = 2,  // the first unforced pass waits for a client area this large both ways
        UnboundedHeight = 65536,
    };

    KvLayoutWnd() = default;

    // --- KvWnd --------------------------------------------------------------
    int GetMoveCount() override { return m_moveCount; }
    int GetLayoutCount() override { return m_layoutCount; }
    bool IsLayoutPending() override { return m_layoutPending; }
    void RequestLayout() override { m_layoutPending = true; }
    // The fixed ideal size, (-1, -1) while none is set.
    KvSize GetIdealSize(const KvSizeRequest* request) override;

    // --- added by the layout window -------------------------------------------
    // The child's ideal height for the width; the default control height
    // when it has no preference or is no window.
    virtual int GetChildIdealHeight(const KvWndPtr& child, int width);
    // The child's ideal width; -1 when it has none or is no window.
    virtual int GetChildIdealWidth(const KvWndPtr& child);
    // Moves the child to the rectangle (less what its attached labels take
    // with withLabels); only measures while the layout is being measured.
    virtual void SetChildRect(const KvWndPtr& child, int left, int top, int right, int bottom, bool withLabels);
    // Places the child's attached labels, taking their room from the helper;
    // nothing here (the composite window has labels).
    virtual void LayoutAttachedLabels(const KvWndPtr& /*child*/, CLayoutHelper* /*layout*/) {}
    // The window size for a client size: scaled first when asked, plus the
    // non-client borders and, when asked, two spacings each way. Written
    // back to *size and returned.
    virtual KvSize CalcWindowSize(KvSize* size, bool addSpacing, bool scale);
    virtual bool CanLayout() { return true; }

    // --- the layout pass -------------------------------------------------------
    // Runs OnBeforeLayout, OnLayout over the client area (gap one spacing) and
    // OnAfterLayout, invalidates the window, counts the pass and clears the
    // pending flag. Unless forced it is skipped while the window is not
    // created, cannot lay out, or before the first pass while the client area
    // is under 2 x 2.
    void RecalcLayout(bool force = false);
    // The size OnLayout needs within maxSize (null, or members below 1:
    // unbounded), without moving any child. The height is the used height
    // less the trailing gap (-1: one spacing); the width is the given one.
    KvSize MeasureLayout(const KvSize* maxSize, int trailingGap = -1);
    // The window height the finished layout of the helper needs; with grow
    // the window's bottom edge moves down when it is lower than that.
    int GrowToFitLayout(CLayoutHelper* layout, bool grow);
    // The helper a fixed-width dialog lays out in: unbounded height, gap one
    // spacing; raises the fixed ideal width to the window width it needs.
    CLayoutHelper GetFixedWidthLayout(int width, bool widthIsClient);
    // False while MeasureLayout runs.
    bool IsApplyingToChildren() const { return m_applyToChildren; }
    int GetFixedIdealWidth() const { return m_fixedIdealWidth; }
    int GetFixedIdealHeight() const { return m_fixedIdealHeight; }
    void SetFixedIdealSize(int width, int height)
    {
        m_fixedIdealWidth = width;
        m_fixedIdealHeight = height;
    }

    // --- sizes -------------------------------------------------------------------
    int Scale(int n);
    KvSize& ScaleSize(KvSize& size);
    KvRect ScaleRect(int left, int top, int right, int bottom);
    // n times the scaled spacing unit.
    int GetSpacing(int n = 1);
    // n times the height of one line of the default font.
    int GetLineHeight(int n = 1);
    int GetSingleLineHeight();
    // n lines of the default font plus the scaled margins of 4 and 6 px:
    // the height a text field of n lines asks for.
    int GetLinesHeight(int n);
    // The text's width in the default font plus room for a button's frame.
    int GetTextButtonWidth(const KvString& text);
    // The skinned size of a control with the minimum ("Frame" of "Window").
    int GetDefaultControlHeight();
    int GetDefaultControlWidth(const KvString& text);
    // 0.8 of the default control height, rounded half away from zero.
    int GetSmallControlHeight();
    // n sizes with a gap between each two.
    int GetTotalSize(int n, int size, int gap);
    // The group box's top and bottom borders and a spacing above and below.
    int GetGroupboxExtraHeight();

    // --- placing children (each answers the rectangle the child got) ------------
    // All that remains, with labels.
    KvRect LayoutFill(const KvWndPtr& child, CLayoutHelper* layout);
    // Full width at the top, as high as the child wants for the width; align
    // 1 cuts it to the ideal width at the left, 2 centres that width. An
    // ideal height that is not positive gives the empty rectangle and takes
    // no room.
    KvRect LayoutTop(const KvWndPtr& child, CLayoutHelper* layout, int gap = -1, int align = 0);
    KvRect LayoutTopLeft(const KvWndPtr& child, CLayoutHelper* layout, int gap = -1);
    KvRect LayoutBottom(const KvWndPtr& child, CLayoutHelper* layout, int gap = -1);
    // Full height at the left, as wide as the child wants; valign 1 cuts it
    // to the ideal height at the top, 2 centres that height.
    KvRect LayoutLeft(const KvWndPtr& child, CLayoutHelper* layout, int gap = -1, int valign = 0);
    KvRect LayoutRight(const KvWndPtr& child, CLayoutHelper* layout, int gap = -1, int valign = 0);
    KvRect LayoutLeftTop(const KvWndPtr& child, CLayoutHelper* layout, int gap = -1);
    KvRect LayoutRightTop(const KvWndPtr& child, CLayoutHelper* layout, int gap = -1);
    // At the right of a band at the top as high as the child wants.
    KvRect LayoutTopRight(const KvWndPtr& child, CLayoutHelper* layout, int gap = -1);
    // Two children at the top, 2 px apart, then the gap.
    void LayoutTopPair(const KvWndPtr& first, const KvWndPtr& second, CLayoutHelper* layout, int gap = -1);
    // Two children at the bottom, the second below the first.
    void LayoutBottomPair(const KvWndPtr& first, const KvWndPtr& second, CLayoutHelper* layout, int gap = -1);
    // Side by side in a band at the top: the first at least minWidth wide,
    // the second taking the rest; both centred in the band.
    void LayoutRow(const KvWndPtr& first, const KvWndPtr& second, CLayoutHelper* layout, int gap = -1,
                   int minWidth = 0);
    // A heading at the left of a band and a 2 px rule centred in the rest.
    void LayoutHeading(const KvWndPtr& heading, const KvWndPtr& rule, CLayoutHelper* layout, int gap = -1);
    // The box gets all that remains; what remains then shrinks by its
    // borders and a spacing on every side.
    void LayoutGroupbox(const KvWndPtr& box, CLayoutHelper* layout);

protected:
    // A windowless control counts its moves.
    void CountMove() { ++m_moveCount; }

private:
    int ResolveGap(int gap) { return gap == -1 ? GetSpacing(1) : gap; }
    // The rectangle to the child, with labels; answers it.
    KvRect Give(const KvWndPtr& child, const KvRect& rect);
    // LayoutLeft and LayoutRight after the placing step.
    KvRect AlignVertically(const KvWndPtr& child, KvRect rect, int valign);

    int m_fixedIdealWidth = -1;
    int m_fixedIdealHeight = -1;
    int m_moveCount = 0;
    int m_layoutCount = 0;
    bool m_layoutPending = false;
    bool m_applyToChildren = true;
};
