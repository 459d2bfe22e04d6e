#include "downloader/QuorvaneDownloadListCtrl.h"

#include "downloader/CDownloadDlg.h"
#include "downloader/QuorvaneDownloadListCells.h"

#include "core/KvStringArray.h"
#include "ui/window/CGDIBuffer.h"

QuorvaneDownloadListCtrl::QuorvaneDownloadListCtrl(CDownloadDlg* owner) : m_owner(owner)
{
}

QuorvaneDownloadListCtrl::~QuorvaneDownloadListCtrl() = default;

int QuorvaneDownloadListCtrl::GetRowHeight()
{
    return RowHeight;
}

void QuorvaneDownloadListCtrl::OnInitialize()
{
    SetDirty(ContentChanged);
    KvListReportCtrl::OnInitialize();
    // The two switches the toolkit's list-editing list turns on besides its
    // editing and check boxes: rows the full width of the list (the report
    // control's layout) and one row selected at a time (the report data).
    SetFullWidthRows(true);
    SetSingleSelection(true);
}

bool QuorvaneDownloadListCtrl::DrawAfterItems(CGDIBuffer* context, const KvRect& itemArea, const KvRect& clip)
{
    const bool drawn = KvListReportCtrl::DrawAfterItems(context, itemArea, clip);
    if (m_owner && context && context->IsReady())
        KvDrawDownloadListLogo(m_owner->GetLogo(), context->GetImage(), context->ToImage(KvControlWnd::GetClientRect()));
    return drawn;
}

bool QuorvaneDownloadListCtrl::GetCellInfo(KvListCellInfo& info)
{
    if (!m_owner)
        return true;
    if (info.column == CDownloadDlg::ColumnArtwork)
    {
        const int id = int(GetItemDataByIndex(info.row));
        if (IKvImage* artwork = m_owner->GetArtworkImageOf(id))
            info.SetImage(artwork, 0, 255, KvListCellInfo::AlignLeft, false, 1);
        return true;
    }
    KvString text;
    info.GetText(text);
    info.useText = true;
    if (info.column == CDownloadDlg::ColumnStatus)
    {
        KvReadDownloadStatusCell(text, info.text, info.progress);
        // A bar follows a short text; a long reason ends in "…".
        if (info.progress >= 0)
            return true;
        text = info.text;
    }
    // Store names can be long: each line of the text on one line, cut to
    // the cell (a failed status has its reason on a second line).
    const bool lines = text.Find(L'\n') >= 0;
    info.SetTextFormat(lines ? KvDownloadListTextFlags : KvDownloadListLineFlags);
    info.text = text;
    KvRect area;
    info.GetRects(0, nullptr, nullptr, &area);
    if (area.IsEmpty())
        return true;
    KvStringArray parts;
    parts.Split(text, L"\n", 0, false);
    info.text.Empty();
    for (int i = 0; i < parts.GetCount(); ++i)
    {
        if (i)
            info.text += L"\n";
        info.text += KvFitDownloadCellText(parts[i], GetFont(), area.Width());
    }
    return true;
}
