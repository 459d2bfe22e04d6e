// KvCompositeWnd: pointer, wheel, key and context-menu forwarding to the
// children, the tab order and moving the focus. Every call into a child
// runs under a delete probe: a child's handler may delete the composite,
// and then nothing of it is touched.
#include "ui/window/KvCompositeWnd.h"

#include "ui/window/KvControlWnd.h"
#include "ui/window/KvWndFunctions.h"
#include "ui/window/KvWndHooks.h"

#include <algorithm>
#include <vector>

// The point is in this window's client coordinates. The result is null when no control accepts it.
// With recurse the search goes on inside the hit child and returns the innermost control; without
// it, the direct child, which is what the forwarding needs because each level passes the event on
// itself.
KvControlWnd* KvCompositeWnd::ChildFromPoint(const KvPoint& point, int check, bool useCapture, bool recurse)
{
    // A captured control wins wherever the pointer is, even outside its rectangle, so a drag or a
    // button release still reaches it. It is returned as it stands, without a search inside it,
    // even when recurse is set.
    if (useCapture && m_captureControl.IsValid())
        return m_captureControl.Get();
    // Later children lie on top.
    for (int i = m_children.GetCount() - 1; i >= 0; --i)
    {
        const CControl* record = m_children.GetAt(i);
        KvWnd* window = record->wnd.Get();
        // The table may hold windows that are not controls. The isControl flag is what makes the
        // cast below valid, so this test has to come first.
        if (!window || !record->isControl)
            continue;
        auto* child = static_cast<KvControlWnd*>(window);
        // Hit tests only narrow a control's rectangle: most children are
        // passed over without their virtual test.
        if (!child->GetRect().Contains(point))
            continue;
        // HitTestParentPoint takes a pointer and could change the point. It gets a copy, because
        // the original is still needed for the recursion and for the remaining children.
        KvPoint p = point;
        if (!child->HitTestParentPoint(&p, check))
            continue;
        if (!recurse)
            return child;
        // Each level converts the point into its own client coordinates before searching. When
        // nothing inside the child accepts the point, the child itself is the answer.
        KvControlWnd* inner = child->ChildFromPoint(child->ParentToClient(point), check, useCapture, true);
        return inner ? inner : child;
    }
    return nullptr;
}

// The result tells the caller whether it may go on: true when no child was hit or the composite
// survived the call, false when the composite is deleted or its window is gone. After false the
// caller has to return without touching a member or calling the base class. Whether a child was
// hit is reported only through found, which may be null.
bool KvCompositeWnd::ForwardToChild(KvPoint* point, int check,
                                    const std::function<void(KvControlWnd*, KvPoint*)>& call, bool* found)
{
    KvControlWnd* child = ChildFromPoint(*point, check, true, false);
    if (found)
        *found = child != nullptr;
    if (!child)
        return true;
    KvPoint inChild = child->ParentToClient(*point);
    // The probe has to exist before the call, or a deletion during it would go unnoticed.
    KvWndDeleteProbe probe(this);
    call(child, &inChild);
    // The order matters: IsWindow() is a call on this object and may only run once the probe has
    // said that the object still exists.
    return !probe.IsDeleted() && IsWindow();
}

// The pattern shared by the pointer handlers below: the child under the pointer goes first, then
// the composite's own handling runs. The child receives a translated copy, so the base class still
// sees the original point, and the child's return value is dropped.
intptr_t KvCompositeWnd::OnMouseMoveRaw(KvPoint* point)
{
    if (!ForwardToChild(point, CheckMove, [](KvControlWnd* c, KvPoint* p) { c->OnMouseMoveRaw(p); }))
        return 0;
    return KvLayoutWnd::OnMouseMoveRaw(point);
}

intptr_t KvCompositeWnd::OnLButtonDown(KvPoint* point)
{
    if (!ForwardToChild(point, CheckButton, [](KvControlWnd* c, KvPoint* p) { c->OnLButtonDown(p); }))
        return 0;
    return KvLayoutWnd::OnLButtonDown(point);
}

