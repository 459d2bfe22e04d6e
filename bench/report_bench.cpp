// The report data and layout on 100,000 rows against std::stable_sort and
// a GTK 2 GtkListStore and GtkTreeView (bench/gtk_report_peer.c, run on the
// same rows in the same run, its view on a private Xvfb), printed as time
// ratios of the medians, peer / report (> 1 faster):
//  - sort: SortChildren of the rows by their text (the sort's worker thread
//    takes part) against std::stable_sort of the same texts with the same
//    comparison, and against the sortable store sorting itself;
//  - remove: every 10th row deleted one by one with DeleteItem against
//    gtk_list_store_remove;
//  - clear: DeleteAllItems of the rest against gtk_list_store_clear;
//  - layout: a full layout of the rows in a 400 x 300 owner and
//    EnsureVisible of the last row, against the tree view given the store
//    and scrolled until the last row's cell area is in view;
//  - lookup: 100,000 rows found by display index (GetItemByIndex) against
//    gtk_tree_model_iter_nth_child on the store, at the same places;
//  - find: the find bar's FindAll of a two-letter prefix (every match
//    selected) against a gtk_tree_model_foreach walk of the store testing
//    the case-folded prefix (g_utf8_casefold).
// With the tool and image libraries built, the view as well: the report
// control, 400 x 300, over the rows in a dialog against the tree view in a
// 400 x 300 window, both on one private Xvfb, each step ended with the
// window painted and its pixels on the server (UpdateWindow and XSync;
// gdk_window_process_updates and gdk_flush):
//  - sort by the text and paint (Sort; gtk_tree_sortable_set_sort_column_id);
//  - select every row and paint (command 21002; gtk_tree_selection_select_all);
//  - page from the first row to the last, every page painted;
//  - one full redraw.
// How the cost follows the row count, at 25,000, 100,000 and 400,000 rows
// (the growth from the first to the last is printed; 16 times the rows):
//  - every 10th row deleted one by one (the data alone), and the same in
//    the GtkListStore (the peer's own growth, the same rows);
//  - paging from the first row to the last in the 400 x 300 view;
//  - one full redraw of that view (a fixed window: the rows in view only);
//    the three views stay open side by side and take turns, so that a
//    change in the machine's pace (the CPU the server runs on, its clock)
//    falls on every row count alike.
// And the download window's list (QuorvaneDownloadListCtrl) of 1,000 rows of
// 48 pixels in four columns (a 48 x 48 cover; title; the status column's
// parameter bag, read again at every paint, giving its text and, on the
// first three rows, a progress bar from the skin; size), with the logo laid
// faintly over the rows, against the tree view with a GdkPixbuf cover and a
// GtkCellRendererProgress in its status column, on the same server:
//  - one second of downloading: ten times the three progress values
//    changed and the list painted;
//  - one full paint of the list.
#include "core/CStringHelper.h"
#include "ui/report/KvInPlaceFindReportCtrl.h"
#include "ui/report/KvReportCtrlLayout.h"
#include "downloader/CDownloadDlg.h"
#include "downloader/QuorvaneDownloadListCells.h"
#include "downloader/QuorvaneDownloadListCtrl.h"
#include "system/KvSharedTools.h"
#include "ui/window/CGDIBuffer.h"
#include "ui/report/KvListReportCtrl.h"
#include "ui/report/KvReportCtrl.h"

#include "KvBenchTools.h"

#include "bench/KvBenchClock.h"
#include "common/KvTestSupport.h"
#include "common/KvXvfb.h"
#include "ui/window/WindowTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const int kRounds = 5;
const int kRows = 100000;
const int kRemoveEvery = 10;
const int kLookups = 100000;
const int kViewWidth = 400;
const int kViewHeight = 300;
const int kViewRounds = 3;

