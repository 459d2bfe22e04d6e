// Write-behind buffers and the rings under them: blocks reach the sink whole
// and in order, the result is true only when every byte arrived.
#include "runtime/CFileBufferer.h"

#include "system/KvFile.h"

#include "common/KvStubReader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

std::vector<KvByte> Pattern(size_t n, uint32_t seed)
{
    std::vector<KvByte> v(n);
    uint32_t x = seed;
    for (size_t i = 0; i < n; ++i)
    {
        x = x * 1664525u + 1013904223u;
        v[i] = (KvByte)(x >> 24);
    }
    return v;
}

// A reader that keeps what it is given; it can be slow or short by one byte.
class MemorySink : public kvtest::StubReader
{
public:
    bool open = true;
    int delayMs = 0;
    int shortOnCall = -1; // that call takes one byte less

    bool OpenForWrite() override { return true; }
    int Write(const void* buffer, int count) override
    {
        if (delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        std::lock_guard<std::mutex> hold(mutex);
        int call = (int)blocks.size();
        int take = call == shortOnCall ? count - 1 : count;
        blocks.push_back(count);
        const KvByte* p = static_cast<const KvByte*>(buffer);
        data.insert(data.end(), p, p + take);
        return take;
    }
    int64_t GetSize() override { return (int64_t)data.size(); }
    int64_t Tell() override { return GetSize(); }
    bool IsOpen() override { return open; }

    size_t BlockCount()
    {
        std::lock_guard<std::mutex> hold(mutex);
        return blocks.size();
    }
    // Waits (at most 5 s) until the sink has had n writes.
    bool WaitForBlocks(size_t n)
    {
        for (int i = 0; i < 500; ++i)
        {
            if (BlockCount() >= n)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    std::mutex mutex;
    std::vector<int> blocks;
    std::vector<KvByte> data;
};

// Deleted by an owning bufferer; tells the test it went.
class CountedSink : public MemorySink
{
public:
    explicit CountedSink(int* deleted) : m_deleted(deleted) {}
    ~CountedSink() override { ++*m_deleted; }

private:
    int* m_deleted;
};

TEST(BuffererTest, SmallWriteArrivesAsOneBlockAtFinish)
{
    MemorySink sink;
    std::vector<KvByte> bytes = Pattern(100, 1);
    {
        CReaderBufferer bufferer(0, &sink, false);
        bufferer.Write(bytes.data(), 100);
        EXPECT_TRUE(FinishBufferer(&bufferer));
    }
    ASSERT_EQ(sink.blocks.size(), 1u);
    EXPECT_EQ(sink.blocks[0], 100);
    EXPECT_EQ(sink.data, bytes);
}

TEST(BuffererTest, FirstBlockGoesOnceMoreThan65535BytesWait)
{
    MemorySink sink;
    std::vector<KvByte> bytes = Pattern(70000, 2);
    CReaderBufferer bufferer(0, &sink, false);
    // 65 pieces leave 65000 bytes waiting: not enough to wake the thread.
    for (int i = 0; i < 65; ++i)
        bufferer.Write(bytes.data() + i * 1000, 1000);
    bufferer.Write(bytes.data() + 65000, 1000);
    ASSERT_TRUE(sink.WaitForBlocks(1));
    for (int i = 66; i < 70; ++i)
        bufferer.Write(bytes.data() + i * 1000, 1000);
    EXPECT_TRUE(FinishBufferer(&bufferer));
    ASSERT_EQ(sink.blocks.size(), 2u);
    EXPECT_EQ(sink.blocks[0], 66000);
    EXPECT_EQ(sink.blocks[1], 4000);
    EXPECT_EQ(sink.data, bytes);
}

TEST(BuffererTest, SeveralMegabytesThroughASlowSink)
{
    MemorySink sink;
    sink.delayMs = 3;
    std::vector<KvByte> bytes = Pattern(3 * 1048576 + 123, 3);
    CReaderBufferer bufferer(0, &sink, false);
    // More than the ring holds: the producer waits for room.
    bufferer.Write(bytes.data(), (int)bytes.size());
    EXPECT_TRUE(FinishBufferer(&bufferer));
    EXPECT_EQ(sink.data.size(), bytes.size());
    EXPECT_TRUE(sink.data == bytes);
    ASSERT_GE(sink.blocks.size(), 3u);
    for (size_t i = 0; i + 1 < sink.blocks.size(); ++i)
    {
        EXPECT_GT(sink.blocks[i], 0xFFFF) << i;
        EXPECT_LE(sink.blocks[i], 1048576) << i;
    }
}

TEST(BuffererTest, ManySmallPiecesArriveInOrder)
{
    MemorySink sink;
    std::vector<KvByte> bytes = Pattern(2 * 1048576, 4);
    CReaderBufferer bufferer(0, &sink, false);
    size_t at = 0;
    for (int piece = 1; at < bytes.size(); piece = piece % 5000 + 7)
    {
        int n = (int)std::min<size_t>((size_t)piece, bytes.size() - at);
        bufferer.Write(bytes.data() + at, n);
        at += (size_t)n;
    }
    EXPECT_TRUE(FinishBufferer(&bufferer));
    EXPECT_TRUE(sink.data == bytes);
}

TEST(BuffererTest, AShortSinkWriteMakesTheResultFalse)
{
    MemorySink sink;
    sink.shortOnCall = 0;
    std::vector<KvByte> bytes = Pattern(80000, 5);
    CReaderBufferer bufferer(0, &sink, false);
    bufferer.Write(bytes.data(), 70000);
    ASSERT_TRUE(sink.WaitForBlocks(1));
    bufferer.Write(bytes.data() + 70000, 10000);
    EXPECT_FALSE(FinishBufferer(&bufferer));
    // The later block still arrived.
    ASSERT_EQ(sink.blocks.size(), 2u);
    EXPECT_EQ(sink.blocks[1], 10000);
    EXPECT_EQ(sink.data.size(), 80000u - 1u);
}

TEST(BuffererTest, SinkNotOpenGivesFalseAndTheProducerNeverHangs)
{
    MemorySink sink;
    sink.open = false;
    std::vector<KvByte> bytes = Pattern(3 * 1048576, 6);
    CReaderBufferer bufferer(0, &sink, false);
    // The thread is gone: once the ring is full the rest is dropped.
    bufferer.Write(bytes.data(), (int)bytes.size());
    EXPECT_FALSE(FinishBufferer(&bufferer));
    EXPECT_TRUE(sink.blocks.empty());
}

TEST(BuffererTest, AHeldBuffererStillEndsAndDrainsWhenFinished)
{
    MemorySink sink;
    std::vector<KvByte> bytes = Pattern(200000, 7);
    CReaderBufferer bufferer(1, &sink, false);
    bufferer.Write(bytes.data(), (int)bytes.size());
    EXPECT_TRUE(FinishBufferer(&bufferer));
    EXPECT_TRUE(sink.data == bytes);
}

TEST(BuffererTest, OwnedReaderIsDeletedOnce)
{
    int deleted = 0;
    {
        CReaderBufferer bufferer(0, new CountedSink(&deleted), true);
        bufferer.Write("abc", 3);
        EXPECT_TRUE(FinishBufferer(&bufferer));
        EXPECT_EQ(deleted, 1);
    }
    EXPECT_EQ(deleted, 1);
    // Destroyed without FinishBufferer: the destructor stops and releases.
    {
        CReaderBufferer bufferer(0, new CountedSink(&deleted), true);
        bufferer.Write("abc", 3);
    }
    EXPECT_EQ(deleted, 2);
    EXPECT_FALSE(FinishBufferer(nullptr));
}

// A flush puts every byte written so far into the sink and the thread goes
// on taking more; held bufferers and small amounts (below the wake
// threshold) flush too. Its answer tells a failed sink write and a thread
// that has ended.
TEST(BuffererTest, FlushDeliversEverythingWrittenAndTheThreadGoesOn)
{
    for (int hold : {0, 1})
    {
        // A held bufferer moves nothing by itself: no more than the ring.
        const std::vector<KvByte> bytes = Pattern(hold ? 500000 : 3 * 1048576 + 99, 10);
        MemorySink sink;
        sink.delayMs = 1;
        CReaderBufferer bufferer(hold, &sink, false);
        bufferer.Write(bytes.data(), 10);
        EXPECT_TRUE(bufferer.Flush()) << hold;
        {
            std::lock_guard<std::mutex> lock(sink.mutex);
            EXPECT_EQ(sink.data.size(), 10u) << hold;
        }
        bufferer.Write(bytes.data() + 10, int(bytes.size()) - 10);
        EXPECT_TRUE(bufferer.Flush()) << hold;
        {
            std::lock_guard<std::mutex> lock(sink.mutex);
            EXPECT_TRUE(sink.data == bytes) << hold;
        }
        EXPECT_TRUE(bufferer.Flush()) << "nothing waiting";
        bufferer.Write("x", 1);
        EXPECT_TRUE(FinishBufferer(&bufferer));
        EXPECT_EQ(sink.data.size(), bytes.size() + 1);
    }

    const std::vector<KvByte> bytes = Pattern(100, 11);
    MemorySink shortSink;
    shortSink.shortOnCall = 0;
    CReaderBufferer failing(0, &shortSink, false);
    failing.Write(bytes.data(), 100);
    EXPECT_FALSE(failing.Flush()) << "the sink took a byte less";
    EXPECT_FALSE(FinishBufferer(&failing));

    MemorySink closedSink;
    closedSink.open = false;
    CReaderBufferer ended(0, &closedSink, false);
    ended.Write(bytes.data(), 100);
    EXPECT_FALSE(ended.Flush()) << "no thread takes the bytes";
    EXPECT_FALSE(FinishBufferer(&ended));
}

class FileBuffererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kvbuf-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { ASSERT_EQ(system(("rm -rf '" + m_dir + "'").c_str()), 0); }
    std::string ReadAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string m_dir;
};

TEST_F(FileBuffererTest, FileReceivesEveryByte)
{
    std::string path = m_dir + "/out.bin";
    KvFile* file = new KvFile;
    KvFilename name;
    name.Set(KvString::FromUTF8(path.c_str()), 0, KvFilename::ParsePlain);
    ASSERT_TRUE(file->Open(name, KvFile::AccessWrite, KvFile::ShareRead, KvFile::CreateAlways));
    std::vector<KvByte> bytes = Pattern(5 * 1048576 + 17, 8);
    CFileBufferer bufferer(0, file, true);
    for (size_t at = 0; at < bytes.size(); at += 40000)
        bufferer.Write(bytes.data() + at, (int)std::min<size_t>(40000, bytes.size() - at));
    EXPECT_TRUE(FinishBufferer(&bufferer));
    std::string written = ReadAll(path);
    ASSERT_EQ(written.size(), bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), reinterpret_cast<const KvByte*>(written.data())));
}

