// One keystroke's suggestion search against grep and fzf: the edit field's
// category searches 100,000 candidate texts on its thread for a word that
// few of them hold (so that the whole list is read, no cap stops it early),
// against `grep -iF` and `fzf --filter` over the same texts in a file,
// round by round in the same run (the order turns each round). A keystroke
// of ours runs from the start of the search (the copy of the field's
// candidates included) until its rows are published, which is what the
// popup shows; the time until the category's thread has ended (after it let
// the copy go) is printed beside it. The peers' figures include starting
// the program. Prints the minimum and median milliseconds of each side and
// peer time / our time (> 1: ours faster).
#include "ui/edit/KvEditCtrl.h"
#include "ui/edit/KvEditSuggestion.h"

#include "bench/KvBenchClock.h"
#include "common/KvTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

const int kRounds = 7;
const int kCandidates = 100000;
const char* const kWord = "kestrel";

class BenchField : public KvEditCtrl
{
public:
    KvStringArray items;
    bool GetSuggestionCandidates(KvStringArray& out) override
    {
        out = items;
        return true;
    }
};

struct Side
{
    std::vector<double> times;
    bool ran = true;
    double Min() const { return times.empty() ? 0 : *std::min_element(times.begin(), times.end()); }
    double Median() const
    {
        std::vector<double> copy = times;
        return KvBenchMedian(copy.data(), int(copy.size()));
    }
};

// One search of the word, the result cache cleared first: the time until
// its rows are published (and in ended until its thread has ended); its rows.
int SearchOnce(KvSuggestionCategory* category, const KvString& text, Side& side, Side& ended)
{
    category->ClearCache();
    const double start = KvBenchNowMs();
    category->StartSearch(text);
    while (!category->IsDone())
        std::this_thread::yield();
    side.times.push_back(KvBenchNowMs() - start);
    while (category->IsRunning())
        std::this_thread::yield();
    ended.times.push_back(KvBenchNowMs() - start);
    bool searching = false;
    const int rows = category->LockResults(&searching)->GetCount();
    category->UnlockResults();
    return rows;
}

void RunPeerOnce(const std::vector<std::string>& args, const std::string& input, const std::string& output,
                 Side& side)
{
    if (!side.ran)
        return;
    kvtest::ProgramIO io;
    io.inFile = input;
    io.outFile = output;
    const double start = KvBenchNowMs();
    const int status = kvtest::RunProgram(args, io);
    side.times.push_back(KvBenchNowMs() - start);
    // grep answers 1 when nothing matched, which is no failure here.
    side.ran = status == 0 || status == 1;
}

void PrintPeer(const char* name, const Side& peer, const Side& ours, const char* missing)
{
    if (!peer.ran || peer.times.empty())
    {
        printf("  (%s)\n", missing);
        return;
    }
    printf("  %-20s min %8.2f ms  median %8.2f ms   speed ratio %.2fx (min)  %.2fx (median)\n", name, peer.Min(),
           peer.Median(), peer.Min() / ours.Min(), peer.Median() / ours.Median());
}

}  // namespace

int main()
{
    static const char* const vocabulary[] = {"amber",  "quartz", "river", "stone", "north",  "field",
                                             "garden", "silver", "cloud", "ember", "harbor", "meadow",
                                             "copper", "willow", "falcon", "cedar", "lantern", "orchid"};
    std::mt19937 random(67);
    BenchField field;
    std::string lines;
    int holders = 0;
    for (int i = 0; i < kCandidates; ++i)
    {
        std::string line;
        for (int w = 0; w < 3; ++w)
            line += std::string(w ? " " : "") + vocabulary[random() % (sizeof(vocabulary) / sizeof(vocabulary[0]))];
        line += " " + std::to_string(i);
        // One line in 2,000 holds the word: 50 rows, under the cap.
        if (random() % 2000 == 0)
        {
            line += std::string(" ") + (holders % 2 ? "Kestrel" : kWord);
            ++holders;
        }
        lines += line + "\n";
        KvString text;
        text.SetUTF8(line.c_str(), int(line.size()));
        field.items.Add(text);
    }
    kvtest::TempDir dir("kvsuggest-bench");
    const std::string file = dir.File("candidates.txt");
    kvtest::WriteFile(file, lines);

    KvEditSuggestion driver(&field);
    driver.CreateCategories();
    KvSuggestionCategory* category = driver.GetCategory(0);
    KvString text;
    text.SetUTF8(kWord, int(strlen(kWord)));
    // The first keystroke over a new list prepares it; it is timed apart.
    Side first, firstEnded;
    const int rows = SearchOnce(category, text, first, firstEnded);

    Side ours, ended, grep, fzf;
    for (int round = 0; round < kRounds; ++round)
    {
        if (round % 2 == 0)
            SearchOnce(category, text, ours, ended);
        RunPeerOnce({"grep", "-iF", kWord}, file, dir.File("grep.out"), grep);
        if (round % 2 == 1)
            SearchOnce(category, text, ours, ended);
    }
    // fzf spreads over every core; its rounds run apart so they do not
    // crowd the others.
    for (int round = 0; round < kRounds; ++round)
        RunPeerOnce({"fzf", "--filter", kWord}, file, dir.File("fzf.out"), fzf);

    printf("one keystroke's search for \"%s\" over %d candidate texts (%d hold it), %d rounds;\n"
           "speed ratio = peer time / our time (> 1: ours faster)\n",
           kWord, kCandidates, holders, kRounds);
    printf("  %-20s min %8.2f ms  median %8.2f ms   %d rows (first keystroke over the list %.2f ms)\n",
           "suggestion category", ours.Min(), ours.Median(), rows, first.Min());
    printf("  %-20s min %8.2f ms  median %8.2f ms   (until the thread has ended)\n", "", ended.Min(), ended.Median());
    PrintPeer("grep -iF", grep, ours, "grep did not run");
    PrintPeer("fzf --filter", fzf, ours, "fzf is not installed: tools/install-deps.sh");
    printf("  against the thread's end: grep %.2fx (min)  %.2fx (median)\n", grep.Min() / ended.Min(),
           grep.Median() / ended.Median());
    return 0;
}
