// The input-source and file-information bases through a test source whose
// FillBuffer follows a script, with a test clock for the read's give-up.
#include "plugins/common/KvAudioFileInfoBase.h"
#include "plugins/common/KvAudioInputBase.h"
#include "plugins/common/KvPluginExports.h"

#include "common/KvStubReader.h"
#include "core/KvString.h"
#include "runtime/KvClock.h"
#include "settings/KvDllString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A wall clock that moves only when told.
class StepClock : public CKvSystemClock
{
public:
    // Time moves solely through writes to now, which FillBuffer makes, so a retry loop waiting on
    // this clock ends only because each fill adds its msPerFill.
    double GetWallClockMs() override { return now; }
    double now = 5.0e12; // far from 0, so the 32-bit tick count wraps on the way
};

// Records what the base asks of its reader.
class RecordingReader : public kvtest::StubReader
{
public:
    bool opens = true;
    bool canClose = true;
    int closes = 0;
    std::wstring readOnly;

    bool Open() override { return opens; }
    void Close() override { ++closes; }
    int64_t Seek(int64_t, int) override { return 0; }
    bool CanClose() override { return canClose; }
    // Open does not reset closes, so one Close leaves the reader shut for the rest of its life.
    bool IsOpen() override { return opens && closes == 0; }
    void SetProperty(const wchar_t* name, const wchar_t* value) override
    {
        // Compared as text, since == on the two pointers would compare addresses. Other properties
        // are dropped, and a repeated READ_ONLY keeps the last value.
        if (std::wstring(name) == L"READ_ONLY")
            readOnly = value;
    }
};

// Hands out readers one at a time: a test puts a reader in next, and the input's Open collects it
// through OpenReader.
class TestOwner : public IKvAudioInputOwner
{
public:
    // The next reader handed out; null: none can be made.
    RecordingReader* next = nullptr;
    std::wstring lastPath;

    IKvReader* OpenReader(const wchar_t* path) override
    {
        // Noted before the reader is looked at, so the path can be checked even when null is
        // handed out.
        lastPath = path;
        RecordingReader* reader = next;
        // Cleared so that the same reader is never handed out twice; a second Open without a new
        // next gets null.
        next = nullptr;
        return reader;
    }
    int GetProgramDirectory(wchar_t*, int) override { return 0; }
    int GetTemporaryFilename(wchar_t*, int, const wchar_t*, const wchar_t*, bool) override { return 0; }
};

// One scripted fill: how many bytes, the result, and whether the source ends.
struct FillStep
{
    int bytes;
    // Returned by FillBuffer unchanged, also when the step delivered bytes: {4, -1, false} adds 4
    // bytes and still reports failure.
    int result;
    bool ends;
};

// Byte n of the stream the script produces.
uint8_t StreamByte(int64_t n)
{
    // 251 does not divide the buffer size, so a buffer delivered twice or skipped shows up: byte 0
    // is 0, while byte 65536, the first of the second fill, is 65536 % 251 = 25.
    return uint8_t(n % 251);
}

// KvAudioInputBase with FillBuffer as its sole override, so Read, ResetBuffer, GetInfo and Command
// run as the base has them. The setters and getters open its protected state to the tests.
class ScriptedInput : public KvAudioInputBase
{
public:
    ScriptedInput(IKvAudioInputOwner* owner, StepClock* clock) : KvAudioInputBase(owner), m_clock(clock) {}

    // Fills follow the script; after its end the last step repeats.
    std::vector<FillStep> script{{65536, 0, false}};
    double msPerFill = 0;
    int fills = 0;

    int FillBuffer() override
    {
        // The index is clamped to the last step, so the script must hold at least one: with an
        // empty vector, size() - 1 would wrap round to a huge index.
        const FillStep step = script[size_t(fills) < script.size() ? size_t(fills) : script.size() - 1];
        ++fills;
        m_clock->now += msPerFill;
        // A step is cut to the space behind the bytes already there. With 65536 bytes of buffer
        // and 65530 filled, a step of 100 writes 6, and the stream goes on from the sixth byte,
        // not the hundredth.
        const int room = m_bufferSize - m_bufferFill;
        const int count = step.bytes < room ? step.bytes : room;
        for (int i = 0; i < count; ++i)
            GetBuffer()[m_bufferFill + i] = StreamByte(m_produced + i);
        // Both counters move after the loop, because the loop adds i to their old values for the
        // target index and the stream offset.
        m_produced += count;
        m_bufferFill += count;
        if (step.ends)
            m_endOfStream = true;
        return step.result;
    }

