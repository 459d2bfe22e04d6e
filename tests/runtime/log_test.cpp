// The debug log: line texts, the file with its header and rotation, the
// settings, custom outputs, the viewer, and the front-end's trace scopes.
// HOME points at a temporary folder, so the real data folder is never used.
#include "runtime/CLogManager.h"
#include "runtime/KvLog.h"

#include "core/KvTextConvert.h"
#include "system/KvProgram.h"
#include "system/KvSysLog.h"

#include "common/KvStringTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

// A file that can't be opened gives an empty string, so a missing log shows up as a failed
// comparison in the test and not as an exception.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The buffer has one character more than the counted length, and is then cut to the length
// WideToUTF8 reports, so no zero byte stays in the string and disturbs comparisons.
std::string Utf8(const wchar_t* text)
{
    std::string out(GetUTF8Length(text) + 1, '\0');
    out.resize(WideToUTF8(text, &out[0]));
    return out;
}

using kvtest::TakeText;

// Just the text up to a CR LF pair counts as a line; an unfinished rest is dropped. "a\r\nb" gives
// one line, so the line counts in the tests also prove that the lines were properly ended.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;)
    {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The "Debug" section as the tests want it.
class TestSettings : public ILogSettingsStore
{
public:
    bool opens = true;
    // The tests change this map directly, which lets them alter a stored setting without the
    // manager being told. A name that is not in it reads as the caller's default.
    std::map<std::wstring, int> values;
    bool OpenDebugSection() override { return opens; }
    int ReadInt(const wchar_t* name, int defaultValue) override
    {
        auto it = values.find(name);
        return it == values.end() ? defaultValue : it->second;
    }
    void WriteInt(const wchar_t* name, int value) override { values[name] = value; }
};

struct ViewerRecord
{
    std::vector<std::wstring> messages;
    std::vector<std::wstring> questions;
    std::vector<std::wstring> opened;
    // This is what the question hook returns. In the viewer test 7 declines and 6 goes on to open
    // the log, so a test that wants a large log opened must change it.
    int answer = 7;
    bool product = false;
};
// The hooks are plain function pointers and can't carry an object, so they reach the current
// test's record through this global. SetUp points it at the fixture's member, and TearDown clears
// it after the old hooks are back.
ViewerRecord* g_viewer = nullptr;

bool TestProductTexts(KvString& name, KvString& version)
{
    if (!g_viewer->product)
        return false;
    name = L"QuorvaneDownloader";
    version = L"1.2.3";
    return true;
}
void TestShowMessage(const wchar_t* text, const wchar_t* caption)
{
    // Text and caption are joined with a bar, so one comparison checks both.
    g_viewer->messages.push_back(std::wstring(text) + L"|" + caption);
}
int TestAsk(const wchar_t* text, const wchar_t* caption)
{
    g_viewer->questions.push_back(std::wstring(text) + L"|" + caption);
    return g_viewer->answer;
}
bool TestOpen(const wchar_t* path)
{
    g_viewer->opened.push_back(path);
    return true;
}
KvString TestDate()
{
    return KvString(L"12/31/2024 11:59:00 PM");
}

// Keeps every line it is given, with its type.
class Capture : public ILogManagerCustomOutput
{
public:
    std::vector<std::pair<int, std::wstring>> lines;
    void OnLogLine(int type, const wchar_t* line, int length) override
    {
        // The characters are copied using the given length, so the record outlasts the call and
        // doesn't depend on a closing zero.
        lines.emplace_back(type, std::wstring(line, (size_t)length));
    }
};

std::wstring ThreadText()
{
    return std::to_wstring((unsigned long long)(uintptr_t)GetCurrentThreadId());
}

// SetUp prepares the folder, the hooks and the settings but makes no manager. Tests can therefore
// place old files or change settings before the first one exists, or check what happens without
// one.
class LogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name into its argument, so this must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/kvlog-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_home = pattern;
        const char* home = getenv("HOME");
        m_oldHome = home ? home : "";
        // HOME has to change before a manager is made or asked for a path, since the log folder is
        // worked out from it.
        setenv("HOME", m_home.c_str(), 1);
        m_folder = m_home + "/.tavrin/Generic/";
        m_logPath = m_folder + "Log.txt";
        m_previousPath = m_folder + "Previous Log.txt";

        g_viewer = &m_viewer;
        m_oldHooks = CLogManager::GetHooks();
        KvLogManagerHooks hooks = {TestProductTexts, TestShowMessage, TestAsk, TestOpen, TestDate};
        CLogManager::SetHooks(hooks);
        CLogManager::SetSettingsStore(&m_settings);
    }

    void TearDown() override
    {
        // The manager goes first, while its settings store, hooks and folder still exist. Undoing
        // those earlier would leave a live manager with a detached store or a deleted folder.
        m_manager.reset();
        CLogManager::SetSettingsStore(nullptr);
        CLogManager::SetHooks(m_oldHooks);
        g_viewer = nullptr;
        setenv("HOME", m_oldHome.c_str(), 1);
        std::string cmd = "rm -rf '" + m_home + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }

    // The manager is made on the first call and kept until m_manager is reset. Resetting it and
    // calling again stands for a new run of the program, which the rotation tests rely on.
    CLogManager& Manager()
    {
        if (!m_manager)
            m_manager.reset(new CLogManager);
        return *m_manager;
    }

    // A manager writing every type to the file.
    CLogManager& FileManager()
    {
        // The setting must be in the store before the manager first reads it. Once the settings
        // have been read, changing the map has no effect until SetSettings is called, so tests
        // call this before they log.
        m_settings.values[L"File"] = 1;
        return Manager();
    }

    void Log(int type, const wchar_t* function, const wchar_t* message)
    {
        Manager().Log(type, function, message, nullptr, 0);
    }

    std::string m_home, m_oldHome, m_folder, m_logPath, m_previousPath;
    TestSettings m_settings;
    ViewerRecord m_viewer;
    KvLogManagerHooks m_oldHooks;
    std::unique_ptr<CLogManager> m_manager;
};

