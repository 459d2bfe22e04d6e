// Report controls as a dialog has them, headless: the controls tests' host
// (tool library, skin colour table, fonts, small icons, test skin, built
// image library) with a report control that records how it paints.
//
// RecordingReport makes RecordingRows; every DrawItem the paint runs is
// logged as "<pass> <text>" in items, every row's own Draw as
// "<pass> <text>" in rows, with a note when it ran off the UI thread.
// Rows named in serial answer CanDrawInParallel with false.
//
// TestDrawItem and TestDrawItemFactory stand for the per-row draw items
// derived controls install: they record their placement, animation steps
// and deletion.
#pragma once

#include "ui/controls/ControlsTestSupport.h"

#include "ReportTestSupport.h"
#include "ui/report/KvReportCtrl.h"
#include "ui/skin/KvSmallIconHelper.h"

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace rpttest {

using kvtest::TextOf;

class RecordingReport;

inline std::thread::id& UiThread()
{
    static std::thread::id id = std::this_thread::get_id();
    return id;
}

class RecordingRow : public KvTreeReportCtrlItem
{
public:
    RecordingRow(KvReportCtrlData* data, RecordingReport* owner) : KvTreeReportCtrlItem(data), m_owner(owner) {}
    bool CanDrawInParallel() override;
    bool Draw(KvReportDrawContext* pass, CGDIBuffer* context) override;

private:
    RecordingReport* m_owner;
};

class RecordingReport : public KvReportCtrl
{
public:
    std::vector<std::string> items;  // DrawItem calls
    std::vector<std::string> rows;   // the rows' own Draw calls
    std::set<std::string> serial;    // rows drawn on the calling thread

    KvReportCtrlItem* CreateItem(KvReportCtrlItem* /*parent*/) override { return new RecordingRow(this, this); }
    bool DrawItem(KvReportDrawContext* pass, KvReportCtrlItem* row, CGDIBuffer* context) override
    {
        items.push_back(Line(pass, row));
        return KvReportCtrl::DrawItem(pass, row, context);
    }
    static std::string Line(KvReportDrawContext* pass, KvReportCtrlItem* row)
    {
        std::string line = std::to_string(pass->pass) + " " + TextOf(row);
        if (std::this_thread::get_id() != UiThread())
            line += " (worker)";
        return line;
    }
};

inline bool RecordingRow::CanDrawInParallel()
{
    return !m_owner->serial.count(TextOf(this));
}

inline bool RecordingRow::Draw(KvReportDrawContext* pass, CGDIBuffer* context)
{
    m_owner->rows.push_back(RecordingReport::Line(pass, this));
    return KvTreeReportCtrlItem::Draw(pass, context);
}

struct DrawItemRecord
{
    int made = 0;
    int deleted = 0;
    std::vector<int> steps;          // the elapsed milliseconds of each Animate
    std::vector<std::string> draws;  // "<order> selected hot dimmed" of each Draw
};

class TestDrawItem : public KvReportCtrlDrawItem
{
public:
    explicit TestDrawItem(DrawItemRecord* record) : m_record(record) { ++record->made; }
    ~TestDrawItem() override { ++m_record->deleted; }
    void SetPlacement(const KvRect& rect, int order) override
    {
        m_rect = rect;
        m_order = order;
    }
    void SetDirty(bool dirty) override { m_dirty = dirty; }
    void Draw(CGDIBuffer* /*context*/, bool selected, bool hot, bool dimmed) override
    {
        m_record->draws.push_back(std::to_string(m_order) + (selected ? " selected" : "") + (hot ? " hot" : "") +
                                  (dimmed ? " dimmed" : "") + (m_dirty ? " dirty" : ""));
    }
    KvRect GetRect() override { return m_rect; }
    void Animate(const KvPoint& /*pointer*/, int elapsedMs, bool /*pointerInside*/) override
    {
        m_record->steps.push_back(elapsedMs);
    }
    int GetCursor(const KvPoint& /*point*/) override { return 0; }

    int Order() const { return m_order; }

private:
    DrawItemRecord* m_record;
    KvRect m_rect;
    int m_order = -2;
    bool m_dirty = true;
};

class TestDrawItemFactory : public KvReportCtrlDrawItemFactory
{
public:
    explicit TestDrawItemFactory(DrawItemRecord* record) : m_record(record) {}
    KvReportCtrlDrawItem* CreateDrawItem(KvReportCtrlItem* /*row*/) override { return new TestDrawItem(m_record); }
    void BeginUpdate() override { ++updates; }
    int updates = 0;

private:
    DrawItemRecord* m_record;
};

class ReportCtrlTest : public ctltest::SkinnedControlsTest
{
protected:
    void SetUp() override
    {
        UiThread() = std::this_thread::get_id();
        SkinnedControlsTest::SetUp();
    }

    // A report of the host at the rectangle holding the tree (Build's form).
    RecordingReport* Make(const std::string& tree, const KvRect& r = KvRect(10, 10, 210, 130),
                          const std::function<void(RecordingReport*)>& configure = {})
    {
        RecordingReport* report = new RecordingReport();
        EXPECT_TRUE(report->Create(KvWndPtr(&host), r.left, r.top, r.right, r.bottom));
        host.AddControl(report, true);
        if (configure)
            configure(report);
        kvtest::Build(*report, tree);
        static_cast<KvReportCtrlData*>(report)->RecalcLayout(true);
        return report;
    }

    // The image colour (0xFFRRGGBB) of a skin colour (0x00BBGGRR).
    static uint32_t Pixel(uint32_t skin) { return 0xFF000000u | ctltest::PixelToSkin(skin & 0xFFFFFF); }

    // Replaces the check-box icons by flat squares of the colours (image
    // colours, 0xAARRGGBB): "Unchecked", "Checked", "GrayedCheck".
    static bool UseFlatCheckIcons(const uint32_t (&colours)[3])
    {
        IKvSmallIconHelper* icons = GetSmallIconHelper(true);
        if (!icons)
            return false;
        const wchar_t* names[3] = {L"Unchecked", L"Checked", L"GrayedCheck"};
        for (int i = 0; i < 3; ++i)
        {
            std::unique_ptr<IKvImage> image(CreateImage());
            if (!image || !image->Create(16, 16, nullptr, 0, nullptr, false))
                return false;
            image->Erase(ctltest::PixelToSkin(colours[i] & 0xFFFFFF), 255);
            if (icons->AddIcon(names[i], image.get(), false, nullptr, -1, true) < 0)
                return false;
        }
        return true;
    }
};

}  // namespace rpttest
