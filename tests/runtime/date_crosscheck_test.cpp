// Reading generated date texts, checked against GNU date.
#include "DateTestSupport.h"

#include "runtime/CDateTimeHelper.h"
#include "runtime/KvDate.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace datetest;

namespace
{

struct Sample
{
    std::string text;
    bool toLocal;  // texts with a zone are converted, the others read as written
};

// Runs GNU date over the texts (one per line of a file) in a zone and gives
// its lines; an empty list when it fails. No shell: an argument vector.
std::vector<std::string> RunGnuDate(const std::vector<Sample>& samples, const char* zone)
{
    std::vector<std::string> lines;
    char path[] = "/tmp/kv_date_crosscheck_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        return lines;
    std::string all;
    for (const Sample& s : samples)
        all += s.text + "\n";
    bool written = write(fd, all.data(), all.size()) == ssize_t(all.size());
    close(fd);
    int out[2];
    if (!written || pipe(out) != 0)
    {
        unlink(path);
        return lines;
    }
    std::string tzSetting = std::string("TZ=") + zone;
    pid_t pid = fork();
    if (pid == 0)
    {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        char* const argv[] = {(char*)"date", (char*)"-f", path, (char*)"+%Y-%m-%d %H:%M:%S", nullptr};
        char* const envp[] = {(char*)tzSetting.c_str(), (char*)"LC_ALL=C", nullptr};
        execve("/usr/bin/date", argv, envp);
        _exit(127);
    }
    close(out[1]);
    std::string output;
    char buffer[4096];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof(buffer))) > 0)
        output.append(buffer, size_t(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    unlink(path);
    if (pid < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return lines;
    size_t start = 0;
    for (size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(output.substr(start, end - start));
    return lines;
}

std::string Strftime(const char* format, const struct tm& fields)
{
    char buffer[256];
    size_t n = strftime(buffer, sizeof(buffer), format, &fields);
    return std::string(buffer, n);
}

// Common forms of many instants. Days 15 to 24 of a month are never near a
// change of daylight saving in the zones used here, so every local time
// exists once.
std::vector<Sample> MakeSamples()
{
    // Abbreviations the local zones use themselves (CET, EST, ...) are left
    // out: GNU date accepts them only in the matching season.
    static const char* const zoneNames[] = {"GMT", "UTC", "WET", "WEST", "BST", "MEZ", "MESZ",
                                            "EEST", "CST", "CDT", "MST", "MDT", "PST", "PDT",
                                            "HAST", "NST", "ADT", "AST"};
    static const int offsets[] = {0, 60, -300, 330, -210, 600, -720, 840};
    std::mt19937 random(20071130);
    std::vector<Sample> samples;
    for (int i = 0; i < 300; ++i)
    {
        // 1971 .. 2037
        int64_t seconds = 31536000 + int64_t(random() % 2114380800u);
        struct tm utc;
        time_t t = time_t(seconds);
        gmtime_r(&t, &utc);
        if (utc.tm_mday < 15 || utc.tm_mday > 24)
            continue;
        if (i % 7 == 0)
            utc.tm_hour = 12;  // noon and midnight through the 12-hour forms
        else if (i % 7 == 1)
            utc.tm_hour = 0;
        samples.push_back({Strftime("%a, %d %b %Y %H:%M:%S GMT", utc), true});
        samples.push_back({Strftime("%Y-%m-%dT%H:%M:%SZ", utc), true});
        samples.push_back({Strftime("%B %d, %Y %I:%M:%S %p", utc), false});
        samples.push_back({Strftime("%A, %B %d, %Y %H:%M", utc), false});
        samples.push_back({Strftime("%m/%d/%Y %H:%M:%S", utc), false});
        samples.push_back({Strftime("%d-%b-%Y %H:%M", utc), false});
        samples.push_back({Strftime("%Y-%m-%d %H:%M:%S", utc), false});
        samples.push_back({Strftime("%d %B %Y", utc), false});
        samples.push_back({Strftime("%b %d %Y", utc), false});
        samples.push_back({Strftime("%Y-%m-%d", utc), false});

        // The same instant written with an offset.
        int offset = offsets[i % (sizeof(offsets) / sizeof(offsets[0]))];
        time_t shifted = time_t(seconds + offset * 60);
        struct tm fields;
        gmtime_r(&shifted, &fields);
        char sign = offset < 0 ? '-' : '+';
        int magnitude = offset < 0 ? -offset : offset;
        char suffix[16];
        snprintf(suffix, sizeof(suffix), "%c%02d:%02d", sign, magnitude / 60, magnitude % 60);
        samples.push_back({Strftime("%Y-%m-%dT%H:%M:%S", fields) + suffix, true});
        snprintf(suffix, sizeof(suffix), " %c%02d%02d", sign, magnitude / 60, magnitude % 60);
        samples.push_back({Strftime("%d %b %Y %H:%M:%S", fields) + suffix, true});

        // A named zone.
        const char* zone = zoneNames[i % (sizeof(zoneNames) / sizeof(zoneNames[0]))];
        samples.push_back({Strftime("%a, %d %b %Y %H:%M:%S ", utc) + zone, true});
    }
    return samples;
}

}  // namespace

TEST(DateCrossCheck, AgreesWithGnuDate)
{
    if (access("/usr/bin/date", X_OK) != 0)
        GTEST_SKIP() << "GNU date is not installed";
    const std::vector<Sample> samples = MakeSamples();
    ASSERT_GT(samples.size(), 500u);
    for (const char* zone : {"UTC", "Europe/Berlin", "America/New_York", "Australia/Sydney", "Asia/Kolkata"})
    {
        std::vector<std::string> expected = RunGnuDate(samples, zone);
        ASSERT_EQ(samples.size(), expected.size()) << "GNU date did not read every text in " << zone;
        CDateEnvironment env(zone);
        int mismatches = 0;
        for (size_t i = 0; i < samples.size(); ++i)
        {
            KvString text;
            text.SetUTF8(samples[i].text.c_str());
            KvDate value(env.Helper().ParseDate(text, samples[i].toLocal));
            std::string ours(KvUTF8Text(value.Format(L"yyyy-MM-dd HH:mm:ss")).GetText());
            if (ours != expected[i] && ++mismatches <= 10)
                ADD_FAILURE() << zone << ": '" << samples[i].text << "' gives " << ours << ", GNU date "
                              << expected[i];
        }
        EXPECT_EQ(0, mismatches) << zone;
    }
}
