// The multithreaded DST decoder: back-pressure, output in submission order
// behind a slow frame, the worker counts, frames that cannot be decoded, and
// destruction while workers decode; meant for ThreadSanitizer.
#include "plugins/dsd/CDstDecoder.h"
#include "plugins/dsd/KvCpuInfo.h"
#include "plugins/dsd/KvDSDSettings.h"
#include "tools/dsd-gen/lib/CDstDffWriter.h"
#include "tools/dsd-gen/lib/DstTestFrames.h"

#include "DSDPoolTestSupport.h"
#include "DstTestSupport.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// The decoder's constructor takes the rate as an int, while the generator's constant is unsigned.
const int kRate = int(kDsd64Rate);
// Bytes of one decoded stereo DSD64 frame: 2822400 / 75 / 8 = 4704 for each channel, 9408
// together.
const size_t kStereoFrame = 2 * 4704;

// Holds the workers before they look for a frame, holds one frame before it
// is decoded, and counts what the workers do.
class Gate : public IDstDecoderTestHook
{
public:
    // While true, workers stay in BeforeTake and frames pile up in the queue.
    std::atomic<bool> holdTake{false};
    // Workers now standing in BeforeTake. A test waits on this to know the hold has really taken
    // effect.
    std::atomic<int> parked{0};
    // Number of the frame to hold in BeforeDecode. Frames count from 0, so -1 matches none.
    std::atomic<int> slowFrame{-1};
    // Must be set before anything waits for the slow frame, since the hold has no time limit of
    // its own.
    std::atomic<bool> releaseSlow{false};
    std::atomic<int> sleepMs{0};
    // Together with finished this shows how many frames are in the workers' hands: started minus
    // finished.
    std::atomic<int> started{0};
    std::atomic<int> finished{0};

    // Runs on the worker threads, which is why the members are atomic. With no hold set it returns
    // at once and parked is left alone.
    void BeforeTake() override
    {
        if (!holdTake)
            return;
        ++parked;
        while (holdTake)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        --parked;
    }
    void BeforeDecode(int frameNumber) override
    {
        // Counted before any hold or sleep, so a frame that is being held already counts as
        // started.
        ++started;
        if (frameNumber == slowFrame)
        {
            while (!releaseSlow)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (sleepMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs.load()));
    }
    void AfterDecode(int) override { ++finished; }
};

// Polls a condition every millisecond until it holds or the time runs out. A stuck decoder
// therefore fails the assertion after ten seconds, where a bare loop would hang the test run.
template <class Condition>
bool WaitFor(Condition condition, int ms = 10000)
{
    // A steady clock, so a change of the system time neither shortens nor stretches the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A plain stereo frame whose bytes all say which frame it is.
std::vector<uint8_t> NumberedBytes(int number)
{
    // The value wraps at 256, but as 7 is odd, no two of 256 consecutive frame numbers share a
    // byte. Frames 0, 1 and 2 give 1, 8 and 15, and a swapped pair is noticed.
    return std::vector<uint8_t>(kStereoFrame, uint8_t(number * 7 + 1));
}

// Goes through a buffer of its own on each call, so whatever Submit leaves in it is dropped here.
void SubmitBytes(CDstDecoder& decoder, const std::vector<uint8_t>& frame)
{
    KvBuffer buffer;
    buffer.SetData(frame.data(), int64_t(frame.size()));
    decoder.Submit(buffer);
}

// Wraps the raw bytes as a plain DST frame, which decodes back to just those bytes without any
// arithmetic decoding.
void SubmitNumbered(CDstDecoder& decoder, int number)
{
    const std::vector<uint8_t> bytes = NumberedBytes(number);
    SubmitBytes(decoder, DstPlainFrame(bytes.data(), bytes.size()));
}

std::vector<uint8_t> Bytes(const KvBuffer& buffer)
{
    return std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + buffer.GetLength());
}