TEST_F(FileBuffererTest, FileNotOpenGivesFalseAndWritesNothing)
{
    std::string path = m_dir + "/never.bin";
    KvFile file;
    KvFilename name;
    name.Set(KvString::FromUTF8(path.c_str()), 0, KvFilename::ParsePlain);
    file.SetFilename(name);
    CFileBufferer bufferer(0, &file, false);
    std::vector<KvByte> bytes = Pattern(1000, 9);
    bufferer.Write(bytes.data(), 1000);
    EXPECT_FALSE(FinishBufferer(&bufferer));
    std::ifstream in(path);
    EXPECT_FALSE(in.good());
}

// ---------------------------------------------------------------------------
// Rings

TEST(CircleBufferTest, MemoryRingWithExtraByteHoldsItsSize)
{
    KvMemoryCircleBuffer ring(8, true);
    EXPECT_EQ(ring.GetSize(), 9);
    EXPECT_EQ(ring.GetFreeRoom(), 8);
    ring.Write("12345678", 8);
    EXPECT_EQ(ring.GetWaiting(), 8);
    EXPECT_EQ(ring.GetFreeRoom(), 0);

    char out[9] = {};
    EXPECT_EQ(ring.Read(out, 5), 5);
    EXPECT_STREQ(out, "12345");
    // Wraps at the end of the storage.
    ring.Write("abcde", 5);
    EXPECT_EQ(ring.GetWaiting(), 8);
    char all[9] = {};
    EXPECT_EQ(ring.Read(all, 8, false), 8);
    EXPECT_STREQ(all, "678abcde");
    EXPECT_EQ(ring.GetWaiting(), 8);
    EXPECT_EQ(ring.Read(nullptr, 3), 0);
    EXPECT_EQ(ring.Read(all, 0), 0);
    ring.Clear();
    EXPECT_EQ(ring.GetWaiting(), 0);

    KvMemoryCircleBuffer plain(8);
    EXPECT_EQ(plain.GetSize(), 8);
    EXPECT_EQ(plain.GetFreeRoom(), 7);
}

