// The ICY stream reader over in-memory streams: metadata blocks stripped from
// the audio whatever the read sizes, titles and their history, the in-stream
// header, seeks that restore the count and the title, damaged blocks and a
// slipped grid after which the audio continues exactly, pass-through, and raw
// offsets past 4 GiB.
#include "plugins/mp4/CIcyReader.h"
#include "IcyTestStreams.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace icytest;

const std::map<std::wstring, std::wstring> Interval16000 = {{L"icy-metaint", L"16000"}};

// Everything the reader delivers, in reads of chunk bytes.
std::string ReadAll(IKvReader& reader, int chunk)
{
    std::string out;
    std::string buffer(size_t(chunk), '\0');
    while (true)
    {
        const int got = reader.Read(&buffer[0], chunk);
        if (got <= 0)
            break;
        out.append(buffer, 0, size_t(got));
    }
    return out;
}

std::string ReadCount(IKvReader& reader, size_t count)
{
    std::string out(count, '\0');
    size_t done = 0;
    while (done < count)
    {
        const int got = reader.Read(&out[done], int(count - done));
        if (got <= 0)
            break;
        done += size_t(got);
    }
    out.resize(done);
    return out;
}

std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

std::string Title(const CIcyReader& icy)
{
    const KvString& t = icy.GetTitle();
    return std::string(t.GetString(), t.GetString() + t.GetLength());
}

TEST(IcyReader, ResponseHeaderIntervalStripsEveryBlock)
{
    const std::string audio = Audio(16000 * 7 + 1234);
    const Stream s = MakeStream(audio, 16000);
    // Read sizes below, at and across the interval; one inner reader that
    // hands out little at a time as a network reader does.
    for (int chunk : {1, 999, 16000, 16001, 40000, 1 << 20})
    {
        for (int maxRead : {0, 777})
        {
            MemoryReader* inner = new MemoryReader(s.raw, Interval16000);
            inner->maxRead = maxRead;
            CIcyReader icy(inner, true);
            EXPECT_EQ(icy.GetMetaInterval(), 16000);
            EXPECT_EQ(icy.GetHeaderLength(), 0);
            const std::string got = ReadAll(icy, chunk);
            EXPECT_TRUE(got == audio) << "reads of " << chunk << ", inner reads of " << maxRead << ": " << got.size()
                                      << " bytes";
            EXPECT_EQ(icy.Tell(), int64_t(s.raw.size()));
        }
    }
}

TEST(IcyReader, TitlesFromTheBlocks)
{
    const std::string audio = Audio(16000 * 6);
    const std::string longTitle = std::string(150, 'a') + std::string(150, 'b');
    const Stream s = MakeStream(audio, 16000,
                                {{0, Block("StreamTitle='Artist - Song';StreamUrl='';")},
                                 {2, Block("StreamTitle='" + longTitle + "';")},
                                 {3, Block("StreamTitle='never closed")}});
    MemoryReader* inner = new MemoryReader(s.raw, {{L"icy-metaint", L"16000"}, {L"icy-name", L"Radio X"}});
    CIcyReader icy(inner, true);
    EXPECT_EQ(Title(icy), "Radio X") << "the station until a title comes";
    struct Step
    {
        size_t audioBytes; // read up to here (just past block i's audio)
        std::string title;
    } steps[] = {
        {16000, "Radio X"},
        {16001, "Artist - Song"},
        {32001, "Artist - Song"}, // an empty block keeps it
        {48001, longTitle.substr(0, 255)},
        {64001, ""}, // an opening quote without its end
        {96000, ""},
    };
    size_t done = 0;
    for (const Step& step : steps)
    {
        EXPECT_TRUE(ReadCount(icy, step.audioBytes - done) == audio.substr(done, step.audioBytes - done));
        done = step.audioBytes;
        EXPECT_EQ(Title(icy), step.title) << "after " << done << " audio bytes";
    }
    ASSERT_EQ(icy.GetTitleHistory().GetCount(), 2);
    EXPECT_TRUE(icy.GetTitleHistory()[0] == L"Artist - Song");
    EXPECT_EQ(icy.GetTitleHistory()[1].GetLength(), 255);
}