// Threads of this process now.
int ThreadCount()
{
    // The kernel lists the count on a line of its own in this Linux file. The leading newline in
    // the search keeps it from matching inside another field, and the 9 skipped characters are
    // that newline plus "Threads:".
    const std::string status = kvtest::ReadFile("/proc/self/status");
    const size_t at = status.find("\nThreads:");
    // Gives -1 if the line is absent, which no real count can equal.
    return at == std::string::npos ? -1 : std::atoi(status.c_str() + at + 9);
}

// DST frames of one stream shape and the DSD bytes they decode to.
struct CodedStream
{
    int channels;
    uint32_t rate;
    std::vector<std::vector<uint8_t>> frames;
    // The decoded frames one after another, ready to compare with what Collect gathers.
    std::vector<uint8_t> bytes;
};

// Encodes generated audio in the given form and keeps the source bytes beside it as the expected
// result.
CodedStream Coded(int channels, uint32_t rate, const char* form, size_t frames)
{
    CodedStream stream{channels, rate, {}, {}};
    const CDsdAudio audio = dsttest::Audio(channels, rate, frames);
    CDstForm parsed;
    // EXPECT, because gtest's ASSERT macros need a function returning void.
    EXPECT_TRUE(CDstForm::Parse(form, parsed)) << form;
    for (const CDstEncodedFrame& f : CDstDffWriter(audio, parsed).EncodeFrames())
        stream.frames.push_back(f.bytes);
    stream.bytes = dsttest::AllBytes(audio);
    return stream;
}

// What a decoder of the stream's shape makes of all its frames.
std::vector<uint8_t> DecodeStream(const CodedStream& stream)
{
    // Local to the call, so its workers are given back before the caller looks at the idle count
    // or the number of threads.
    CDstDecoder decoder(stream.channels, int(stream.rate));
    for (const std::vector<uint8_t>& frame : stream.frames)
        SubmitBytes(decoder, frame);
    KvBuffer out;
    decoder.Collect(out, true);
    return Bytes(out);
}

// Adds to the settings fixture the clean-up of the processor count that one of the tests replaces.
class DstQueue : public DSDSettingsHomeTest
{
protected:
    void TearDown() override
    {
        // Zero returns to the real count. The replacement is global to the process, so leaving it
        // in place would change the automatic worker count in later tests.
        SetProcessorCountForTesting(0);
        DSDSettingsHomeTest::TearDown();
    }
};

} // namespace

// Shows the limit on queued frames by stopping both workers, letting a second thread submit until
// it blocks, and then opening the gate to see that all sixty frames still come out in order.
TEST_F(DstQueue, TheSubmitterWaitsOnceFiftyFramesAreQueued)
{
    SetDSTDecodingThreads(2);
    Gate gate;
    // Set before the hook is installed, so no worker can slip through on its first pass.
    gate.holdTake = true;
    CDstDecoder decoder(2, kRate);
    decoder.SetTestHook(&gate);
    // Both workers must be parked before the first Submit. One still on its way could take a
    // frame, and the counts of 50 below would be off.
    ASSERT_TRUE(WaitFor([&] { return gate.parked.load() == 2; }));

    std::atomic<int> submitted(0);
    // Submitting needs its own thread because the 51st call blocks, and this thread is the one
    // that opens the gate.
    std::thread submitter([&] {
        for (int i = 0; i < 60; ++i)
        {
            SubmitNumbered(decoder, i);
            // Raised after Submit has returned, so a value of 50 means fifty calls got through and
            // the next one is still inside.
            ++submitted;
        }
    });
    ASSERT_TRUE(WaitFor([&] { return submitted.load() == 50; }));
    // The 51st stays in Submit while nothing is picked up.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(50, submitted.load());
    int queued = -1;
    int decoding = -1;
    decoder.CountStates(queued, decoding);
    EXPECT_EQ(50, queued);
    EXPECT_EQ(0, decoding);

    gate.holdTake = false;
    // Joining before Collect makes sure all sixty frames are submitted before the decoder is asked
    // to finish. That the join returns also shows that Submit wakes up when workers make room,
    // without anyone collecting.
    submitter.join();
    EXPECT_EQ(60, submitted.load());
    KvBuffer out;
    decoder.Collect(out, true);
    std::vector<uint8_t> expected;
    for (int i = 0; i < 60; ++i)
    {
        const std::vector<uint8_t> b = NumberedBytes(i);
        expected.insert(expected.end(), b.begin(), b.end());
    }
    // Compared inside EXPECT_TRUE, so a failure does not print two buffers of 60 * 9408 = 564480
    // bytes.
    EXPECT_TRUE(expected == Bytes(out));
}

