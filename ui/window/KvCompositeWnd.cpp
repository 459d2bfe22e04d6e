// KvCompositeWnd: the child table, adding, moving and deleting children,
// capture, control timers and the life of the composite. Input forwarding
// and focus are in KvCompositeWndInput.cpp, labels, layout hooks and
// painting in KvCompositeWndLayout.cpp, the factory operations in
// KvCompositeWndFactory.cpp.
#include "ui/window/KvCompositeWnd.h"

#include "system/IKvSkinning.h"
#include "system/KvSharedTools.h"
#include "ui/window/KvControlWnd.h"

#include <vector>

KvCompositeWnd::~KvCompositeWnd()
{
    // No calls back into this window from here: its derived parts are gone.
    m_timers.RemoveAll();
    // Labels are themselves children, referred to here through weak handles, so dropping the
    // entries deletes no window; the loop below does that for the owned ones.
    m_labels.RemoveAll();
    m_captureControl.Release();
    while (!m_children.IsEmpty())
    {
        // Taking records from the end deletes the children in reverse of their adding order, and
        // the table no longer holds a record by the time its child is deleted.
        CControl* record = m_children.Detach(m_children.GetCount() - 1);
        // The handle is weak, so it gives null when the child is already gone, and deleting null
        // does nothing. A child that is not owned is left alone.
        KvWnd* child = record->owned ? record->wnd.Get() : nullptr;
        delete record;
        delete child;
    }
}

// --- children --------------------------------------------------------------------------

KvWndPtr KvCompositeWnd::GetControl(int index) const
{
    const CControl* record = GetControlRecord(index);
    // The returned handle can be empty for an index in range too: a child deleted elsewhere leaves
    // its record behind.
    return record ? record->wnd : KvWndPtr();
}

// The record belongs to the table, so the pointer must not be kept across a call that removes or
// deletes children.
const KvCompositeWnd::CControl* KvCompositeWnd::GetControlRecord(int index) const
{
    return index >= 0 && index < m_children.GetCount() ? m_children.GetAt(index) : nullptr;
}

int KvCompositeWnd::IndexOfControl(const KvWndPtr& control) const
{
    // Records of deleted children hold empty handles, so an empty argument is turned away before
    // it is compared with them.
    if (!control.IsValid())
        return -1;
    for (int i = 0; i < m_children.GetCount(); ++i)
    {
        if (m_children.GetAt(i)->wnd == control)
            return i;
    }
    return -1;
}

bool KvCompositeWnd::IsDescendant(const KvWndPtr& window)
{
    // The walk starts at the window itself and climbs parent by parent, so this window counts as
    // its own descendant; it ends with false when a window without a parent is reached.
    for (KvWndPtr w = window; w.IsValid(); w = w->GetParent())
    {
        if (w.Get() == this)
            return true;
    }
    return false;
}

bool KvCompositeWnd::AddControl(KvTypedWndPtr<KvControlWnd>* control, int flags)
{
    // A second record of the same child would delete it twice.
    if (!control || !control->IsValid() || HasControl(*control))
        return false;
    auto* record = new CControl();
    record->wnd = *control;
    // The new child goes to the end: with three records in the table it gets index 3. Removing a
    // child does not renumber the others.
    record->tabIndex = m_children.GetCount();
    record->savedMoveCount = -1;
    record->owned = flags != 0;
    // Through the plain handle: a native child may come in a control's handle.
    record->isControl = record->wnd.IsValid() && record->wnd->IsKindOf("KvControlWnd");
    m_children.Add(record);
    return true;
}

bool KvCompositeWnd::AddControl(KvControlWnd* control, bool owned)
{
    KvTypedWndPtr<KvControlWnd> handle(control);
    return AddControl(&handle, owned ? 1 : 0);
}

// Refreshes the window before its children, so each composite below is updated after the one that
// holds it. Children that are not composites are skipped.
void KvCompositeWnd::UpdateParentTree(KvWnd* window)
{
    window->UpdateParent();
    if (!window->IsKindOf("KvCompositeWnd"))
        return;
    auto* composite = static_cast<KvCompositeWnd*>(window);
    for (int i = 0; i < composite->GetControlCount(); ++i)
    {
        KvWndPtr child = composite->GetControl(i);
        if (child.IsValid() && child->IsKindOf("KvCompositeWnd"))
            UpdateParentTree(child.Get());
    }
}