// ---------------------------------------------------------------------------
// Line texts

TEST(LogLineTest, BuildsTheLineTexts)
{
    const KvThreadId thread = (KvThreadId)3072;
    struct Case
    {
        int64_t stamp;
        const wchar_t* message;
        const wchar_t* expected;
    } cases[] = {
        {1534, L"Start", L"0001534: 3072: General: CQuorvaneDownloader::InitInstance: Start\r\n"},
        {0, L"Start", L"0000000: 3072: General: CQuorvaneDownloader::InitInstance: Start\r\n"},
        {12345678, L"x", L"12345678: 3072: General: CQuorvaneDownloader::InitInstance: x\r\n"},
        // The message's own line feed ends the line.
        {153, L"two\n", L"0000153: 3072: General: CQuorvaneDownloader::InitInstance: two\n"},
        {153, L"", L"0000153: 3072: General: CQuorvaneDownloader::InitInstance: \r\n"},
        {153, L"a\r\n", L"0000153: 3072: General: CQuorvaneDownloader::InitInstance: a\r\n"},
    };
    for (const Case& c : cases)
    {
        // The stamp is filled with zeros to seven digits but not cut, so 12345678 keeps eight. CR
        // LF is added unless the message already ends in a line feed; "two\n" keeps its bare line
        // feed.
        KvString line = CLogManager::BuildLine(c.stamp, thread, L"General", L"CQuorvaneDownloader::InitInstance",
                                               KvString(c.message));
        EXPECT_STREQ(line.GetString(), c.expected);
        EXPECT_EQ(line.GetLength(), (int)wcslen(c.expected));
    }
}

TEST(LogLineTest, LongLinesAreCutAt4096WithTheTail)
{
    const std::wstring tail = L"\r\n........................\r\n";
    ASSERT_EQ(tail.size(), 28u);
    // Prefix "0000001: 7: General: f: " is 24 characters.
    const int prefix = 24;
    // The limit covers the whole line with its CR LF. A message of 4070 characters gives 24 + 4070
    // + 2 = 4096 and stays whole; one more makes 4097 and is cut to 4096 characters plus the 28 of
    // the tail.
    struct Case
    {
        int messageLength;
        bool cut;
    } cases[] = {{5000, true}, {4096 - prefix - 2, false}, {4096 - prefix - 1, true}, {100000, true}};
    for (const Case& c : cases)
    {
        std::wstring message;
        // The letters run through the alphabet, so a cut at the wrong place would give different
        // text, which a message of one repeated letter could hide.
        for (int i = 0; i < c.messageLength; ++i)
            message += (wchar_t)(L'a' + i % 26);
        KvString line =
            CLogManager::BuildLine(1, (KvThreadId)7, L"General", L"f", KvString(message.c_str()));
        std::wstring full = L"0000001: 7: General: f: " + message + L"\r\n";
        ASSERT_EQ(full.size(), (size_t)(prefix + c.messageLength + 2));
        if (c.cut)
        {
            ASSERT_EQ(line.GetLength(), 4096 + 28) << c.messageLength;
            EXPECT_EQ(std::wstring(line.GetString()), full.substr(0, 4096) + tail);
        }
        else
        {
            EXPECT_EQ(std::wstring(line.GetString()), full);
        }
    }
}

TEST_F(LogTest, TypeNamesAndUnknownTypes)
{
    const std::pair<int, const wchar_t*> names[] = {
        {1, L"General"},   {2, L"Skinning"},  {4, L"SDK"},        {8, L"Reader"},
        {16, L"Store"},    {32, L"Handheld"}, {64, L"Playback"},  {128, L"Database"},
        {256, L"Import"},  {512, L"Encoders"}, {1024, L"Sharing Plugins"}, {2048, L"TV"},
        {4096, L"CD"},     {8192, L"Podcast"}, {3, L"Unknown"},   {0, L"Unknown"},
        {16384, L"Unknown"}, {-1, L"Unknown"}, {0x7fffffff, L"Unknown"}};
    // A name belongs to one single bit. A combination such as 3 is "Unknown" and not a mix of
    // names, and so are zero, negative values and bits past 8192.
    for (const auto& n : names)
        EXPECT_EQ(TakeText(Manager().GetTypeName(n.first)), n.second) << n.first;

    Capture capture;
    Manager().AddCustomOutput(&capture);
    Log(3, L"f", L"m");
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_NE(capture.lines[0].second.find(L": Unknown: f: m\r\n"), std::wstring::npos);
    Manager().RemoveCustomOutput(&capture);
}

TEST_F(LogTest, LineCarriesStampThreadTypeFunctionAndMessage)
{
    Capture capture;
    Manager().AddCustomOutput(&capture);
    Log(16, L"CStore::Login", L"Logged in");
    Manager().RemoveCustomOutput(&capture);
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(capture.lines[0].first, 16);
    const std::wstring& line = capture.lines[0].second;
    ASSERT_GE(line.size(), 9u);
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(iswdigit(line[i])) << i;
    // A fresh manager: the stamp is a few milliseconds at most.
    EXPECT_LT(std::stoll(line.substr(0, 7)), 5000);
    EXPECT_EQ(line.substr(7), L": " + ThreadText() + L": Store: CStore::Login: Logged in\r\n");
}

