// The drawing layer: look, font, paint with its three passes, background,
// check boxes and images, invalidation and the visual update.
#include "ui/report/KvReportCtrlDraw.h"

#include "runtime/KvParallel.h"
#include "system/IKvImage.h"
#include "system/IKvSkinning.h"
#include "system/KvSharedTools.h"
#include "ui/controls/KvFontDescriptor.h"
#include "ui/controls/KvSoftEdges.h"
#include "ui/skin/KvSmallIconHelper.h"
#include "ui/window/CGDIBuffer.h"
#include "ui/window/KvRedrawThread.h"
#include "ui/window/KvWndFunctions.h"
#include "ui/window/KvWndTools.h"

// Hands the parallel rows of a paint to KvReportCtrlDraw::DrawItem.
class KvReportCtrlDraw::DrawWorker : public IThreadParallelizerWorker
{
public:
    DrawWorker(KvReportCtrlDraw* control, CGDIBuffer* context) : m_control(control), m_context(context) {}
    void DoWork(int index, int /*worker*/) override
    {
        m_control->DrawItem(&m_control->m_passContext, m_control->m_parallelRows.GetAt(index), m_context);
    }

private:
    KvReportCtrlDraw* m_control;
    CGDIBuffer* m_context;
};

KvReportCtrlDraw::KvReportCtrlDraw()
{
    m_background.SetColor(m_colors.backColor);
    m_animationClock.Start();
}

KvReportCtrlDraw::~KvReportCtrlDraw()
{
    StopRedrawThread();
    KvControlWnd::SetFont(nullptr, false, false);
    if (m_ownsFont)
        delete m_font;
    m_font = nullptr;
    m_drawItems.RemoveAll();
    m_spareDrawItems.RemoveAll(true);
    if (m_ownsFactory)
        delete m_factory;
    m_factory = nullptr;
    delete m_image;
}

// --- font ----------------------------------------------------------------------------------

IKvFont* KvReportCtrlDraw::GetFont()
{
    if (m_font)
        return m_font;
    IKvFontManager* fonts = GetFontManager();
    return fonts ? fonts->GetDefaultFont() : nullptr;
}

int KvReportCtrlDraw::GetFontHeight()
{
    return m_fontHeight;
}

int KvReportCtrlDraw::GetAverageCharWidth()
{
    return m_averageCharWidth;
}

int KvReportCtrlDraw::GetTextHeight()
{
    return GetFontHeight();
}

IKvFont* KvReportCtrlDraw::GetMeasureFont()
{
    return m_font;
}

void KvReportCtrlDraw::SetReportFont(IKvFont* font, bool releaseSource)
{
    IKvFontManager* fonts = GetFontManager();
    auto forget = [this] {
        KvControlWnd::SetFont(nullptr, false, false);
        if (m_ownsFont)
            delete m_font;
        m_font = nullptr;
        m_ownsFont = false;
    };
    if (font)
    {
        forget();
        KvFontDescriptor descriptor;
        if (descriptor.FromFont(font))
        {
            m_font = KvFontDescriptor(descriptor).CreateFont();
            m_ownsFont = m_font != nullptr;
        }
    }
    else
    {
        KvFontDescriptor descriptor;
        const bool read = fonts && descriptor.FromFont(fonts->GetDefaultFont());
        forget();
        if (read)
        {
            m_font = descriptor.CreateFont();
            m_ownsFont = m_font != nullptr;
        }
    }
    // The caller's font goes back to the service: a font of the service is
    // deleted by its owner, so nothing of it is kept past this point.
    if (releaseSource && font && font != m_font && fonts && font != fonts->GetDefaultFont())
        delete font;
    if (!m_font)
        return;
    KvControlWnd::SetFont(m_font, false, false);
    m_fontHeight = m_font->GetLineHeight();
    m_averageCharWidth = m_font->GetAverageCharWidth();
}

// --- look ------------------------------------------------------------------------------------

