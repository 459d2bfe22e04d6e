#include "system/KvSysLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Entry
{
    int type;
    std::wstring function;
    std::wstring message;
};
std::vector<Entry> g_entries;

void Capture(int type, const wchar_t* function, const wchar_t* message)
{
    g_entries.push_back({type, function, message});
}

class SysLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_entries.clear();
        m_previous = KvSetSysLogSink(Capture);
    }
    void TearDown() override { KvSetSysLogSink(m_previous); }
    KvSysLogSink m_previous = nullptr;
};

TEST_F(SysLogTest, FormatsAndPassesTypeFunctionAndMessage)
{
    EXPECT_EQ(KvGetSysLogSink(), &Capture);
    KvSysLog(L"KvFile::Open", L"Error %d opening %ls (%s)", 13, L"/tmp/\u00e9\U0001F3B5", "narrow");
    KvSysLogType(64, L"Other", L"plain");
    KvSysLogText(2, nullptr, L"as is %d");
    ASSERT_EQ(g_entries.size(), 3u);
    EXPECT_EQ(g_entries[0].type, KV_SYSLOG_GENERAL);
    EXPECT_EQ(g_entries[0].function, L"KvFile::Open");
    EXPECT_EQ(g_entries[0].message, L"Error 13 opening /tmp/\u00e9\U0001F3B5 (narrow)");
    EXPECT_EQ(g_entries[1].type, 64);
    EXPECT_EQ(g_entries[1].message, L"plain");
    EXPECT_EQ(g_entries[2].function, L"");
    EXPECT_EQ(g_entries[2].message, L"as is %d");
}

TEST_F(SysLogTest, LongMessagesAreCutNotOverrun)
{
    const std::wstring longText(10000, L'x');
    KvSysLog(L"F", L"%ls", longText.c_str());
    ASSERT_EQ(g_entries.size(), 1u);
    EXPECT_LE(g_entries[0].message.size(), 4096u);
    EXPECT_GE(g_entries[0].message.size(), 4000u);
    EXPECT_EQ(g_entries[0].message.find_first_not_of(L'x'), std::wstring::npos);
}

TEST_F(SysLogTest, NullSinkRestoresTheDefault)
{
    EXPECT_EQ(KvSetSysLogSink(nullptr), &Capture);
    EXPECT_EQ(KvGetSysLogSink(), nullptr);
    KvSysLog(L"F", L"dropped");
    KvSysLog(L"F", nullptr);
    EXPECT_TRUE(g_entries.empty());
    KvSetSysLogSink(Capture);
}

} // namespace