    void SetRetry(bool retry) { m_retryEmptyFill = retry; }
    // Call it before Open. FillBuffer takes its room from this size, so a later increase could let
    // it write past the buffer.
    void SetBufferSize(int size) { m_bufferSize = size; }
    void SetFields(int64_t samples, int64_t ms, int rate)
    {
        m_totalSamples = samples;
        m_durationMs = ms;
        m_sampleRate = rate;
        m_channels = 2;
        m_bitsPerSample = 24;
        // Agrees with the other values at 96000 Hz: 96000 * 2 channels * 24 bits / 1000 = 4608.
        m_bitrateKbps = 4608;
    }
    int Fill() const { return m_bufferFill; }
    int Position() const { return m_readPosition; }
    bool Ended() const { return m_endOfStream; }

private:
    StepClock* m_clock;
    // Bytes produced since construction. ResetBuffer leaves it alone, so bytes read after a reset
    // carry on the stream instead of repeating it.
    int64_t m_produced = 0;
};

class InputBaseTest : public ::testing::Test
{
protected:
    // A source opened on a fresh reader.
    std::unique_ptr<ScriptedInput> OpenInput()
    {
        std::unique_ptr<ScriptedInput> input(new ScriptedInput(&m_owner, &m_clock));
        // Must be set before Open, which takes it and leaves next null; m_reader keeps a plain
        // pointer for the checks and deletes nothing.
        m_owner.next = new RecordingReader;
        m_reader = m_owner.next;
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so
        // compiles only in void functions.
        EXPECT_EQ(0, input->Open(L"/music/a.wav"));
        return input;
    }
    // Checks that bytes continue the stream at offset.
    static bool Continues(const std::vector<uint8_t>& bytes, int count, int64_t offset)
    {
        for (int i = 0; i < count; ++i)
            if (bytes[size_t(i)] != StreamByte(offset + i))
                return false;
        return true;
    }
    static std::wstring Info(IKvAudioInput& input, int type, int* result = nullptr)
    {
        // The preset text tells an answer that wrote nothing from one that wrote an empty string.
        KvString text(L"untouched");
        KvDllString out(text);
        const int answer = input.GetInfo(type, out);
        if (result)
            *result = answer;
        return text.GetString();
    }

    StepClock m_clock;
    // Declared after m_clock so that it is destroyed first and never outlives the clock it points
    // to.
    KvScopedClock m_clockScope{&m_clock};
    TestOwner m_owner;
    RecordingReader* m_reader = nullptr;
};

TEST_F(InputBaseTest, ReadsAcrossFillsAndDeliversTheRestNext)
{
    std::unique_ptr<ScriptedInput> input = OpenInput();
    std::vector<uint8_t> bytes(100000);
    EXPECT_EQ(100000, input->Read(bytes.data(), 100000));
    EXPECT_TRUE(Continues(bytes, 100000, 0));
    // Two fills give 131072 bytes. The read takes 65536 from the first and 34464 from the second,
    // leaving 31072 at position 34464.
    EXPECT_EQ(2, input->fills);
    EXPECT_EQ(65536, input->Fill());
    EXPECT_EQ(65536 - 31072, input->Position());

    // The 31,072 bytes left come first; using the buffer up refills it.
    EXPECT_EQ(31072, input->Read(bytes.data(), 31072));
    EXPECT_TRUE(Continues(bytes, 31072, 100000));
    EXPECT_EQ(3, input->fills);
    EXPECT_EQ(10, input->Read(bytes.data(), 10));
    EXPECT_TRUE(Continues(bytes, 10, 131072));
    EXPECT_EQ(3, input->fills);
}

