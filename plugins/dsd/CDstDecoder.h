// DST-compressed DSD frames decoded on a few worker threads while the reading
// thread keeps submitting frames and collecting the DSD bytes in submission
// order. Each worker keeps its own frame decoder state for its life; frames
// and their buffers are recycled through a free pool. A decoder that goes
// hands its workers to the process's idle workers, from which the next
// decoder takes them: opening and seeking a DST stream starts no thread and
// sets up no decoder state when the one before had the same shape.
#pragma once

#include "core/KvArray.h"
#include "core/KvBuffer.h"
#include "core/KvThread.h"

#include <atomic>
#include <cstdint>

struct DstDecoderState;

// Lets a test hold the workers or slow a frame down; called on the worker
// threads, never under the decoder's lock.
class IDstDecoderTestHook
{
public:
    virtual ~IDstDecoderTestHook() {}
    // Before a worker looks for a queued frame.
    virtual void BeforeTake() {}
    // Before and after a taken frame is decoded.
    virtual void BeforeDecode(int frameNumber) { (void)frameNumber; }
    virtual void AfterDecode(int frameNumber) { (void)frameNumber; }
};

class CDstDecoder
{
public:
    enum
    {
        // The submitter waits while this many frames wait for a worker.
        MaxQueued = 50,
        SubmitWaitMs = 10,
        IdleWaitMs = 10,
        CollectWaitMs = 1,
        // Idle workers the process keeps: as many as one decoder runs.
        MaxIdleWorkers = 4
    };
    enum FrameState
    {
        Queued = 0,
        Decoding = 1,
        Done = 2
    };

    class CFrame
    {
    public:
        // From 0 in submission order.
        int number = 0;
        int state = Queued;
        KvBuffer input;
        KvBuffer output;
    };

    class CDecoderThread : public KvThread
    {
    public:
        // Serves decoder once started.
        explicit CDecoderThread(CDstDecoder* decoder);
        ~CDecoderThread() override;

        // Serves decoder from now on.
        void Attach(CDstDecoder* decoder);
        // Takes no further frame; the one being decoded goes on.
        void Leave();
        // Waits until that frame is done, then serves no decoder.
        void Detach();

    protected:
        int Run() override;

    private:
        // Takes, decodes and finishes one frame; false when none was queued.
        bool DecodeNext();
        void Decode(CFrame* frame);

        // Held while the worker uses its decoder.
        KvMutex m_bind;
        CDstDecoder* m_decoder;
        std::atomic<bool> m_leaving{false};
        // Made on the first frame, made again for a decoder of another
        // shape, closed and freed with the thread.
        DstDecoderState* m_state = nullptr;
    };

    // Takes its workers, idle ones first, else started here: the "DST
    // Decoding Threads" setting when it is 1 to 4, else AutomaticWorkerCount
    // of the online processors. A worker that cannot be started is left out
    // (GetWorkerCount may then be 0).
    CDstDecoder(int channels, int sampleRate);
    // Lets every worker go (each finishes its frame) before any frame is
    // freed; beyond MaxIdleWorkers idle ones, the oldest are stopped.
    ~CDstDecoder();

    CDstDecoder(const CDstDecoder&) = delete;
    CDstDecoder& operator=(const CDstDecoder&) = delete;

    // Takes one complete frame by exchanging buffer contents: the caller's
    // buffer comes back with a recycled frame's old input. Waits while
    // MaxQueued frames are queued. False, taking nothing, when no worker runs.
    bool Submit(KvBuffer& frame);
    // Appends the output of the finished frames at the head of the queue;
    // with wait, first waits until no frame is queued or being decoded
    // (not at all when no worker runs). Always true.
    bool Collect(KvBuffer& output, bool wait);
    void CountStates(int& queued, int& decoding);

    // Makes decoder when it holds none. True when it runs a worker; a
    // decoder that started none is dropped, since it would take no frame.
    static bool Start(KvOwnedPtr<CDstDecoder>& decoder, int channels, int sampleRate);
    // 2 workers for up to 2 processors, 3 for 3 or 4, 4 for more.
    static int AutomaticWorkerCount(int processors);
    int GetWorkerCount() const { return m_workers.GetCount(); }
    // The DSD bytes of one frame: channels x rate / 600.
    int64_t GetFrameBytes() const;
    int GetFreeCount();
    // Workers of the process that serve no decoder now.
    static int GetIdleWorkerCount();

    void SetTestHook(IDstDecoderTestHook* hook);

private:
    CFrame* TakeQueued();
    void FinishFrame(CFrame* frame);
    IDstDecoderTestHook* GetTestHook();

    KvMutex m_lock;
    // Not owned: they go back to the idle workers.
    KvPointerArray<CDecoderThread> m_workers;
    // Neither array owns its frames; the destructor deletes them.
    KvPointerArray<CFrame> m_queue;
    KvPointerArray<CFrame> m_free;
    int m_nextFrameNumber = 0;
    // Set as each frame is done, for a waiting Collect.
    KvEvent m_finished;
    const int m_channels;
    const int m_sampleRate;
    IDstDecoderTestHook* m_hook = nullptr;
};
