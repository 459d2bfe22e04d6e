// The scroll bar of the toolkit's scrolling controls (edit fields, lists and
// trees) and the corner piece between two bars. A bar is a windowless child
// of its owner, made only by the owner's KvControlScrollbars.
//
// The owner describes what it shows with a scroll record in the layout of
// the Win32 SCROLLINFO structure (range, page, position). The bar draws a
// track, a thumb whose length is the page's share of the range and two
// square arrow buttons, from the items of the skin element "Scrollbar"
// (plain colours without them). Arrow presses (with auto-repeat), track
// presses that page toward the pointer, thumb drags and the wheel change the
// position; every change of the position fires NotifyPositionChanged (0, new
// position) on the bar, and nothing else does.
//
// Geometry and stepping compute in single precision and round exactly as
// below, so a bar of a given size always puts its thumb on the same pixels.
#pragma once

#include "ui/window/KvControlWnd.h"

#include <cstdint>

class IKvSkinning;
class IKvSkinningItem;

// The SCROLLINFO layout: seven 32-bit words.
struct KvScrollInfo
{
    uint32_t size = 0;
    uint32_t mask = 0;
    int32_t minimum = 0;
    int32_t maximum = 0;
    uint32_t page = 0;
    int32_t position = 0;
    int32_t trackPosition = 0;
};
static_assert(sizeof(KvScrollInfo) == 28, "a scroll record is the 28 bytes of SCROLLINFO");

class KvScrollbar : public KvControlWnd
{
public:
    enum
    {
        NotifyPositionChanged = 90,  // (0, new position)
        TrackRepeatTimer = 100,      // first after 500 ms, then every 50 ms
        ArrowRepeatTimer = 101,      // first after 350 ms, then every 25 ms
        TrackRepeatFirstMs = 500,
        TrackRepeatMs = 50,
        ArrowRepeatFirstMs = 350,
        ArrowRepeatMs = 25,
        DefaultThickness = 16,       // px, without a track item (scaled)
        MinThumbLength = 16,         // px at any UI scale
        ArrowCursor = 32512,
    };
    // Modes.
    enum
    {
        ModeAutomatic = 1,  // shown while there is something to scroll (any other value too)
        ModeAlways = 2,     // shown and scrollable; drawn disabled with nothing to scroll
        ModeNever = 3,      // hidden and inert
    };
    // Actions, and the parts that start them.
    enum
    {
        ActionNone = 0,
        ActionDrag = 1,       // the thumb
        ActionPage = 2,       // the track: page toward the pointer
        ActionLineBack = 3,   // the up or left arrow
        ActionLineForth = 4,  // the down or right arrow
        ActionWheelBack = 5,
        ActionWheelForth = 6,
    };
    enum
    {
        PartThumb = 1,
        PartTrack = 2,
        PartStartArrow = 3,
        PartEndArrow = 4,
    };
    // Part states, the image index drawn.
    enum
    {
        StateNormal = 0,
        StateHot = 1,
        StatePressed = 2,
        StateDisabled = 3,
    };

    // skin: not owned; null treats every item as missing.
    explicit KvScrollbar(IKvSkinning* skin);
    ~KvScrollbar() override;