TEST_F(LogTest, RecordsFillTheFormatAndNoRecordsKeepIt)
{
    Capture capture;
    Manager().AddCustomOutput(&capture);
    KvString name(L"a.flac");
    KvFormatArg a1(name), a2(42), a3(L"wide");
    const KvFormatArg* records[] = {&a1, &a2, &a3};
    // The records replace the placeholders in order and "%%" becomes one percent sign. The call
    // below passes no records, and its text is kept as it is, so a message with a stray percent
    // sign can be logged unchanged.
    Manager().Log(1, L"f", L"%s has %d (%s) %%", records, 3);
    Manager().Log(1, L"f", L"%d stays %s", nullptr, 0);
    // 8-bit formats are widened byte for byte.
    Manager().LogA(1, L"f", "caf\xe9 %d", records + 1, 1);
    Manager().RemoveCustomOutput(&capture);
    ASSERT_EQ(capture.lines.size(), 3u);
    auto message = [&](size_t i) {
        const std::wstring& l = capture.lines[i].second;
        // The function name in these calls is "f", so the message starts five characters after the
        // start of ": f: ".
        size_t at = l.find(L": f: ");
        return l.substr(at + 5);
    };
    EXPECT_EQ(message(0), L"a.flac has 42 (wide) %\r\n");
    EXPECT_EQ(message(1), L"%d stays %s\r\n");
    EXPECT_EQ(message(2), std::wstring(L"caf") + (wchar_t)0xE9 + L" 42\r\n");
}

// A null function, a null message or a type of 0 makes the call do nothing, in the wide and the
// 8-bit form alike. The custom output is the witness, since it gets lines whatever the mask and
// the file setting are.
TEST_F(LogTest, IgnoredCalls)
{
    Capture capture;
    Manager().AddCustomOutput(&capture);
    Manager().Log(1, nullptr, L"m", nullptr, 0);
    Manager().Log(0, L"f", L"m", nullptr, 0);
    Manager().Log(1, L"f", nullptr, nullptr, 0);
    Manager().LogA(1, nullptr, "m", nullptr, 0);
    Manager().LogA(0, L"f", "m", nullptr, 0);
    Manager().LogA(1, L"f", nullptr, nullptr, 0);
    EXPECT_TRUE(capture.lines.empty());
    Manager().RemoveCustomOutput(&capture);
}

// ---------------------------------------------------------------------------
// Settings

TEST_F(LogTest, SettingsDefaultsAndStoredValues)
{
    // Nothing has been stored yet, so these are the defaults: all 31 positive bits are on, but
    // both the file and the debug strings are off.
    EXPECT_EQ(Manager().GetTypeMask(), 0x7fffffff);
    EXPECT_FALSE(Manager().GetFileOutput());
    EXPECT_FALSE(Manager().GetDebugStrings());
    EXPECT_TRUE(Manager().IsTypeEnabled(8192));

    // SetSettings writes the values to the store, and the getters then return them without a new
    // manager.
    EXPECT_TRUE(Manager().SetSettings(16, true, true));
    EXPECT_EQ(m_settings.values[L"Type"], 16);
    EXPECT_EQ(m_settings.values[L"Debug Strings"], 1);
    EXPECT_EQ(m_settings.values[L"File"], 1);
    EXPECT_EQ(Manager().GetTypeMask(), 16);
    EXPECT_TRUE(Manager().GetFileOutput());
    EXPECT_TRUE(Manager().GetDebugStrings());
    // One shared bit is enough: 16 | 1 is enabled under the mask 16, while 1 alone is not.
    EXPECT_TRUE(Manager().IsTypeEnabled(16 | 1));
    EXPECT_FALSE(Manager().IsTypeEnabled(1));

    // Changes behind the manager's back wait for the next read.
    m_settings.values[L"Type"] = 1;
    EXPECT_EQ(Manager().GetTypeMask(), 16);
    // The new call overwrites the 1 that was put into the store behind the manager's back, so the
    // mask becomes 2.
    Manager().SetSettings(2, false, false);
    EXPECT_EQ(Manager().GetTypeMask(), 2);
    EXPECT_FALSE(Manager().GetFileOutput());
}

TEST_F(LogTest, UnopenableSettingsLeaveEverythingOff)
{
    m_settings.opens = false;
    m_settings.values[L"File"] = 1;
    EXPECT_EQ(Manager().GetTypeMask(), 0);
    EXPECT_FALSE(Manager().GetFileOutput());
    // SetSettings reports success even though the section can't be opened, so its result doesn't
    // tell whether the values took effect. The getter below shows that file output stayed off.
    EXPECT_TRUE(Manager().SetSettings(0x7fffffff, false, true));
    EXPECT_FALSE(Manager().GetFileOutput());
    Log(1, L"f", L"lost");
    EXPECT_FALSE(Exists(m_logPath));

    // Custom outputs still hear every line.
    Capture capture;
    Manager().AddCustomOutput(&capture);
    Log(1, L"f", L"heard");
    EXPECT_EQ(capture.lines.size(), 1u);
    Manager().RemoveCustomOutput(&capture);
}