TEST(CircleBufferTest, WriteRegionsAndAdvances)
{
    KvMemoryCircleBuffer ring(10);
    ring.AdvanceWrite(7);
    ring.AdvanceRead(7);
    KvByte *first, *second;
    int firstLength, secondLength;
    ring.GetWriteRegions(5, &first, &firstLength, &second, &secondLength);
    EXPECT_EQ(first, ring.GetData() + 7);
    EXPECT_EQ(firstLength, 3);
    EXPECT_EQ(second, ring.GetData());
    EXPECT_EQ(secondLength, 2);
    ring.GetWriteRegions(2, &first, &firstLength, &second, &secondLength);
    EXPECT_EQ(firstLength, 2);
    EXPECT_EQ(secondLength, 0);
    ring.AdvanceWrite(5);
    EXPECT_EQ(ring.GetWritePosition(), 2);
    // Large advances stay inside the storage.
    ring.AdvanceWrite(25);
    EXPECT_EQ(ring.GetWritePosition(), 7);
    ring.AdvanceRead(-8);
    EXPECT_EQ(ring.GetReadPosition(), 9);
}

TEST(CircleBufferTest, OversizedRequestsNeverLeaveTheStorage)
{
    KvMemoryCircleBuffer ring(16);
    std::vector<KvByte> big = Pattern(100, 10);
    ring.AdvanceWrite(9);
    ring.Write(big.data(), 100);
    std::vector<KvByte> out(100, 0);
    ring.AdvanceRead(9);
    EXPECT_EQ(ring.Read(out.data(), 100), 16);
    KvCircleBuffer locked(16, true);
    locked.WriteZeros(1000);
    EXPECT_EQ(locked.Peek(out.data(), 1000, 5), 16);
}