struct Figures
{
    double sort = 0;
    double stableSort = 0;
    double remove = 0;
    double clear = 0;
    double layout = -1;  // -1: not measured
    double lookup = 0;
    double find = -1;
    int found = 0;  // the rows the find selected
};

// The prefix the find benchmark searches for.
const char kFindPrefix[] = "Bl";

// The view's steps, -1 when not measured.
struct ViewFigures
{
    double sort = -1;
    double select = -1;
    double page = -1;
    double redraw = -1;
    double listProgress = -1;  // the download list's second of progress
    double listFull = -1;      // and its full paint
};

// The row counts of the growth figures.
const int kScaleRows[] = {25000, 100000, 400000};
const int kScaleRedraws = 11;

struct ScaleFigures
{
    int rows = 0;
    double remove = -1;  // ms, -1: not measured
    double peerRemove = -1;
    double page = -1;
    double redraw = -1;
};

const int kListRows = 1000;
const int kListUpdates = 10;
const int kListProgressRows = 3;

// The report's geometry in an owner window of the peer's view size.
class BenchLayout : public KvReportCtrlLayout
{
public:
    BenchLayout() { m_owner.rect = KvRect(0, 0, kViewWidth, kViewHeight); }
    KvWnd* GetOwnerWindow() override { return &m_owner; }

private:
    kvtest::FakeWnd m_owner;
};

void Fill(KvReportCtrlData& data, const std::vector<KvString>& texts)
{
    KvReportItemArray items;
    items.Reserve(int(texts.size()));
    for (const KvString& text : texts)
    {
        KvReportCtrlItem* item = data.CreateItem(nullptr);
        item->SetText(text, 0);
        items.Add(item);
    }
    data.AppendItems(items, nullptr);
}

// Fills the data with the first rows texts and deletes every 10th row one
// by one: the time of the deletions, in ms.
double DeleteEveryTenth(KvReportCtrlData& data, const std::vector<KvString>& texts, int rows)
{
    Fill(data, std::vector<KvString>(texts.begin(), texts.begin() + rows));
    std::vector<KvReportCtrlItem*> doomed;
    for (int i = 0; i < rows; i += kRemoveEvery)
        doomed.push_back(data.GetChild(nullptr, i));
    const double start = KvBenchNowMs();
    for (KvReportCtrlItem* item : doomed)
        data.DeleteItem(item);
    const double took = KvBenchNowMs() - start;
    if (data.GetItemCount() != rows - int(doomed.size()))
        fprintf(stderr, "report_bench: %d rows left after the deletions\n", data.GetItemCount());
    return took;
}

