// KvCompositeWnd: attached labels, the layout hooks (hiding what a pass did
// not place) and painting the children.
#include "ui/window/KvCompositeWnd.h"

#include "ui/window/CGDIBuffer.h"
#include "ui/window/KvControlWnd.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace {

// Label map keys: both empty, the same window object, or the same native id.
bool SameKey(const KvWndPtr& a, const KvWndPtr& b)
{
    // Two empty handles match each other; an empty one never matches a valid one.
    if (!a.IsValid() || !b.IsValid())
        return !a.IsValid() && !b.IsValid();
    // The native ids count only when they are not 0. Otherwise two different windows without a
    // native id would be taken for the same control.
    return a == b || (a.GetHandle() != 0 && a.GetHandle() == b.GetHandle());
}

// Widths and heights are summed in 64 bits and cut back here, so a sum such as INT_MAX + 10
// becomes INT_MAX and does not wrap to a negative size.
int Clamp32(int64_t value)
{
    return int(std::max<int64_t>(INT_MIN, std::min<int64_t>(INT_MAX, value)));
}

}  // namespace

// --- labels ------------------------------------------------------------------------------

KvCompositeWnd::LabelEntry* KvCompositeWnd::FindLabels(const KvWndPtr& control) const
{
    // Has to come before the search: SameKey treats two empty handles as equal, so an empty
    // argument would find the entry of a control that has gone.
    if (!control.IsValid())
        return nullptr;
    for (int i = 0; i < m_labels.GetCount(); ++i)
    {
        if (SameKey(m_labels.GetAt(i)->control, control))
            return m_labels.GetAt(i);
    }
    return nullptr;
}

// The entry of a control is created with its first label. Labels keep the order in which they were
// attached, and the layout places them in that order. The same label attached twice gets two
// records.
void KvCompositeWnd::AttachLabel(const KvWndPtr& control, const KvWndPtr& label, int flags)
{
    if (!control.IsValid())
        return;
    LabelEntry* entry = FindLabels(control);
    if (!entry)
    {
        entry = new LabelEntry();
        entry->control = control;
        m_labels.Add(entry);
    }
    auto* info = new KvControlAttachedLabelInfo();
    info->label = label;
    info->kind = flags & KV_LABEL_KIND_MASK;
    // -1 means not measured yet; AlignedWidth and MeasureAttachedLabels replace it.
    info->alignedWidth = -1;
    entry->labels.Add(info);
}

// One flags value carries three things: the look bits, the switch against vertical centring and
// the kind, which AttachLabel masks out. The label is an owned child like any other control, and
// the attachment is only an additional record.
KvTypedWndPtr<KvStatic> KvCompositeWnd::AddAttachedLabel(const KvWndPtr& control, const KvString& text, int flags)
{
    const int vcentre = (flags & KV_LABEL_NO_VCENTER) ? 0 : KV_STATIC_TEXT_VCENTER;
    KvControlWnd* label = MakeStaticWithLook(text, flags & KV_LABEL_LOOK_MASK, vcentre);
    if (!label)
        return KvTypedWndPtr<KvStatic>();
    KvWndPtr handle(label);
    AttachLabel(control, handle, flags);
    return KvTypedWndPtr<KvStatic>(handle);
}

int KvCompositeWnd::GetAttachedLabelCount(const KvWndPtr& control) const
{
    const LabelEntry* entry = FindLabels(control);
    return entry ? entry->labels.GetCount() : 0;
}

// Null for an unknown control and for an index outside 0 to count - 1. GetAttachedLabel and
// GetAttachedLabelWidth rely on this and do no range check of their own.
const KvCompositeWnd::KvControlAttachedLabelInfo* KvCompositeWnd::GetAttachedLabelInfo(const KvWndPtr& control,
                                                                                       int index) const
{
    const LabelEntry* entry = FindLabels(control);
    if (!entry || index < 0 || index >= entry->labels.GetCount())
        return nullptr;
    return entry->labels.GetAt(index);
}

KvWndPtr KvCompositeWnd::GetAttachedLabel(const KvWndPtr& control, int index) const
{
    const KvControlAttachedLabelInfo* info = GetAttachedLabelInfo(control, index);
    return info ? info->label : KvWndPtr();
}

// The width the label has now, not the one it would like; 0 when there is no such label.
int KvCompositeWnd::GetAttachedLabelWidth(const KvWndPtr& control, int index) const
{
    KvWndPtr label = GetAttachedLabel(control, index);
    return label.IsValid() ? label->GetRect().Width() : 0;
}

// Works through the labels first and recurses, so labels attached to a label follow too. A label
// attached to itself is skipped, as that recursion would not end.
void KvCompositeWnd::EnableControlAndLabels(const KvWndPtr& control, bool enable)
{
    if (const LabelEntry* entry = FindLabels(control))
    {
        for (int i = 0; i < entry->labels.GetCount(); ++i)
        {
            KvWndPtr label = entry->labels.GetAt(i)->label;
            if (label.IsValid() && label != control)
                EnableControlAndLabels(label, enable);
        }
    }
    if (control.IsValid())
        control->EnableWindow(enable);
}