intptr_t KvCompositeWnd::OnLButtonUp(KvPoint* point)
{
    if (!ForwardToChild(point, CheckButton, [](KvControlWnd* c, KvPoint* p) { c->OnLButtonUp(p); }))
        return 0;
    return KvLayoutWnd::OnLButtonUp(point);
}

intptr_t KvCompositeWnd::OnMButtonDown(KvPoint* point)
{
    if (!ForwardToChild(point, CheckButton, [](KvControlWnd* c, KvPoint* p) { c->OnMButtonDown(p); }))
        return 0;
    return KvLayoutWnd::OnMButtonDown(point);
}

intptr_t KvCompositeWnd::OnMButtonUp(KvPoint* point)
{
    if (!ForwardToChild(point, CheckButton, [](KvControlWnd* c, KvPoint* p) { c->OnMButtonUp(p); }))
        return 0;
    return KvLayoutWnd::OnMButtonUp(point);
}

intptr_t KvCompositeWnd::OnRButtonDown(KvPoint* point)
{
    if (!ForwardToChild(point, CheckButton, [](KvControlWnd* c, KvPoint* p) { c->OnRButtonDown(p); }))
        return 0;
    return KvLayoutWnd::OnRButtonDown(point);
}

intptr_t KvCompositeWnd::OnRButtonUp(KvPoint* point)
{
    if (!ForwardToChild(point, CheckButton, [](KvControlWnd* c, KvPoint* p) { c->OnRButtonUp(p); }))
        return 0;
    return KvLayoutWnd::OnRButtonUp(point);
}

// The extra buttons and both wheel handlers finish in DefaultHandler(), not in a KvLayoutWnd
// handler as the left, middle and right buttons do.
intptr_t KvCompositeWnd::OnXButtonDown(KvPoint* point, int button)
{
    if (!ForwardToChild(point, CheckButton, [button](KvControlWnd* c, KvPoint* p) { c->OnXButtonDown(p, button); }))
        return 0;
    return DefaultHandler();
}

intptr_t KvCompositeWnd::OnXButtonUp(KvPoint* point, int button)
{
    if (!ForwardToChild(point, CheckButton, [button](KvControlWnd* c, KvPoint* p) { c->OnXButtonUp(p, button); }))
        return 0;
    return DefaultHandler();
}

// The wheel goes to the captured child or the one under the pointer, not to the one with the
// focus. DefaultHandler() runs afterwards even if the child has acted on the turn.
intptr_t KvCompositeWnd::OnMouseWheel(int delta, KvPoint* point)
{
    if (!ForwardToChild(point, CheckButton, [delta](KvControlWnd* c, KvPoint* p) { c->OnMouseWheel(delta, p); }))
        return 0;
    return DefaultHandler();
}

intptr_t KvCompositeWnd::OnMouseHWheel(int delta, KvPoint* point)
{
    if (!ForwardToChild(point, CheckButton, [delta](KvControlWnd* c, KvPoint* p) { c->OnMouseHWheel(delta, p); }))
        return 0;
    return DefaultHandler();
}

// A press over a child does not start a click of the composite unless m_clickOverChildren allows
// it. A captured child counts as hit wherever the pointer is.
void KvCompositeWnd::BeginClick(KvPoint* point, int button)
{
    if (!m_clickOverChildren && ChildFromPoint(*point, CheckButton, true, false))
        return;
    KvLayoutWnd::BeginClick(point, button);
}

// Returns 0 when no child is hit. No probe is needed, since nothing of the composite is touched
// after the child's call.
int KvCompositeWnd::GetCursor(KvPoint* point)
{
    KvControlWnd* child = ChildFromPoint(*point, CheckMove, true, false);
    if (!child)
        return 0;
    KvPoint inChild = child->ParentToClient(*point);
    return child->GetCursor(&inChild);
}