bool KvReportCtrlDraw::ReloadLook()
{
    KvReportCtrlLayout::MarkChanged(KvReportChangeFlags::ContentChanged);
    SetDirty(~0u);
    SetReportFont(nullptr, false);
    m_colors.skinning = GetSkinning(false);
    m_colors.LoadSkinColors();
    if (m_treeStyle)
        m_colors.LoadTreeColors();
    return true;
}

void KvReportCtrlDraw::SetTreeStyle(bool on)
{
    if (on == m_treeStyle)
        return;
    m_treeStyle = on;
    if (IsWindow())
        ReloadLook();
}

void KvReportCtrlDraw::SetImage(IKvImage* strip)
{
    if (strip == m_image)
        return;
    delete m_image;
    m_image = strip;
    SetDirty(KvReportChangeFlags::ContentChanged);
}

void KvReportCtrlDraw::OnInitialize()
{
    KvControlWnd::OnInitialize();
    ReloadLook();
}

void KvReportCtrlDraw::OnTerminate()
{
    KvControlWnd::SetFont(nullptr, false, false);
    if (m_ownsFont)
        delete m_font;
    m_font = nullptr;
    m_ownsFont = false;
    KvControlWnd::OnTerminate();
}

// --- hooks of the layers below ---------------------------------------------------------------

bool KvReportCtrlDraw::DeleteAllItems()
{
    ClearDrawCache();
    return KvReportCtrlWindowLayout::DeleteAllItems();
}

int KvReportCtrlDraw::GetDrawThreadCount()
{
    return 1;
}

void KvReportCtrlDraw::OnScrollPositionChanged(bool /*changed*/) {}

void KvReportCtrlDraw::ClipToColumn(KvRect* /*rect*/, int /*column*/) {}

bool KvReportCtrlDraw::OnLayoutChanged()
{
    m_laidOut = true;
    InvalidateRect(false, nullptr, 0);
    m_lastScrollX = -1;
    m_lastScrollY = -1;
    return true;
}

void KvReportCtrlDraw::StartRedrawThread()
{
    StopRedrawThread();
    m_redrawThread.reset(new KvRedrawThread());
    const KvRect client = KvControlWnd::GetClientRect();
    m_redrawThread->Start(float(RedrawFrameRate), KvWndPtr(this), true, client.left, client.top, client.right,
                          client.bottom);
}

void KvReportCtrlDraw::StopRedrawThread()
{
    if (!m_redrawThread)
        return;
    m_redrawThread->Stop();
    m_redrawThread.reset();
}

void KvReportCtrlDraw::OnScrollAnimationDone()
{
    StopRedrawThread();
}

void KvReportCtrlDraw::SetDirty(uint32_t flags)
{
    if (flags != 0 && !m_repaintPending)
    {
        // Before creation nothing is shown, so nothing is pending either.
        if (IsWindow())
            m_repaintPending = true;
        InvalidateRect(false, nullptr, 0);
    }
    KvReportCtrlWindowLayout::MarkChanged(flags);
}

void KvReportCtrlDraw::MarkChanged(uint32_t flags)
{
    SetDirty(flags);
}

bool KvReportCtrlDraw::OnBeforeDraw()
{
    return true;
}

bool KvReportCtrlDraw::IsFocused()
{
    return HasFocus(false, true);
}

bool KvReportCtrlDraw::IsItemDrawnSelected(KvReportCtrlItem* row)
{
    if (!row)
        return false;
    KvReportCtrlItem* focus = GetFocusItem();
    if (!focus)
        return row->IsSelected();
    return row == focus || (focus->IsSelected() && row->IsSelected());
}

// --- invalidation and the visual update --------------------------------------------------------

int KvReportCtrlDraw::RedrawItem(KvReportCtrlItem* row, bool updateNow, int column)
{
    if (!row)
        return 0;
    KvRect rect = GetItemRect(row, true, true, false);
    if (row->column == 0 && !row->IsTile())
        rect.left = GetItemArea(false).left;
    if (column != -1)
        ClipToColumn(&rect, column);
    KvReportCtrlItem* parent = row->GetParent();
    if (parent && !IsRoot(parent))
    {
        const KvRect around = GetItemRect(parent, true, true, false);
        if (around.Intersects(rect))
            row->ExtendRect(&rect, &around);
    }
    if (!rect.IsEmpty())
    {
        InvalidateRect(false, &rect, 0);
        if (updateNow)
            UpdateWindow();
    }
    return 1;
}

