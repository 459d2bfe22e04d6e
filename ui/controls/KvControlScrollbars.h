// The scroll-bar set of a scrolling control (the edit control, the report
// controls): a vertical and a horizontal KvScrollbar and the corner piece,
// all three owned children of the owner, made on first use. The set only
// keeps weak references; the owner's child table destroys the controls.
//
// Also the two computations that bring an item into view.
#pragma once

#include "ui/controls/KvScrollbar.h"
#include "ui/window/KvWndPtr.h"

class CLayoutHelper;
class IKvSkinning;
class KvCompositeWnd;

class KvControlScrollbars
{
public:
    // skin: not owned, handed to the three controls.
    explicit KvControlScrollbars(IKvSkinning* skin);
    ~KvControlScrollbars();

    KvControlScrollbars(const KvControlScrollbars&) = delete;
    KvControlScrollbars& operator=(const KvControlScrollbars&) = delete;

    // Makes the three controls in the owner on the first call (true); false
    // on every later call. Owners register their handler of
    // KvScrollbar::NotifyPositionChanged on the bars after the first
    // successful call.
    bool Create(KvCompositeWnd* owner);
    // Both bars' settings and records (made first when needed): a bar's
    // maximum is extent + page and its page the page while the extent is
    // above 0, else both 0 (the largest position is then extent + 1).
    // The vertical page step goes to the vertical bar only. Nothing when the
    // owner is null or no window. Always true.
    bool Update(KvCompositeWnd* owner, int horizontalMode, int horizontalExtent, int horizontalPosition,
                int horizontalPage, int horizontalLineSize, int verticalMode, int verticalExtent, int verticalPosition,
                int verticalPage, int verticalLineSize, bool verticalPageStep);
    // Places the bars at the right and bottom of the layout's remaining
    // rectangle, gap around each, the corner where they meet; a bar in mode 3
    // or without 40 pixels of room along it takes none. False when a control
    // is missing.
    bool Layout(CLayoutHelper* layout, int gap);
    // Moves a control to the rectangle and shows it, or hides it for an
    // empty one. Always true.
    bool PlaceControl(const KvWndPtr& control, int left, int top, int right, int bottom);

    KvScrollbar* GetVertical() const { return m_vertical.Get(); }
    KvScrollbar* GetHorizontal() const { return m_horizontal.Get(); }
    KvScrollbarStumpWnd* GetCorner() const { return m_corner.Get(); }
    bool IsCreated() const { return m_created; }

private:
    IKvSkinning* m_skin = nullptr;  // not owned
    KvTypedWndPtr<KvScrollbar> m_vertical;        // weak
    KvTypedWndPtr<KvScrollbar> m_horizontal;      // weak
    KvTypedWndPtr<KvScrollbarStumpWnd> m_corner;  // weak
    bool m_created = false;
};

// The scroll offset that shows an item between itemStart and itemEnd (with
// margin around it) in the view's top .. bottom, starting from current. An
// offset that shows it already comes back; an item longer than the view
// shows from its start. With centre the item is placed at fraction of the
// free room (0.5 centres it). Negative offsets only with allowNegative.
int CalcScrollIntoViewY(const KvRect& view, int current, int itemStart, int itemEnd, int margin, bool centre,
                        bool allowNegative, float fraction);
// The same between the view's left and right.
int CalcScrollIntoViewX(const KvRect& view, int current, int itemStart, int itemEnd, int margin, bool centre,
                        bool allowNegative, float fraction);