void KvCompositeWnd::UpdateVisualState(KvPoint* cursor)
{
    KvWndDeleteProbe probe(this);
    for (int i = 0; i < m_children.GetCount() && !probe.IsDeleted(); ++i)
    {
        // Every pointer move visits every control: the next ones' records
        // and objects are fetched while this one works out its state.
        if (i + 2 < m_children.GetCount())
            __builtin_prefetch(m_children.GetAt(i + 2));
        // Works one step behind the record prefetch above: at index 0 it asks for child 1 and
        // record 2, so record 2 is likely at hand when index 1 reads its handle. A prefetch is
        // only a hint, so a null pointer does no harm and dropping these lines would change speed,
        // not results.
        if (i + 1 < m_children.GetCount())
            __builtin_prefetch(m_children.GetAt(i + 1)->wnd.Get());
        KvWnd* child = m_children.GetAt(i)->wnd.Get();
        if (!child)
            continue;
        // Stays unused without a cursor: each child then gets a null pointer, not a made-up
        // position.
        KvPoint inChild;
        if (cursor)
            inChild = child->ParentToClient(*cursor);
        child->GetEvents()->UpdateVisualState(cursor ? &inChild : nullptr);
    }
}

// --- keys and the context menu ----------------------------------------------------------------

KvControlWnd* KvCompositeWnd::GetFocusedControl()
{
    // The result is null when the focus is outside the composite, on the composite itself or on a
    // window that is no control. The test is IsDescendant, not a search of m_children, so a
    // control nested deeper gets its keys directly.
    KvWndPtr focus = GetFocusWindow(false);
    // The composite itself is no control inside it: asking it again would not end.
    if (!focus.IsValid() || focus.Get() == this || !focus->IsKindOf("KvControlWnd") || !IsDescendant(focus))
        return nullptr;
    return static_cast<KvControlWnd*>(focus.Get());
}

// The counterpart of ForwardToChild for keys: true also when no control has the focus, false when
// the composite was deleted during the call. After false the caller may only return.
bool KvCompositeWnd::ForwardToFocus(const std::function<void(KvControlWnd*)>& call)
{
    KvControlWnd* focused = GetFocusedControl();
    if (!focused)
        return true;
    KvWndDeleteProbe probe(this);
    call(focused);
    return !probe.IsDeleted();
}

// The focused control sees the key first, and DefaultHandler() follows if the composite still
// exists. OnKeyUp and OnChar work the same way.
intptr_t KvCompositeWnd::OnKeyDown(int virtualKey, int repeat, int flags)
{
    if (!ForwardToFocus([=](KvControlWnd* c) { c->OnKeyDown(virtualKey, repeat, flags); }))
        return 0;
    return DefaultHandler();
}

intptr_t KvCompositeWnd::OnKeyUp(int virtualKey, int repeat, int flags)
{
    if (!ForwardToFocus([=](KvControlWnd* c) { c->OnKeyUp(virtualKey, repeat, flags); }))
        return 0;
    return DefaultHandler();
}

intptr_t KvCompositeWnd::OnChar(int character, int repeat, int flags)
{
    if (!ForwardToFocus([=](KvControlWnd* c) { c->OnChar(character, repeat, flags); }))
        return 0;
    return DefaultHandler();
}

bool KvCompositeWnd::OnContextMenu(KvWndPtr* window, KvPoint* screenPoint)
{
    KvControlWnd* target = nullptr;
    // A missing point, or (-1, -1) as Windows sends it for a menu opened from the keyboard, says
    // nothing about a position, so the focused control is asked. A real position selects the child
    // by hit test.
    if (!screenPoint || (screenPoint->x == -1 && screenPoint->y == -1))
    {
        target = GetFocusedControl();
    }
    else
    {
        // The conversion works on a copy because the target is handed the point in screen
        // coordinates.
        KvPoint client = *screenPoint;
        ScreenToClient(&client);
        target = ChildFromPoint(client, CheckButton, true, false);
    }
    return target ? target->OnContextMenu(window, screenPoint) : false;
}

// --- tab order and focus ---------------------------------------------------------------------

void KvCompositeWnd::GetTabOrder(KvPointerArray<CControl>& order) const
{
    std::vector<CControl*> sorted;
    for (int i = 0; i < m_children.GetCount(); ++i)
        sorted.push_back(m_children.GetAt(i));
    // The sort must be stable: records with equal tabIndex keep their order in the table. Children
    // with the indexes 1, 0, 1 come out as second, first, third. The table itself is not
    // reordered, since painting and hit testing depend on it.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const CControl* a, const CControl* b) { return a->tabIndex < b->tabIndex; });
    order.RemoveAll();
    for (CControl* record : sorted)
        order.Add(record);
}