Figures RunReport(const std::vector<KvString>& texts)
{
    std::vector<double> sort, stableSort, remove, clear, layouts, lookups, finds;
    int found = 0;
    const CStringHelper* helper = CStringHelper::GetCurrent();
    for (int round = 0; round < kRounds; ++round)
    {
        {
            KvReportCtrlData data;
            Fill(data, texts);
            const double start = KvBenchNowMs();
            data.SortChildren(nullptr, false, 0, 1, true);
            sort.push_back(KvBenchNowMs() - start);
        }
        {
            // The same comparison, ties by the previous place, one thread.
            struct Row
            {
                KvString text;
                int index;
            };
            std::vector<Row> rows;
            rows.reserve(texts.size());
            for (size_t i = 0; i < texts.size(); ++i)
                rows.push_back(Row{texts[i], int(i)});
            const double start = KvBenchNowMs();
            std::stable_sort(rows.begin(), rows.end(), [helper](const Row& a, const Row& b) {
                return helper->Compare(a.text, b.text, 1, true, -1) < 0;
            });
            stableSort.push_back(KvBenchNowMs() - start);
        }
        {
            KvReportCtrlData data;
            remove.push_back(DeleteEveryTenth(data, texts, kRows));
            const double start = KvBenchNowMs();
            data.DeleteAllItems();
            clear.push_back(KvBenchNowMs() - start);
        }
        {
            BenchLayout layout;
            Fill(layout, texts);
            KvReportCtrlItem* last = layout.GetLastTopLevelItem();
            double start = KvBenchNowMs();
            layout.RecalcLayout(false);
            layout.EnsureVisible(last, false, 0, 1);
            layouts.push_back(KvBenchNowMs() - start);
            if (layout.GetItemVisibility(last) != KvReportCtrlLayout::VisibilityInView)
                fprintf(stderr, "report_bench: the last row is not in view\n");

            unsigned place = 1;
            uintptr_t sink = 0;
            start = KvBenchNowMs();
            for (int i = 0; i < kLookups; ++i)
            {
                place = KvBenchNextPlace(place);
                sink ^= reinterpret_cast<uintptr_t>(layout.GetItemByIndex(int(place % unsigned(kRows))));
            }
            lookups.push_back(KvBenchNowMs() - start);
            if (sink == 1)
                fprintf(stderr, " \n");
        }
        {
            // The find bar's search on a report that is not shown.
            KvInPlaceFindReportCtrl report;
            report.SetNoScrollAnimation(true);
            Fill(report, texts);
            report.findText.SetUTF8(kFindPrefix, int(sizeof(kFindPrefix) - 1));
            const double start = KvBenchNowMs();
            report.Find(FindAll);
            finds.push_back(KvBenchNowMs() - start);
            found = report.GetSelectedCount(false);
        }
    }
    Figures f;
    f.sort = KvBenchMedian(sort);
    f.stableSort = KvBenchMedian(stableSort);
    f.remove = KvBenchMedian(remove);
    f.clear = KvBenchMedian(clear);
    f.layout = KvBenchMedian(layouts);
    f.lookup = KvBenchMedian(lookups);
    f.find = KvBenchMedian(finds);
    f.found = found;
    return f;
}

// A skin of colours only: black on white rows, white on blue selected rows.
bool WriteSkin(const std::string& folder)
{
    kvtest::WriteFile(folder + "main.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<ZWMS version="3" style="Standard"><Skin Name="Bench"/>
  <Frame><Colors Text="000000" Face3D="F0F0F0" Hilight3D="FFFFFF" Shadow3D="808080"/></Frame>
  <List><Colors Back="FFFFFF" Text="000000" SelectedBack="3060C0" SelectedText="FFFFFF"/></List>
  <ProgressBar><Entry Name="Back" Bitmap="back.png"/><Entry Name="Front" Bitmap="front.png"/></ProgressBar>
</ZWMS>
)");
    // The progress bar's two parts, through ImageMagick.
    for (const auto& part : {std::make_pair("back", 0xFFE6E6E6u), std::make_pair("front", 0xFF06B025u)})
    {
        const std::string pam = folder + part.first + ".pam";
        kvtest::WriteFile(pam, kvtest::Pam(12, 12, std::vector<uint32_t>(144, part.second)));
        if (kvtest::RunQuiet({"convert", pam, std::string("PNG32:") + folder + part.first + ".png"}) != 0)
            return false;
    }
    return true;
}

// The download list without its window: the cover and the logo are the
// bench's own, the rest is the list's (row height, switches, the status
// cell read from its bag, the logo's draw).
class BenchDownloadList : public QuorvaneDownloadListCtrl
{
public:
    BenchDownloadList() : QuorvaneDownloadListCtrl(nullptr) {}
    std::unique_ptr<IKvImage> cover, logo;

