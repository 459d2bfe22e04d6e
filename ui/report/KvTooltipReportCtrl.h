// Item tooltips of the report control. Each tooltip object is a provider
// with a tooltip window of its own, owned by the report, answering for the
// item and column under the pointer: the key is (item, column, -1, 0), the
// item null over empty space. The main tooltip asks the report subclass for
// a cell's tooltip (possibly fetched on the worker); the truncation tooltip,
// when a subclass installs it, shows the full text of a cut-off cell after
// 50 ms, without a frame, laid exactly over the cell's text.
//
// No tooltip shows while an in-place editor is open, popups are suppressed,
// a context menu is open or the mouse is being tracked (the lasso).
// Every report further down the chain inherits this. UI thread.
#pragma once

#include "ui/controls/KvTooltipWnd.h"
#include "ui/report/KvReportCtrl.h"

#include <memory>

class KvTooltipReportCtrl;

// A report tooltip: a provider whose window the report owns. Its window
// has the report as owner and hides as soon as the key changes.
class KvReportCtrlTooltip : public ITooltipGetInfo
{
public:
    explicit KvReportCtrlTooltip(KvTooltipReportCtrl* report);
    // Close, then the provider goes.
    ~KvReportCtrlTooltip() override;

    // The window forgets this provider (a running fetch is waited for) and
    // its X window goes. Called before the object is deleted.
    void Close();

    // The report's item and column at the point.
    KvTooltipKey GetKey(const KvPoint& screen) override;
    // An item narrower than the item area: its rectangle on the screen,
    // clipped to the report's; otherwise the pointer's rectangle.
    KvRect GetAnchorRect(const KvTooltipKey& key, const KvPoint& screen) override;

    static KvReportCtrlItem* ItemOf(const KvTooltipKey& key) { return reinterpret_cast<KvReportCtrlItem*>(key.item); }
    // The key's column; 0 without an item.
    static int ColumnOf(const KvTooltipKey& key) { return key.item ? int(key.column) : 0; }

    KvTooltipReportCtrl* const report;  // not owned
    KvTooltipWnd window;
};

// The tooltip of a cell, as the report subclass gives it.
class KvReportCtrlMainTooltip : public KvReportCtrlTooltip
{
public:
    using KvReportCtrlTooltip::KvReportCtrlTooltip;
    // None over a cut-off cell whose text has a line break; otherwise the
    // report's GetTooltipInfo.
    bool GetInfo(const KvTooltipKey& key, KvString* text, std::unique_ptr<IKvImage>* image, bool* fetchLater) override;
    bool FetchInfo(const KvTooltipKey& key, KvString* text, std::unique_ptr<IKvImage>* image) override;
    int GetDelay(const KvTooltipKey& key) override;
};

// The full text of a cut-off cell, in place.
class KvReportCtrlTruncationTooltip : public KvReportCtrlTooltip
{
public:
    enum
    {
        DelayMs = 50,
    };
    using KvReportCtrlTooltip::KvReportCtrlTooltip;
    // The cell's text when it is cut off; nothing otherwise.
    bool GetInfo(const KvTooltipKey& key, KvString* text, std::unique_ptr<IKvImage>* image, bool* fetchLater) override;
    int GetDelay(const KvTooltipKey& key) override;
    // Over the cut-off cell: the tooltip's text lies on the cell's text.
    void AdjustRect(const KvTooltipKey& key, KvRect* rect) override;
    bool UsesFrame() override { return false; }
};

class KvTooltipReportCtrl : public KvReportCtrl
{
public:
    KV_DECLARE_WND_CLASS(KvTooltipReportCtrl, KvReportCtrl)

    KvTooltipReportCtrl();
    // The truncation tooltip, then the main tooltip, go first.
    ~KvTooltipReportCtrl() override;

    // --- added by the tooltip layer (the order is the class's contract) ------------------
    // 1. Whether the cell's text is cut off in the layout; rect, when given,
    // becomes the cell's text rectangle on the screen [false].
    virtual bool IsTextTruncated(KvReportCtrlItem* item, int column, KvRect* rect);
    // 2. The main tooltip's content for a cell, as ITooltipGetInfo::GetInfo
    // [false: none].
    virtual bool GetTooltipInfo(KvReportCtrlItem* item, int column, intptr_t key3, intptr_t key4, KvString* text,
                                std::unique_ptr<IKvImage>* image, bool* fetchLater);
    // 3. The worker's fetch for the main tooltip [false].
    virtual bool FetchTooltipInfo(KvReportCtrlItem* item, int column, intptr_t key3, intptr_t key4, KvString* text,
                                  std::unique_ptr<IKvImage>* image);
    // 4. The show delay in ms [-1: the window's default, 750].
    virtual int GetTooltipDelay(KvReportCtrlItem* item, int column, intptr_t key3, intptr_t key4);

    // The first step of a GetTooltipInfo: id into out (0 when status is
    // false); the status.
    static bool PrepareTooltip(bool status, intptr_t id, intptr_t* out);

    // Creates the main tooltip (when there is none) or deletes it. True.
    bool EnableMainTooltip(bool enable);
    // The same for the truncation tooltip, which no report has at first.
    bool EnableTruncationTooltip(bool enable);
    KvReportCtrlTooltip* GetMainTooltip() const { return m_mainTooltip.get(); }
    KvReportCtrlTooltip* GetTruncationTooltip() const { return m_truncationTooltip.get(); }

    // --- window operations and events ----------------------------------------------------
    void OnInitialize() override;
    void OnTerminate() override;
    // Each tooltip (main, then truncation) follows the pointer, or hides
    // while the report edits, suppresses popups, shows a menu or tracks
    // the mouse; then the report's handling.
    void OnMouseMove(KvPoint* point) override;
    // Both report tooltips and the control's own.
    void HideTooltip() override;
    // Flags 1 or 2 (items or their order changed) hide the main tooltip.
    void SetDirty(uint32_t flags) override;

private:
    // Close, then delete.
    static void Drop(std::unique_ptr<KvReportCtrlTooltip>& tooltip);
    bool BlocksTooltips();

    std::unique_ptr<KvReportCtrlTooltip> m_mainTooltip;
    std::unique_ptr<KvReportCtrlTooltip> m_truncationTooltip;
};
