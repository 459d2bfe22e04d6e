// The system-information record: the platform version from a release text,
// the running system's, and a record a test sets.
#include "system/KvSystemInformation.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

TEST(SystemInformationTest, PlatformVersionFromReleaseTexts)
{
    const struct
    {
        const char* release;
        int32_t version;
    } cases[] = {
        {"6.1.0-18-amd64", 6001}, {"5.10.209", 5010}, {"1.8", 1008},  {"1.999", 1999}, {"2.0.40", 2000},
        {"6", 0},                 {".1", 0},          {"6.x", 0},     {"", 0},         {"abc", 0},
        {"3.1000", 0},            {"99999999.1", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.version, ParsePlatformVersion(c.release)) << c.release;
    EXPECT_EQ(0, ParsePlatformVersion(nullptr));
}

TEST(SystemInformationTest, TheRecordIsTheRunningSystemsUnlessATestSetsOne)
{
    struct utsname names;
    ASSERT_EQ(0, uname(&names));
    EXPECT_EQ(ParsePlatformVersion(names.release), GetSystemInformationRecord().platformVersion);
    EXPECT_GT(GetSystemInformationRecord().platformVersion, 2000);  // any kernel this program runs on

    SystemInformationRecord record;
    record.platformVersion = 1500;
    SetSystemInformationRecordForTesting(&record);
    EXPECT_EQ(1500, GetSystemInformationRecord().platformVersion);
    SetSystemInformationRecordForTesting(nullptr);
    EXPECT_EQ(ParsePlatformVersion(names.release), GetSystemInformationRecord().platformVersion);
}