TEST_F(LogTest, FileNames)
{
    std::wstring folder = KvString::FromUTF8(m_folder.c_str()).GetString();
    EXPECT_EQ(TakeText(Manager().GetLogFileName()), folder + L"Log.txt");
    EXPECT_EQ(TakeText(Manager().GetPreviousLogFileName()), folder + L"Previous Log.txt");
    EXPECT_EQ(TakeText(Manager().GetCrashFileName()), folder + L"Crash.dmp");
    EXPECT_EQ(TakeText(Manager().GetPreviousCrashFileName()), folder + L"Previous Crash.dmp");
    // Reading the settings makes the folder.
    EXPECT_TRUE(Exists(m_folder));
}

// ---------------------------------------------------------------------------
// The file

TEST_F(LogTest, FileGetsHeaderThenUtf8Lines)
{
    // The product texts must be there before the first line, because the header is written when
    // the log is still empty.
    m_viewer.product = true;
    FileManager();
    Log(16, L"CStore::Login", L"Store line");
    // Above U+FFFF: four UTF-8 bytes, never cut to 16 bits.
    Log(1, L"f", L"smile \U0001F600 \u00e9");
    std::string text = ReadBytes(m_logPath);
    std::vector<std::string> lines = SplitLines(text);
    ASSERT_EQ(lines.size(), 3u) << text;
    EXPECT_EQ(lines[0], "QuorvaneDownloader; Version: 1.2.3; Types: 2147483647");
    std::string thread = Utf8(ThreadText().c_str());
    // The stamp's seven digits are cut off before comparing, since they depend on how fast the
    // test runs.
    EXPECT_EQ(lines[1].substr(7), ": " + thread + ": Store: CStore::Login: Store line");
    EXPECT_EQ(lines[2].substr(7), ": " + thread + ": General: f: smile \xF0\x9F\x98\x80 \xC3\xA9");
    EXPECT_EQ(text.substr(0, 3) == "\xEF\xBB\xBF", false);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

// Another program appending to the same log at the same time: every line of
// both stays whole and none overwrites another.
TEST_F(LogTest, AnotherWriterAppendingAtTheSameTimeLosesNoLine)
{
    const int kLines = 2000;
    FileManager();
    // This line is written before the fork so that the log file already exists. The child opens it
    // without O_CREAT and would fail on a missing file.
    Log(1, L"parent", L"first");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // With O_APPEND the system moves to the end of the file as part of each write. Two
        // processes can then add lines without a shared lock, as long as a line goes out in a
        // single write.
        const int fd = open(m_logPath.c_str(), O_WRONLY | O_APPEND);
        for (int i = 0; fd >= 0 && i < kLines; ++i)
        {
            const std::string line = "0000000: 1: General: child: line " + std::to_string(i) + "\r\n";
            if (write(fd, line.data(), line.size()) != ssize_t(line.size()))
                _exit(2);
        }
        // _exit ends the child at once, without running the test framework's or the fixture's
        // clean-up, which would delete the folder the parent is still using.
        _exit(fd >= 0 ? 0 : 1);
    }
    for (int i = 0; i < kLines; ++i)
        LogFormat(1, KvString(L"parent"), L"line %d", i);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::map<std::string, int> seen;
    const std::regex form(R"(\d{7,}: \d+: General: (parent|child): (first|line \d+))");
    for (const std::string& line : SplitLines(ReadBytes(m_logPath)))
    {
        std::smatch m;
        // The expression must match the whole line, so two lines mixed into each other or a line
        // cut short fails here.
        ASSERT_TRUE(std::regex_match(line, m, form)) << line;
        ++seen[m[1].str() + " " + m[2].str()];
    }
    // Each side writes 2000 lines and the parent one more before them, 4001 different texts. The
    // loop below makes sure that none of them was written twice.
    EXPECT_EQ(seen.size(), size_t(2 * kLines + 1));
    for (const auto& item : seen)
        EXPECT_EQ(item.second, 1) << item.first;
}

TEST_F(LogTest, NoHeaderWithoutProductOrForANonEmptyFile)
{
    FileManager();
    Log(1, L"f", L"one");
    std::vector<std::string> lines = SplitLines(ReadBytes(m_logPath));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(": General: f: one"), std::string::npos);

    // The data folder moves to a folder whose log already has lines: the
    // manager appends there without a header.
    m_viewer.product = true;
    std::string other = m_home + "/other";
    ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((other + "/.tavrin").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((other + "/.tavrin/Generic").c_str(), 0700), 0);
    WriteBytes(other + "/.tavrin/Generic/Log.txt", "kept\r\n");
    setenv("HOME", other.c_str(), 1);
    // The manager goes on using its old folder until the settings are read again. SetSettings
    // causes that, and the next line goes to the log under the new HOME.
    Manager().SetSettings(0x7fffffff, false, true);
    Log(1, L"f", L"two");
    lines = SplitLines(ReadBytes(other + "/.tavrin/Generic/Log.txt"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "kept");
    EXPECT_NE(lines[1].find(": General: f: two"), std::string::npos);
}

TEST_F(LogTest, MaskDecidesTheFileNotTheCustomOutputs)
{
    m_settings.values[L"Type"] = 1;
    FileManager();
    Capture capture;
    Manager().AddCustomOutput(&capture);
    Log(2, L"f", L"outside mask");
    // Type 3 shares bit 1 with the mask and is written to the file, although it has no name of its
    // own and appears as "Unknown". Type 2 shares no bit and reaches just the custom output.
    Log(3, L"f", L"bit one of three");
    Log(1, L"f", L"general");
    Manager().RemoveCustomOutput(&capture);

    ASSERT_EQ(capture.lines.size(), 3u);
    EXPECT_EQ(capture.lines[0].first, 2);
    std::string text = ReadBytes(m_logPath);
    EXPECT_EQ(text.find("outside mask"), std::string::npos);
    EXPECT_NE(text.find(": Unknown: f: bit one of three\r\n"), std::string::npos);
    EXPECT_NE(text.find(": General: f: general\r\n"), std::string::npos);
    // Every line in the file is whole and also went to the output.
    EXPECT_EQ(SplitLines(text).size(), 2u);
}

