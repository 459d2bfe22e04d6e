// KvString beside the standard library, alternating round by round:
// Format against swprintf into a stack buffer (each side gives a finished
// text: ours a KvString, the peer the characters in its buffer), and copy,
// append, find and case-insensitive comparison against std::wstring.
// Prints the peer's time / ours (> 1 faster; KvBenchRounds.h).
#include "bench/KvBenchRounds.h"
#include "core/KvString.h"
#include "core/KvStringGlobals.h"

#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <string>

namespace
{

// 200 + 6 + 50 = 256 characters, with the needle starting at index 200, so a search has to pass
// 200 characters that cannot match. All of it is lower case, so an upper-case copy differs in
// every character.
const std::wstring kText = std::wstring(200, L'x') + L"needle" + std::wstring(50, L'y');

// One counter, i, runs through all three comparisons and is advanced by both sides, so successive
// calls format different numbers and the text lengthens as i gains digits.
void CompareFormat()
{
    const KvString name(L"track 07.flac");
    int i = 0;
    KvBenchRun("Format: a status line with a text, two integers and a float",
               {"KvString::Format",
                [&] {
                    // Built inside the timed body, so each call also pays for making and
                    // destroying the string.
                    KvString s;
                    s.Format(L"Downloaded %s: %d of %d bytes (%.1f%%)", name, ++i, 4096000, 42.5);
                    // Hands the result to an opaque use; without it the compiler could drop work
                    // whose result is never read.
                    benchmark::DoNotOptimize(s.GetString());
                }},
               {"swprintf",
                [&] {
                    wchar_t buffer[256];
                    // In standard wide formatting %s means a narrow string, so the wide text needs
                    // %ls and a plain pointer.
                    swprintf(buffer, 256, L"Downloaded %ls: %d of %d bytes (%.1f%%)", name.GetString(), ++i,
                             4096000, 42.5);
                    benchmark::DoNotOptimize(buffer);
                }});
    KvBenchRun("Format: integers only",
               {"KvString::Format",
                [&] {
                    KvString s;
                    // The increment comes before the remainder, which keeps the first field in 0
                    // to 23: when i becomes 24 the text is "00:59:58.999".
                    s.Format(L"%02d:%02d:%02d.%03d", ++i % 24, 59, 58, 999);
                    benchmark::DoNotOptimize(s.GetString());
                }},
               {"swprintf",
                [&] {
                    wchar_t buffer[64];
                    swprintf(buffer, 64, L"%02d:%02d:%02d.%03d", ++i % 24, 59, 58, 999);
                    benchmark::DoNotOptimize(buffer);
                }});
    KvString line;
    KvBenchRun("AppendFormat onto a growing text (cleared every 1000 lines)",
               {"KvString::AppendFormat",
                [&] {
                    if (++i % 1000 == 0)
                        line.Empty();
                    line.AppendFormat(L"%s=%d;", L"value", i);
                    benchmark::DoNotOptimize(line.GetString());
                }},
               {"swprintf",
                [&] {
                    // Static, so text and position last from call to call, as the captured line
                    // does on the other side.
                    static wchar_t buffer[32768];
                    static size_t used = 0;
                    if (++i % 1000 == 0)
                        used = 0;
                    // Writes over the previous terminator and passes only the room left: after
                    // "value=7;" used is 8 and 32760 characters remain.
                    const int n = swprintf(buffer + used, 32768 - used, L"%ls=%d;", L"value", i);
                    // swprintf returns a negative number when the text does not fit; the position
                    // then stays where it was.
                    if (n > 0)
                        used += (size_t)n;
                    benchmark::DoNotOptimize(buffer);
                }});
}

void CompareBasics()
{
    const KvString source(kText.c_str());
    const std::wstring stdSource(kText);
    KvBenchRun("Copy of a 256-character text",
               {"KvString",
                [&] {
                    KvString copy(source);
                    benchmark::DoNotOptimize(copy.GetString());
                }},
               {"std::wstring", [&] {
                    std::wstring copy(stdSource);
                    benchmark::DoNotOptimize(copy.data());
                }});
    KvBenchRun("100 appends of a short piece",
               {"KvString",
                [] {
                    // Starts empty on each call and reserves nothing, so growing to 600 characters
                    // is part of the time.
                    KvString s;
                    for (int i = 0; i < 100; ++i)
                        s += L"piece ";
                    benchmark::DoNotOptimize(s.GetString());
                }},
               {"std::wstring", [] {
                    std::wstring s;
                    for (int i = 0; i < 100; ++i)
                        s += L"piece ";
                    benchmark::DoNotOptimize(s.data());
                }});
    KvBenchRun("Find",
               {"KvString", [&] { benchmark::DoNotOptimize(source.Find(L"needle")); }},
               {"std::wstring", [&] { benchmark::DoNotOptimize(stdSource.find(L"needle")); }});
    // Prepared once, outside the timed bodies.
    std::wstring upper(kText);
    for (auto& c : upper)
        c = (wchar_t)towupper((wint_t)c);
    KvBenchRun("Comparison without regard to case",
               {"KvString", [&] { benchmark::DoNotOptimize(source.CompareNoCase(upper.c_str())); }},
               {"towlower loop", [&] {
                    // The loop stops at the first difference, but these texts differ only in case,
                    // so it reads all 256 characters and ends with r at 0.
                    int r = 0;
                    for (size_t i = 0; i < stdSource.size() && i < upper.size(); ++i) {
                        r = (int)towlower((wint_t)stdSource[i]) - (int)towlower((wint_t)upper[i]);
                        if (r)
                            break;
                    }
                    benchmark::DoNotOptimize(r);
                }});
}

} // namespace

int main()
{
    // Must come before the comparisons, because towupper and towlower follow the current locale.
    setlocale(LC_ALL, "C.UTF-8");
    KvStringGlobals::GetInstance()->BuildCharacterTable(false);
    CompareFormat();
    CompareBasics();
    return 0;
}