    bool GetCellInfo(KvListCellInfo& info) override
    {
        if (info.row < 0)
            return true;
        if (info.column == 0)
        {
            if (cover)
                info.SetImage(cover.get(), 0, 255, KvListCellInfo::AlignLeft, false, 1);
            return true;
        }
        if (info.column == 2)
        {
            KvString column;
            info.GetText(column);
            info.useText = true;
            KvReadDownloadStatusCell(column, info.text, info.progress);
            return true;
        }
        info.SetTextFormat(KvDownloadListTextFlags);
        return true;
    }
    bool DrawAfterItems(CGDIBuffer* context, const KvRect& itemArea, const KvRect& clip) override
    {
        const bool drawn = QuorvaneDownloadListCtrl::DrawAfterItems(context, itemArea, clip);
        if (context && context->IsReady())
            KvDrawDownloadListLogo(logo.get(), context->GetImage(), context->ToImage(KvControlWnd::GetClientRect()));
        return drawn;
    }
};

KvString StatusBag(int progress)
{
    return CDownloadDlg::FormatStatusText(L"Downloading...", float(progress) / 100.0f, 0);
}

IKvImage* MadeImage(const kvtest::TempDir& dir, const char* name, const char* size, const char* colour)
{
    const std::string file = dir.File(name);
    if (kvtest::RunQuiet({"convert", "-size", size, colour, "PNG32:" + file}) != 0)
        return nullptr;
    KvString wide;
    wide.SetUTF8(file.c_str(), int(file.size()));
    return LoadImageFile(wide.GetString());
}

void RunList(KvControlsWnd& dialog, const std::vector<KvString>& texts, const kvtest::TempDir& dir, ViewFigures* f)
{
    std::vector<double> progress, full;
    Display* display = KvGetUIDisplay();
    BenchDownloadList* list = new BenchDownloadList();
    list->cover.reset(MadeImage(dir, "cover.png", "48x48", "gradient:#3366cc-#cc6633"));
    list->logo.reset(MadeImage(dir, "logo.png", "200x60", "xc:#202020"));
    if (!list->cover || !list->logo)
        printf("report bench: the cover or the logo could not be made (ImageMagick)\n");
    if (!list->Create(KvWndPtr(&dialog), 0, 0, kViewWidth, kViewHeight))
    {
        delete list;
        printf("report bench: the list report control could not be made\n");
        return;
    }
    dialog.AddControl(list, true);
    list->SetNoScrollAnimation(true);
    list->InsertColumn(0, KvString(L""), 0, 48);
    list->InsertColumn(1, KvString(L"Title"), 0, 150);
    list->InsertColumn(2, KvString(L"Status"), 0, 160);
    list->InsertColumn(3, KvString(L"Size"), 0, 70);
    int values[kListProgressRows] = {10, 35, 60};
    for (int i = 0; i < kListRows && i < int(texts.size()); ++i)
    {
        list->InsertItemAt(i, KvString(L""), -1);
        list->SetItemText(i, 1, texts[size_t(i)]);
        list->SetItemText(i, 2, i < kListProgressRows ? StatusBag(values[i]) : KvString(L"Waiting"));
        list->SetItemText(i, 3, KvString((std::to_wstring(3 + i % 7) + L" MB").c_str()));
    }
    auto paint = [&] {
        list->UpdateWindow();
        XSync(display, False);
    };
    list->InvalidateRect(false, nullptr, 0);
    paint();
    for (int round = 0; round < kViewRounds; ++round)
    {
        double start = KvBenchNowMs();
        for (int update = 0; update < kListUpdates; ++update)
        {
            for (int i = 0; i < kListProgressRows; ++i)
            {
                // As the window passes a worker's progress on.
                QuorvaneDownloadListCtrl::CCellChange change(*list);
                values[i] = (values[i] + 5) % 101;
                list->SetItemText(i, 2, StatusBag(values[i]));
                list->RedrawItem(list->GetItemByIndex(i), false, 2);
            }
            paint();
        }
        progress.push_back(KvBenchNowMs() - start);

        start = KvBenchNowMs();
        list->InvalidateRect(false, nullptr, 0);
        paint();
        full.push_back(KvBenchNowMs() - start);
    }
    f->listProgress = KvBenchMedian(progress);
    f->listFull = KvBenchMedian(full);
    KvWndPtr handle(list);
    dialog.DeleteControl(&handle, true);
}