TEST(IcyReader, InStreamHeader)
{
    struct Case
    {
        const char* what;
        std::string header;
        std::string title;
        std::string artist;
        int interval;
    } cases[] = {
        {"CR LF lines", "ICY 200 OK\r\nicy-name:Radio X\r\nicy-metaint:8192\r\n\r\n", "Radio X", "", 8192},
        {"LF lines", "ICY 200 OK\nicy-metaint: 8192 \nicy-name: Radio X\n\n", "Radio X", "", 8192},
        {"song and artist lines", "Song-Name:Tune\r\nicy-name:Radio X\r\nArtist-Name:Band\r\nicy-metaint:8192\r\n\r\n",
         "Tune", "Band", 8192},
        {"a name but no interval", "icy-name:Radio X\r\n\r\n", "Radio X", "", 0},
    };
    for (const Case& c : cases)
    {
        const std::string audio = Audio(8192 * 3 + 100, 7);
        const Stream s = MakeStream(audio, 8192, {{1, Block("StreamTitle='Now';")}});
        const std::string raw = c.interval ? c.header + s.raw : c.header + audio;
        CIcyReader icy(new MemoryReader(raw), true);
        EXPECT_EQ(Title(icy), c.title) << c.what;
        EXPECT_TRUE(icy.GetArtist() == Wide(c.artist).c_str()) << c.what;
        EXPECT_EQ(icy.GetMetaInterval(), c.interval) << c.what;
        EXPECT_EQ(icy.GetHeaderLength(), int64_t(c.header.size())) << c.what;
        EXPECT_EQ(icy.Tell(), 0) << c.what << ": the probe seeks back";
        // The header comes first, counted before the first block; the MP4
        // source seeks past it.
        EXPECT_EQ(icy.Seek(icy.GetHeaderLength(), 0), icy.GetHeaderLength()) << c.what;
        const std::string got = ReadAll(icy, 5000);
        EXPECT_TRUE(got == audio) << c.what;
        EXPECT_EQ(Title(icy), c.interval ? "Now" : c.title) << c.what;
    }
}

TEST(IcyReader, WithoutMetadataEveryBytePassesThrough)
{
    const std::string bytes = Audio(50000, 3);
    CIcyReader icy(new MemoryReader(bytes), true);
    EXPECT_EQ(icy.GetMetaInterval(), 0);
    EXPECT_EQ(icy.GetHeaderLength(), 0);
    EXPECT_TRUE(ReadAll(icy, 4096) == bytes);
    EXPECT_EQ(icy.Seek(100, 0), 100);
    EXPECT_TRUE(ReadAll(icy, 4096) == bytes.substr(100));
}

