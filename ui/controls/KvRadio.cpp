/*
 * Draws and drives radio buttons and the group object that keeps them exclusive. A radio stores
 * just its group's number and looks the group up in a list of living groups at each use, so either
 * may be destroyed first. Every change of the check ends in KvRadio::SetCheck, which clears the
 * other radios and then notifies. The group keeps three arrays that AddRadio fills together, so
 * one index names a radio, its value and its label. Click handlers run inside SetCheck and may
 * destroy the radio or the group, so the key handling looks the group up again after a check.
 */
#include "ui/controls/KvRadio.h"

#include "system/IKvImage.h"
#include "system/IKvSkinning.h"
#include "system/KvSharedTools.h"
#include "ui/controls/KvControlSkin.h"
#include "ui/controls/KvStatic.h"
#include "ui/window/CGDIBuffer.h"
#include "ui/window/CLayoutHelper.h"
#include "ui/window/KvControlFactory.h"

#include <algorithm>
#include <climits>

namespace {

const int kVkUp = 38;
const int kVkDown = 40;

// The groups alive now, found by their numbers (UI thread only).
KvPointerArray<KvRadioArray>& LiveGroups()
{
    // Built at the first call, so a group constructed during the start-up of another source file
    // already finds the list ready.
    static KvPointerArray<KvRadioArray> groups;
    return groups;
}

// Raised before use: the first group gets 1 and 0 stays free to mean no group. Numbers are not
// handed back, so one left in a radio doesn't lead to a later group.
int g_lastGroupId = 0;

}  // namespace

// --- the radio ------------------------------------------------------------------------------

KvRadio::KvRadio(KvRadioArray* group) : m_groupId(group ? group->GetGroupId() : 0)
{
}

KvRadio::~KvRadio() = default;

// The window is created before the check is set, because SetCheck repaints and, for a checked
// radio, fires the click. A spec that asks for the check therefore also unchecks the radios
// already in that group.
KvControlWnd* KvRadio::Make(KvCompositeWnd* parent, const KvControlSpec& spec)
{
    auto* radio = new KvRadio(KvRadioArray::FromGroupId(spec.group));
    radio->CreateWithText(KvWndPtr(parent), spec.text);
    radio->SetCheck(spec.check != 0);
    return radio;
}

KvRadioArray* KvRadio::GetGroup() const
{
    return KvRadioArray::FromGroupId(m_groupId);
}

// The flag changes before the others are cleared. The nested SetCheck(false) calls skip the whole
// group branch, so the recursion is one level deep. With A checked, B.SetCheck(true) marks B,
// clears and repaints A, fires the click from B and repaints B last.
void KvRadio::SetCheck(bool checked)
{
    if (checked == m_checked)
        return;
    m_checked = checked;
    if (checked)
    {
        KvWndDeleteProbe probe(this);
        if (KvRadioArray* group = GetGroup())
        {
            for (int i = 0; i < group->GetCount(); ++i)
            {
                KvRadio* other = group->GetRadio(i).Get();
                if (other && other != this)
                    other->SetCheck(false);
            }
            // True when this radio lost its check again while the others were being cleared; it is
            // repainted and no click is fired for it.
            if (!m_checked)
            {
                InvalidateRect(false, nullptr, 0);
                return;
            }
        }
        // The group is consistent now: exactly this radio is checked.
        FireNotification(KV_NOTIFY_CLICK, false, 0);
        // A click handler may destroy this radio, and the repaint below would then use a dead
        // object.
        if (probe.IsDeleted())
            return;
    }
    InvalidateRect(false, nullptr, 0);
}

void KvRadio::SetHeaderLine(bool on)
{
    m_headerLine = on;
    // Before the window exists there is nothing to repaint; the first paint reads the flag.
    if (IsWindow())
        InvalidateRect(false, nullptr, 0);
}

// A click can set the check but not take it away; that is left to another radio of the group or to
// code.
void KvRadio::Click()
{
    SetCheck(true);
}

bool KvRadio::WantsKey(int virtualKey)
{
    return virtualKey == kVkUp || virtualKey == kVkDown || KvButtonBase::WantsKey(virtualKey);
}