// Three workers take three frames and the first is held. The two finished behind it must stay
// inside the decoder until frame 0 is done.
TEST_F(DstQueue, ASlowFirstFrameHoldsBackTheFinishedOnesBehindIt)
{
    SetDSTDecodingThreads(3);
    Gate gate;
    // Needs to be in place before the first Submit, or a worker may already have passed the check.
    gate.slowFrame = 0;
    CDstDecoder decoder(2, kRate);
    decoder.SetTestHook(&gate);
    for (int i = 0; i < 3; ++i)
        SubmitNumbered(decoder, i);
    ASSERT_TRUE(WaitFor([&] { return gate.finished.load() == 2; }));
    KvBuffer out;
    // Does not wait, and returns nothing even though two frames are finished: output stops at the
    // first unfinished frame.
    decoder.Collect(out, false);
    EXPECT_EQ(0, out.GetLength());
    int queued = -1;
    int decoding = -1;
    decoder.CountStates(queued, decoding);
    // Nothing is left in the queue and one frame is still being decoded; the two finished ones
    // count in neither number.
    EXPECT_EQ(0, queued);
    EXPECT_EQ(1, decoding);

    // Before the waiting Collect, which would otherwise wait for a frame that is never let go.
    gate.releaseSlow = true;
    decoder.Collect(out, true);
    ASSERT_EQ(int64_t(3 * kStereoFrame), out.GetLength());
    // The first byte of each frame is enough to tell them apart: 1, 8 and 15 in this order.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(uint8_t(i * 7 + 1), out.GetData()[size_t(i) * kStereoFrame]) << i;
    // Collected frames go to the free list for reuse, so the three submitted ones are all there.
    EXPECT_EQ(3, decoder.GetFreeCount());
}

// Checks the automatic count for a range of processors, then that a valid setting overrides it,
// then that an invalid one does not.
TEST_F(DstQueue, WorkerCountsFromTheProcessorsOrTheSetting)
{
    SetProcessorCountForTesting(0);
    EXPECT_EQ(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)), long(GetProcessorCount()));
    SetDSTDecodingThreads(0);
    // Expected workers for 1 to 6 processors. The row agrees with (processors + 1) / 2 + 1: one
    // processor still gives 2, four give 3, five give 4.
    const int automatic[] = {2, 2, 3, 3, 4, 4};
    for (int processors = 1; processors <= 6; ++processors)
    {
        SetProcessorCountForTesting(processors);
        EXPECT_EQ(processors, GetProcessorCount());
        CDstDecoder decoder(2, kRate);
        EXPECT_EQ(automatic[processors - 1], decoder.GetWorkerCount()) << processors << " processors";
    }
    // Four processors make the automatic count 3, which is what the out-of-range settings below
    // must lead to; the settings 1 and 4 differ from it and so prove they were obeyed.
    SetProcessorCountForTesting(4);
    for (int setting : {1, 3, 4})
    {
        SetDSTDecodingThreads(setting);
        CDstDecoder decoder(2, kRate);
        EXPECT_EQ(setting, decoder.GetWorkerCount()) << setting;
    }
    // What the settings window cannot store starts the automatic count, not
    // a thousand threads.
    for (int setting : {-2, 5, 6, 1000})
    {
        SetDSTDecodingThreads(setting);
        CDstDecoder decoder(2, kRate);
        EXPECT_EQ(3, decoder.GetWorkerCount()) << setting;
    }
}

