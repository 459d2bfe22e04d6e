// The report data on 100,000 rows against std::stable_sort and a GTK 2
// GtkListStore (bench/gtk_report_peer.c, run on the same rows in the same
// run), printed as time ratios of the medians:
//  - sort: SortChildren of the rows by their text (the sort's worker thread
//    takes part) against std::stable_sort of the same texts with the same
//    comparison, and against the sortable store sorting itself;
//  - remove: every 10th row deleted one by one with DeleteItem against
//    gtk_list_store_remove;
//  - clear: DeleteAllItems of the rest against gtk_list_store_clear.
#include "core/CStringHelper.h"
#include "ui/report/KvReportCtrlData.h"

#include "bench/KvBenchClock.h"
#include "common/KvTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

const int kRounds = 5;
const int kRows = 100000;
const int kRemoveEvery = 10;

struct Figures
{
    double sort = 0;
    double stableSort = 0;
    double remove = 0;
    double clear = 0;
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

Figures RunReport(const std::vector<KvString>& texts)
{
    std::vector<double> sort, stableSort, remove, clear;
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
            Fill(data, texts);
            std::vector<KvReportCtrlItem*> doomed;
            for (int i = 0; i < kRows; i += kRemoveEvery)
                doomed.push_back(data.GetChild(nullptr, i));
            double start = KvBenchNowMs();
            for (KvReportCtrlItem* item : doomed)
                data.DeleteItem(item);
            remove.push_back(KvBenchNowMs() - start);
            if (data.GetItemCount() != kRows - int(doomed.size()))
                fprintf(stderr, "report_bench: %d rows left after the deletions\n", data.GetItemCount());
            start = KvBenchNowMs();
            data.DeleteAllItems();
            clear.push_back(KvBenchNowMs() - start);
        }
    }
    Figures f;
    f.sort = KvBenchMedian(sort);
    f.stableSort = KvBenchMedian(stableSort);
    f.remove = KvBenchMedian(remove);
    f.clear = KvBenchMedian(clear);
    return f;
}

bool RunPeer(const std::string& rowsFile, Figures* f)
{
#ifdef KV_REPORT_PEER
    std::map<std::string, double> figures =
        KvBenchPeerFigures(kvtest::RunOutput({KV_REPORT_PEER, rowsFile, std::to_string(kRounds)}));
    f->sort = figures["sort"];
    f->remove = figures["remove"];
    f->clear = figures["clear"];
    return figures.size() == 3;
#else
    (void)rowsFile;
    (void)f;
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
    std::string file;
    for (int i = 0; i < kRows; ++i)
    {
        std::string text;
        const int count = 2 + int(random() % 3);
        for (int w = 0; w < count; ++w)
            text += std::string(w ? " " : "") + words[random() % (sizeof(words) / sizeof(words[0]))];
        text += " " + std::to_string(random() % 1000);
        file += text + "\n";
        KvString wide;
        wide.SetUTF8(text.c_str(), int(text.size()));
        texts.push_back(wide);
    }
    kvtest::TempDir dir("kvreport-bench");
    kvtest::WriteFile(dir.File("rows.txt"), file);

    Figures peer;
    const bool havePeer = RunPeer(dir.File("rows.txt"), &peer);
    const Figures ours = RunReport(texts);

    printf("report data on %d rows, %d rounds, medians\n", kRows, kRounds);
    printf("  %-44s report %9.2f ms  std::stable_sort %9.2f ms  time ratio %.2f\n", "sort by text", ours.sort,
           ours.stableSort, ours.sort / std::max(ours.stableSort, 1e-6));
    struct Row
    {
        const char* what;
        double ours;
        double peer;
    } rows[] = {
        {"sort by text", ours.sort, peer.sort},
        {"delete every 10th row one by one", ours.remove, peer.remove},
        {"delete all the rest", ours.clear, peer.clear},
    };
    for (const Row& row : rows)
    {
        if (havePeer)
            printf("  %-44s report %9.2f ms  GtkListStore     %9.2f ms  time ratio %.2f\n", row.what, row.ours,
                   row.peer, row.ours / std::max(row.peer, 1e-6));
        else
            printf("  %-44s report %9.2f ms  (no GTK 2 peer built)\n", row.what, row.ours);
    }
    return 0;
}