// Places control directly behind after and renumbers all the records. With the order A, B, C, D,
// moving A behind C leaves B, C, D, gives position 2 and ends as B, C, A, D. A control that is not
// in the table changes nothing.
void KvCompositeWnd::MoveInTabOrder(const KvWndPtr& control, const KvWndPtr& after)
{
    const int index = IndexOfControl(control);
    if (index < 0)
        return;
    KvPointerArray<CControl> order;
    GetTabOrder(order);
    CControl* moving = m_children.GetAt(index);
    std::vector<CControl*> rest;
    for (int i = 0; i < order.GetCount(); ++i)
    {
        if (order.GetAt(i) != moving)
            rest.push_back(order.GetAt(i));
    }
    // Stays 0, the front of the order, when after is empty, unknown or the moved control itself,
    // which is no longer in rest.
    size_t position = 0;
    for (size_t i = 0; i < rest.size(); ++i)
    {
        if (after.IsValid() && rest[i]->wnd == after)
        {
            position = i + 1;
            break;
        }
    }
    rest.insert(rest.begin() + long(position), moving);
    // Numbering everything from 0 removes gaps and ties, so the new order no longer depends on the
    // places in the table.
    for (size_t i = 0; i < rest.size(); ++i)
        rest[i]->tabIndex = int(i);
}

void KvCompositeWnd::SetTabOrderFromScreenPosition()
{
    struct Placed
    {
        CControl* record;
        KvRect rect;
    };
    std::vector<Placed> placed;
    for (int i = 0; i < m_children.GetCount(); ++i)
    {
        CControl* record = m_children.GetAt(i);
        // A record whose window is gone still takes part, with a default rectangle, so that every
        // record receives an index.
        placed.push_back({record, record->wnd.IsValid() ? record->wnd->GetRect() : KvRect()});
    }
    // The children keep their places in the table (painting and hit order);
    // only the tab order follows the screen: rows from the top, each row
    // from the left. A control joins the row of the one above it in the
    // sort when it starts above that one's bottom (a label's text, a box and
    // a field beside each other rarely share their top edge).
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.rect.top != b.rect.top ? a.rect.top < b.rect.top : a.rect.left < b.rect.left;
    });
    // Say a box spans 10 to 30 at left 80, its label 12 to 24 at left 10, and a button starts at
    // 40. By top the box comes first; its bottom, 30, draws in the label at 12 but not the button.
    // Sorted by left the row becomes label, box, so the indexes are label 0, box 1, button 2.
    for (size_t start = 0; start < placed.size();)
    {
        size_t end = start + 1;
        // The row's limit comes from its first control and does not grow with those that join.
        // Using at least top + 1 lets a control without height still form a row with others at the
        // same top.
        const int rowBottom = std::max(placed[start].rect.bottom, placed[start].rect.top + 1);
        while (end < placed.size() && placed[end].rect.top < rowBottom)
            ++end;
        std::stable_sort(placed.begin() + long(start), placed.begin() + long(end),
                         [](const Placed& a, const Placed& b) { return a.rect.left < b.rect.left; });
        start = end;
    }
    for (size_t i = 0; i < placed.size(); ++i)
        placed[i].record->tabIndex = int(i);
    // Nested composites number their own tables separately; their indexes are never compared with
    // the ones set here.
    for (const Placed& p : placed)
    {
        KvWnd* child = p.record->wnd.Get();
        if (child && child->IsKindOf("KvCompositeWnd"))
        {
            auto* composite = static_cast<KvCompositeWnd*>(child);
            if (composite->GetControlCount() > 0)
                composite->SetTabOrderFromScreenPosition();
        }
    }
}