    // Keeps both references and the orientation (0 vertical, any other value
    // horizontal), then creates the bar in parent. target is the owner
    // control: its disabled state stops scrolling, and it gets the focus
    // back after a click.
    bool Bind(const KvWndPtr& parent, const KvWndPtr& target, int orientation);
    // True when the mode changed.
    bool SetMode(unsigned mode);
    unsigned GetMode() const { return m_mode; }
    void SetLineSize(unsigned lines) { m_lineSize = lines; }
    unsigned GetLineSize() const { return m_lineSize; }
    // An arrow press or a wheel notch moves by the page.
    void SetPageStep(bool pageStep) { m_pageStep = pageStep; }
    bool GetPageStep() const { return m_pageStep; }
    int GetPos() const { return m_info.position; }
    const KvScrollInfo& GetScrollInfo() const { return m_info; }
    bool IsVertical() const { return m_orientation == 0; }
    // The size across: the track item's scaled size, else 16 scaled pixels;
    // twice that while an enlarge-on-hover bar has the pointer over it.
    int GetThickness();
    // Whether the bar is shown and may scroll: a page of 1 to the span and
    // more than twice the thickness of room across the owner rectangle (the
    // last one given, stored first); mode 2 and 3 answer true and false
    // unless force asks what the record says.
    bool IsNeeded(const KvRect* ownerRect, bool force);
    // Normalises and stores a record (null: zeros; the caller's mask is
    // cleared); true when the stored record changed. Records that cannot
    // scroll become zeros; the position is not limited here.
    bool SetScrollInfo(KvScrollInfo* info);
    // SetScrollInfo; the bar is shown when needed and allowShow, hidden
    // otherwise, and repainted when the record changed. Always true.
    bool ApplyScrollInfo(KvScrollInfo* info, bool allowShow);
    // Limits the position to minimum .. maximum - page + 1 (the upper bound
    // wins when they cross); when it changed: stores it, fires
    // NotifyPositionChanged, repaints with redraw, and answers true.
    bool SetPos(int position, bool redraw);
    // 120 units a notch, three line units (or a page) a notch; a positive
    // delta scrolls toward the start. False while a press is in progress.
    bool ScrollByWheel(int delta);
    // The action in progress for a pointer position in the bar; true when
    // the position changed. Nothing while the bar is not needed, the target
    // is gone or disabled.
    bool DoScrollAction(const KvPoint& point, bool redraw);
    // The action a press at the point starts and the drag offset (pointer to
    // the thumb's leading edge, or half the thumb when the thumb's centre
    // jumps to the pointer).
    void HitTestPart(const KvPoint& point, int* offset, unsigned* action);
    int GetPartState(int part, const KvPoint& pointer, const KvRect& rect);
    IKvSkinningItem* GetBackgroundItem();
    IKvSkinningItem* GetHandleItem();
    void DrawArrow(CGDIBuffer* buffer, const KvRect& rect, const wchar_t* arrow, int state);
    void DrawPlainHandle(CGDIBuffer* buffer, const KvRect& rect, bool pressed);
    // Fires 90 with (0, position); repaints with redraw.
    void NotifyPosition(bool redraw);

    // Where the last paint put the thumb (bar coordinates).
    const KvRect& GetThumbRect() const { return m_thumbRect; }
    unsigned GetAction() const { return m_action; }
    bool IsPressed() const { return m_pressed; }
    bool IsHovered() const { return m_hovered; }
    // While the pointer is over it the bar is twice as thick (the report
    // controls set it from a user setting).
    void SetEnlargeOnHover(bool enlarge) { m_enlargeOnHover = enlarge; }
    bool GetEnlargeOnHover() const { return m_enlargeOnHover; }

    // --- events -----------------------------------------------------------------
    intptr_t OnTimer(unsigned id) override;
    bool OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor) override;
    void OnMouseMove(KvPoint* point) override;
    void OnMouseLeave() override;
    intptr_t OnLButtonDown(KvPoint* point) override;
    intptr_t OnLButtonUp(KvPoint* point) override;
    intptr_t OnMouseWheel(int delta, KvPoint* point) override;
    int GetCursor(KvPoint* point) override;

private:
    // The coordinate along the bar.
    int Along(const KvPoint& point) const { return IsVertical() ? point.y : point.x; }
    int LengthOf(const KvRect& rect) const { return IsVertical() ? rect.Height() : rect.Width(); }
    IKvSkinningItem* FindItem(const wchar_t* name);
    // The parent lays itself out again (the bar's thickness changed).
    void LayoutParent();
    bool IsTargetDisabled();

    IKvSkinning* m_skin = nullptr;  // not owned
    uint8_t m_orientation = 0;
    KvScrollInfo m_info;
    bool m_pressed = false;
    KvWndPtr m_parent;
    KvWndPtr m_target;
    unsigned m_action = ActionNone;
    int m_dragOffset = 0;
    KvRect m_thumbRect;
    KvRect m_ownerRect;
    unsigned m_mode = ModeAutomatic;
    unsigned m_lineSize = 1;
    bool m_pageStep = false;
    float m_wheelMultiplier = 1.0f;
    KvString m_element{L"Scrollbar"};
    bool m_hovered = false;
    bool m_enlargeOnHover = false;
};

// The square where a vertical and a horizontal bar meet: the skin item
// "Stump" of "Scrollbar", else the face colour.
class KvScrollbarStumpWnd : public KvControlWnd
{
public:
    // skin: not owned.
    explicit KvScrollbarStumpWnd(IKvSkinning* skin);
    ~KvScrollbarStumpWnd() override;

    bool Create(const KvWndPtr& parent) override;
    bool OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor) override;

private:
    IKvSkinning* m_skin = nullptr;  // not owned
    KvString m_element{L"Scrollbar"};
};