bool KvCompositeWnd::RemoveControl(KvWndPtr* control, KvCompositeWnd* newParent)
{
    // Moving to the present parent is a success that changes nothing; the same holds below for a
    // child whose parent is already the new one. A null newParent takes the child out without
    // placing it elsewhere.
    if (newParent == this)
        return true;
    if (!control || !control->IsValid())
        return false;
    // The remaining steps use this copy and leave the caller's handle as it is.
    KvWndPtr moving = *control;
    if (newParent && moving->GetParent().Get() == newParent)
        return true;
    const int index = IndexOfControl(moving);
    if (index < 0)
        return false;
    CControl* record = m_children.Detach(index);
    // Read before the record is deleted, since the new parent's record has to carry the same
    // ownership on.
    const bool owned = record->owned;
    delete record;
    // Events for a control that lives elsewhere now must not come through here.
    if (m_captureControl.Get() == moving.Get())
        SetCaptureControl(nullptr);
    // The old parent (this) moves the control's timers over.
    moving->SetParent(KvWndPtr(newParent));
    // SetParent can run code of the control. If that deleted it, it has left this composite all
    // the same, so the answer is true.
    if (!moving.IsValid())
        return true;
    UpdateParentTree(moving.Get());
    if (newParent && moving.IsValid())
    {
        KvTypedWndPtr<KvControlWnd> handle(moving);
        // Appends at the end of the new parent's table, so the child is painted last there and
        // gets the last tab index, whatever its place was here.
        newParent->AddControl(&handle, owned ? 1 : 0);
    }
    return true;
}

// Goes from the outside in: labels, timers, capture, table record, and only then the window
// itself. By the time DestroyWindow runs, nothing in this composite refers to the child any more.
void KvCompositeWnd::DeleteControl(KvWndPtr* control, bool destroy)
{
    if (!control)
        return;
    KvWndPtr target = *control;
    // Happens before the membership test, so the caller's handle is emptied even when the window
    // is no child of this composite.
    control->Release();
    if (IndexOfControl(target) < 0)
        return;
    // The labels go first, the same way; the entry leaves the map before
    // any of them is touched.
    for (int i = 0; i < m_labels.GetCount(); ++i)
    {
        if (m_labels.GetAt(i)->control == target)
        {
            // Detaching first also ends the recursion: a label that leads back to this control
            // finds no entry for it any more.
            LabelEntry* entry = m_labels.Detach(i);
            for (int j = 0; j < entry->labels.GetCount(); ++j)
            {
                KvWndPtr label = entry->labels.GetAt(j)->label;
                // A label can have labels of its own, which go through this same call. One that is
                // not a child here is left alone by the membership test.
                DeleteControl(&label, destroy);
            }
            delete entry;
            break;
        }
    }
    // Deleting the labels may have taken the control along; its handle is then empty.
    if (!target.IsValid())
        return;
    KillTimersOf(target.Get());
    if (m_captureControl.IsValid() && m_captureControl.Get() == target.Get())
        SetCaptureControl(nullptr);
    // Looked up again because the label deletions have shifted the table. With children A, label,
    // B, deleting B finds it at 2 at first, but at 1 once its label is gone.
    const int index = IndexOfControl(target);
    if (index < 0)
        return;
    CControl* record = m_children.Detach(index);
    const bool owned = record->owned;
    delete record;
    // Without destroy, or for a child that is not owned, the window lives on and is merely out of
    // the table.
    if (!destroy || !owned)
        return;
    target->DestroyWindow();
    // The window may have been deleted during DestroyWindow; the weak handle then gives null,
    // which prevents a second delete.
    if (KvWnd* window = target.Get())
    {
        target.Release();
        delete window;
    }
}

