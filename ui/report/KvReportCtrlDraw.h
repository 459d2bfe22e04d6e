// The drawing layer of the report control: one object is at once a
// windowless control (KvControlWnd), the item tree and its geometry
// (KvReportCtrlLayout). It keeps what a paint needs: the colour scheme read
// from the skin, the report font, the background painter, the item image
// strip, the pass context handed to the rows, the split of the rows in view
// between the calling thread and the parallel draw workers, an optional
// cache of per-row draw items with their animation timer (3002), and the
// paced redraw thread of an animated scroll.
//
// A paint (OnDraw) runs three passes (0, 1, 2) over the rows in view,
// starting one row above the view; in each pass the rows that cannot be
// drawn in parallel come first, on the calling thread, then the rest through
// the parallel loop runner with GetDrawThreadCount threads (1 here, so all
// of it on the UI thread). Rows draw themselves (KvReportCtrlItem::Draw)
// unless a draw item stands for them. Every change of the data marks the
// control for a repaint; every invalidation is widened to the whole item
// area, because soft edges and rows reaching down to the next one depend on
// their neighbours.
//
// The report's own window layer (KvReportCtrl) derives from it and answers
// the scroll-bar hooks of the layout.
#pragma once

#include "runtime/KvDateSpan.h"
#include "ui/report/KvReportCtrlColors.h"
#include "ui/report/KvReportCtrlLayout.h"
#include "ui/window/KvControlWnd.h"
#include "ui/window/KvWndBackground.h"

#include <memory>

class CGDIBuffer;
class IKvFont;
class IKvImage;
class KvRedrawThread;

// What every row is told during a paint.
struct KvReportDrawContext
{
    int pass = 0;                // 0, 1 or 2
    KvPoint screenPointer;       // the pointer on the screen
    KvPoint pointer;             // the pointer in the control
    bool pointerInside = false;  // the pointer is over the control
    bool dimmed = false;         // the control is disabled
};

// The drawing object a factory makes for one row in view, for controls that
// animate their rows. The slot order is its contract.
class KvReportCtrlDrawItem
{
public:
    virtual ~KvReportCtrlDrawItem() {}
    // The row's rectangle in the control and its order; an empty rectangle
    // with order -1 parks an item that stands for no row.
    virtual void SetPlacement(const KvRect& rect, int order) = 0;
    virtual void SetDirty(bool dirty) = 0;
    virtual void Draw(CGDIBuffer* context, bool selected, bool hot, bool dimmed) = 0;
    // Not called by the report.
    virtual void ReservedSlot() {}
    // The rectangle it occupies in the control.
    virtual KvRect GetRect() = 0;
    // One animation step: the pointer in the control, the milliseconds since
    // the last step (at most 1000) and whether the pointer is over the control.
    virtual void Animate(const KvPoint& pointer, int elapsedMs, bool pointerInside) = 0;
    // The cursor over the point; 0 for no opinion.
    virtual int GetCursor(const KvPoint& point) = 0;
};

class KvReportCtrlDrawItemFactory
{
public:
    virtual ~KvReportCtrlDrawItemFactory() {}
    // A new draw item for the row, owned by the report.
    virtual KvReportCtrlDrawItem* CreateDrawItem(KvReportCtrlItem* row) = 0;
    // The draw cache is about to be brought up to date.
    virtual void BeginUpdate() = 0;
};

// The layout as a window's: two of the layout's hooks share their names
// with operations of the window classes (the owner window, the end of a
// layout pass), so they are answered here under names of their own.
class KvReportCtrlWindowLayout : public KvReportCtrlLayout
{
public:
    // The window that shows the report: GetWindow.
    KvWnd* GetOwnerWindow() final { return GetWindow(); }
    // The layout pass ended: the geometry changed (OnLayoutChanged).
    bool OnAfterLayout() final { return OnLayoutChanged(); }

    // The report's own window.
    virtual KvWnd* GetWindow() = 0;
    // The geometry was laid out anew.
    virtual bool OnLayoutChanged() = 0;
};

class KvReportCtrlDraw : public KvControlWnd, public KvReportCtrlWindowLayout
{
public:
    enum
    {
        DrawItemTimer = 3002,
        DrawItemIntervalMs = 50,
        MaxAnimationStepMs = 1000,  // the longest step an animation tick hands on
        RedrawFrameRate = 60,       // frames per second of an animated scroll
        PlusMinusSize = 9,          // the expand square without a skinned button
        PlusMinusColour = 26,       // its skin colour
    };
    enum
    {
        // The draw cache keeps (rows per page x 120 + 240) x the greatest
        // column / 100 draw items.
        CacheRowsPercent = 120,
        CacheExtra = 240,
    };

