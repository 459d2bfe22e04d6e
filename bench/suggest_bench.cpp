// One keystroke's suggestion search against grep and fzf: the edit field's
// category searches 100,000 candidate texts on its thread for a word that
// few of them hold (so that the whole list is read, no cap stops it early),
// against `grep -iF` and `fzf --filter` over the same texts in a file, in
// the same run. Prints the median milliseconds of each side and the ratios
// (peer / category, > 1 faster); the peers' figures include starting the
// program.
#include "ui/edit/KvEditCtrl.h"
#include "ui/edit/KvEditSuggestion.h"

#include "bench/KvBenchClock.h"
#include "common/KvTestSupport.h"

#include <chrono>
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

double Median(std::vector<double> times)
{
    return KvBenchMedian(times.data(), int(times.size()));
}

double RunCategory(BenchField& field, int* rows)
{
    std::vector<double> times;
    KvEditSuggestion driver(&field);
    driver.CreateCategories();
    KvSuggestionCategory* category = driver.GetCategory(0);
    KvString text;
    text.SetUTF8(kWord, int(strlen(kWord)));
    for (int round = 0; round < kRounds; ++round)
    {
        category->ClearCache();
        const double start = KvBenchNowMs();
        category->StartSearch(text);
        while (!category->IsDone() || category->IsRunning())
            std::this_thread::yield();
        times.push_back(KvBenchNowMs() - start);
    }
    bool searching = false;
    *rows = category->LockResults(&searching)->GetCount();
    category->UnlockResults();
    return Median(times);
}

double RunPeer(const std::vector<std::string>& args, const std::string& input, const std::string& output,
               bool* ran)
{
    std::vector<double> times;
    *ran = true;
    for (int round = 0; round < kRounds && *ran; ++round)
    {
        kvtest::ProgramIO io;
        io.inFile = input;
        io.outFile = output;
        const double start = KvBenchNowMs();
        const int status = kvtest::RunProgram(args, io);
        times.push_back(KvBenchNowMs() - start);
        // grep answers 1 when nothing matched, which is no failure here.
        *ran = status == 0 || status == 1;
    }
    return Median(times);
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

    int rows = 0;
    const double ours = RunCategory(field, &rows);
    bool grepRan = false;
    bool fzfRan = false;
    const double grep = RunPeer({"grep", "-iF", kWord}, file, dir.File("grep.out"), &grepRan);
    const double fzf = RunPeer({"fzf", "--filter", kWord}, file, dir.File("fzf.out"), &fzfRan);

    printf("one keystroke's search for \"%s\" over %d candidate texts (%d hold it), %d rounds, medians\n", kWord,
           kCandidates, holders, kRounds);
    printf("  suggestion category  %8.2f ms  %d rows\n", ours, rows);
    if (grepRan)
        printf("  grep -iF             %8.2f ms  ratio (grep / category, > 1 faster) %.2f\n", grep,
               ours > 0 ? grep / ours : 0.0);
    else
        printf("  (grep did not run)\n");
    if (fzfRan)
        printf("  fzf --filter         %8.2f ms  ratio (fzf / category, > 1 faster) %.2f\n", fzf,
               ours > 0 ? fzf / ours : 0.0);
    else
        printf("  (fzf is not installed: tools/install-deps.sh)\n");
    return 0;
}
