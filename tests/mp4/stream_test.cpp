/*
 * Drives CGeneralReader over in-memory readers and over real files, checking the values, the
 * position and the error text after the steps. Reading tests wrap their data in a MemoryStream,
 * whose reader logs the size of its reads and the targets of its seeks, so buffering can be
 * observed from outside. Writing tests attach a sink first and look at its bytes after Close, when
 * the stream has handed over what it held. Longer inputs come from a repeatable generator, so
 * expected bytes can be computed again instead of being stored.
 */
#include "MP4TestSupport.h"

using namespace mp4test;

namespace {

// Gives the same bytes on each call, because the seed is fixed. A shorter result is a prefix of a
// longer one, so data[i] depends on i and not on the count asked for.
std::string Pattern(size_t count)
{
    std::string out(count, '\0');
    uint32_t x = 12345;
    for (size_t i = 0; i < count; ++i)
    {
        x = x * 1103515245u + 12345u;
        // The low bits of such a generator repeat quickly: the lowest byte has a period of 256.
        // Bits 16 to 23 repeat far later, so data read 65536 bytes off, one read-ahead block, does
        // not look right by accident.
        out[i] = char(x >> 16);
    }
    return out;
}

// A stream writing into memory; the sink outlives it.
struct MemoryWriter
{
    MemoryWriter()
    {
        sink.writable = true;
        EXPECT_TRUE(stream.AttachForWriting(&sink, false));
    }
    // Closes before taking the bytes, since the stream may still hold some of them. GetWriteResult
    // can still be asked afterwards.
    std::string Finish()
    {
        stream.Close(false);
        return sink.Bytes();
    }
    // Declared before the stream, so it is destroyed after it and the stream's destructor still
    // finds its sink.
    MemoryReader sink;
    CGeneralReader stream;
};

TEST(Stream, ValuesAreBigEndianOfAnyWidth)
{
    MemoryStream m(std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a", 10));
    CGeneralReader& s = m.stream;
    EXPECT_EQ(s.GetSize(), 10u);
    EXPECT_EQ(s.ReadValue(3), 0x010203u);
    EXPECT_EQ(s.GetPosition(), 3u);
    EXPECT_EQ(s.ReadValue(0), 0u);
    // A width of zero or less consumes nothing and gives 0 instead of an error, so the position
    // stays at 3.
    EXPECT_EQ(s.ReadValue(-2), 0u);
    EXPECT_EQ(s.GetPosition(), 3u);
    EXPECT_EQ(s.ReadValue64(5), 0x0405060708ull);
    EXPECT_EQ(s.ReadByte(), 9);
    EXPECT_EQ(s.ReadByte(), 10);
    EXPECT_EQ(s.GetPosition(), 10u);
    // The byte after the last one is not there, and the position stays.
    EXPECT_EQ(ErrorOf([&] { s.ReadByte(); }), L"Read past EOF");
    EXPECT_EQ(s.GetPosition(), 10u);
    EXPECT_EQ(ErrorOf([&] { s.ReadValue(4); }), L"Read past EOF");
}

TEST(Stream, ReadBytesStopsAfterTheZeroUnlessRaw)
{
    const std::string data("ab\0c", 4);
    {
        MemoryStream m(data);
        KvBuffer bytes;
        // The count is an upper limit here: 10 is more than the 4 bytes there are, but the zero at
        // index 2 ends the read without an error. The zero itself is consumed and kept, giving 3
        // bytes and leaving 'c' as the next one.
        m.stream.ReadBytes(bytes, 10, false);
        EXPECT_EQ(std::string((const char*)bytes.GetData(), size_t(bytes.GetLength())), std::string("ab\0", 3));
        EXPECT_EQ(m.stream.ReadByte(), 'c');
    }
    {
        MemoryStream m(data);
        KvBuffer bytes;
        m.stream.ReadBytes(bytes, 4, true);
        EXPECT_EQ(std::string((const char*)bytes.GetData(), size_t(bytes.GetLength())), data);
        EXPECT_EQ(m.stream.GetPosition(), 4u);
    }
}

TEST(Stream, SkipZeroAndPayloads)
{
    MemoryStream m(std::string("\0\0\1xyz", 6));
    m.stream.SkipZero(2);
    // The byte that is not zero is consumed before the error, which is why the position is 3 below
    // and three bytes remain.
    EXPECT_EQ(ErrorOf([&] { m.stream.SkipZero(1); }), L"SkipZero error");
    KvBuffer payload;
    // More than the bytes left fails before anything is read or allocated.
    EXPECT_EQ(ErrorOf([&] { m.stream.ReadPayload(payload, 4); }), L"Read past EOF");
    EXPECT_EQ(m.stream.GetPosition(), 3u);
    EXPECT_EQ(payload.GetLength(), 0);
    m.stream.ReadPayload(payload, 3);
    EXPECT_EQ(std::string((const char*)payload.GetData(), 3), "xyz");
    EXPECT_EQ(m.stream.GetPosition(), 6u);
}

TEST(Stream, ReadAheadIsKeptOnlyForASeekToThePosition)
{
    MemoryStream m(Pattern(300000));
    CGeneralReader& s = m.stream;
    const std::string data = Pattern(300000);
    EXPECT_EQ(s.ReadByte(), (unsigned char)data[0]);
    EXPECT_EQ(m.reader->Reads(), (std::vector<int>{65536}));
    m.reader->ClearLogs();

    // The reader itself already stands at 65536, but the stream's own position is 1. A seek to
    // that position keeps the buffered block, so the reader sees neither a seek nor a read.
    EXPECT_EQ(s.Seek(1), 1);
    EXPECT_EQ(s.ReadByte(), (unsigned char)data[1]);
    EXPECT_TRUE(m.reader->Reads().empty());
    EXPECT_TRUE(m.reader->Seeks().empty());

    // Lies beyond the first block, which covers 0 to 65535, so the buffer is dropped and a new
    // block is read from 70000.
    EXPECT_EQ(s.Seek(70000), 70000);
    EXPECT_EQ(s.GetPosition(), 70000u);
    EXPECT_EQ(s.ReadByte(), (unsigned char)data[70000]);
    EXPECT_EQ(m.reader->Reads(), (std::vector<int>{65536}));

    // A seek the reader misses leaves the stream where it was, and its
    // next bytes are still the right ones.
    m.reader->missSeekTo = 5;
    EXPECT_EQ(s.Seek(5), 6);
    EXPECT_EQ(s.GetPosition(), 70001u);
    EXPECT_EQ(s.ReadByte(), (unsigned char)data[70001]);
    // Consumes 70002 to 135537, more than the block can still hold, so at least one refill happens
    // after the missed seek and has to continue at the right place.
    for (int i = 0; i < 65536; ++i)
        s.ReadByte();
    EXPECT_EQ(s.ReadByte(), (unsigned char)data[70002 + 65536]);
}

TEST(Stream, WritesAreBigEndianAndCounted)
{
    MemoryWriter w;
    w.stream.WriteValue(0x01020304, 4);
    w.stream.WriteValue64(1, 8);
    w.stream.WriteValue(0xABCD, 2);
    w.stream.WriteByte(7);
    w.stream.WriteBytes("xy", 2);
    EXPECT_EQ(w.stream.GetPosition(), 17u);
    EXPECT_EQ(Hex(w.Finish()), "01 02 03 04 00 00 00 00 00 00 00 01 ab cd 07 78 79");
    EXPECT_TRUE(w.stream.GetWriteResult());
}

TEST(Stream, AShortOrLostWriteIsReported)
{
    struct Case
    {
        const char* what;
        int shortWriteCall;
        bool sinkOpen;
    } cases[] = {
        {"every byte arrives", -1, true},
        {"the sink takes one byte less", 0, true},
        {"the sink is not open", -1, false},
    };
    for (const Case& c : cases)
    {
        MemoryReader sink;
        sink.writable = true;
        sink.shortWriteCall = c.shortWriteCall;
        sink.open = c.sinkOpen;
        CGeneralReader stream;
        // Attaching asks for an open reader; open it after.
        sink.open = true;
        ASSERT_TRUE(stream.AttachForWriting(&sink, false)) << c.what;
        // Closes the sink again for the third case, after attaching has succeeded, so that the
        // writes themselves are what fails.
        sink.open = c.sinkOpen;
        stream.WriteBytes(Pattern(300000).data(), 300000);
        const bool expected = c.shortWriteCall < 0 && c.sinkOpen;
        EXPECT_EQ(stream.FinishWrites(), expected) << c.what;
        stream.Close(false);
        // The failure outlasts Close, so a caller may ask for the result at the very end.
        EXPECT_EQ(stream.GetWriteResult(), expected) << c.what;
    }
    // A stream that was never opened for writing carries nothing.
    MemoryStream reading("abc");
    reading.stream.WriteByte(1);
    EXPECT_FALSE(reading.stream.GetWriteResult());
}

TEST(Stream, CopyFromReadsStraightFromTheSourceInChunks)
{
    const std::string data = Pattern(70000);
    MemoryStream source(data);
    // Leaves the source at 10 while its reader has run ahead to 65536. CopyFrom must return to the
    // first of these, not the second.
    for (int i = 0; i < 10; ++i)
        source.stream.ReadByte();
    source.reader->ClearLogs();
    MemoryWriter w;
    // The end is exclusive, so this is 65537 bytes: one full chunk of 65536 and one of a single
    // byte.
    w.stream.CopyFrom(source.stream, 100, 100 + 65537);
    EXPECT_EQ(source.reader->Reads(), (std::vector<int>{65536, 1}));
    EXPECT_EQ(source.reader->Seeks(), (std::vector<int64_t>{100, 10}));
    // The source is back where it was; this stream's position did not move.
    EXPECT_EQ(source.stream.GetPosition(), 10u);
    EXPECT_EQ(source.stream.ReadByte(), (unsigned char)data[10]);
    EXPECT_EQ(w.stream.GetPosition(), 0u);
    EXPECT_TRUE(w.Finish() == data.substr(100, 65537));

    // An empty range copies nothing and still puts the source back.
    source.reader->ClearLogs();
    MemoryWriter empty;
    empty.stream.CopyFrom(source.stream, 500, 500);
    EXPECT_TRUE(source.reader->Reads().empty());
    EXPECT_EQ(source.stream.GetPosition(), 11u);
    EXPECT_EQ(source.stream.ReadByte(), (unsigned char)data[11]);
    EXPECT_EQ(empty.Finish(), "");
}

TEST(Stream, CopyFromFailsInsteadOfCopyingOtherBytes)
{
    const std::string data = Pattern(1000);
    struct Case
    {
        const char* what;
        int64_t missSeekTo;
        uint64_t start, end;
        const wchar_t* error;
        // Bytes that reach the sink despite the error. A missed seek back is noticed after the 100
        // bytes were copied; a short read is noticed before its chunk is written, so the 100 bytes
        // that do exist are not copied either.
        size_t copied;
    } cases[] = {
        {"the seek to the start misses", 100, 100, 200, L"Seek did not reach the requested position", 0},
        {"the seek back misses", 3, 100, 200, L"Seek did not reach the requested position", 100},
        {"the source ends early", -1, 900, 1100, L"Read did not get the number of bytes requested", 0},
    };
    for (const Case& c : cases)
    {
        MemoryStream source(data);
        // Puts the source at 3, which is the target of the seek back that the second case makes
        // miss.
        source.stream.ReadValue(3);
        source.reader->missSeekTo = c.missSeekTo;
        MemoryWriter w;
        EXPECT_EQ(ErrorOf([&] { w.stream.CopyFrom(source.stream, c.start, c.end); }), c.error) << c.what;
        EXPECT_EQ(w.Finish().size(), c.copied) << c.what;
    }
    // Only a stream open for writing takes a copy.
    MemoryStream source(data);
    MemoryStream reading(data);
    EXPECT_EQ(ErrorOf([&] { reading.stream.CopyFrom(source.stream, 0, 10); }), L"Stream is not open for writing");
}

TEST(Stream, AttachWantsAnOpenReader)
{
    CGeneralReader s;
    EXPECT_FALSE(s.Attach(nullptr, false));
    MemoryReader closed("abc");
    closed.open = false;
    EXPECT_FALSE(s.Attach(&closed, false));
    EXPECT_FALSE(s.HasReader());
    // Without a reader a seek answers -1 and a read fails as it does at the end of the data.
    EXPECT_EQ(s.Seek(2), -1);
    EXPECT_EQ(ErrorOf([&] { s.ReadByte(); }), L"Read past EOF");
}

class StreamFiles : public MP4Test
{
};

TEST_F(StreamFiles, FilesAreWrittenAndReadThroughTheReaderLibrary)
{
    CGeneralReader missing;
    EXPECT_FALSE(missing.Open(kvtest::FromUTF8(File("missing.m4a")), false));

    const std::string data = Pattern(200000);
    const std::string first = File("first.bin");
    CGeneralReader a;
    ASSERT_TRUE(a.Open(kvtest::FromUTF8(first), true));
    EXPECT_TRUE(a.IsWriting());
    a.WriteBytes(data.data(), int64_t(data.size()));

    // Copying from a stream that is being written finishes its writes first.
    const std::string second = File("second.bin");
    CGeneralReader b;
    ASSERT_TRUE(b.Open(kvtest::FromUTF8(second), true));
    b.WriteValue(0xDEADBEEF, 4);
    b.CopyFrom(a, 1000, 151000);
    EXPECT_TRUE(a.GetWriteResult());
    EXPECT_TRUE(b.Close(true));
    EXPECT_TRUE(b.GetWriteResult());
    EXPECT_TRUE(a.Close(true));
    EXPECT_EQ(ReadFile(first), data);
    EXPECT_TRUE(ReadFile(second) == "\xde\xad\xbe\xef" + data.substr(1000, 150000));

    CGeneralReader r;
    ASSERT_TRUE(r.Open(kvtest::FromUTF8(second), false));
    EXPECT_FALSE(r.IsWriting());
    EXPECT_EQ(r.GetSize(), 150004u);
    EXPECT_EQ(r.ReadValue(4), 0xDEADBEEFu);
    EXPECT_EQ(r.Seek(150003), 150003);
    // The copy starts at 1000 behind the 4 bytes of the value, so offset 150003 holds data[150003
    // - 4 + 1000], the last byte copied.
    EXPECT_EQ(r.ReadByte(), (unsigned char)data[150999]);
}

} // namespace