// Appends to stops without clearing it, which is what lets the recursion build one flat list. The
// stops of a nested composite follow directly after the composite's own, at its place in the tab
// order.
void KvCompositeWnd::CollectTabStops(KvTypedWndPtrArray<KvWnd>& stops)
{
    KvPointerArray<CControl> order;
    GetTabOrder(order);
    for (int i = 0; i < order.GetCount(); ++i)
    {
        KvWnd* child = order.GetAt(i)->wnd.Get();
        if (!child)
            continue;
        if (child->CanTakeFocus())
            stops.AddWindow(child);
        if (child->IsKindOf("KvCompositeWnd"))
        {
            auto* composite = static_cast<KvCompositeWnd*>(child);
            if (composite->GetControlCount() > 0)
                composite->CollectTabStops(stops);
        }
    }
}

// Returns true only when SetFocus was called on another stop. On false, PreTranslateKey reports
// the key as not handled.
bool KvCompositeWnd::MoveFocus(int virtualKey, bool shift)
{
    // A child window inside a composite that moves the focus leaves the key to it.
    if (GetStyle() & KV_WS_CHILD)
    {
        KvWndPtr parent = GetParent();
        if (parent.IsValid() && parent->IsKindOf("KvCompositeWnd") &&
            static_cast<KvCompositeWnd*>(parent.Get())->HasTabNavigation())
            return false;
    }
    KvWndPtr focus = GetFocusWindow(false);
    // The focused window has first claim on the key. If it wants the key for itself, the focus
    // stays.
    if (!focus.IsValid() || focus->WantsKey(virtualKey))
        return false;
    KvTypedWndPtrArray<KvWnd> stops;
    CollectTabStops(stops);
    const int count = stops.GetCount();
    if (count == 0)
        return false;
    // An exact match is looked for first. Only when there is none does the second loop accept a
    // stop that reports the focus through HasFocus(true, true). The order matters because a
    // composite can be listed as a stop ahead of its own children.
    int current = -1;
    for (int i = 0; i < count && current < 0; ++i)
    {
        if (stops.GetWindow(i) == focus.Get())
            current = i;
    }
    for (int i = 0; i < count && current < 0; ++i)
    {
        KvWnd* stop = stops.GetWindow(i);
        if (stop && stop->HasFocus(true, true))
            current = i;
    }
    // Shift reverses Tab only; the arrow keys have a fixed direction.
    const int step = (virtualKey == KV_VK_LEFT || (virtualKey == KV_VK_TAB && shift)) ? -1 : 1;
    // Wraps round at both ends: with 4 stops, going on from 3 gives 4 and then 0, going back from
    // 0 gives -1 and then 3. The loop is needed because % keeps a negative sign in C++. With a
    // single stop that has the focus, next equals current and the key is left alone.
    int next = current + step;
    while (next < 0)
        next += count;
    next %= count;
    if (next == current)
        return false;
    KvWnd* target = stops.GetWindow(next);
    if (!target)
        return false;
    target->SetFocus();
    return true;
}

// Tab and the arrows have separate switches. Tab pressed with Ctrl is not used for navigation and
// stays free for other handlers.
bool KvCompositeWnd::PreTranslateKey(int virtualKey)
{
    const bool tab = virtualKey == KV_VK_TAB && m_tabNavigation && !IsKeyDown(KV_VK_CONTROL);
    const bool arrow = (virtualKey == KV_VK_LEFT || virtualKey == KV_VK_RIGHT) && m_arrowNavigation;
    if (!tab && !arrow)
        return false;
    return MoveFocus(virtualKey, IsKeyDown(KV_VK_SHIFT));
}

// Decoding the native event is left to a hook. Without a hook or an event the key is 0, which
// counts as no key, and the message is reported as not handled.
bool KvCompositeWnd::PreTranslateMessage(_XEvent* event)
{
    const KvWndHooks& hooks = KvGetWndHooks();
    const int key = hooks.keyOfEvent && event ? hooks.keyOfEvent(event) : 0;
    return key != 0 && PreTranslateKey(key);
}

// The captured control stands in only while the focus is on the composite itself. In any other
// case the focus window is returned as found, and that handle may be empty.
KvWndPtr KvCompositeWnd::GetFocusOrCaptureControl()
{
    KvWndPtr focus = GetFocusWindow(false);
    if (focus.Get() == this && m_captureControl.IsValid())
        return m_captureControl;
    return focus;
}