ViewFigures RunView(KvControlsWnd& dialog, const std::vector<KvString>& texts)
{
    std::vector<double> sorts, selects, pages, redraws;
    Display* display = KvGetUIDisplay();
    KvReportCtrl* report = new KvReportCtrl();
    if (!report->Create(KvWndPtr(&dialog), 0, 0, kViewWidth, kViewHeight))
    {
        delete report;
        printf("report bench: the report control could not be made\n");
        return ViewFigures();
    }
    dialog.AddControl(report, true);
    report->SetNoScrollAnimation(true);
    auto paint = [&] {
        report->UpdateWindow();
        XSync(display, False);
    };
    for (int round = 0; round < kViewRounds; ++round)
    {
        report->DeleteAllItems();
        Fill(*report, texts);
        report->SetScrollPosition(-1, 0, false);
        report->InvalidateRect(false, nullptr, 0);
        paint();

        double start = KvBenchNowMs();
        report->Sort(nullptr, false, 0, 1, true);
        paint();
        sorts.push_back(KvBenchNowMs() - start);

        start = KvBenchNowMs();
        report->HandleCommand(KvReportCtrl::CommandSelectAll, 0);
        paint();
        selects.push_back(KvBenchNowMs() - start);
        if (report->GetSelectedCount(false) != kRows)
            fprintf(stderr, "report_bench: %d rows selected\n", report->GetSelectedCount(false));
        report->DeselectAll();
        paint();

        const int page = report->GetItemArea(true).Height();
        start = KvBenchNowMs();
        for (;;)
        {
            const int y = report->GetScrollY(), last = report->GetMaxScrollY();
            if (y >= last)
                break;
            report->SetScrollPosition(-1, std::min(y + page, last), false);
            paint();
        }
        pages.push_back(KvBenchNowMs() - start);

        start = KvBenchNowMs();
        report->InvalidateRect(false, nullptr, 0);
        paint();
        redraws.push_back(KvBenchNowMs() - start);
    }
    ViewFigures f;
    f.sort = KvBenchMedian(sorts);
    f.select = KvBenchMedian(selects);
    f.page = KvBenchMedian(pages);
    f.redraw = KvBenchMedian(redraws);
    // The download list takes the dialog alone.
    KvWndPtr handle(report);
    dialog.DeleteControl(&handle, true);
    return f;
}

// A report over the first rows texts at (x, y), paged from its first row to
// its last, every page painted; null when it could not be made.
KvReportCtrl* OpenScaleView(KvControlsWnd& dialog, const std::vector<KvString>& texts, int x, int y,
                            ScaleFigures* f)
{
    Display* display = KvGetUIDisplay();
    KvReportCtrl* report = new KvReportCtrl();
    if (!report->Create(KvWndPtr(&dialog), x, y, x + kViewWidth, y + kViewHeight))
    {
        delete report;
        return nullptr;
    }
    dialog.AddControl(report, true);
    report->SetNoScrollAnimation(true);
    Fill(*report, std::vector<KvString>(texts.begin(), texts.begin() + f->rows));
    report->SetScrollPosition(-1, 0, false);
    report->InvalidateRect(false, nullptr, 0);
    report->UpdateWindow();
    XSync(display, False);
    const int page = report->GetItemArea(true).Height();
    const double start = KvBenchNowMs();
    for (;;)
    {
        const int y = report->GetScrollY(), last = report->GetMaxScrollY();
        if (y >= last)
            break;
        report->SetScrollPosition(-1, std::min(y + page, last), false);
        report->UpdateWindow();
        XSync(display, False);
    }
    f->page = KvBenchNowMs() - start;
    return report;
}

