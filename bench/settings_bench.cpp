// Option reads over a user settings file of 1,000 or 10,000 values against
// one stat() of the same file, alternating round by round: the read through
// the settings file itself and through KvOptionsKey, which every caller
// uses. The cost of one write is printed as a further figure.
// Prints the peer's time / ours (> 1 faster; KvBenchRounds.h).
#include "bench/KvBenchRounds.h"
#include "settings/CSettingsFile.h"
#include "settings/KvOptionsKey.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

// A private HOME for the whole run, removed at exit.
const std::string& BenchHome()
{
    static std::string home;
    if (home.empty())
    {
        char pattern[] = "/tmp/kvsettings-bench-XXXXXX";
        if (!mkdtemp(pattern))
            abort();
        home = pattern;
        setenv("HOME", home.c_str(), 1);
        atexit([] {
            std::string cmd = "rm -rf '" + BenchHome() + "'";
            if (system(cmd.c_str()) != 0)
                return;
        });
    }
    return home;
}

// Starts a fresh user settings file holding count values, 50 to a key.
CSettingsFile* Fill(int count)
{
    BenchHome();
    KvSetOptionsHelperFactory(&KvCreateDirectOptionsHelper);
    KvResetDirectOptionsHelpers();
    std::string cmd = "rm -rf '" + BenchHome() + "/.tavrin/Generic/Settings'";
    if (system(cmd.c_str()) != 0)
        abort();
    CSettingsFile* file = KvGetDirectSettingsFile(false);
    file->SetAutoSave(false);
    for (int i = 0; i < count; ++i)
    {
        KvString key = KvString::MakeFormatted(L"Bench\\Key %d", i / 50);
        KvString name = KvString::MakeFormatted(L"Value %d", i % 50);
        file->SetValue(key, name, KvString::MakeFormatted(L"text of value %d", i), CSettingsFile::TypeString);
    }
    file->SetAutoSave(true);
    return file;
}

void Compare(int count)
{
    CSettingsFile* file = Fill(count);
    const KvString local = file->GetFileName().GetLocalPath();
    const std::string path(KvUTF8Text(local).GetText());
    printf("\n== a settings file of %d values (%s)\n", count, path.c_str());
    struct stat st;
    KvBenchSide oneStat{"stat() of the file", [&] { benchmark::DoNotOptimize(stat(path.c_str(), &st)); }};

    int i = 0;
    KvBenchSide fileRead{"CSettingsFile::GetValue", [&] {
                             KvString text = file->GetValue(L"Bench\\Key 3", L"Value 7", L"");
                             benchmark::DoNotOptimize(text.GetLength());
                         }};
    KvBenchRun("a read against one stat", fileRead, oneStat);

    KvOptionsKey key(L"Bench\\Key 3");
    key.WriteInt(L"Counter", 7);
    KvBenchSide keyRead{"KvOptionsKey::ReadInt", [&] { benchmark::DoNotOptimize(key.ReadInt(L"Counter", 0)); }};
    KvBenchRun("a read through KvOptionsKey against one stat", keyRead, oneStat);

    KvBenchSide stringRead{"KvOptionsKey::ReadString", [&] {
                               KvString text = key.ReadString(L"Value 7", L"");
                               benchmark::DoNotOptimize(text.GetLength());
                           }};
    KvBenchRun("a text read through KvOptionsKey against one stat", stringRead, oneStat);

    // Every write changes the stored text, so each one reaches the file.
    KvBenchSide write{"KvOptionsKey::WriteString", [&] {
                          benchmark::DoNotOptimize(
                              key.WriteString(L"Value 7", KvString::MakeFormatted(L"changed %d", i++ % 1000)));
                      }};
    KvBenchRun("further figure: a write against one stat", write, oneStat, 5, 0, 0.1);
}

} // namespace

int main()
{
    Compare(1000);
    Compare(10000);
    return 0;
}