// Workers outlive the decoder that started them and serve the next one. The test compares idle
// workers and process threads around a series of decoders, and checks the bytes to see that a
// worker adapts to a new stream shape.
TEST_F(DstQueue, ALaterDecoderTakesTheIdleWorkersAndDecodesLikeAFreshOne)
{
    SetDSTDecodingThreads(3);
    // Each stream after the first is decoded by workers whose states were
    // made for the shape before.
    const CodedStream streams[] = {
        Coded(2, kDsd64Rate, "segments=2,filter-map=per-channel,half", 3),
        Coded(3, kDsd64Rate, "orders=128,table-segments=3", 2),
        Coded(1, kDsd128Rate, "segments=3,orders=16", 2),
        Coded(2, kDsd64Rate, "orders=40:3", 2),
    };
    // Run once before the baselines are taken, so that at least three workers exist and wait. Idle
    // workers left by earlier tests may raise the number, hence the >= below.
    EXPECT_TRUE(DecodeStream(streams[0]) == streams[0].bytes);
    const int idle = CDstDecoder::GetIdleWorkerCount();
    const int threads = ThreadCount();
    EXPECT_GE(idle, 3);
    for (const CodedStream& stream : streams)
    {
        EXPECT_TRUE(DecodeStream(stream) == stream.bytes) << stream.channels << " channels";
        // Read without waiting: a decoder's workers have to be back among the idle ones by the
        // time its destructor returns.
        EXPECT_EQ(idle, CDstDecoder::GetIdleWorkerCount());
        EXPECT_EQ(threads, ThreadCount()) << "no thread started for a later decoder";
    }

    // Two decoders at once run eight workers; once both went, four wait and
    // the others have ended.
    SetDSTDecodingThreads(4);
    {
        CDstDecoder first(2, kRate);
        CDstDecoder second(2, kRate);
        EXPECT_EQ(0, CDstDecoder::GetIdleWorkerCount());
        // threads - idle is the number of threads that are not workers, to which the eight busy
        // ones are added.
        EXPECT_EQ(threads - idle + 8, ThreadCount());
    }
    // Eight come back, but the number kept is capped at MaxIdleWorkers.
    EXPECT_EQ(int(CDstDecoder::MaxIdleWorkers), CDstDecoder::GetIdleWorkerCount());
    // The surplus threads end in their own time, so the thread count is polled where the idle
    // count was read at once.
    EXPECT_TRUE(WaitFor([&] { return ThreadCount() == threads - idle + CDstDecoder::MaxIdleWorkers; }))
        << ThreadCount() - threads << " threads more than after the first decoder";
    EXPECT_TRUE(DecodeStream(streams[0]) == streams[0].bytes);
}

// Four threads create and destroy decoders at the same time, which exercises the handing over of
// idle workers between them under contention.
TEST_F(DstQueue, DecodersOnSeveralThreadsShareTheIdleWorkers)
{
    SetDSTDecodingThreads(2);
    const CodedStream streams[] = {Coded(2, kDsd64Rate, "segments=2", 2), Coded(3, kDsd64Rate, "orders=64", 2)};
    // Threads that are not workers, so the check at the end holds whatever number of idle workers
    // earlier tests left.
    const int before = ThreadCount() - CDstDecoder::GetIdleWorkerCount();
    std::atomic<int> wrong(0);
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
    {
        // t is captured by value, since the loop changes it while the thread runs.
        readers.emplace_back([&, t] {
            for (int round = 0; round < 6; ++round)
            {
                // Neighbouring threads start on different streams and each thread alternates, for
                // example 0, 1, 0 for t = 0. Workers thus keep meeting the other channel count.
                const CodedStream& stream = streams[size_t(t + round) % 2];
                if (DecodeStream(stream) != stream.bytes)
                    ++wrong;
            }
        });
    }
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(0, wrong.load());
    EXPECT_LE(CDstDecoder::GetIdleWorkerCount(), int(CDstDecoder::MaxIdleWorkers));
    // An upper bound, as fewer than the maximum may be waiting; polled because surplus threads
    // take a moment to end.
    EXPECT_TRUE(WaitFor([&] { return ThreadCount() <= before + CDstDecoder::MaxIdleWorkers; }))
        << ThreadCount() - before << " threads left";
}