// Paging at every row count, then kScaleRedraws full redraws of each view at
// its last page (medians), the views taking turns.
void RunViewScale(KvControlsWnd& dialog, const std::vector<KvString>& texts, std::vector<ScaleFigures>& figures)
{
    Display* display = KvGetUIDisplay();
    std::vector<KvReportCtrl*> reports;
    for (size_t i = 0; i < figures.size(); ++i)
        reports.push_back(OpenScaleView(dialog, texts, int(i % 2) * kViewWidth, int(i / 2) * kViewHeight, &figures[i]));
    std::vector<std::vector<double>> redraws(figures.size());
    for (int round = 0; round < kScaleRedraws; ++round)
    {
        for (size_t i = 0; i < reports.size(); ++i)
        {
            if (!reports[i])
                continue;
            const double start = KvBenchNowMs();
            reports[i]->InvalidateRect(false, nullptr, 0);
            reports[i]->UpdateWindow();
            XSync(display, False);
            redraws[i].push_back(KvBenchNowMs() - start);
        }
    }
    for (size_t i = 0; i < reports.size(); ++i)
    {
        if (!reports[i])
            continue;
        figures[i].redraw = KvBenchMedian(redraws[i]);
        KvWndPtr handle(reports[i]);
        dialog.DeleteControl(&handle, true);
    }
}

// The deletions at every row count, medians of kRounds.
void RunDataScale(const std::vector<KvString>& texts, std::vector<ScaleFigures>& figures)
{
    for (ScaleFigures& f : figures)
    {
        std::vector<double> removes;
        for (int round = 0; round < kRounds; ++round)
        {
            KvReportCtrlData data;
            removes.push_back(DeleteEveryTenth(data, texts, f.rows));
        }
        f.remove = KvBenchMedian(removes);
    }
}

// The peer's deletions at every row count, from the rows files of each.
void RunPeerScale(const std::vector<std::string>& rowsFiles, std::vector<ScaleFigures>& figures)
{
#ifdef KV_REPORT_PEER
    for (size_t i = 0; i < figures.size() && i < rowsFiles.size(); ++i)
    {
        std::map<std::string, double> peer = KvBenchPeerFigures(
            kvtest::RunOutput({KV_REPORT_PEER, "--remove", rowsFiles[i], std::to_string(kRounds)}));
        if (peer.count("remove"))
            figures[i].peerRemove = peer["remove"];
    }
#else
    (void)rowsFiles;
    (void)figures;
#endif
}

bool RunPeer(const std::string& rowsFile, Figures* f, ViewFigures* view)
{
#ifdef KV_REPORT_PEER
    std::map<std::string, double> figures =
        KvBenchPeerFigures(kvtest::RunOutput({KV_REPORT_PEER, rowsFile, std::to_string(kRounds), std::to_string(kViewRounds)}));
    if (figures.count("view-sort"))
    {
        view->sort = figures["view-sort"];
        view->select = figures["view-select"];
        view->page = figures["view-page"];
        view->redraw = figures["view-redraw"];
    }
    if (figures.count("list-progress"))
    {
        view->listProgress = figures["list-progress"];
        view->listFull = figures["list-full"];
    }
    f->sort = figures["sort"];
    f->remove = figures["remove"];
    f->clear = figures["clear"];
    f->lookup = figures["lookup"];
    if (figures.count("find"))
    {
        f->find = figures["find"];
        f->found = int(figures["find-matches"]);
    }
    // Only with a display.
    if (figures.count("layout"))
        f->layout = figures["layout"];
    return figures.count("sort") && figures.count("remove") && figures.count("clear") && figures.count("lookup");
#else
    (void)rowsFile;
    (void)f;
    (void)view;
    return false;
#endif
}

}  // namespace

