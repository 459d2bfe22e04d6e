// The find bar of the report controls: a strip docked at the bottom of the
// report with a close button, the "Find:" field, Next, Previous and All
// and a status text. Typing selects the first item from the current one
// whose text starts with the typed text; Next and Previous step on,
// wrapping once round the list; All selects every match. The words of the
// find text stay for list cells to highlight. Nothing opens the bar by
// itself: an owner or a derived control calls ShowFindBar. UI thread.
#pragma once

#include "core/KvStringArray.h"
#include "ui/report/KvTooltipReportCtrl.h"
#include "ui/window/KvControlWnd.h"

class KvButton;
class KvEditCtrl;
class KvInPlaceFindReportCtrl;
class KvStatic;

enum KvFindDirection
{
    FindIncremental = 0,  // from the first selected item itself, forward, wrapping once
    FindNext = 1,         // from the item after it
    FindPrevious = 2,     // from the item before it, backward
    FindAll = 3,          // every item from the first, no wrap
};

// The strip: a windowless control whose children the owner's find calls
// drive. The owner outlives it (the report destroys the bar with itself).
class KvInPlaceFindToolbarWnd : public KvControlWnd
{
public:
    KV_DECLARE_WND_CLASS(KvInPlaceFindToolbarWnd, KvControlWnd)

    enum
    {
        Inset = 4,         // px round the children, not scaled
        FieldWidth = 220,  // px, not scaled
        ExtraHeight = 8,   // px over a line or a control, not scaled
    };

    explicit KvInPlaceFindToolbarWnd(KvInPlaceFindReportCtrl* owner) : owner(owner) {}
    ~KvInPlaceFindToolbarWnd() override;

    // --- the children's notifications -----------------------------------------
    virtual bool OnCloseClicked();
    virtual bool OnFindNextClicked();
    virtual bool OnFindPreviousClicked();
    virtual bool OnFindAllClicked();
    // The field's text becomes the owner's find text; an incremental search.
    virtual bool OnFindTextChanged();

    // The skin's "List" "InPlaceFindToolbar" behind the children.
    bool OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor) override;
    // Close, the field (its label before it), Next, Previous, All, the status.
    void OnLayout(CLayoutHelper* layout) override;
    void OnInitialize() override;
    // No width preference; a control or a line high, plus 8.
    KvSize GetIdealSize(const KvSizeRequest* request) override;

    KvTypedWndPtr<KvButton> closeButton;
    KvTypedWndPtr<KvEditCtrl> findEdit;
    KvTypedWndPtr<KvButton> findNextButton;
    KvTypedWndPtr<KvButton> findPreviousButton;
    KvTypedWndPtr<KvButton> findAllButton;
    KvTypedWndPtr<KvStatic> statusStatic;
    KvInPlaceFindReportCtrl* const owner;  // not owned
};

class KvInPlaceFindReportCtrl : public KvTooltipReportCtrl
{
public:
    KV_DECLARE_WND_CLASS(KvInPlaceFindReportCtrl, KvTooltipReportCtrl)

    KvInPlaceFindReportCtrl() = default;
    ~KvInPlaceFindReportCtrl() override;

    // --- added by the find layer (the order is the class's contract) -------------------
    // 1. Docks the bar at the bottom of the free rectangle while it is
    // wanted (made on first need), removes it otherwise. 1.
    virtual int LayoutFindBar(CLayoutHelper* layout);
    // 2. The text cut at every single space. True.
    virtual bool SplitFindText(const KvString& text, KvStringArray& words);
    // 3. The data's prefix test of the item.
    virtual bool ItemMatchesFindText(KvReportCtrlItem* item, const KvString& text);
    // 4. After each search with a text, before the selection is set [true].
    virtual bool OnFindFinished();

    // Showing a shown bar finds the next match; otherwise the new state, a
    // new layout and the field focused. The text survives hiding. True.
    bool ShowFindBar(bool show);
    // One search; the matches become the selection. 0.
    int Find(KvFindDirection direction);
    // The item after (FindPrevious: before) item over every item, expanded
    // or not; past the end the first (last) once, setting wrapped; null
    // after that or for FindAll.
    KvReportCtrlItem* GetNextFindItem(KvReportCtrlItem* item, KvFindDirection direction, bool& wrapped);

    // The bar's place comes before the header's band.
    bool LayoutHeader(CLayoutHelper& layout) override;
    void OnTerminate() override;

    bool IsFindBarShown() const { return findBarShown; }
    KvInPlaceFindToolbarWnd* GetFindToolbar() { return findToolbar.Get(); }
    const KvString& GetFindText() const { return findText; }
    const KvStringArray& GetFindWords() const { return findWords; }

    bool findBarShown = false;
    KvString findText;
    KvTypedWndPtr<KvInPlaceFindToolbarWnd> findToolbar;
    KvStringArray findWords;
};
