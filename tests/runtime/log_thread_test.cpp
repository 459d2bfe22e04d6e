// The debug log under several threads: every line reaches the file and the
// outputs whole, each thread's lines in its own order.
#include "runtime/CLogManager.h"
#include "runtime/KvLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

class OpenSettings : public ILogSettingsStore
{
public:
    bool OpenDebugSection() override { return true; }
    int ReadInt(const wchar_t* name, int defaultValue) override
    {
        return std::wstring(name) == L"File" ? 1 : defaultValue;
    }
    void WriteInt(const wchar_t*, int) override {}
};

class LogThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kvlogt-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_home = pattern;
        const char* home = getenv("HOME");
        m_oldHome = home ? home : "";
        setenv("HOME", m_home.c_str(), 1);
        CLogManager::SetSettingsStore(&m_settings);
        m_manager.reset(new CLogManager);
    }
    void TearDown() override
    {
        m_manager.reset();
        CLogManager::SetSettingsStore(nullptr);
        setenv("HOME", m_oldHome.c_str(), 1);
        ASSERT_EQ(system(("rm -rf '" + m_home + "'").c_str()), 0);
    }
    std::string ReadLog()
    {
        std::ifstream in(m_home + "/.tavrin/Generic/Log.txt", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string m_home, m_oldHome;
    OpenSettings m_settings;
    std::unique_ptr<CLogManager> m_manager;
};

// Checks "stamp: thread: General: Worker: t<k> n<i>" lines; counts them per k
// and checks that i rises within each k.
void CheckLines(const std::vector<std::string>& lines, int threads, int perThread)
{
    const std::regex shape("^[0-9]{7,}: [0-9]+: General: Worker: t([0-9]+) n([0-9]+) x+$");
    std::map<int, int> next;
    for (const std::string& line : lines)
    {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, shape)) << line.substr(0, 80);
        int t = std::stoi(m[1]), n = std::stoi(m[2]);
        EXPECT_EQ(n, next[t]) << "thread " << t;
        next[t] = n + 1;
    }
    ASSERT_EQ((int)next.size(), threads);
    for (const auto& entry : next)
        EXPECT_EQ(entry.second, perThread);
}

std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0, end;
    while ((end = text.find("\r\n", start)) != std::string::npos)
    {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    EXPECT_EQ(start, text.size());
    return lines;
}

void LogLines(int t, int count)
{
    // Long enough that a torn write would show.
    std::wstring pad(200 + t * 37, L'x');
    for (int i = 0; i < count; ++i)
        LogFormat(1, KvString(L"Worker"), L"t%d n%d %s", t, i, pad.c_str());
}

TEST_F(LogThreadTest, LinesFromManyThreadsStayWholeAndOrdered)
{
    const int threads = 8, perThread = 1500;
    CLogToStringItem item(1);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(LogLines, t, perThread);
    for (auto& w : workers)
        w.join();

    CheckLines(Split(ReadLog()), threads, perThread);
    std::vector<std::string> kept;
    {
        KvMutexLock hold(m_manager->GetLock());
        for (int i = 0; i < item.GetLines().GetCount(); ++i)
        {
            KvUTF8Text utf8(item.GetLines()[i]);
            std::string s(utf8.GetText(), (size_t)utf8.GetLength());
            ASSERT_GE(s.size(), 2u);
            EXPECT_EQ(s.substr(s.size() - 2), "\r\n");
            kept.push_back(s.substr(0, s.size() - 2));
        }
    }
    CheckLines(kept, threads, perThread);
}

// Outputs come and go while other threads log; each sees whole lines.
class WholeLineOutput : public ILogManagerCustomOutput
{
public:
    std::atomic<int> lines{0};
    std::atomic<int> broken{0};
    void OnLogLine(int, const wchar_t* line, int length) override
    {
        std::wstring s(line, (size_t)length);
        if (s.size() < 2 || s.compare(s.size() - 2, 2, L"\r\n") != 0 || s.find(L": Worker: t") == std::wstring::npos)
            broken.fetch_add(1);
        lines.fetch_add(1);
    }
};

TEST_F(LogThreadTest, OutputsAddedAndRemovedWhileLogging)
{
    std::atomic<bool> done{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back(LogLines, t, 800);
    WholeLineOutput outputs[4];
    std::thread churn([&] {
        int round = 0;
        while (!done.load() && round < 100000)
        {
            WholeLineOutput& o = outputs[round % 4];
            m_manager->AddCustomOutput(&o);
            std::this_thread::yield();
            EXPECT_TRUE(m_manager->RemoveCustomOutput(&o));
            ++round;
        }
    });
    for (auto& w : workers)
        w.join();
    done.store(true);
    churn.join();
    for (auto& o : outputs)
        EXPECT_EQ(o.broken.load(), 0);
    CheckLines(Split(ReadLog()), 4, 800);
}

TEST_F(LogThreadTest, StartLoggingWhileOthersLog)
{
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back(LogLines, t, 500);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_TRUE(m_manager->StartLogging(true));
        std::this_thread::yield();
    }
    for (auto& w : workers)
        w.join();
    // Whatever the current file holds is whole lines only.
    const std::regex shape("^[0-9]{7,}: [0-9]+: General: (Worker: t[0-9]+ n[0-9]+ x+|Starting logging: Date: .*)$");
    for (const std::string& line : Split(ReadLog()))
        EXPECT_TRUE(std::regex_match(line, shape)) << line.substr(0, 80);
}

} // namespace
