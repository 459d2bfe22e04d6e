// The download window's list: one 48-pixel row per track with the album's
// cover in the first column, a status column that shows a progress bar
// while a file is downloaded or converted, and the store's logo laid
// faintly over the rows. The window fills the rows; the list only adds how
// they are drawn.
#pragma once

#include "ui/report/KvListReportCtrl.h"

class CDownloadDlg;

class QuorvaneDownloadListCtrl : public KvListReportCtrl
{
public:
    KV_DECLARE_WND_CLASS(QuorvaneDownloadListCtrl, KvListReportCtrl)

    enum
    {
        RowHeight = 48,
        // A full re-layout.
        ContentChanged = 0x1000
    };

    // owner: the download window (not owned).
    explicit QuorvaneDownloadListCtrl(CDownloadDlg* owner);
    ~QuorvaneDownloadListCtrl() override;

    void OnInitialize() override;
    // The rows, then the logo over them.
    bool DrawAfterItems(CGDIBuffer* context, const KvRect& itemArea, const KvRect& clip) override;
    // The cover in column 0, the status with its bar in the status column,
    // vertically centred text elsewhere.
    bool GetCellInfo(KvListCellInfo& info) override;
    int GetRowHeight() override;

    // While one lives, a text set in the list repaints only what the caller
    // redraws (RedrawItem with a column: the cell), not the whole list. The
    // rows, their background, the soft edges and the logo are all drawn
    // through the paint's clip, so the rest would come out the same.
    class CCellChange
    {
    public:
        explicit CCellChange(QuorvaneDownloadListCtrl& list) : m_list(list), m_was(list.m_cellChange)
        {
            list.m_cellChange = true;
        }
        ~CCellChange() { m_list.m_cellChange = m_was; }
        CCellChange(const CCellChange&) = delete;
        CCellChange& operator=(const CCellChange&) = delete;

    private:
        QuorvaneDownloadListCtrl& m_list;
        bool m_was;
    };

    // A text change inside a cell change is recorded but repaints nothing
    // by itself.
    void SetDirty(uint32_t flags) override;
    // A cell's redraw inside a cell change stays the cell's.
    void OnInvalidate(KvRect* rect) override;

private:
    CDownloadDlg* m_owner; // not owned
    bool m_cellChange = false;
};
