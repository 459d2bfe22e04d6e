// The buffer fill from a reader and the named-property store that every
// reader shares.
#include "system/KvReaderIO.h"
#include "system/KvReaderProperties.h"

#include "common/KvMemoryReader.h"
#include "core/KvBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

namespace {

// A stream of unknown size, or one that hands out a few bytes per read.
class StreamReader : public kvtest::MemoryReader
{
public:
    StreamReader(const std::string& bytes, bool sizeKnown, int most)
        : kvtest::MemoryReader(bytes), m_sizeKnown(sizeKnown), m_most(most)
    {
    }
    int64_t GetSize() override { return m_sizeKnown ? kvtest::MemoryReader::GetSize() : -1; }
    int Read(void* buffer, int count) override { return kvtest::MemoryReader::Read(buffer, std::min(count, m_most)); }

private:
    bool m_sizeKnown;
    int m_most;
};

std::string Text(const KvBuffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.GetData()), size_t(buffer.GetLength()));
}

TEST(ReadFromStream, ReadsWhatIsLeftAndNeverAsksForMore)
{
    std::string bytes(3000000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    struct Case
    {
        const char* what;
        bool sizeKnown;
        int most;
        int64_t start, count;
        bool expected;
        int64_t length;
    } cases[] = {
        {"the rest", true, 1 << 30, 10, -1, true, 3000000 - 10},
        {"a part", true, 1 << 30, 10, 100, true, 100},
        {"more than is left", true, 1 << 30, 2999990, 5000, true, 10},
        {"a huge count", true, 1 << 30, 0, int64_t(1) << 40, true, 3000000},
        {"nothing asked", true, 1 << 30, 0, 0, false, 0},
        {"at the end", true, 1 << 30, 3000000, -1, false, 0},
        {"short reads", true, 333, 5, 2000000, true, 2000000},
        {"unknown size, a count", false, 1 << 30, 0, 2048, true, 2048},
        {"unknown size, no count", false, 1 << 30, 0, -1, false, 0},
        {"unknown size, past the end", false, 1000, 2999000, 5000, true, 1000},
    };
    for (const Case& c : cases)
    {
        StreamReader reader(bytes, c.sizeKnown, c.most);
        reader.Seek(c.start, 0);
        reader.ClearLogs();
        KvBuffer buffer;
        buffer.SetData("old", 3);
        EXPECT_EQ(KvReadFromStream(buffer, reader, c.count), c.expected) << c.what;
        EXPECT_EQ(buffer.GetLength(), c.length) << c.what;
        EXPECT_TRUE(Text(buffer) == bytes.substr(size_t(std::min<int64_t>(c.start, 3000000)), size_t(c.length)))
            << c.what;
        if (c.sizeKnown)
        {
            // The reads never ask beyond the size the reader gave.
            int64_t asked = 0;
            for (int n : reader.Reads())
                asked += n;
            EXPECT_LE(asked, int64_t(bytes.size()) - std::min<int64_t>(c.start, 3000000)) << c.what;
        }
    }
}

TEST(ReadFromStream, AClosedReaderGivesNothing)
{
    kvtest::MemoryReader reader("abc");
    reader.open = false;
    KvBuffer buffer;
    buffer.SetData("old", 3);
    EXPECT_FALSE(KvReadFromStream(buffer, reader, -1));
    EXPECT_TRUE(buffer.IsEmpty());
    EXPECT_TRUE(reader.Reads().empty());
}

// Records what SetPairs hands to SetProperty.
class PairRecorder : public kvtest::MemoryReader
{
public:
    void SetProperty(const wchar_t* name, const wchar_t* value) override { pairs.push_back({name, value}); }
    std::vector<std::pair<std::wstring, std::wstring>> pairs;
};

TEST(ReaderProperties, PairsAndLookups)
{
    struct Case
    {
        const wchar_t* text;
        std::vector<std::pair<std::wstring, std::wstring>> pairs;
    } cases[] = {
        {L"a|1|b|2", {{L"a", L"1"}, {L"b", L"2"}}},
        {L"a|1|b|2|c", {{L"a", L"1"}, {L"b", L"2"}}},
        {L"a||b|", {{L"a", L""}, {L"b", L""}}},
        {L"", {}},
        {L"lonely", {}},
    };
    for (const Case& c : cases)
    {
        PairRecorder recorder;
        KvReaderProperties::SetPairs(recorder, c.text);
        EXPECT_EQ(recorder.pairs, c.pairs) << std::string(c.text, c.text + wcslen(c.text));
    }
    PairRecorder none;
    KvReaderProperties::SetPairs(none, nullptr);
    EXPECT_TRUE(none.pairs.empty());

    KvReaderProperties properties;
    properties.Set(L"READ_ONLY", L"1");
    properties.Set(L"User_Agent", L"first");
    properties.Set(L"user_agent", L"second");
    properties.Set(L"Empty", nullptr);
    std::wstring value;
    EXPECT_TRUE(properties.IsOne(L"read_only"));
    EXPECT_TRUE(properties.Find(L"USER_AGENT", value));
    EXPECT_EQ(value, L"second") << "a later value replaces the earlier one whatever its case";
    EXPECT_TRUE(properties.Find(L"empty", value));
    EXPECT_TRUE(value.empty());
    EXPECT_FALSE(properties.Find(L"missing", value));
    EXPECT_FALSE(properties.IsOne(L"user_agent"));
}

} // namespace