void KvCompositeWnd::DeleteAllControls()
{
    if (m_captureControl.IsValid())
        SetCaptureControl(nullptr);
    // Covers the case where the capture control died earlier: the test above fails then, and the
    // handle is reset without ReleaseCapture.
    m_captureControl.Release();
    m_labels.RemoveAll();
    // The table is emptied first: children being destroyed may call back.
    std::vector<KvWndPtr> owned;
    while (!m_children.IsEmpty())
    {
        CControl* record = m_children.Detach(m_children.GetCount() - 1);
        // Records are taken from the end and inserted at the front, so detaching C, B, A gives the
        // list A, B, C and children are destroyed in adding order.
        if (record->owned && record->wnd.IsValid())
            owned.insert(owned.begin(), record->wnd);
        delete record;
    }
    for (KvWndPtr& child : owned)
    {
        // Destroying one child may delete another that is still in the list.
        if (!child.IsValid())
            continue;
        child->DestroyWindow();
        if (KvWnd* window = child.Get())
        {
            child.Release();
            delete window;
        }
    }
    // Runs last because only now do the timers of the deleted children have empty handles to be
    // recognised by.
    PurgeDeadTimers();
}

void KvCompositeWnd::HideAllControls()
{
    for (int i = 0; i < m_children.GetCount(); ++i)
    {
        KvWndPtr child = m_children.GetAt(i)->wnd;
        if (child.IsValid())
            child->Hide();
    }
}

// --- capture -----------------------------------------------------------------------------

KvControlWnd* KvCompositeWnd::GetCaptureControl()
{
    return m_captureControl.Get();
}

void KvCompositeWnd::SetCaptureControl(KvControlWnd* control)
{
    if (control)
    {
        // Stored before SetCapture, so a query made during that call already gets the new control.
        m_captureControl = control;
        SetCapture();
    }
    else
    {
        m_captureControl.Release();
        ReleaseCapture();
    }
}

// --- control timers ------------------------------------------------------------------------

KvCompositeWnd::CControlTimer* KvCompositeWnd::FindTimer(const KvWnd* control, unsigned controlTimerId) const
{
    for (int i = 0; i < m_timers.GetCount(); ++i)
    {
        CControlTimer* entry = m_timers.GetAt(i);
        // The id alone is not enough: two children may each have a timer 1, kept apart by the
        // control and by their different host ids.
        if (entry->control.Get() == control && entry->controlTimerId == controlTimerId)
            return entry;
    }
    return nullptr;
}

int KvCompositeWnd::IndexOfHostTimer(unsigned hostTimerId) const
{
    for (int i = 0; i < m_timers.GetCount(); ++i)
    {
        if (m_timers.GetAt(i)->hostTimerId == hostTimerId)
            return i;
    }
    return -1;
}

void KvCompositeWnd::SetControlTimer(KvControlWnd* control, unsigned id, unsigned milliseconds)
{
    if (!control)
        return;
    // Asking again for a running timer changes its interval and keeps its host id, so no second
    // entry arises.
    if (CControlTimer* entry = FindTimer(control, id))
    {
        entry->interval = milliseconds;
        SetTimer(entry->hostTimerId, milliseconds);
        return;
    }
    const unsigned span = KV_TIMER_CONTROL_LAST - KV_TIMER_CONTROL_FIRST + 1;
    std::vector<bool> used(span, false);
    // The stored host ids were all handed out below from this range, so the index stays within the
    // vector.
    for (int i = 0; i < m_timers.GetCount(); ++i)
        used[m_timers.GetAt(i)->hostTimerId - KV_TIMER_CONTROL_FIRST] = true;
    unsigned free = 0;
    // Takes the lowest unused id: with 6000, 6001 and 6003 in use, free ends at 2 and the timer
    // gets 6002. Ids of ended timers are thus used again.
    while (free < span && used[free])
        ++free;
    if (free == span)
        return;  // all host ids in use
    auto* entry = new CControlTimer();
    entry->control = control;
    entry->hostTimerId = KV_TIMER_CONTROL_FIRST + free;
    entry->controlTimerId = id;
    entry->interval = milliseconds;
    m_timers.Add(entry);
    SetTimer(entry->hostTimerId, milliseconds);
}

