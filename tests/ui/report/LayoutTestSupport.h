// The layout tests' report: a KvReportCtrlLayout shown in a fake owner
// window (a FakeWnd whose rectangle is its place on the screen and whose
// client area bounds the layout), with rows whose shape a test sets.
//
// LayoutRow answers what the layout asks of a row from its fields (tile,
// spanning, full row, height, ideal width, spacing). TestLayout makes
// LayoutRows, reserves scroll bars of the sizes a test sets and needs them
// when the content overflows the item area, takes a header band of a set
// height, and records the hooks it is called with. Trees are built with
// Build of ReportTestSupport.h ("a(b c) d", "!h" for a header row).
#pragma once

#include "ReportTestSupport.h"
#include "ui/window/WindowTestSupport.h"

#include "ui/report/KvReportCtrlLayout.h"
#include "ui/skin/CPositionActions.h"
#include "ui/window/CLayoutHelper.h"

#include <string>
#include <vector>

namespace kvtest {

inline std::string Describe(const KvRect& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

class LayoutRow : public KvTreeReportCtrlItem
{
public:
    using KvTreeReportCtrlItem::KvTreeReportCtrlItem;

    bool tile = false;
    bool spans = false;
    bool fullRow = false;
    int height = -1;  // -1: the data's row height (0 when Hidden either way)
    int ideal = -1;   // -1: the tree row's estimate from the text
    int spaceBefore = 0;
    int spaceAboveRow = 0;
    int spaceAfterChildren = 0;
    int spaceAfter = 0;
    int tileSpacing = 0;

    bool IsTile() override { return tile; }
    bool IsFullRow() override { return fullRow; }
    bool SpansChildren() override { return spans; }
    int GetHeight() override
    {
        if (height < 0 || HasFlag(KvReportItemFlags::Hidden))
            return KvTreeReportCtrlItem::GetHeight();
        return height;
    }
    int GetIdealWidth(bool measure, bool withoutExtra) override
    {
        return ideal < 0 ? KvTreeReportCtrlItem::GetIdealWidth(measure, withoutExtra) : ideal;
    }
    int GetSpaceBeforeChildren() override { return spaceBefore; }
    int GetSpaceAfterChildren() override { return spaceAfterChildren; }
    int GetSpaceAfterItem() override { return spaceAfter; }
    int GetSpaceBeforeItem() override { return spaceAboveRow; }
    int GetTileSpacing() override { return tileSpacing; }
};

inline LayoutRow* Row(KvReportCtrlData& data, const std::string& path)
{
    return static_cast<LayoutRow*>(At(data, path));
}

class TestLayout : public KvReportCtrlLayout
{
public:
    FakeWnd owner;
    int verticalBar = 0;    // GetScrollbarSizes
    int horizontalBar = 0;
    int header = 0;         // the band LayoutHeader takes off the top
    int minItemWidth = -1;
    bool scrollX = true;
    bool scrollY = true;
    int animationsDone = 0;
    int itemLayouts = 0;
    std::vector<std::string> log;  // header, bar and layout hooks in order
    KvRect verticalRect, horizontalRect, cornerRect;  // as PositionScrollbars got them
    std::vector<KvRect> headerBands;                  // the band of every LayoutHeader

    TestLayout() { SetClient(200, 100); }

    // The owner's client area; the owner sits at (100, 50) on the screen.
    void SetClient(int width, int height)
    {
        owner.rect = KvRect(100, 50, 100 + width, 50 + height);
        SetLayoutOption(true, false);
    }

    using KvReportCtrlLayout::BeginScrollAnimation;
    using KvReportCtrlLayout::GetScrollAnimation;

    // An animated scroll as the window layer starts one: the targets move,
    // the shown position starts where it was and eases to them.
    void AnimateTo(int x, int y)
    {
        const KvPoint from = GetScrollPosition();
        SetScrollPosition(x, y);
        GetScrollAnimation().SetPosition(KvVector3(float(from.x), float(from.y), 0));
        GetScrollAnimation().SmoothMoveTo(KvVector3(float(GetTargetScrollX()), float(GetTargetScrollY()), 0));
        BeginScrollAnimation();
    }

    KvWnd* GetOwnerWindow() override { return &owner; }
    KvReportCtrlItem* CreateItem(KvReportCtrlItem* parent) override
    {
        (void)parent;
        return new LayoutRow(this);
    }
    void GetScrollbarSizes(int* verticalWidth, int* horizontalHeight) override
    {
        *verticalWidth = verticalBar;
        *horizontalHeight = horizontalBar;
    }
    bool IsVerticalScrollbarNeeded(const KvRect& area) override { return GetContentHeight() > area.Height(); }
    bool IsHorizontalScrollbarNeeded(const KvRect& area) override { return GetContentWidth() > area.Width(); }
    bool CanScrollHorizontally() override { return scrollX; }
    bool CanScrollVertically() override { return scrollY; }
    int GetMinItemWidth() override { return minItemWidth; }
    bool LayoutHeader(CLayoutHelper& layout) override
    {
        const KvRect band = layout.PlaceTop(header, -1, 0);
        headerBands.push_back(band);
        log.push_back("header " + Describe(band));
        return true;
    }
    bool OnBeforeLayout() override
    {
        log.push_back("before");
        return true;
    }
    bool OnLayoutItems() override
    {
        ++itemLayouts;
        log.push_back("items");
        return true;
    }
    bool OnAfterLayout() override
    {
        log.push_back("after");
        return true;
    }
    bool UpdateScrollbars() override
    {
        log.push_back("bars");
        return true;
    }
    bool PositionScrollbars(const KvRect& vertical, const KvRect& horizontal, const KvRect& corner) override
    {
        verticalRect = vertical;
        horizontalRect = horizontal;
        cornerRect = corner;
        log.push_back("position");
        return true;
    }
    void OnScrollAnimationDone() override { ++animationsDone; }
};

// Every item's path and content rectangle in full tree order, one per
// line, for failures that need the whole picture.
inline std::string Rects(KvReportCtrlData& data)
{
    std::string out;
    for (KvReportCtrlItem* item = data.GetNextItem(nullptr, true, true, 0); item;
         item = data.GetNextItem(item, true, true, 0))
    {
        out += PathOf(data, item) + " " + Describe(item->rect) + " row " + std::to_string(item->row) + " column " +
               std::to_string(item->column) + " order " + std::to_string(item->order) + "\n";
    }
    return out;
}

}  // namespace kvtest