// Mixes good and undecodable frames in a long run with both kinds of Collect, and expects a bad
// frame to change its own stretch of output and nothing after it.
TEST_F(DstQueue, CollectWithWaitReturnsEveryFrameInOrderAndACorruptOneAsIdleBytes)
{
    SetDSTDecodingThreads(4);
    const CDsdAudio audio = dsttest::Audio(2, kDsd64Rate, 8);
    CDstForm form;
    ASSERT_TRUE(CDstForm::Parse("segments=2,filter-map=per-channel,half", form));
    const std::vector<CDstEncodedFrame> coded = CDstDffWriter(audio, form).EncodeFrames();
    const std::vector<CDstTestFrame> broken = DstErrorFrames(10, 2, 64);
    ASSERT_FALSE(broken.empty());

    CDstDecoder decoder(2, kRate);
    std::vector<uint8_t> expected;
    KvBuffer out;
    KvBuffer buffer;
    for (int i = 0; i < 100; ++i)
    {
        std::vector<uint8_t> frame;
        std::vector<uint8_t> bytes;
        // Frames 4, 13, 22 and so on up to 94 are broken, 11 of the 100.
        if (i % 9 == 4)
        {
            frame = broken[0].bytes;
            // A bad frame still takes its full 9408 bytes, filled with 0x55, so the audio behind
            // it keeps its place in time.
            bytes.assign(kStereoFrame, 0x55);
        }
        else
        {
            frame = coded[size_t(i) % coded.size()].bytes;
            bytes = dsttest::FrameBytes(audio, size_t(i) % coded.size());
        }
        expected.insert(expected.end(), bytes.begin(), bytes.end());
        buffer.SetData(frame.data(), int64_t(frame.size()));
        decoder.Submit(buffer);
        // The buffer comes back with a recycled frame's old input, or empty.
        EXPECT_TRUE(buffer.IsEmpty() || buffer.GetLength() >= 60) << i;
        // Waits on rounds 0, 3, 6 and so on, and otherwise takes what happens to be finished. At
        // most three frames are therefore outstanding, which keeps the number of frame objects
        // small.
        decoder.Collect(out, i % 3 == 0);
    }
    decoder.Collect(out, true);
    int queued = -1;
    int decoding = -1;
    decoder.CountStates(queued, decoding);
    EXPECT_EQ(0, queued + decoding);
    EXPECT_TRUE(expected == Bytes(out));
    // Frames were reused: far fewer exist than were submitted.
    EXPECT_GT(decoder.GetFreeCount(), 0);
    // A decoder that made a new frame for each Submit would end with 100 here.
    EXPECT_LT(decoder.GetFreeCount(), 60);
}