    // The scheme from the skin, the background in its back colour, the
    // animation clock started.
    KvReportCtrlDraw();
    // Stops the redraw thread; deletes an owned font, the draw items, an
    // owned factory and the image strip.
    ~KvReportCtrlDraw() override;

    // --- added by the drawing layer (the order is the class's contract) -------------------
    // 1. The report's font, else the font service's default font.
    IKvFont* GetFont() override;
    using KvControlWnd::GetFont;
    // 2. The line height of the report font [16]; also the data's text height.
    virtual int GetFontHeight();
    // 3. The average character width of the report font [10]; also the data's.
    int GetAverageCharWidth() override;
    // 4. Clears the draw cache, then the data's DeleteAllItems.
    bool DeleteAllItems() override;
    // 5. Threads that draw the parallel rows: 1.
    virtual int GetDrawThreadCount();
    // 6. Font, colours and modes again (the skin or the tree style changed):
    // the layout marks 0x1000, everything is dirty, the default font, the
    // skin's colours (and in tree style the "Tree" ones and no horizontal
    // bar). True.
    virtual bool ReloadLook();
    // 7. The shown scroll position changed [nothing].
    virtual void OnScrollPositionChanged(bool changed);
    // 8. Cuts a row rectangle to one column [nothing: one column].
    virtual void ClipToColumn(KvRect* rect, int column);
    // 9. The whole control is invalidated and the next visual update
    // counts as a scroll change. True.
    bool OnLayoutChanged() override;
    // 10. A new redraw thread at 60 frames a second for the whole control,
    // each frame waiting for the paint.
    virtual void StartRedrawThread();
    // 11. Stops and deletes it.
    virtual void StopRedrawThread();
    // 12. Flags other than 0 invalidate the whole control once until the
    // next paint; the flags always reach the layout's change recording.
    virtual void SetDirty(uint32_t flags);
    // 13. The area behind the rows: the skin's "Tree" "Background" in tree
    // style when the skin has it, else disabledBackColor when dimmed, else
    // backColor; over frame within clip at full opacity. True.
    virtual bool DrawBackground(CGDIBuffer* context, const KvRect& frame, const KvRect& clip, bool dimmed);
    // 14. After the three passes [true]: grid lines and overlays of derived controls.
    virtual bool DrawAfterItems(CGDIBuffer* context, const KvRect& itemArea, const KvRect& clip);
    // 15. The small icon "Checked" (state 1), "GrayedCheck" (2) or
    // "Unchecked" (any other state) over the rectangle; nothing without the
    // small-icon service. True.
    virtual bool DrawCheckBox(int state, CGDIBuffer* context, int left, int top, int right, int bottom);
    // 16. The strip's cell of the index, else the small icon of the index.
    virtual bool DrawImage(int image, CGDIBuffer* context, int left, int top, int right, int bottom);
    // 17. One row in a pass: the row draws itself, unless it has a draw
    // item, which draws in pass 1 only.
    virtual bool DrawItem(KvReportDrawContext* pass, KvReportCtrlItem* row, CGDIBuffer* context);
    // Runs first in a paint while changes are pending [true]; the window
    // layer brings the parents' check states up to date there.
    virtual bool OnBeforeDraw();
    // Whether the report has the keyboard focus (HasFocus (false, true));
    // the rows draw the selection in the focused colours then.
    virtual bool IsFocused();

    // --- the window's events ----------------------------------------------------------------
    // 3002: the animation tick; others go to the composite.
    intptr_t OnTimer(unsigned id) override;
    bool OnDraw(CGDIBuffer* context, int left, int top, int right, int bottom, KvPoint* cursor) override;
    // The layout made current, the scroll animation stepped (invalidations
    // dropped meanwhile), a changed scroll position brings the draw cache up
    // to date; then the children.
    void UpdateVisualState(KvPoint* cursor) override;
    // A draw item's cursor over the row under the point, else the composite's.
    int GetCursor(KvPoint* point) override;
    // The composite's, then ReloadLook.
    void OnInitialize() override;
    // Lets an owned font go, then the composite's.
    void OnTerminate() override;
    // Empties the rectangle while the scroll animation steps; otherwise,
    // once laid out, adds the item area.
    void OnInvalidate(KvRect* rect) override;