intptr_t KvRadio::OnKeyDown(int virtualKey, int repeat, int flags)
{
    KvWndDeleteProbe probe(this);
    // The base runs first and may lead to Click and its handlers, hence the probe before any
    // member is read again.
    const intptr_t result = KvButtonBase::OnKeyDown(virtualKey, repeat, flags);
    if (probe.IsDeleted() || (virtualKey != kVkUp && virtualKey != kVkDown))
        return result;
    KvRadioArray* group = GetGroup();
    const int count = group ? group->GetCount() : 0;
    if (count <= 0)
        return result;
    const int current = group->GetCheckedIndex();
    // With three radios, Up from 0 gives -1 and wraps to 2; Down from 2 gives 3, and 3 % 3 is 0.
    // With none checked the current index is -1, so Down starts at 0.
    int next = virtualKey == kVkUp ? current - 1 : current + 1;
    while (next < 0)
        next += count;
    next %= count;
    // Reached just in a group of one whose radio is already checked.
    if (next == current)
        return result;
    // Copied to a local because the handler run by SetCheckedIndex may destroy this radio, after
    // which m_groupId can't be read.
    const int groupId = m_groupId;
    group->SetCheckedIndex(next);
    // The notification's handler may have changed the group.
    if (KvRadioArray* still = KvRadioArray::FromGroupId(groupId))
    {
        if (KvRadio* target = still->GetRadio(next).Get())
            target->SetFocus();
    }
    return result;
}

bool KvRadio::OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* /*cursor*/)
{
    IKvSkinningItem* item = GetValidSkinItem(L"Frame", L"RadioButton");
    if (!item)
        return true;
    CLayoutHelper layout(left, top, right, bottom);
    const KvSize box = item->GetScaledSize();
    const KvRect column = layout.PlaceLeft(box.cx, -1, BoxGap, false, true, true);
    const int line = GetLineHeight(1);
    KvRect boxRect;
    // Less than two lines of height: the box is centred. The image's width serves as its height
    // too, so the box is square; a column 20 high with a box of 14 starts it 3 below the top.
    if (column.Height() < 2 * line)
    {
        const int y = column.top + (column.Height() - box.cx) / 2;
        boxRect = KvRect(column.left, y, column.right, y + box.cx);
    }
    else
    {
        // A caption of several lines: the box by the first one.
        CLayoutHelper inColumn(column, layout);
        // Centres the box on the first line: a line of 16 and a box of 12 indent it by 2.
        if (box.cx < line)
            inColumn.IndentTop((line - box.cx) / 2);
        boxRect = inColumn.PlaceTop(box.cx, -1, 0, false, false, true);
    }
    const int state = GetVisualState();
    // The cells lie in pairs, one pair per state: state s has 2s unchecked and 2s + 1 checked. A
    // state outside hot to disabled uses the normal pair.
    const int image = 2 * (state >= KV_BUTTON_HOT && state <= KV_BUTTON_DISABLED ? state : KV_BUTTON_NORMAL);
    DrawSkinCell(item, buffer, boxRect, image + (m_checked ? 1 : 0));

    // The caption rectangle becomes the bounds of the text drawn in it: the
    // header line and the layout rectangle end with the text.
    KvRect caption = layout.GetRemaining();
    DrawButtonText(buffer, &caption, GetCaption(), KvString(L"Frame::RadioButton"), false);
    if (IsClickable() && state != KV_BUTTON_DISABLED && HasFocus(false, true))
        DrawCaptionFocusRing(buffer, KvRect(left, top, right, bottom), boxRect, caption, !GetCaption().IsEmpty(),
                             Scale(2));
    if (m_headerLine)
    {
        CLayoutHelper whole(left, top, right, bottom);
        whole.Remaining().left = caption.right + (GetCaption().IsEmpty() ? 0 : HeaderLineGap);
        const KvRect band = whole.GetRemaining();
        // The line is 2 pixels high around the middle: from 0 to 20 it covers rows 9 and 10.
        const int y = (top + bottom) / 2 - 1;
        buffer->Draw3dRect(KvRect(band.left, y, band.right, y + 2), uint32_t(GetSkinColor(3)),
                           uint32_t(GetSkinColor(2)));
    }
    // Moved to the control's own origin, since the paint may start at any left and top.
    m_layoutRect = KvRect(0, 0, caption.right - left, bottom - top);
    return true;
}