TEST_F(LogTest, FirstLineOfARunMovesTheLastRunsLogAside)
{
    ASSERT_EQ(system(("mkdir -p '" + m_folder + "'").c_str()), 0);
    WriteBytes(m_logPath, "last run\r\n");
    WriteBytes(m_previousPath, "run before\r\n");

    // A manager that writes nothing leaves both files alone.
    Manager();
    m_manager.reset();
    EXPECT_EQ(ReadBytes(m_logPath), "last run\r\n");

    FileManager();
    // The move happens with the first line and not when the manager is made. The older "run
    // before" text is replaced, so one previous log is kept. The second line must not move the
    // file again.
    Log(1, L"f", L"this run");
    Log(1, L"f", L"still this run");
    EXPECT_EQ(ReadBytes(m_previousPath), "last run\r\n");
    std::vector<std::string> lines = SplitLines(ReadBytes(m_logPath));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("this run"), std::string::npos);
    EXPECT_NE(lines[1].find("still this run"), std::string::npos);

    // The next run moves this one aside in turn.
    m_manager.reset();
    // The two lines of the run before must now be in the previous log and the new line alone in
    // the current one.
    FileManager();
    Log(1, L"f", L"third run");
    EXPECT_EQ(SplitLines(ReadBytes(m_previousPath)).size(), 2u);
    EXPECT_EQ(SplitLines(ReadBytes(m_logPath)).size(), 1u);
}

