// The popup of the suggestions: a borderless override-redirect window under
// the anchor holding one tree list. Each category gets a header row, its
// three best rows and a see-all row that unfolds its full list; rows point
// straight at the results, which the popup keeps alive by holding a
// reference to every array it lists. UI thread.
#pragma once

#include "ui/edit/KvSuggestion.h"
#include "ui/menus/KvPopupWnd.h"
#include "ui/report/KvReportCtrlEx.h"
#include "ui/report/KvTreeReportCtrlItem.h"

class KvSuggestionReportCtrlHeaderItem : public KvTreeReportCtrlItem
{
public:
    enum
    {
        SpaceBetweenCategories = 4,
    };
    KvSuggestionReportCtrlHeaderItem(KvReportCtrlData* data, bool italic);
    ~KvSuggestionReportCtrlHeaderItem() override;

    // A fifth taller than a plain row.
    int GetHeight() override;
    // The gap that sets each category apart lies above its header row.
    int GetSpaceBeforeItem() override;
    // Weight 600, or italic instead.
    bool AdjustFont(KvReportCtrlLayout* control, KvFontDescriptor& font) override;

    bool italic;
};

class KvSuggestionReportCtrl : public KvReportCtrlEx
{
public:
    KV_DECLARE_WND_CLASS(KvSuggestionReportCtrl, KvReportCtrlEx)

    enum
    {
        ResultColumn = 0,
        CategoryColumn = 1,  // not shown: the index of the row's category
    };

    explicit KvSuggestionReportCtrl(KvSuggestion* owner) : owner(owner) {}
    ~KvSuggestionReportCtrl() override;

    bool OnItemClick(KvReportCtrlItem* item, const KvPoint& point) override;
    bool OnItemActivate(KvReportCtrlItem* item, const KvPoint& point, bool byKeyboard) override;
    // The columns are fitted to the width: no horizontal bar.
    bool CanShowHorizontalScrollbar() override { return false; }
    // A row with a result goes to its category's choice; false for header,
    // see-all and searching rows.
    bool ChooseItem(KvReportCtrlItem* item);

    KvSuggestion* owner;
};

class KvSuggestionWnd : public KvPopupWnd
{
public:
    static const wchar_t* const ClassName;  // "Tavrin Popup Class"
    enum : uint32_t
    {
        ExStyle = 0x8000084,   // no activation, tool window, no parent notification
        Style = 0x82000000,    // popup, clip children
    };

    explicit KvSuggestionWnd(KvSuggestion* owner) : owner(owner) {}
    ~KvSuggestionWnd() override;

    intptr_t OnTimer(unsigned id) override;
    void OnLayout(CLayoutHelper* layout) override;
    void OnInitialize() override;
    int GetPopupType() override { return TypeBorderless; }

    // Rebuilds the list from the categories' shown results; hasContent is
    // cleared when nothing but headers (or nothing) would show.
    void FillList(bool* hasContent);
    KvSuggestionReportCtrl* GetList() const { return list.Get(); }

    KvSuggestion* owner;
    KvTypedWndPtr<KvSuggestionReportCtrl> list;
    KvOwnedPtrArray<KvSuggestionResultsPtr> heldResults;
};