int main()
{
    // Row texts like a music list's: a few words, many shared beginnings.
    static const char* const words[] = {"Track", "Live", "Remastered", "Blue", "night", "Song", "of", "the",
                                        "Sea",   "Ä",    "Élan",       "01",   "2",     "Zeta"};
    std::mt19937 random(53);
    std::vector<KvString> texts;
    std::string file, allFile;
    std::vector<std::string> scaleFiles;  // the rows of each row count
    const int allRows = std::max(kRows, kScaleRows[sizeof(kScaleRows) / sizeof(kScaleRows[0]) - 1]);
    std::vector<KvString> allTexts;
    for (int i = 0; i < allRows; ++i)
    {
        std::string text;
        const int count = 2 + int(random() % 3);
        for (int w = 0; w < count; ++w)
            text += std::string(w ? " " : "") + words[random() % (sizeof(words) / sizeof(words[0]))];
        text += " " + std::to_string(random() % 1000);
        KvString wide;
        wide.SetUTF8(text.c_str(), int(text.size()));
        if (i < kRows)
        {
            file += text + "\n";
            texts.push_back(wide);
        }
        allTexts.push_back(wide);
        allFile += text + "\n";
        for (int rows : kScaleRows)
            if (rows == i + 1)
                scaleFiles.push_back(allFile);
    }
    std::vector<ScaleFigures> scale;
    for (int rows : kScaleRows)
    {
        ScaleFigures f;
        f.rows = rows;
        scale.push_back(f);
    }
    kvtest::TempDir dir("kvreport-bench");
    kvtest::WriteFile(dir.File("rows.txt"), file);
    std::vector<std::string> scaleRowsFiles;
    for (size_t i = 0; i < scaleFiles.size(); ++i)
    {
        scaleRowsFiles.push_back(dir.File("rows-" + std::to_string(kScaleRows[i]) + ".txt"));
        kvtest::WriteFile(scaleRowsFiles.back(), scaleFiles[i]);
    }
    scaleFiles.clear();

    Figures peer;
    ViewFigures peerView, ourView;
    bool havePeer = false;
    if (KvBenchLoadToolsAndSkin("report bench", dir, KV_BENCH_LIB_DIR, &WriteSkin))
    {
        // The report control's dialog and the peer's tree view on one private display.
        KvBenchDialog bench;
        // Room for the three views of the growth figures side by side.
        const KvBenchDialog::Outcome outcome =
            bench.Open("report bench", L"KvReportBench", 2 * kViewWidth, 2 * kViewHeight);
        if (outcome == KvBenchDialog::Ready)
        {
            havePeer = RunPeer(dir.File("rows.txt"), &peer, &peerView);
            ourView = RunView(bench.dialog, texts);
            RunList(bench.dialog, texts, dir, &ourView);
            RunViewScale(bench.dialog, allTexts, scale);
        }
    }
    KvSetToolsServiceHooks(KvToolsServiceHooks());
    const Figures ours = RunReport(texts);
    RunDataScale(allTexts, scale);
    RunPeerScale(scaleRowsFiles, scale);

    printf("report data and layout on %d rows, %d rounds, medians\n", kRows, kRounds);
    printf("  %-44s report %9.2f ms  std::stable_sort %9.2f ms  peer / report (> 1 faster) %.2f\n", "sort by text",
           ours.sort, ours.stableSort, ours.stableSort / std::max(ours.sort, 1e-6));
    struct Row
    {
        const char* what;
        double ours;
        double peer;
        const char* peerName;
    } rows[] = {
        {"sort by text", ours.sort, peer.sort, "GtkListStore"},
        {"delete every 10th row one by one", ours.remove, peer.remove, "GtkListStore"},
        {"delete all the rest", ours.clear, peer.clear, "GtkListStore"},
        {"lay out, scroll to the last row", ours.layout, peer.layout, "GtkTreeView"},
        {"100,000 lookups by display index", ours.lookup, peer.lookup, "GtkListStore"},
        {"find all rows starting with \"Bl\"", ours.find, peer.find, "GtkListStore"},
    };
    for (const Row& row : rows)
    {
        if (havePeer && row.peer >= 0)
            printf("  %-44s report %9.2f ms  %-16s %9.2f ms  peer / report (> 1 faster) %.2f\n", row.what, row.ours,
                   row.peerName, row.peer, row.peer / std::max(row.ours, 1e-6));
        else if (havePeer)
            printf("  %-44s report %9.2f ms  (no display for the GTK 2 peer)\n", row.what, row.ours);
        else
            printf("  %-44s report %9.2f ms  (no GTK 2 peer built)\n", row.what, row.ours);
    }
    // Both must find the same rows for the times to compare.
    printf("  rows found: report %d", ours.found);
    if (havePeer)
        printf(", GtkListStore %d", peer.found);
    printf("\n");

    printf("report control vs GtkTreeView, %d rows in %d x %d, %d rounds, medians, painted and on the server\n",
           kRows, kViewWidth, kViewHeight, kViewRounds);
    struct ViewRow
    {
        const char* what;
        double ours;
        double peer;
    } viewRows[] = {
        {"sort by the text", ourView.sort, peerView.sort},
        {"select every row", ourView.select, peerView.select},
        {"page from the first row to the last", ourView.page, peerView.page},
        {"one full redraw", ourView.redraw, peerView.redraw},
    };
    for (const ViewRow& row : viewRows)
    {
        if (row.ours < 0)
            printf("  %-44s (no report control: the tool or image library did not load)\n", row.what);
        else if (row.peer < 0)
            printf("  %-44s report %9.2f ms  (no GTK 2 peer or display)\n", row.what, row.ours);
        else
            printf("  %-44s report %9.2f ms  GtkTreeView      %9.2f ms  peer / report (> 1 faster) %.2f\n", row.what,
                   row.ours, row.peer, row.peer / std::max(row.ours, 1e-6));
    }

    printf("download list vs GtkTreeView with a cover and GtkCellRendererProgress, %d rows of 48 in %d x %d, %d rounds, "
           "medians\n",
           kListRows, kViewWidth, kViewHeight, kViewRounds);
    const ViewRow listRows[] = {
        {"three progress cells, ten paints", ourView.listProgress, peerView.listProgress},
        {"one full paint", ourView.listFull, peerView.listFull},
    };
    for (const ViewRow& row : listRows)
    {
        if (row.ours < 0)
            printf("  %-44s (no list: the tool or image library did not load)\n", row.what);
        else if (row.peer < 0)
            printf("  %-44s list %9.2f ms  (no GTK 2 peer or display)\n", row.what, row.ours);
        else
            printf("  %-44s list %9.2f ms  GtkTreeView %9.2f ms  peer / list paint time (> 1 faster) %.2f\n", row.what,
                   row.ours, row.peer, row.peer / std::max(row.ours, 1e-6));
    }

    printf("report cost against the row count (the view %d x %d; medians of %d deletions, %d redraws, one paging)\n",
           kViewWidth, kViewHeight, kRounds, kScaleRedraws);
    printf("  %-10s %24s %28s %24s %18s\n", "rows", "delete every 10th (ms)", "GtkListStore the same (ms)",
           "page first to last (ms)", "full redraw (ms)");
    for (const ScaleFigures& f : scale)
        printf("  %-10d %24.2f %28.2f %24.2f %18.3f\n", f.rows, f.remove, f.peerRemove, f.page, f.redraw);
    const ScaleFigures& low = scale.front();
    const ScaleFigures& high = scale.back();
    auto growth = [](double from, double to) { return from > 0 && to >= 0 ? to / from : -1.0; };
    printf("  growth from %d to %d rows (%.0f x the rows): delete %.2f x (GtkListStore %.2f x), page %.2f x, redraw "
           "%.2f x\n",
           low.rows, high.rows, double(high.rows) / low.rows, growth(low.remove, high.remove),
           growth(low.peerRemove, high.peerRemove), growth(low.page, high.page), growth(low.redraw, high.redraw));
    return 0;
}