TEST_F(LogTest, LogFileIsTheOwnersAndNeverALink)
{
    ASSERT_EQ(system(("mkdir -p '" + m_folder + "'").c_str()), 0);
    struct Case
    {
        const char* what;
        const char* link; // what Log.txt points at; null: no link
        bool targetExists;
    } cases[] = {
        {"a link to another file", "victim", true},
        {"a dangling link", "victim", false},
        {"no file yet", nullptr, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The manager of the case before is dropped first, so it can't hold its log open or count
        // its rotation as done while the files for this case are laid out.
        m_manager.reset();
        unlink(m_logPath.c_str());
        const std::string target = m_home + "/" + (c.link ? c.link : "none");
        unlink(target.c_str());
        if (c.targetExists)
            WriteBytes(target, "someone else's\n");
        // The last run's log is moved aside first: with that done and file
        // output still off, the link is planted before the first open.
        m_settings.values[L"File"] = 0;
        // This uses up the one move or delete that comes before a run's first line. Otherwise that
        // step would take the planted link away and the open would never meet it.
        ASSERT_TRUE(Manager().StartLogging(false));
        if (c.link)
        {
            ASSERT_EQ(symlink(target.c_str(), m_logPath.c_str()), 0);
        }
        Manager().SetSettings(0x7fffffff, false, true);
        Log(1, L"f", L"a line");

        struct stat st;
        // lstat looks at the link itself. stat would follow it, describe the target instead, and
        // fail on the dangling link.
        ASSERT_EQ(lstat(m_logPath.c_str(), &st), 0);
        if (c.link)
        {
            // With a link in place the line is lost: the link stays, an existing target keeps its
            // content and a missing one is not created.
            EXPECT_TRUE(S_ISLNK(st.st_mode));
            EXPECT_EQ(Exists(target), c.targetExists) << "the link's target was created";
            if (c.targetExists)
            {
                EXPECT_EQ(ReadBytes(target), "someone else's\n") << "the link's target was written";
            }
            continue;
        }
        EXPECT_TRUE(S_ISREG(st.st_mode));
        // The log is readable and writable for its owner alone, since it can hold file names and
        // other details of the user's work.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_NE(ReadBytes(m_logPath).find("a line"), std::string::npos);
    }
}

TEST_F(LogTest, StartLoggingRotatesOrDeletesAndRestartsTheClock)
{
    ASSERT_EQ(system(("mkdir -p '" + m_folder + "'").c_str()), 0);
    const std::string crash = m_folder + "Crash.dmp", previousCrash = m_folder + "Previous Crash.dmp";

    WriteBytes(m_logPath, "log\r\n");
    WriteBytes(m_previousPath, "previous\r\n");
    WriteBytes(crash, "crash");
    WriteBytes(previousCrash, "previous crash");
    Manager();
    // With false the old files are deleted, not moved: the log and the crash file, each with its
    // previous copy. File output is off, so no start line creates a new log.
    EXPECT_TRUE(Manager().StartLogging(false));
    EXPECT_FALSE(Exists(m_logPath));
    EXPECT_FALSE(Exists(m_previousPath));
    EXPECT_FALSE(Exists(crash));
    EXPECT_FALSE(Exists(previousCrash));

    WriteBytes(m_logPath, "log\r\n");
    WriteBytes(crash, "crash");
    Manager().SetSettings(0x7fffffff, false, true);
    Capture capture;
    Manager().AddCustomOutput(&capture);
    // With true the current log and crash file become the previous ones, and a start line is
    // logged to the file and the custom outputs.
    EXPECT_TRUE(Manager().StartLogging(true));
    Manager().RemoveCustomOutput(&capture);
    EXPECT_EQ(ReadBytes(m_previousPath), "log\r\n");
    EXPECT_EQ(ReadBytes(previousCrash), "crash");
    EXPECT_FALSE(Exists(crash));

    ASSERT_EQ(capture.lines.size(), 1u);
    const std::wstring& line = capture.lines[0].second;
    // The stamp counts from StartLogging and not from the making of the manager, so the start line
    // has a small one.
    EXPECT_LT(std::stoll(line.substr(0, 7)), 1000);
    EXPECT_EQ(line.substr(7), L": " + ThreadText() +
                                  L": General: Starting logging: Date: 12/31/2024 11:59:00 PM\r\n");
    // The start line opened a new log file; no second rotation follows.
    std::vector<std::string> lines = SplitLines(ReadBytes(m_logPath));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Starting logging"), std::string::npos);
    EXPECT_EQ(ReadBytes(m_previousPath), "log\r\n");
}

// The fixture replaces the date hook with a fixed text, so the default is called here directly. A
// colon in the result shows that it holds a time and not just a date.
TEST_F(LogTest, DefaultDateTextCarriesTheTime)
{
    KvString text = CLogManager::GetDefaultHooks().getDateText();
    EXPECT_FALSE(text.IsEmpty());
    EXPECT_NE(text.Find(L':'), -1) << text.GetString();
}

TEST_F(LogTest, StartLoggingFailsWhenTheLogCannotMove)
{
    // A folder in the way of "Previous Log.txt": neither deleted nor replaced.
    ASSERT_EQ(system(("mkdir -p '" + m_previousPath + "/inside'").c_str()), 0);
    WriteBytes(m_logPath, "log\r\n");
    WriteBytes(m_folder + "Crash.dmp", "crash");
    Manager().SetSettings(0x7fffffff, false, true);
    Capture capture;
    Manager().AddCustomOutput(&capture);
    // The folder in the way is not empty, so it can be neither removed as a file nor replaced by a
    // rename. The call gives up at the log, before it reaches the crash files or writes the start
    // line.
    EXPECT_FALSE(Manager().StartLogging(true));
    Manager().RemoveCustomOutput(&capture);
    // No start line, and the crash files are left alone.
    EXPECT_TRUE(capture.lines.empty());
    EXPECT_EQ(ReadBytes(m_logPath), "log\r\n");
    EXPECT_EQ(ReadBytes(m_folder + "Crash.dmp"), "crash");
}

// ---------------------------------------------------------------------------
// Custom outputs

TEST_F(LogTest, CustomOutputsInOrderAndRemoval)
{
    Capture first, second;
    EXPECT_TRUE(Manager().AddCustomOutput(&first));
    EXPECT_TRUE(Manager().AddCustomOutput(&second));
    // Adding an output twice is allowed and makes it hear each line twice. A single removal then
    // takes out both entries, which is why the second removal reports false.
    EXPECT_TRUE(Manager().AddCustomOutput(&first));
    Log(1, L"f", L"m");
    EXPECT_EQ(first.lines.size(), 2u);
    EXPECT_EQ(second.lines.size(), 1u);

    EXPECT_TRUE(Manager().RemoveCustomOutput(&first));
    EXPECT_FALSE(Manager().RemoveCustomOutput(&first));
    Log(1, L"f", L"m");
    EXPECT_EQ(first.lines.size(), 2u);
    EXPECT_EQ(second.lines.size(), 2u);
    EXPECT_TRUE(Manager().RemoveCustomOutput(&second));
    Capture never;
    EXPECT_FALSE(Manager().RemoveCustomOutput(&never));
}

// An output that logs from inside its call would recurse for ever.
class EchoOutput : public ILogManagerCustomOutput
{
public:
    CLogManager* manager = nullptr;
    int calls = 0;
    void OnLogLine(int, const wchar_t*, int) override
    {
        ++calls;
        // This call arrives while the manager is still handing out a line. It is dropped, so the
        // count stays at 1 and neither endless recursion nor a deadlock follows.
        manager->Log(1, L"echo", L"again", nullptr, 0);
    }
};

TEST_F(LogTest, LinesLoggedFromAnOutputAreDropped)
{
    EchoOutput echo;
    echo.manager = &Manager();
    Manager().AddCustomOutput(&echo);
    Log(1, L"f", L"m");
    Manager().RemoveCustomOutput(&echo);
    EXPECT_EQ(echo.calls, 1);
}

// ---------------------------------------------------------------------------
// The viewer

TEST_F(LogTest, ViewLogMissingLargeAndNormalFiles)
{
    Manager();
    // ViewLog returns true even when there is nothing to show, and also when the user declines
    // further down, so its result doesn't say that a file was opened.
    EXPECT_TRUE(Manager().ViewLog(false));
    ASSERT_EQ(m_viewer.messages.size(), 1u);
    EXPECT_EQ(m_viewer.messages[0], L"The log file is currently empty.|Information");
    EXPECT_TRUE(m_viewer.opened.empty());

    // Exactly 1 MiB opens without a question.
    WriteBytes(m_logPath, std::string(1048576, 'x'));
    EXPECT_TRUE(Manager().ViewLog(false));
    EXPECT_TRUE(m_viewer.questions.empty());
    ASSERT_EQ(m_viewer.opened.size(), 1u);
    EXPECT_EQ(m_viewer.opened[0], std::wstring(KvString::FromUTF8(m_logPath.c_str()).GetString()));

    // The limit is one MiB, 1048576 bytes, and just a larger file brings up the question. With the
    // answer 7 the count of opened files stays at 1.
    WriteBytes(m_previousPath, std::string(2 * 1048576, 'x'));
    m_viewer.answer = 7;
    EXPECT_TRUE(Manager().ViewLog(true));
    ASSERT_EQ(m_viewer.questions.size(), 1u);
    EXPECT_EQ(m_viewer.questions[0], L"The current log file is large, and could take a while to open.\r\n\r\n"
                                     L"Are you sure you want to continue?|Confirm View Large Log");
    EXPECT_EQ(m_viewer.opened.size(), 1u);

    m_viewer.answer = 6;
    EXPECT_TRUE(Manager().ViewLog(true));
    ASSERT_EQ(m_viewer.opened.size(), 2u);
    EXPECT_EQ(m_viewer.opened[1], std::wstring(KvString::FromUTF8(m_previousPath.c_str()).GetString()));
}

// The default viewer hands the log to the desktop handler; a log whose
// content is a script is never run.
TEST_F(LogTest, ViewLogOpensWithTheDesktopHandlerNeverRunsTheFile)
{
    KvLogManagerHooks hooks = CLogManager::GetDefaultHooks();
    EXPECT_EQ(hooks.openFile, &KvOpenFile);
    CLogManager::SetHooks(hooks);

    const std::string bin = m_home + "/bin", record = m_home + "/opened.txt", ran = m_home + "/ran";
    ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
    WriteBytes(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + record + "'\n");
    chmod((bin + "/xdg-open").c_str(), 0700);
    const char* path = getenv("PATH");
    std::string oldPath = path ? path : "";
    setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);

    ASSERT_EQ(system(("mkdir -p '" + m_folder + "'").c_str()), 0);
    // The log is made an executable script on purpose. If it were run instead of handed over, it
    // would create the "ran" file that is checked at the end.
    WriteBytes(m_logPath, "#!/bin/sh\ntouch '" + ran + "'\n");
    chmod(m_logPath.c_str(), 0700);
    Manager().ViewLog(false);
    setenv("PATH", oldPath.c_str(), 1);

    // Exactly one argument arrives, the full path of the log. The record is read right after
    // ViewLog returns, so the opener must have finished by then.
    EXPECT_EQ(ReadBytes(record), "1\n" + m_logPath + "\n");
    EXPECT_FALSE(Exists(ran));
}

