#include "ui/report/KvTooltipReportCtrl.h"

#include "system/IKvImage.h"
#include "ui/report/KvReportCtrlItem.h"
#include "ui/window/KvWndFunctions.h"

// ---- the tooltip objects ----

KvReportCtrlTooltip::KvReportCtrlTooltip(KvTooltipReportCtrl* report) : report(report)
{
    window.SetOwner(KvWndPtr(report));
    window.hideOnKeyChange = true;
}

KvReportCtrlTooltip::~KvReportCtrlTooltip()
{
    Close();
}

void KvReportCtrlTooltip::Close()
{
    DetachFromTooltips();
    if (window.IsWindow())
        window.DestroyWindow();
}

KvTooltipKey KvReportCtrlTooltip::GetKey(const KvPoint& screen)
{
    if (!report)
        return KvTooltipKey(0, 0, -1, 0);
    KvPoint point = screen;
    report->ScreenToClient(&point);
    int column = 0;
    KvReportCtrlItem* item = report->GetItemAtPoint(point, &column, false);
    return KvTooltipKey(reinterpret_cast<intptr_t>(item), item ? column : 0, -1, 0);
}

KvRect KvReportCtrlTooltip::GetAnchorRect(const KvTooltipKey& key, const KvPoint& screen)
{
    KvReportCtrlItem* item = ItemOf(key);
    if (report && item)
    {
        KvRect rect = report->GetItemRect(item, true, true, false);
        if (!rect.IsEmpty() && rect.Width() < report->GetItemArea(false).Width())
        {
            report->ClientToScreen(&rect);
            KvRect clipped;
            if (clipped.Intersect(rect, GetWindowRectOf(KvWndPtr(report))))
                return clipped;
        }
    }
    return ITooltipGetInfo::GetAnchorRect(key, screen);
}

bool KvReportCtrlMainTooltip::GetInfo(const KvTooltipKey& key, KvString* text, std::unique_ptr<IKvImage>* image,
                                      bool* fetchLater)
{
    KvReportCtrlItem* item = ItemOf(key);
    const int column = ColumnOf(key);
    // A cut-off text of several lines: the main tooltip would hide it.
    if (report->IsTextTruncated(item, column, nullptr) && report->GetItemTextString(item, column).Find(L"\n") >= 0)
        return false;
    return report->GetTooltipInfo(item, column, key.key3, key.key4, text, image, fetchLater);
}

bool KvReportCtrlMainTooltip::FetchInfo(const KvTooltipKey& key, KvString* text, std::unique_ptr<IKvImage>* image)
{
    return report->FetchTooltipInfo(ItemOf(key), ColumnOf(key), key.key3, key.key4, text, image);
}

int KvReportCtrlMainTooltip::GetDelay(const KvTooltipKey& key)
{
    return report->GetTooltipDelay(ItemOf(key), ColumnOf(key), key.key3, key.key4);
}

bool KvReportCtrlTruncationTooltip::GetInfo(const KvTooltipKey& key, KvString* text,
                                            std::unique_ptr<IKvImage>* /*image*/, bool* /*fetchLater*/)
{
    KvReportCtrlItem* item = ItemOf(key);
    const int column = ColumnOf(key);
    if (!item || !report->IsTextTruncated(item, column, nullptr))
        return false;
    if (text)
        item->GetText(*text, column);
    return true;
}

int KvReportCtrlTruncationTooltip::GetDelay(const KvTooltipKey& /*key*/)
{
    return DelayMs;
}

void KvReportCtrlTruncationTooltip::AdjustRect(const KvTooltipKey& key, KvRect* rect)
{
    KvReportCtrlItem* item = ItemOf(key);
    KvRect cell;
    if (!rect || !item || !report->IsTextTruncated(item, ColumnOf(key), &cell))
        return;
    const KvPoint inset = KvTooltipWnd::GetTextOffset();
    const int width = rect->Width();
    const int height = rect->Height();
    rect->left = cell.left - inset.x;
    rect->top = cell.top - inset.y;
    rect->right = rect->left + width;
    rect->bottom = rect->top + height;
}