KvSize KvRadio::GetIdealSize(const KvSizeRequest* request)
{
    // A null request or a width below 1 measures the caption without a limit. The gap is counted
    // even when the skin has no image.
    const int limit = request && request->width >= 1 ? request->width : KV_TEXT_NO_LIMIT;
    IKvFontManager* fonts = GetFontManager();
    const KvSize text =
        fonts ? fonts->MeasureText(GetCaption().GetString(), GetFont(), KV_TEXT_MARKUP, limit) : KvSize();
    int cx = text.cx + BoxGap;
    if (IKvSkinningItem* item = GetValidSkinItem(L"Frame", L"RadioButton"))
        cx += item->GetScaledSize().cx;
    return KvSize(cx, text.cy);
}

// --- the group ------------------------------------------------------------------------------

KvRadioArray::KvRadioArray(KvCompositeWnd* owner) : m_id(++g_lastGroupId), m_owner(owner)
{
    LiveGroups().Add(this);
}

KvRadioArray::~KvRadioArray()
{
    KvPointerArray<KvRadioArray>& groups = LiveGroups();
    // Runs from the end, so a removal doesn't shift entries still to be visited. The radios are
    // not told; their number simply finds nothing from now on.
    for (int i = groups.GetCount() - 1; i >= 0; --i)
    {
        if (groups.GetAt(i) == this)
            groups.RemoveAt(i);
    }
}

KvRadioArray* KvRadioArray::FromGroupId(int id)
{
    if (id == 0)
        return nullptr;
    const KvPointerArray<KvRadioArray>& groups = LiveGroups();
    for (int i = 0; i < groups.GetCount(); ++i)
    {
        if (groups.GetAt(i)->m_id == id)
            return groups.GetAt(i);
    }
    return nullptr;
}

KvTypedWndPtr<KvRadio> KvRadioArray::AddRadio(const KvString& caption, const KvString& value,
                                              const KvString& description)
{
    KvTypedWndPtr<KvRadio> radio = m_owner->AddRadio(m_id, caption, 0);
    // A radio that could not be made enters none of the arrays, so their indexes stay in step.
    if (!radio.IsValid())
        return radio;
    radio->SetHeaderLine(m_headerLines);
    // Tested before the radio is entered, so it holds for the first one, and again for the first
    // one after Clear.
    if (m_radios.IsEmpty())
        radio->ModifyStyle(0, KV_STYLE_GROUP_START);
    m_radios.AddWindow(radio.Get());
    m_values.Add(value.GetString());
    KvTypedWndPtr<KvStatic> label;
    if (!description.IsEmpty())
        label = m_owner->AddSmallStatic(description);
    // An empty handle is entered when there is no description; without it, later labels would
    // slide to the wrong radios.
    m_descriptions.AddWindow(label.Get());
    return radio;
}

// The group keeps its number, so the radios forgotten here still find it through GetGroup.
void KvRadioArray::Clear()
{
    m_radios.RemoveAll();
    m_descriptions.RemoveAll();
    m_values.RemoveAll();
}

// A radio that is gone is passed over but keeps its place, so the indexes of the others don't
// move.
int KvRadioArray::GetCheckedIndex() const
{
    for (int i = 0; i < m_radios.GetCount(); ++i)
    {
        KvRadio* radio = m_radios.GetWindow(i);
        if (radio && radio->IsChecked())
            return i;
    }
    return -1;
}

KvString KvRadioArray::GetCheckedValue() const
{
    const int index = GetCheckedIndex();
    return index >= 0 ? m_values.GetAt(index) : KvString();
}

int KvRadioArray::FindValue(const KvString& value) const
{
    return m_values.Find(value.GetString(), false, true);
}