void KvReportCtrlDraw::InvalidateSelectedItems(bool updateNow)
{
    for (KvReportCtrlItem* row = GetFirstItemInView(); row; row = GetNextItemInView(row))
        if (row->IsSelected())
            RedrawItem(row, false, -1);
    if (updateNow)
        UpdateWindow();
}

void KvReportCtrlDraw::OnInvalidate(KvRect* rect)
{
    if (!rect)
        return;
    if (m_inLayout)
    {
        rect->SetEmpty();
        return;
    }
    if (!m_laidOut)
        return;
    KvRect area;
    area.Intersect(GetItemArea(false), KvControlWnd::GetClientRect());
    rect->Union(*rect, area);
}

void KvReportCtrlDraw::UpdateVisualState(KvPoint* cursor)
{
    KvWndDeleteProbe probe(this);
    KvReportCtrlWindowLayout::RecalcLayout(false);
    m_inLayout = true;
    StepScrollAnimation();
    m_inLayout = false;
    const KvPoint shown = GetScrollPosition();
    if (shown.x != m_lastScrollX || shown.y != m_lastScrollY)
    {
        m_lastScrollX = shown.x;
        m_lastScrollY = shown.y;
        UpdateDrawCache();
        StopAnimation();  // a pending cross-fade of the host would show the old rows
        OnScrollPositionChanged(true);
        if (probe.IsDeleted())
            return;
    }
    KvControlWnd::UpdateVisualState(cursor);
}

// --- painting ------------------------------------------------------------------------------------

void KvReportCtrlDraw::ReadPointer(KvReportDrawContext* context)
{
    const KvWndPtr self(this);
    context->screenPointer = GetCursorPos();
    context->pointer = GetCursorPosInWindow(self);
    context->pointerInside = IsMouseOverWindow(self);
}

bool KvReportCtrlDraw::OnDraw(CGDIBuffer* context, int left, int top, int right, int bottom, KvPoint* cursor)
{
    if (GetChangeFlags() != 0)
    {
        OnBeforeDraw();
        OnChangesConsumed();
        ClearChangeFlags();
    }
    m_repaintPending = false;
    const KvRect clip = context->GetClipBox();
    ReadPointer(&m_passContext);
    m_passContext.dimmed = !IsWindowEnabled(true);

    const KvRect itemArea = GetItemArea(true);
    KvRect paintRect;
    if (paintRect.Intersect(itemArea, clip))
    {
        DrawBackground(context, GetFrameRect(), clip, m_passContext.dimmed);
        IKvImage* image = context->GetImage();
        KvSoftEdges::CEdgeArray edges;
        KvRect area;
        area.Intersect(itemArea, clip);
        const int scrollY = GetScrollY();
        KvSoftEdges::Capture(edges, image, context->ToImage(itemArea), context->ToImage(area), scrollY > 0,
                             scrollY < GetMaxScrollY());

        // The rows in view, and the one partly above them.
        m_parallelRows.RemoveAll();
        KvReportItemArray ownRows;
        KvReportCtrlItem* row = GetFirstItemInView();
        if (row)
        {
            KvReportCtrlItem* previous = GetPreviousItem(row, false, true, 0);
            if (previous && !IsRoot(previous))
                row = previous;
        }
        for (; row; row = GetNextItemInView(row))
        {
            const KvRect rect = GetItemRect(row, true, true, true);
            if (!context->RectVisible(&rect))
                continue;
            if (row->CanDrawInParallel())
                m_parallelRows.Add(row);
            else
                ownRows.Add(row);
        }

        DrawWorker worker(this, context);
        CThreadParallelizer runner(GetDrawThreadCount());
        for (int pass = 0; pass < 3; ++pass)
        {
            m_passContext.pass = pass;
            for (int i = 0; i < ownRows.GetCount(); ++i)
                DrawItem(&m_passContext, ownRows.GetAt(i), context);
            if (m_parallelRows.GetCount() > 0)
                runner.Run(&worker, 0, m_parallelRows.GetCount() - 1);
        }
        m_parallelRows.RemoveAll();
        DrawAfterItems(context, itemArea, clip);
        KvSoftEdges::Draw(edges, image);
    }
    DrawBorder(context);
    DrawControls(context, left, top, right, bottom, cursor);
    if (m_redrawThread)
        m_redrawThread->OnPainted(0);
    return true;
}