// ---- the report ----

KvTooltipReportCtrl::KvTooltipReportCtrl() = default;

KvTooltipReportCtrl::~KvTooltipReportCtrl()
{
    Drop(m_truncationTooltip);
    Drop(m_mainTooltip);
}

void KvTooltipReportCtrl::Drop(std::unique_ptr<KvReportCtrlTooltip>& tooltip)
{
    if (!tooltip)
        return;
    // Ended while the object is whole: a fetch still running calls into it.
    tooltip->Close();
    tooltip.reset();
}

bool KvTooltipReportCtrl::IsTextTruncated(KvReportCtrlItem* /*item*/, int /*column*/, KvRect* /*rect*/)
{
    return false;
}

bool KvTooltipReportCtrl::GetTooltipInfo(KvReportCtrlItem* /*item*/, int /*column*/, intptr_t /*key3*/,
                                         intptr_t /*key4*/, KvString* /*text*/, std::unique_ptr<IKvImage>* /*image*/,
                                         bool* /*fetchLater*/)
{
    return false;
}

bool KvTooltipReportCtrl::FetchTooltipInfo(KvReportCtrlItem* /*item*/, int /*column*/, intptr_t /*key3*/,
                                           intptr_t /*key4*/, KvString* /*text*/,
                                           std::unique_ptr<IKvImage>* /*image*/)
{
    return false;
}

int KvTooltipReportCtrl::GetTooltipDelay(KvReportCtrlItem* /*item*/, int /*column*/, intptr_t /*key3*/,
                                         intptr_t /*key4*/)
{
    return -1;
}

bool KvTooltipReportCtrl::PrepareTooltip(bool status, intptr_t id, intptr_t* out)
{
    if (out)
        *out = status ? id : 0;
    return status;
}

bool KvTooltipReportCtrl::EnableMainTooltip(bool enable)
{
    if (enable && !m_mainTooltip)
        m_mainTooltip.reset(new KvReportCtrlMainTooltip(this));
    else if (!enable)
        Drop(m_mainTooltip);
    return true;
}

bool KvTooltipReportCtrl::EnableTruncationTooltip(bool enable)
{
    if (enable && !m_truncationTooltip)
        m_truncationTooltip.reset(new KvReportCtrlTruncationTooltip(this));
    else if (!enable)
        Drop(m_truncationTooltip);
    return true;
}

void KvTooltipReportCtrl::OnInitialize()
{
    KvReportCtrl::OnInitialize();
    EnableMainTooltip(true);
}

void KvTooltipReportCtrl::OnTerminate()
{
    Drop(m_mainTooltip);
    if (m_truncationTooltip)
        m_truncationTooltip->window.Reset();
    KvReportCtrl::OnTerminate();
}

bool KvTooltipReportCtrl::BlocksTooltips()
{
    return IsEditing(true) || SuppressesPopups() || IsContextMenuOpen() || IsTrackingMouse();
}

void KvTooltipReportCtrl::OnMouseMove(KvPoint* point)
{
    for (KvReportCtrlTooltip* tooltip : {m_mainTooltip.get(), m_truncationTooltip.get()})
    {
        if (!tooltip)
            continue;
        if (BlocksTooltips())
            tooltip->window.Hide();
        else
            tooltip->window.SetInfoProvider(tooltip);
    }
    KvReportCtrl::OnMouseMove(point);
}

void KvTooltipReportCtrl::HideTooltip()
{
    for (KvReportCtrlTooltip* tooltip : {m_mainTooltip.get(), m_truncationTooltip.get()})
    {
        if (tooltip)
            tooltip->window.Hide();
    }
    KvReportCtrl::HideTooltip();
}

void KvTooltipReportCtrl::SetDirty(uint32_t flags)
{
    if ((flags & 3) && m_mainTooltip)
        m_mainTooltip->window.Reset();
    KvReportCtrl::SetDirty(flags);
}