// ---------------------------------------------------------------------------
// Front-end

TEST_F(LogTest, FrontEndFindsTheManagerOfThisModule)
{
    EXPECT_EQ(KvGetLogManager(), nullptr);
    Manager();
    // The front-end finds a manager as soon as one is made, without registering it, and gets null
    // again once it is destroyed. Code that keeps the pointer past that point would hold a dead
    // object.
    EXPECT_EQ(KvGetLogManager(), &Manager());
    EXPECT_EQ(CLogManager::GetCurrent(), &Manager());
    m_manager.reset();
    EXPECT_EQ(KvGetLogManager(), nullptr);
}

TEST_F(LogTest, ScopeStartFinishAndResult)
{
    Manager();
    // The item collects lines while it is alive, so it has to exist before the scopes it should
    // hear. The scopes stand in their own blocks because the finish line comes when the block
    // ends.
    CLogToStringItem item(0x7fffffff);
    {
        CLogScope scope(1, L"CQuorvaneDownloader::InitInstance");
        scope.Log(L"inside %d");
    }
    {
        CLogScope scope(16, "CStore::Login", true);
        scope.SetResult(0);
    }
    {
        // With false as the last argument the scope leaves out its start and finish lines, so the
        // result 5 appears nowhere. Messages logged through it still come out.
        CLogScope scope(1, L"Quiet::Run", false);
        scope.Log(L"still logged");
        scope.SetResult(5);
    }
    {
        CLogScope scope(1, L"Neg::Run");
        scope.SetResult(-3);
    }
    const KvStringArray& lines = item.GetLines();
    // The four scopes give three, two, one and two lines.
    ASSERT_EQ(lines.GetCount(), 8);
    std::vector<std::wstring> rest;
    const std::wregex elapsed(L"\\([0-9]+ ms\\)");
    for (int i = 0; i < lines.GetCount(); ++i)
    {
        std::wstring l = lines[i].GetString();
        // The search starts at 9, just past a seven-digit stamp and its ": ", and so finds the end
        // of the thread number. What follows starts with the type name. The elapsed time varies
        // and is replaced by a fixed text.
        rest.push_back(std::regex_replace(l.substr(l.find(L": ", 9) + 2), elapsed, L"(N ms)"));
    }
    EXPECT_EQ(rest[0], L"General: CQuorvaneDownloader::InitInstance: Start\r\n");
    EXPECT_EQ(rest[1], L"General: CQuorvaneDownloader::InitInstance: inside %d\r\n");
    EXPECT_EQ(rest[2], L"General: CQuorvaneDownloader::InitInstance: Finish (N ms)\r\n");
    EXPECT_EQ(rest[3], L"Store: CStore::Login: Start\r\n");
    EXPECT_EQ(rest[4], L"Store: CStore::Login: Finish (result: 0) (N ms)\r\n");
    EXPECT_EQ(rest[5], L"General: Quiet::Run: still logged\r\n");
    EXPECT_EQ(rest[6], L"General: Neg::Run: Start\r\n");
    EXPECT_EQ(rest[7], L"General: Neg::Run: Finish (result: -3) (N ms)\r\n");
}