// The output length follows from channels and rate alone, even where no decoder state can be made.
// What the decoder does not write has to be idle bytes.
TEST_F(DstQueue, FramesThatCannotBeDecodedStillKeepTheirLength)
{
    SetDSTDecodingThreads(2);
    struct Case
    {
        const char* what;
        int channels;
        int rate;
        size_t outBytes;
        // Leading bytes of each output frame that carry decoded data. The rest, up to outBytes,
        // must be 0x55.
        size_t dataBytes;
    };
    // The lengths come from rate / 600, that is 75 frames of 8-bit bytes, rounded down. For 69 *
    // 44100 this is 5071 bytes per channel; for 2823000 Hz it is 4705, so 9410 bytes hold 9408
    // decoded ones and two idle ones. A rate of 0 gives frames of no length.
    const Case cases[] = {
        // Seven channels: no decoder state, every frame idle bytes.
        {"seven channels", 7, kRate, 7 * 4704, 0},
        // An odd rate multiple: the same.
        {"DSD 69x", 2, 69 * 44100, 2 * (69 * 44100 / 600), 0},
        // Not a multiple of 44.1 kHz: the two bytes the decoder does not write
        // are idle bytes, not whatever the buffer held.
        {"2823000 Hz", 2, 2823000, 2 * 4705, kStereoFrame},
        {"no rate", 2, 0, 0, 0},
    };
    const std::vector<uint8_t> data = dsdtest::RandomBytes(kStereoFrame, 5);
    for (const Case& c : cases)
    {
        CDstDecoder decoder(c.channels, c.rate);
        EXPECT_EQ(int64_t(c.outBytes), decoder.GetFrameBytes()) << c.what;
        // Three frames, so the placement of the second and third in the output is checked as well
        // as the first.
        for (int i = 0; i < 3; ++i)
            SubmitBytes(decoder, DstPlainFrame(data.data(), data.size()));
        KvBuffer out;
        decoder.Collect(out, true);
        ASSERT_EQ(int64_t(3 * c.outBytes), out.GetLength()) << c.what;
        for (size_t f = 0; f < 3; ++f)
        {
            const uint8_t* frame = out.GetData() + f * c.outBytes;
            EXPECT_TRUE(std::equal(data.begin(), data.begin() + long(c.dataBytes), frame)) << c.what;
            EXPECT_TRUE(std::all_of(frame + c.dataBytes, frame + c.outBytes, [](uint8_t b) { return b == 0x55; }))
                << c.what;
        }
    }
}

// Destroys a decoder with frames both queued and in progress. Frames in progress are completed,
// queued ones are dropped, and no worker touches the decoder or its hook afterwards.
TEST_F(DstQueue, DestroyingTheDecoderStopsTheWorkersBeforeAnyFrameIsFreed)
{
    SetDSTDecodingThreads(3);
    const CDsdAudio audio = dsttest::Audio(2, kDsd64Rate, 2);
    const std::vector<CDstEncodedFrame> coded = CDstDffWriter(audio, CDstForm()).EncodeFrames();
    for (int round = 0; round < 4; ++round)
    {
        // Declared before the decoder, so it also outlives it when an ASSERT leaves the function
        // early; workers call into it until the decoder is gone.
        Gate gate;
        // Thirty frames at 15 ms over three workers need about 150 ms, which leaves plenty queued
        // at the moment of destruction.
        gate.sleepMs = 15;
        std::unique_ptr<CDstDecoder> decoder(new CDstDecoder(2, kRate));
        decoder->SetTestHook(&gate);
        KvBuffer buffer;
        // Thirty stays below the fifty that may be queued, so this loop never blocks in Submit.
        for (int i = 0; i < 30; ++i)
        {
            buffer.SetData(coded[size_t(i % 2)].bytes.data(), int64_t(coded[size_t(i % 2)].bytes.size()));
            decoder->Submit(buffer);
        }
        // The threshold moves from 2 to 5 over the rounds, so destruction meets the workers at
        // different points.
        ASSERT_TRUE(WaitFor([&] { return gate.started.load() >= 2 + round; }));
        decoder.reset();
        // Every frame a worker took was finished before the frames went, and
        // no worker takes another one afterwards.
        const int started = gate.started.load();
        EXPECT_EQ(started, gate.finished.load()) << round;
        EXPECT_LT(started, 30);
        // Twice the time a frame takes, enough for a worker that kept going to start another and
        // raise the count.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(started, gate.started.load());
    }
}