TEST(IcyReader, SeeksRecountAndRestoreTheTitle)
{
    const std::string audio = Audio(16000 * 8 + 500, 11);
    const std::string firstBlock = Block("StreamTitle='First';"), secondBlock = Block("StreamTitle='Second';");
    const Stream s = MakeStream(audio, 16000, {{0, firstBlock}, {4, secondBlock}});
    CIcyReader icy(new MemoryReader(s.raw, Interval16000), true);
    ASSERT_TRUE(ReadAll(icy, 10000) == audio);
    EXPECT_EQ(Title(icy), "Second");

    // Raw offsets: inside the audio before the second title's block, on a
    // block's length byte, the start, and inside the audio after the second
    // title; the audio from there on is exact.
    struct Case
    {
        const char* what;
        int64_t raw;
        size_t audioIndex;
        std::string title;
    } cases[] = {
        {"audio after the first title", s.blockAt[0] + int64_t(firstBlock.size()) + 5000, 16000 + 5000, "First"},
        {"just before the second title's block", s.blockAt[4] - 1, 16000 * 5 - 1, "First"},
        {"on the second title's block", s.blockAt[4], 16000 * 5, "Second"},
        {"on an empty block", s.blockAt[2], 16000 * 3, "First"},
        {"the start", 0, 0, "First"},
        {"audio after the second title", s.blockAt[4] + int64_t(secondBlock.size()) + 10, 16000 * 5 + 10, "Second"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(icy.Seek(c.raw, 0), c.raw) << c.what;
        EXPECT_EQ(Title(icy), c.title) << c.what;
        EXPECT_TRUE(ReadAll(icy, 7000) == audio.substr(c.audioIndex)) << c.what;
    }
}

TEST(IcyReader, DamagedBlockIsSteppedOver)
{
    // Block 5 has the length of a block but bytes that are no text; it lies
    // on the grid that the blocks before prove, so it is a damaged block and
    // the audio continues exactly after it.
    std::string junk(32, '\0');
    for (size_t i = 0; i < junk.size(); ++i)
        junk[i] = char(0x80 + i);
    const std::string audio = Audio(16000 * 9, 5);
    const Stream s = MakeStream(audio, 16000,
                                {{1, Block("StreamTitle='Before';")}, {5, std::string(1, '\x02') + junk},
                                 {7, Block("StreamTitle='After';")}});
    // Also from a stream that cannot seek: no recovery, the block is
    // stepped over where it was read.
    struct Case
    {
        int maxRead;
        bool seekable;
    } cases[] = {{0, true}, {1000, true}, {0, false}};
    for (const Case& c : cases)
    {
        MemoryReader* inner = new MemoryReader(s.raw, Interval16000);
        inner->maxRead = c.maxRead;
        inner->seekable = c.seekable;
        CIcyReader icy(inner, true);
        EXPECT_TRUE(ReadCount(icy, 16000 * 6 + 10) == audio.substr(0, 16000 * 6 + 10)) << c.maxRead << c.seekable;
        EXPECT_EQ(Title(icy), "Before") << "a damaged block changes no title";
        EXPECT_TRUE(ReadAll(icy, 3000) == audio.substr(16000 * 6 + 10)) << c.maxRead << c.seekable;
        EXPECT_EQ(Title(icy), "After");
    }
}

TEST(IcyReader, ASeekPastTheGridFindsTheRealNextBlock)
{
    // Ahead of what was read the reader counts as if the blocks were empty;
    // block 3 carried a title, so the count puts a block 32 bytes early, into
    // the audio. That "block" reads as no text, the grid is rebuilt from the
    // blocks before it, and the audio from the seek on is exact.
    const std::string audio = Audio(16000 * 8, 9);
    const Stream s = MakeStream(audio, 16000, {{3, Block("StreamTitle='Wide';")}});
    CIcyReader icy(new MemoryReader(s.raw, Interval16000), true);
    ASSERT_TRUE(ReadCount(icy, 16000 * 4 + 100) == audio.substr(0, 16000 * 4 + 100));
    const int64_t target = s.blockAt[3] + 33 + 15000;
    EXPECT_EQ(icy.Seek(target, 0), target);
    EXPECT_TRUE(ReadAll(icy, 4000) == audio.substr(16000 * 4 + 15000));
}

TEST(IcyReader, PropertiesGoToTheInnerReader)
{
    MemoryReader* inner = new MemoryReader(std::string(), {{L"icy-metaint", L"16000"}, {L"icy-name", L"R"}});
    CIcyReader icy(inner, true);
    icy.SetProperties(L"a|1|b|2|c");
    auto get = [&](const wchar_t* name) {
        std::wstring text;
        if (wchar_t* block = icy.GetProperty(name))
        {
            text = block;
            SysFreeString(block);
            return text;
        }
        return std::wstring(L"(none)");
    };
    EXPECT_EQ(get(L"a"), L"1");
    EXPECT_EQ(get(L"B"), L"2") << "names compare ignoring case";
    EXPECT_EQ(get(L"c"), L"(none)") << "a last name without a value is ignored";
    icy.SetProperty(L"A", L"3");
    EXPECT_EQ(get(L"a"), L"3");
    EXPECT_EQ(get(L"ResponseHeader:icy-name"), L"R");
}

TEST(VBaseReader, ResolvePosition)
{
    MemoryReader reader(std::string(1000, 'x'));
    const int64_t most = INT64_MAX;
    struct Case
    {
        int64_t current, offset;
        int origin;
        int64_t expected;
    } cases[] = {
        {500, 20, 0, 20},       {500, -20, 0, 0},       {500, 20, 1, 520},    {500, -600, 1, 0},
        {500, most, 1, most},   {500, INT64_MIN, 1, 0}, {500, 100, 2, 900},   {500, -100, 2, 900},
        {500, 5000, 2, 0},      {500, INT64_MIN, 2, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reader.ResolvePosition(c.current, c.offset, c.origin), c.expected)
            << c.current << " " << c.offset << " " << c.origin;
}

TEST(IcyReader, RawOffsetsPast4GiB)
{
    // Blocks a mebibyte apart; the titles and a damaged block sit past
    // 4 GiB, where 32-bit offsets would have wrapped.
    const int64_t interval = 1 << 20;
    const int64_t first = (int64_t(1) << 32) / (interval + 1) + 2; // the first block past 4 GiB
    std::string junk(1, '\x03');
    for (int i = 0; i < 48; ++i)
        junk += char(0x90 + i);
    const std::map<int64_t, std::string> blocks = {{first, Block("StreamTitle='Late';")},
                                                   {first + 2, junk},
                                                   {first + 4, Block("StreamTitle='Later';")}};
    const int64_t length = (first + 8) * (interval + 1) + 200;
    SparseReader* inner = new SparseReader(interval, length, blocks, (first - 1) * (interval + 1));
    ASSERT_GT(inner->BlockAt(first), int64_t(1) << 32);
    CIcyReader icy(inner, true);

    // Through the stream to just past the second title.
    std::string buffer(size_t(interval), '\0');
    int64_t audioRead = 0;
    const int64_t stopAt = (first + 5) * interval + 10;
    while (audioRead < stopAt)
    {
        const int got = icy.Read(&buffer[0], int(std::min<int64_t>(interval, stopAt - audioRead)));
        ASSERT_GT(got, 0) << audioRead;
        if (audioRead >= (first - 1) * interval)
        {
            for (int i = 0; i < got; i += 997)
                ASSERT_EQ(buffer[size_t(i)], SparseReader::AudioAt(audioRead + i)) << audioRead + i;
        }
        audioRead += got;
    }
    EXPECT_EQ(Title(icy), "Later");
    ASSERT_EQ(icy.GetTitleHistory().GetCount(), 2);

    // Back to the audio between the two titles, past the damaged block.
    const int64_t between = inner->BlockAt(first + 3) + 1 + 1000;
    EXPECT_EQ(icy.Seek(between, 0), between);
    EXPECT_EQ(Title(icy), "Late");
    const std::string got = ReadCount(icy, 3 * size_t(interval));
    ASSERT_EQ(got.size(), 3 * size_t(interval));
    for (size_t i = 0; i < got.size(); i += 101)
        ASSERT_EQ(got[i], SparseReader::AudioAt((first + 4) * interval + 1000 + int64_t(i))) << i;
    EXPECT_EQ(Title(icy), "Later");
}

} // namespace