    // --- the data's and the layout's hooks ---------------------------------------------------
    // SetDirty.
    void MarkChanged(uint32_t flags) override;
    int GetTextHeight() override;
    // The report font measures the texts.
    IKvFont* GetMeasureFont() override;
    KvWnd* GetWindow() override { return this; }
    // The animation ended: the redraw thread stops.
    void OnScrollAnimationDone() override;
    // A deleted row's draw item becomes a spare.
    void OnItemDeleted(KvReportCtrlItem* item) override;

    // --- operations ----------------------------------------------------------------------------
    // With a font, a copy of its descriptor becomes the report's own font
    // (the caller keeps its font, handed back to the service with
    // releaseSource); without one the service's default descriptor does.
    // Then the line height and character width follow the font.
    void SetReportFont(IKvFont* font, bool releaseSource);
    // The focus item, or any selected row while the focus item is selected;
    // without a focus item the row's Selected flag. False for null.
    bool IsItemDrawnSelected(KvReportCtrlItem* row);
    // The draw cache is cleared, the old factory deleted when owned. True
    // when a factory is now set.
    bool SetDrawItemFactory(KvReportCtrlDrawItemFactory* factory, bool owned);
    // On starts timer 3002 (50 ms); off kills it and clears the draw cache.
    void EnableDrawItems(bool on);
    void MarkDrawItemsDirty();
    // Null without a factory, with draw items off or an empty cache.
    KvReportCtrlDrawItem* FindDrawItem(KvReportCtrlItem* row);
    void ClearDrawCache();
    // Draw items for the rows in view, taken from the spares or made new;
    // the spares beyond the budget deleted (never during an animation
    // tick), the rest parked.
    void UpdateDrawCache();
    // Invalidates the row: its rectangle, reaching left to the view for a
    // row in column 0 that is no tile, cut to the column (not -1), widened
    // by a parent whose rectangle overlaps it (a frame round its children).
    // 0 for no row, else 1.
    int RedrawItem(KvReportCtrlItem* row, bool updateNow, int column);
    // Every selected row in view.
    void InvalidateSelectedItems(bool updateNow);

    KvReportCtrlColors& GetColors() { return m_colors; }
    const KvReportCtrlColors& GetColors() const { return m_colors; }
    KvWndBackground& GetBackground() { return m_background; }
    // The strip of item images (owned); null: the small icons.
    IKvImage* GetImage() const { return m_image; }
    // Takes the strip (the old one is deleted).
    void SetImage(IKvImage* strip);
    bool GetTreeStyle() const { return m_treeStyle; }
    // Reloads the look when it changes on a created control.
    void SetTreeStyle(bool on);
    const KvReportDrawContext& GetPassContext() const { return m_passContext; }
    int GetCacheUpdateCount() const { return m_cacheUpdateCount; }
    int GetDrawItemCount() const { return m_drawItems.GetCount(); }
    int GetSpareDrawItemCount() const { return m_spareDrawItems.GetCount(); }
    bool IsRepaintPending() const { return m_repaintPending; }
    const KvRedrawThread* GetRedrawThread() const { return m_redrawThread.get(); }

protected:
    // The four edges of the border in the text colour.
    void DrawBorder(CGDIBuffer* context);
    // The pointer's positions and whether it is over the control.
    void ReadPointer(KvReportDrawContext* context);

private:
    class DrawWorker;

    KvReportCtrlColors m_colors;
    bool m_treeStyle = false;
    IKvImage* m_image = nullptr;  // owned
    KvReportDrawContext m_passContext;
    KvReportItemArray m_parallelRows;  // not owned; empty between paints
    KvWndBackground m_background;
    bool m_drawItemsEnabled = false;
    KvReportCtrlDrawItemFactory* m_factory = nullptr;  // owned when m_ownsFactory
    bool m_ownsFactory = false;
    KvOwnedPtrMap<KvReportCtrlItem*, KvReportCtrlItem*, KvReportCtrlDrawItem, true> m_drawItems;
    KvOwnedPtrArray<KvReportCtrlDrawItem> m_spareDrawItems;  // oldest first
    KvTimer m_animationClock;
    int m_cacheUpdateCount = 0;
    bool m_inAnimationTick = false;
    IKvFont* m_font = nullptr;  // owned when m_ownsFont
    bool m_ownsFont = false;
    int m_fontHeight = 16;
    int m_averageCharWidth = 10;
    int m_lastScrollX = -1;
    int m_lastScrollY = -1;
    bool m_inLayout = false;   // the scroll animation steps: invalidations are dropped
    bool m_laidOut = false;    // a layout has run: invalidations take in the item area
    std::unique_ptr<KvRedrawThread> m_redrawThread;
    bool m_repaintPending = false;
};