// Returns the group's width once MeasureAttachedLabels has run. Before that it measures the label
// alone and keeps the result, which the next measuring pass overwrites.
int KvCompositeWnd::AlignedWidth(KvControlAttachedLabelInfo* info)
{
    if (info->alignedWidth == -1)
        info->alignedWidth = GetChildIdealWidth(info->label);
    return info->alignedWidth;
}

void KvCompositeWnd::MeasureAttachedLabels()
{
    // Kind 1 starts a group, kind 0 joins the current one, across controls;
    // every member gets the widest member's width.
    std::vector<KvControlAttachedLabelInfo*> group;
    int groupWidth = -1;
    for (int i = 0; i < m_children.GetCount(); ++i)
    {
        LabelEntry* entry = FindLabels(m_children.GetAt(i)->wnd);
        if (!entry)
            continue;
        for (int j = 0; j < entry->labels.GetCount(); ++j)
        {
            KvControlAttachedLabelInfo* info = entry->labels.GetAt(j);
            // A new group starts with an empty member list and width -1, so widths from the group
            // before have no influence on it.
            if (info->kind == KV_LABEL_LEFT_NEW_GROUP)
            {
                group.clear();
                groupWidth = -1;
            }
            // The other kinds are passed over without closing the group: a right or upper label
            // between two left ones does not split them.
            if (info->kind != KV_LABEL_LEFT && info->kind != KV_LABEL_LEFT_NEW_GROUP)
                continue;
            groupWidth = std::max(groupWidth, GetChildIdealWidth(info->label));
            group.push_back(info);
            // Every new member updates the whole group, so no separate step is needed at its end.
            // Ideal widths of 40, 70 and 55 give first 40, then 70 for two members, then 70 for
            // all three.
            for (KvControlAttachedLabelInfo* member : group)
                member->alignedWidth = groupWidth;
        }
    }
}

// The control's own width plus its side labels, each with one gap. A control of 100 with a gap of
// 6 and a left label aligned to 70 gives 176; a right label of 30 makes it 212. Labels above add
// nothing to the width.
int KvCompositeWnd::GetChildIdealWidth(const KvWndPtr& child)
{
    // The qualified call gets the width without labels. Calling this override again for the same
    // child would never end.
    int64_t width = KvLayoutWnd::GetChildIdealWidth(child);
    LabelEntry* entry = FindLabels(child);
    if (!entry)
        return Clamp32(width);
    const int gap = GetSpacing(1);
    for (int i = 0; i < entry->labels.GetCount(); ++i)
    {
        KvControlAttachedLabelInfo* info = entry->labels.GetAt(i);
        switch (info->kind)
        {
        case KV_LABEL_LEFT:
        case KV_LABEL_LEFT_NEW_GROUP:
            width += gap + AlignedWidth(info);
            break;
        case KV_LABEL_LEFT_UNALIGNED:
        case KV_LABEL_RIGHT:
            width += GetChildIdealWidth(info->label) + gap;
            break;
        default:
            break;
        }
    }
    return Clamp32(width);
}

// Side labels take width away from the control before its height is asked for, which matters for
// text that wraps: with 200 available, a gap of 6 and a left label aligned to 70, the control is
// measured at 124. Labels above are measured at the full width and add their height plus
// LabelAboveGap.
int KvCompositeWnd::GetChildIdealHeight(const KvWndPtr& child, int width)
{
    LabelEntry* entry = FindLabels(child);
    if (!entry)
        return KvLayoutWnd::GetChildIdealHeight(child, width);
    const int gap = GetSpacing(1);
    int64_t reduced = width, extra = 0;
    for (int i = 0; i < entry->labels.GetCount(); ++i)
    {
        KvControlAttachedLabelInfo* info = entry->labels.GetAt(i);
        switch (info->kind)
        {
        case KV_LABEL_LEFT:
        case KV_LABEL_LEFT_NEW_GROUP:
            reduced -= gap + AlignedWidth(info);
            break;
        case KV_LABEL_LEFT_UNALIGNED:
        case KV_LABEL_RIGHT:
            reduced -= GetChildIdealWidth(info->label) + gap;
            break;
        case KV_LABEL_ABOVE:
            extra += GetChildIdealHeight(info->label, width) + LabelAboveGap;
            break;
        default:
            break;
        }
    }
    return Clamp32(KvLayoutWnd::GetChildIdealHeight(child, Clamp32(reduced)) + extra);
}