TEST_F(LogTest, ScopeFinishReportsElapsedTime)
{
    Manager();
    CLogToStringItem item(1);
    {
        CLogScope scope(1, L"Slow::Run");
        Sleep(30);
        EXPECT_GE(scope.GetElapsedMs(), 30);
    }
    ASSERT_EQ(item.GetLines().GetCount(), 2);
    std::wstring finish = item.GetLines()[1].GetString();
    size_t at = finish.find(L"Finish (");
    ASSERT_NE(at, std::wstring::npos);
    // "Finish (" is eight characters long, so the number starts there, and stoi stops at the space
    // before "ms".
    EXPECT_GE(std::stoi(finish.substr(at + 8)), 30);
    EXPECT_EQ(finish.substr(finish.size() - 6), L" ms)\r\n");
}

TEST_F(LogTest, FormattedFrontEndCalls)
{
    Manager();
    CLogToStringItem item(0x7fffffff);
    // The formatted calls take their arguments directly and of different kinds: a KvString, wide
    // and 8-bit text, whole numbers beyond 32 bits and a double. Plain Log and LogA calls leave
    // placeholders alone, as "narrow %s" shows.
    KvString program(L"/usr/bin/x");
    LogFormat(1, KvString(L"RunProgram"), L"Filename: %s / Parameters: %s", program, L"-v");
    LogFormatIf(false, 1, KvString(L"RunProgram"), L"never");
    LogFormatIf(true, 2, KvString(L"Skin::Load"), L"%d of %d", 3, 4);
    CLogScope scope(8, L"Reader::Open", false);
    scope.LogFormat4(L"%s: %d", L"size", 10);
    scope.LogFormatA4("%s at %d", L"seek", (long long)5000000000LL);
    scope.LogFormatIf(false, L"never");
    scope.LogFormatIf(true, L"%.1f", 2.5);
    scope.LogA("narrow %s");

    const KvStringArray& lines = item.GetLines();
    // Six of the eight calls arrive: both with a false condition are left out, and the quiet scope
    // adds no start line.
    ASSERT_EQ(lines.GetCount(), 6);
    auto tail = [&](int i) {
        std::wstring l = lines[i].GetString();
        return l.substr(l.find(L": ", 9) + 2);
    };
    EXPECT_EQ(tail(0), L"General: RunProgram: Filename: /usr/bin/x / Parameters: -v\r\n");
    EXPECT_EQ(tail(1), L"Skinning: Skin::Load: 3 of 4\r\n");
    EXPECT_EQ(tail(2), L"Reader: Reader::Open: size: 10\r\n");
    EXPECT_EQ(tail(3), L"Reader: Reader::Open: seek at 5000000000\r\n");
    EXPECT_EQ(tail(4), L"Reader: Reader::Open: 2.5\r\n");
    EXPECT_EQ(tail(5), L"Reader: Reader::Open: narrow %s\r\n");
}

TEST_F(LogTest, StringItemKeepsTypesOfItsMaskEvenOutsideTheFileMask)
{
    m_settings.values[L"Type"] = 2;
    FileManager();
    // The item's mask and the file's mask work separately. Type 3 shares a bit with each and goes
    // to both, type 1 reaches just the item, and type 2 just the file.
    CLogToStringItem item(1);
    Log(1, L"f", L"one");
    Log(3, L"f", L"three");
    Log(2, L"f", L"two");
    ASSERT_EQ(item.GetLines().GetCount(), 2);
    EXPECT_NE(std::wstring(item.GetLines()[0].GetString()).find(L"General: f: one\r\n"), std::wstring::npos);
    EXPECT_NE(std::wstring(item.GetLines()[1].GetString()).find(L"Unknown: f: three\r\n"), std::wstring::npos);
    std::string text = ReadBytes(m_logPath);
    EXPECT_EQ(text.find(": one"), std::string::npos);
    EXPECT_NE(text.find(": three"), std::string::npos);
    EXPECT_NE(text.find(": two"), std::string::npos);
}

TEST_F(LogTest, WithoutAManagerTheFrontEndDoesNothing)
{
    // No manager alive and no tool library loaded.
    ASSERT_EQ(KvGetLogManager(), nullptr);
    // The item, the scope and the free function must all work without a manager: lines vanish, but
    // the elapsed time is still measured.
    CLogToStringItem item(0x7fffffff);
    {
        CLogScope scope(1, L"Alone::Run");
        scope.Log(L"nowhere");
        LogFormat(1, KvString(L"free"), L"%d", 1);
        EXPECT_GE(scope.GetElapsedMs(), 0);
    }
    EXPECT_EQ(item.GetLines().GetCount(), 0);

    // A provider overrides the lookup, and may answer none.
    Manager();
    // The provider is shared by the whole process, so the old one is kept and put back. Otherwise
    // later tests would find no manager through the front-end.
    KvLogManagerProvider old = KvSetLogManagerProvider([]() -> ILogManager* { return nullptr; });
    EXPECT_EQ(KvGetLogManager(), nullptr);
    KvSetLogManagerProvider(old);
    EXPECT_EQ(KvGetLogManager(), &Manager());
}

TEST_F(LogTest, SystemServicesLogThroughTheManager)
{
    FileManager();
    CLogToStringItem item(1);
    // System code logs through its own function, which fills in the arguments itself and uses the
    // type General. That is why an item with mask 1 hears the line and the log file gets it too.
    KvSysLog(L"KvFileSystem::CopyFile", L"copied %d files to %ls", 2, L"/tmp/x");
    ASSERT_EQ(item.GetLines().GetCount(), 1);
    std::wstring line = item.GetLines()[0].GetString();
    EXPECT_EQ(line.substr(line.find(L": ", 9) + 2), L"General: KvFileSystem::CopyFile: copied 2 files to /tmp/x\r\n");
    EXPECT_NE(ReadBytes(m_logPath).find("KvFileSystem::CopyFile: copied 2 files"), std::string::npos);
}

} // namespace