TEST(CircleBufferTest, PeekRewindSkipAndTotals)
{
    for (bool lockedMode : {false, true})
    {
        KvCircleBuffer ring(8, lockedMode);
        ring.Write("abcdef", 6);
        EXPECT_EQ(ring.GetTotalWritten(), 6u);
        char out[8] = {};
        EXPECT_EQ(ring.Peek(out, 3, 2), 3);
        EXPECT_STREQ(out, "cde");
        // An offset past the stored bytes wraps within the storage.
        EXPECT_EQ(ring.Peek(out, 2, 8 + 1), 2);
        EXPECT_EQ(std::string(out, 2), "bc");
        EXPECT_EQ(ring.GetUsed(), 6);

        EXPECT_EQ(ring.Read(out, 4), 4);
        EXPECT_EQ(ring.GetUsed(), 2);
        // Back by at most the free room (8 - 1 - 2 = 5).
        ring.Rewind(100);
        EXPECT_EQ(ring.GetUsed(), 7);
        EXPECT_EQ(ring.GetFree(), 0);
        ring.Skip(3);
        EXPECT_EQ(ring.GetUsed(), 4);
        ring.Skip(100);
        EXPECT_EQ(ring.GetUsed(), 0);
        ring.Rewind(-1);
        ring.Skip(0);
        EXPECT_EQ(ring.GetUsed(), 0);

        ring.WriteZeros(3);
        EXPECT_EQ(ring.GetUsed(), 3);
        char zeros[3] = {1, 1, 1};
        ring.Read(zeros, 3);
        EXPECT_EQ(zeros[0] | zeros[1] | zeros[2], 0);
        ring.Reset();
        EXPECT_EQ(ring.GetUsed(), 0);
        EXPECT_EQ(ring.GetTotalWritten(), 0u);
        EXPECT_EQ(ring.GetReadPosition(), 0);
    }
}

// Two threads sharing a locked ring through the two-step protocol.
TEST(CircleBufferTest, LockedRingCarriesDataBetweenThreads)
{
    KvCircleBuffer ring(4096, true);
    std::vector<KvByte> bytes = Pattern(1 << 20, 11);
    std::vector<KvByte> got;
    got.reserve(bytes.size());
    std::thread consumer([&] {
        KvByte chunk[700];
        while (got.size() < bytes.size())
        {
            int used = ring.GetUsed(false);
            int n = std::min(used, (int)sizeof(chunk));
            ring.Read(chunk, n);
            got.insert(got.end(), chunk, chunk + n);
            if (n == 0)
                std::this_thread::yield();
        }
    });
    size_t at = 0;
    while (at < bytes.size())
    {
        int room = ring.GetFree(false);
        int n = (int)std::min<size_t>({(size_t)room, bytes.size() - at, (size_t)1000});
        ring.Write(bytes.data() + at, n);
        at += (size_t)n;
        if (n == 0)
            std::this_thread::yield();
    }
    consumer.join();
    EXPECT_TRUE(got == bytes);
    EXPECT_EQ(ring.GetTotalWritten(), bytes.size());
}

} // namespace
