// One keystroke's folder suggestions against find: the folder field's
// category lists a folder of 10,000 subfolders on its thread and matches the
// typed part after the last "/", against `find DIR -mindepth 1 -maxdepth 1
// -type d` on the same folder, in the same run. Prints the median
// milliseconds of each side and the ratio (find / category, > 1 faster);
// find's figure includes starting the program.
#include "ui/controls/KvFilenameWnd.h"

#include "bench/KvBenchClock.h"
#include "common/KvTestSupport.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

const int kRounds = 7;
const int kFolders = 10000;

// A folder picker without a window: the category asks it only for its mode.
class BenchPicker : public KvFilenameWnd
{
public:
    BenchPicker() { mode = ModeFolder; }
};

double Median(std::vector<double> times)
{
    return KvBenchMedian(times.data(), int(times.size()));
}

}  // namespace

int main()
{
    kvtest::TempDir dir("kvfolder-bench");
    const std::string root = dir.File("library");
    for (int i = 0; i < kFolders; ++i)
        std::filesystem::create_directories(root + "/Album " + std::to_string(i));

    BenchPicker picker;
    KvFilenameEdit field(&picker);
    const std::string typed = root + "/Album 12";
    KvString text;
    text.SetUTF8(typed.c_str(), int(typed.size()));
    field.SetText(text, KvEditCtrlData::ChangeQuiet, false);
    KvFolderSuggestion driver(&field, &picker);
    driver.CreateCategories();
    KvSuggestionCategory* category = driver.GetCategory(0);

    std::vector<double> ours;
    int rows = 0;
    for (int round = 0; round < kRounds; ++round)
    {
        const double start = KvBenchNowMs();
        category->StartSearch(L"Album 12");
        while (!category->IsDone() || category->IsRunning())
            std::this_thread::yield();
        ours.push_back(KvBenchNowMs() - start);
        bool searching = false;
        KvSuggestionResultArray* shown = category->LockResults(&searching);
        rows = shown ? shown->GetCount() : 0;
        category->UnlockResults();
    }

    std::vector<double> peer;
    bool ran = true;
    for (int round = 0; round < kRounds && ran; ++round)
    {
        kvtest::ProgramIO io;
        io.outFile = dir.File("find.out");
        const double start = KvBenchNowMs();
        ran = kvtest::RunProgram({"find", root, "-mindepth", "1", "-maxdepth", "1", "-type", "d"}, io) == 0;
        peer.push_back(KvBenchNowMs() - start);
    }

    const double category_ms = Median(ours);
    printf("one keystroke's folder suggestions in a folder of %d subfolders, %d rounds, medians\n", kFolders, kRounds);
    printf("  folder category      %8.2f ms  %d rows\n", category_ms, rows);
    if (ran)
    {
        const double find = Median(peer);
        printf("  find -maxdepth 1     %8.2f ms  ratio (find / category, > 1 faster) %.2f\n", find,
               category_ms > 0 ? find / category_ms : 0.0);
    }
    else
    {
        printf("  (find did not run)\n");
    }
    return 0;
}