KvTypedWndPtr<KvRadio> KvRadioArray::GetRadio(int index) const
{
    if (index < 0 || index >= m_radios.GetCount())
        return KvTypedWndPtr<KvRadio>();
    return *m_radios.GetAt(index);
}

KvTypedWndPtr<KvRadio> KvRadioArray::GetRadioByValue(const KvString& value) const
{
    return GetRadio(FindValue(value));
}

KvTypedWndPtr<KvStatic> KvRadioArray::GetDescription(int index) const
{
    if (index < 0 || index >= m_descriptions.GetCount())
        return KvTypedWndPtr<KvStatic>();
    return *m_descriptions.GetAt(index);
}

// True means that the index was inside the group. The loop for an index outside it fires nothing,
// because unchecking doesn't notify.
bool KvRadioArray::SetCheckedIndex(int index)
{
    if (index >= 0 && index < m_radios.GetCount())
    {
        if (KvRadio* radio = m_radios.GetWindow(index))
            radio->SetCheck(true);
        return true;
    }
    for (int i = 0; i < m_radios.GetCount(); ++i)
    {
        if (KvRadio* radio = m_radios.GetWindow(i))
            radio->SetCheck(false);
    }
    return false;
}

// Without a match the check stays as it was, unlike CheckByValue, which then clears it.
bool KvRadioArray::CheckByText(const KvString& text)
{
    for (int i = 0; i < m_radios.GetCount(); ++i)
    {
        KvRadio* radio = m_radios.GetWindow(i);
        if (radio && radio->GetWindowText() == text)
            return SetCheckedIndex(i);
    }
    return false;
}

bool KvRadioArray::CheckByValue(const KvString& value)
{
    return SetCheckedIndex(FindValue(value));
}

int KvRadioArray::GetMaxIdealWidth() const
{
    int widest = 0;
    for (int i = 0; i < m_radios.GetCount(); ++i)
        widest = std::max(widest, m_owner->GetChildIdealWidth(*m_radios.GetAt(i)));
    return widest;
}

void KvRadioArray::LayoutItem(int index, CLayoutHelper* layout)
{
    if (index < 0 || index >= m_radios.GetCount())
        return;
    m_owner->LayoutTop(*m_radios.GetAt(index), layout, -1, 0);
    const KvTypedWndPtr<KvStatic>& description = *m_descriptions.GetAt(index);
    if (!description.IsValid())
        return;
    // The indent is undone after the label, so the next radio starts at the old left edge. A radio
    // without a label has returned before this and has nothing to undo.
    layout->DeflateRect(DescriptionIndent, 0, 0, 0);
    m_owner->LayoutTop(description, layout, -1, 0);
    layout->DeflateRect(-DescriptionIndent, 0, 0, 0);
}

void KvRadioArray::LayoutAll(CLayoutHelper* layout)
{
    for (int i = 0; i < m_radios.GetCount(); ++i)
        LayoutItem(i, layout);
}

void KvRadioArray::EnableAll(bool enable)
{
    for (int i = 0; i < m_radios.GetCount(); ++i)
    {
        if (KvRadio* radio = m_radios.GetWindow(i))
            radio->EnableWindow(enable);
    }
}

// With none checked the index is -1 and matches no label, so all of them are disabled. SetCheck
// doesn't call this; whoever changes the check has to.
void KvRadioArray::UpdateDescriptions()
{
    const int checked = GetCheckedIndex();
    for (int i = 0; i < m_descriptions.GetCount(); ++i)
    {
        const KvTypedWndPtr<KvStatic>& description = *m_descriptions.GetAt(i);
        if (description.IsValid())
            m_owner->EnableControlAndLabels(description, i == checked);
    }
}

void KvRadioArray::AddCallback(KvWnd* target, const KvCallbackHandlers& handlers)
{
    for (int i = 0; i < m_radios.GetCount(); ++i)
    {
        if (KvRadio* radio = m_radios.GetWindow(i))
            radio->AddNotificationCallback(target, KV_NOTIFY_CLICK, handlers);
    }
}