// Places the labels first, each taking its share of the area in layout, so the control is left
// with the remainder. The gaps and widths have to agree with GetChildIdealWidth and
// GetChildIdealHeight, or the measured size will not fit.
void KvCompositeWnd::LayoutAttachedLabels(const KvWndPtr& child, CLayoutHelper* layout)
{
    LabelEntry* entry = FindLabels(child);
    if (!entry)
        return;
    const int gap = GetSpacing(1);
    for (int i = 0; i < entry->labels.GetCount(); ++i)
    {
        KvControlAttachedLabelInfo* info = entry->labels.GetAt(i);
        // A copy: placing a label may reach back into the map.
        const KvWndPtr label = info->label;
        switch (info->kind)
        {
        case KV_LABEL_ABOVE:
            LayoutTop(label, layout, LabelAboveGap, 0);
            break;
        case KV_LABEL_RIGHT:
            LayoutRight(label, layout, gap, 0);
            break;
        case KV_LABEL_LEFT:
        case KV_LABEL_LEFT_NEW_GROUP:
        case KV_LABEL_LEFT_UNALIGNED:
        {
            // A label beside a single-line control is centred on it.
            const long oneLine = std::lround(1.5 * GetDefaultControlHeight());
            // The limit is one and a half default heights: with a default of 20, up to 30
            // remaining gives 2, and 31 gives 0.
            const int valign = layout->GetRemaining().Height() <= oneLine ? 2 : 0;
            const KvRect placed = LayoutLeft(label, layout, gap, valign);
            if (info->kind != KV_LABEL_LEFT_UNALIGNED)
            {
                // Makes up the difference to the group's width, so that the controls beside the
                // group's labels start at the same x. A label placed 40 wide in a group of 70
                // indents by another 30.
                const int extra = AlignedWidth(info) - placed.Width();
                if (extra > 0)
                    layout->IndentLeft(extra);
            }
            break;
        }
        default:
            break;
        }
    }
}

// --- layout hooks ------------------------------------------------------------------------

void KvCompositeWnd::OnBeforeLayout()
{
    // Notes how often each child has been moved so far. OnAfterLayout compares against this to
    // find the children that the pass left out; -1 marks a record without a window.
    for (int i = 0; i < m_children.GetCount(); ++i)
    {
        CControl* record = m_children.GetAt(i);
        record->savedMoveCount = record->wnd.IsValid() ? record->wnd->GetMoveCount() : -1;
    }
}

void KvCompositeWnd::OnLayout(CLayoutHelper* /*layout*/)
{
    // Has to run before labelled controls are placed. Until then AlignedWidth knows only a label's
    // own width or the group width from an earlier pass.
    MeasureAttachedLabels();
}

void KvCompositeWnd::OnAfterLayout()
{
    // A pass that is not applied to the children leaves their move counts unchanged, and the
    // comparison below would then hide every visible child.
    if (!m_hideUnplaced || !IsApplyingToChildren())
        return;
    for (int i = 0; i < m_children.GetCount(); ++i)
    {
        CControl* record = m_children.GetAt(i);
        const int saved = record->savedMoveCount;
        // Reset before Hide() is called, so a saved count serves for one comparison only.
        record->savedMoveCount = -1;
        KvWndPtr child = record->wnd;
        // An unchanged count means the pass did not place the child. Children already hidden are
        // left alone.
        if (saved != -1 && child.IsValid() && child->GetMoveCount() == saved && child->IsWindowVisible(false, false))
            child->Hide();
    }
}

bool KvCompositeWnd::IsLayoutPending()
{
    if (KvLayoutWnd::IsLayoutPending())
        return true;
    // One waiting child is enough to make the whole composite count as pending.
    for (int i = 0; i < m_children.GetCount(); ++i)
    {
        KvWndPtr child = m_children.GetAt(i)->wnd;
        if (child.IsValid() && child->IsLayoutPending())
            return true;
    }
    return false;
}

// --- painting ----------------------------------------------------------------------------

void KvCompositeWnd::DrawControls(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor)
{
    if (!buffer || !buffer->IsReady() || KvRect(left, top, right, bottom).IsEmpty() || m_children.IsEmpty())
        return;
    const KvPoint origin = buffer->GetOrigin();
    const KvRect clip = buffer->GetClipBox();
    KvWndDeleteProbe probe(this);
    // Drawn from first to last, so later children cover earlier ones. ChildFromPoint searches in
    // the opposite direction for the same reason; the two have to stay in step.
    for (int i = 0; i < m_children.GetCount(); ++i)
    {
        // No handle of its own: making one per child and paint costs the
        // process-wide probe lock twice; the child is not touched after its draw.
        const CControl* record = m_children.GetAt(i);
        KvWnd* child = record->wnd.Get();
        if (!child || !record->isControl || !child->IsWindowVisible(false, false))
            continue;
        const KvRect rect = child->GetRect();
        KvRect part;
        if (!part.Intersect(rect, clip))
            continue;
        // The clip box is in the composite's coordinates, so it is set while the origin is still
        // the composite's. The restore after the draw therefore puts the origin back first and the
        // clip box second.
        buffer->SetClipBox(&part);
        // The child draws from (0, 0) in its own coordinates: with the origin at (100, 50) and the
        // child at (20, 10), its origin becomes (120, 60).
        buffer->SetOrigin(KvPoint(origin.x + rect.left, origin.y + rect.top));
        KvPoint inChild;
        if (cursor)
            inChild = child->ParentToClient(*cursor);
        child->OnDraw(buffer, 0, 0, rect.Width(), rect.Height(), cursor ? &inChild : nullptr);
        // The buffer belongs to the caller; this window may not outlive the draw.
        buffer->SetOrigin(origin);
        buffer->SetClipBox(&clip);
        if (probe.IsDeleted())
            return;
    }
}