bool KvCompositeWnd::KillControlTimer(KvControlWnd* control, unsigned id)
{
    for (int i = 0; i < m_timers.GetCount(); ++i)
    {
        CControlTimer* entry = m_timers.GetAt(i);
        if (entry->control.Get() == control && entry->controlTimerId == id)
        {
            // Copied first, because the entry does not outlive its removal from the array.
            const unsigned host = entry->hostTimerId;
            m_timers.RemoveAt(i);
            KillTimer(host);
            return true;
        }
    }
    return false;
}

void KvCompositeWnd::KillTimersOf(const KvWnd* control)
{
    // Runs backwards, since a removal shifts only the entries behind i, which have been checked
    // already.
    for (int i = m_timers.GetCount() - 1; i >= 0; --i)
    {
        if (m_timers.GetAt(i)->control.Get() == control)
        {
            const unsigned host = m_timers.GetAt(i)->hostTimerId;
            m_timers.RemoveAt(i);
            KillTimer(host);
        }
    }
}

void KvCompositeWnd::PurgeDeadTimers()
{
    // The weak handle of a deleted control reads as null, so asking for null matches exactly those
    // entries.
    KillTimersOf(nullptr);
}

// A control's timers run on its parent's window, so a change of parent ends them here and starts
// them there with the same id and interval. Without a new parent they just end.
void KvCompositeWnd::OnControlParentChanged(KvControlWnd* control, const KvWndPtr& newParent)
{
    if (!control || newParent.Get() == this)
        return;
    for (int i = 0; i < m_timers.GetCount();)
    {
        CControlTimer* entry = m_timers.GetAt(i);
        if (entry->control.Get() != control)
        {
            ++i;
            continue;
        }
        const unsigned host = entry->hostTimerId, id = entry->controlTimerId, interval = entry->interval;
        // The next entry moves into position i, so i advances only in the branch that skips an
        // entry.
        m_timers.RemoveAt(i);
        KillTimer(host);
        if (newParent.IsValid())
            newParent->SetControlTimer(control, id, interval);
    }
}

intptr_t KvCompositeWnd::OnTimer(unsigned id)
{
    // Ids outside the control range are this window's own and go to the base class.
    if (id < KV_TIMER_CONTROL_FIRST || id > KV_TIMER_CONTROL_LAST)
        return KvLayoutWnd::OnTimer(id);
    const int index = IndexOfHostTimer(id);
    KvWnd* control = index >= 0 ? m_timers.GetAt(index)->control.Get() : nullptr;
    if (!control)
    {
        // No entry, or its control was deleted meanwhile: the timer ends.
        if (index >= 0)
            m_timers.RemoveAt(index);
        if (IsWindow())
            KillTimer(id);
        return 0;
    }
    // Copied before the call, since the handler may kill its own timer and with it the entry.
    // After the handler no member is touched, as it may also have deleted this window.
    const unsigned controlTimerId = m_timers.GetAt(index)->controlTimerId;
    KvWndDeleteProbe probe(this);
    control->OnTimer(controlTimerId);
    return 0;
}

// --- life --------------------------------------------------------------------------------

void KvCompositeWnd::OnInitialize()
{
    KvLayoutWnd::OnInitialize();
    // The first composite window brings the skin: the manager is made and
    // loads the configured skin; windows made from now on are no longer the
    // program's first.
    if (GetSkinning(false))
        return;
    if (IKvSkinning* skin = GetSkinning(true))
    {
        skin->LoadSkin();
        skin->SetCreationFlag(false);
    }
}

void KvCompositeWnd::OnTerminate()
{
    // Timers end before the children go, so each host timer is killed while this window is still
    // intact.
    while (!m_timers.IsEmpty())
    {
        const unsigned host = m_timers.GetAt(m_timers.GetCount() - 1)->hostTimerId;
        m_timers.RemoveAt(m_timers.GetCount() - 1);
        KillTimer(host);
    }
    KvWndDeleteProbe probe(this);
    DeleteAllControls();
    // Destroying children can run code that deletes this window; the base class must not be called
    // on it then.
    if (probe.IsDeleted())
        return;
    KvLayoutWnd::OnTerminate();
}