// Read refills as soon as the buffer is used up and the end is not reached, which explains the
// fill counts. With {8, 0}, {4, -1}: the first read copies 8, refills, gets 4 bytes and a failure,
// and answers 8. The second copies those 4, fills a third time from the repeated last step, and
// answers 4.
TEST_F(InputBaseTest, EndsFailuresAndEmptyFills)
{
    struct Case
    {
        const char* what;
        std::vector<FillStep> script;
        bool retry;
        double msPerFill;
        std::vector<int> reads;   // bytes asked per Read
        std::vector<int> answers; // what each Read returns
        int fills;                // FillBuffer calls in all
    } cases[] = {
        {"bytes 0 before the end", {{0, 0, true}}, false, 0, {0}, {-1}, 0},
        {"bytes 0 after the end", {{10, 0, true}}, false, 0, {100, 0, 0}, {10, 0, 0}, 1},
        {"last bytes with the end, then 0", {{500, 0, true}}, false, 0, {1000, 1000, 1000}, {500, 0, 0}, 1},
        {"end exactly at the request", {{64, 0, true}}, false, 0, {64, 1}, {64, 0}, 1},
        {"failed fill with nothing", {{0, -1, false}}, false, 0, {100}, {-1}, 1},
        {"failed fill with bytes keeps them", {{8, 0, false}, {4, -1, false}}, false, 0, {100, 100},
         {8, 4}, 3},
        {"empty fill without retry: -1 at once", {{0, 0, false}}, false, 30, {100}, {-1}, 1},
        {"empty fill with retry: -1 after 100 ms", {{0, 0, false}}, true, 30, {100}, {-1}, 4},
        {"retry until bytes come", {{0, 0, false}, {0, 0, false}, {50, 0, true}}, true, 30, {100, 100},
         {50, 0}, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<ScriptedInput> input = OpenInput();
        input->script = c.script;
        input->SetRetry(c.retry);
        input->msPerFill = c.msPerFill;
        // The clock runs on from case to case, so the wait is measured from here and not from the
        // clock's initial value.
        const double startMs = m_clock.now;
        std::vector<uint8_t> bytes(4096, 0xEE);
        for (size_t i = 0; i < c.reads.size(); ++i)
            EXPECT_EQ(c.answers[i], input->Read(bytes.data(), c.reads[i])) << "read " << i;
        EXPECT_EQ(c.fills, input->fills);
        // At 30 ms a fill, three empty fills make 90 ms and the fourth makes 120, the first total
        // above 100; hence 4 fills in that case.
        if (c.retry && c.answers.back() == -1)
        {
            EXPECT_GT(m_clock.now - startMs, 100.0);
        }
    }
}

TEST_F(InputBaseTest, NothingIsReadBeforeOpenOrWithoutABuffer)
{
    ScriptedInput closed(&m_owner, &m_clock);
    uint8_t byte = 0;
    EXPECT_EQ(-1, closed.Read(&byte, 1));
    EXPECT_EQ(-1, closed.Read(&byte, 0));
    EXPECT_EQ(0, closed.fills); // no buffer to fill into

    struct Case
    {
        const char* what;
        bool reader;
        bool opens;
        int bufferSize;
        int result;
    } cases[] = {
        {"no reader", false, true, 0x10000, -1},
        {"reader does not open", true, false, 0x10000, -1},
        {"no buffer size", true, true, 0, -1},
        {"a bigger buffer", true, true, 262144, 0},
    };
    for (const Case& c : cases)
    {
        ScriptedInput input(&m_owner, &m_clock);
        input.SetBufferSize(c.bufferSize);
        RecordingReader* reader = c.reader ? new RecordingReader : nullptr;
        if (reader)
            reader->opens = c.opens;
        m_owner.next = reader;
        EXPECT_EQ(c.result, input.Open(L"/music/b.aif")) << c.what;
        EXPECT_EQ(L"/music/b.aif", m_owner.lastPath) << c.what;
        if (reader)
        {
            // Checked after a failed Open too: the property must be set whatever the outcome, and
            // the input must still hold the reader at this point.
            EXPECT_EQ(L"1", reader->readOnly) << c.what;
        }
        EXPECT_EQ(0, input.Fill()) << c.what;
        if (c.result == 0)
        {
            // The step is larger than the buffer, so each fill is cut to 262144 bytes; 300000
            // bytes then need a second fill for the last 37856.
            input.script = {{1 << 20, 0, false}};
            std::vector<uint8_t> bytes(300000);
            EXPECT_EQ(300000, input.Read(bytes.data(), 300000));
            EXPECT_EQ(2, input.fills) << "fills of the buffer's own size";
        }
        else
        {
            EXPECT_EQ(-1, input.Read(&byte, 1)) << c.what;
        }
    }
}

TEST_F(InputBaseTest, ResetEmptiesTheBufferAndClearsTheEnd)
{
    std::unique_ptr<ScriptedInput> input = OpenInput();
    input->script = {{100, 0, true}};
    uint8_t bytes[40];
    EXPECT_EQ(40, input->Read(bytes, 40));
    EXPECT_TRUE(input->Ended());
    EXPECT_EQ(0, input->ResetBuffer());
    EXPECT_FALSE(input->Ended());
    EXPECT_EQ(0, input->Fill());
    EXPECT_EQ(0, input->Position());
    // The next read fills again from the source.
    EXPECT_EQ(40, input->Read(bytes, 40));
    // The first fill produced bytes 0 to 99 and 40 were read. The reset drops the other 60, so the
    // next fill starts at 100.
    EXPECT_TRUE(Continues(std::vector<uint8_t>(bytes, bytes + 40), 40, 100));
    EXPECT_EQ(2, input->fills);
}

TEST_F(InputBaseTest, CommandTwoClosesTheReaderWhenItMay)
{
    ScriptedInput none(&m_owner, &m_clock);
    EXPECT_EQ(-1, none.Command(2, 0, 0));

    std::unique_ptr<ScriptedInput> input = OpenInput();
    m_reader->canClose = false;
    EXPECT_EQ(-1, input->Command(2, 0, 0));
    EXPECT_EQ(0, m_reader->closes);
    m_reader->canClose = true;
    // Run while the reader may be closed, so the -1 comes from the command type and not from the
    // reader's refusal.
    for (int type : {0, 1, 3, 4, 5, -1})
        EXPECT_EQ(-1, input->Command(type, 0, 0)) << type;
    EXPECT_EQ(0, m_reader->closes);
    EXPECT_EQ(0, input->Command(2, 7, 9));
    EXPECT_EQ(1, m_reader->closes);
    EXPECT_EQ(-1, input->SetValue(3, L"1000"));
}

TEST_F(InputBaseTest, InfoAnswersOfTheBase)
{
    ScriptedInput input(&m_owner, &m_clock);
    struct Case
    {
        int type;
        int result;
        const wchar_t* text;
    } before[] = {
        {24, 0, L"4"}, {2, 0, L"Unknown input plug-in"}, {11, -1, L"untouched"}, {1, 0, L"-1"}, {28, 0, L"0"},
        {0, 0, L"-1"}, {8, 0, L"-1"},   {9, 0, L"-1"},    {10, 0, L"-1"},  {12, 0, L"-1"},
        {3, -1, L"untouched"}, {4, -1, L"untouched"}, {27, -1, L"untouched"}, {30, -1, L"untouched"},
    };
    for (const Case& c : before)
    {
        // A value outside the expected answers, so a result that was never stored cannot pass for
        // 0 or -1.
        int result = 99;
        EXPECT_EQ(c.text, Info(input, c.type, &result)) << c.type;
        EXPECT_EQ(c.result, result) << c.type;
    }
    // 64-bit values keep every digit.
    input.SetFields(int64_t(1) << 40, 12345678901LL, 96000);
    // 2^40 cut to 32 bits would be 0, so this fails if the sample count passes through an int on
    // its way to text.
    EXPECT_EQ(L"1099511627776", Info(input, 12));
    EXPECT_EQ(L"12345678901", Info(input, 1));
    EXPECT_EQ(L"96000", Info(input, 8));
    EXPECT_EQ(L"2", Info(input, 9));
    EXPECT_EQ(L"24", Info(input, 10));
    EXPECT_EQ(L"4608", Info(input, 0));
}

// Here 0 means not answered for the fields, the reverse of GetInfo on an input source, where 0 is
// success. Command does use -1 for a refusal.
TEST(FileInfoBaseTest, AnswersNotHandled)
{
    KvAudioFileInfoBase info(nullptr);
    KvString text(L"untouched");
    KvDllString out(text);
    EXPECT_EQ(0, info.GetField(L"Title", out));
    EXPECT_EQ(0, info.SetField(L"Title", L"x"));
    EXPECT_EQ(0, info.GetFormatText(out));
    EXPECT_EQ(0, info.Open(L"/music/a.wav"));
    EXPECT_EQ(0, info.Close());
    for (int type : {0, 1, 2, 3, 99})
        EXPECT_EQ(-1, info.Command(type)) << type;
    EXPECT_EQ(L"untouched", std::wstring(text.GetString()));
}

// No application object exists in this program.
TEST(PluginExportsTest, WithoutAnApplicationAttachAndDetachAnswerZero)
{
    EXPECT_EQ(0, KvPluginAttach(3));
    EXPECT_EQ(0, KvPluginDetach());
}

} // namespace