void KvReportCtrlDraw::DrawBorder(CGDIBuffer* context)
{
    if (!GetBorder())
        return;
    const KvRect client = KvReportCtrlWindowLayout::GetClientRect();
    const int w = client.Width(), h = client.Height();
    const uint32_t colour = m_colors.textColor;
    context->FillSolidRect(KvRect(0, 0, w, 1), colour);
    context->FillSolidRect(KvRect(w - 1, 0, w, h), colour);
    context->FillSolidRect(KvRect(0, h - 1, w, h), colour);
    context->FillSolidRect(KvRect(0, 0, 1, h), colour);
}

bool KvReportCtrlDraw::DrawItem(KvReportDrawContext* pass, KvReportCtrlItem* row, CGDIBuffer* context)
{
    KvReportCtrlDrawItem* drawItem = FindDrawItem(row);
    if (!drawItem)
        return row->Draw(pass, context);
    if (pass->pass != 1)
        return false;
    const bool selected = IsItemDrawnSelected(row);
    const bool hot = pass->pointerInside && drawItem->GetRect().Contains(pass->pointer);
    drawItem->SetDirty(false);
    drawItem->Draw(context, selected, hot, pass->dimmed);
    return true;
}

bool KvReportCtrlDraw::DrawBackground(CGDIBuffer* context, const KvRect& frame, const KvRect& clip, bool dimmed)
{
    IKvSkinning* skin = GetSkinning(false);
    if (m_treeStyle && skin && skin->HasItem(L"Tree", L"Background"))
        m_background.SetSkinItem(L"Tree", L"Background", 0);
    else
        m_background.SetColor(dimmed ? m_colors.disabledBackColor : m_colors.backColor);
    DrawWindowBackground(m_background, this, context, frame, 255, &clip);
    return true;
}

bool KvReportCtrlDraw::DrawAfterItems(CGDIBuffer* /*context*/, const KvRect& /*itemArea*/, const KvRect& /*clip*/)
{
    return true;
}

bool KvReportCtrlDraw::DrawCheckBox(int state, CGDIBuffer* context, int left, int top, int right, int bottom)
{
    IKvSmallIconHelper* icons = GetSmallIconHelper(true);
    if (!icons || !context)
        return true;
    const wchar_t* name = state == 1 ? L"Checked" : state == 2 ? L"GrayedCheck" : L"Unchecked";
    const KvRect r = context->ToImage(KvRect(left, top, right, bottom));
    icons->DrawIcon(icons->GetIconIndex(name), context->GetImage(), r.left, r.top, r.right, r.bottom, 255);
    return true;
}

bool KvReportCtrlDraw::DrawImage(int image, CGDIBuffer* context, int left, int top, int right, int bottom)
{
    if (!context || !context->GetImage())
        return true;
    const KvRect r = context->ToImage(KvRect(left, top, right, bottom));
    if (m_image)
    {
        const int opacity = m_image->GetOpacity();
        m_image->SetOpacity(255);
        m_image->DrawCell(context->GetImage(), r, image, 1.0);
        m_image->SetOpacity(opacity);
        return true;
    }
    if (IKvSmallIconHelper* icons = GetSmallIconHelper(true))
        icons->DrawIcon(image, context->GetImage(), r.left, r.top, r.right, r.bottom, 255);
    return true;
}
