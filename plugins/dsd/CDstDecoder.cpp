#include "plugins/dsd/CDstDecoder.h"

#include "plugins/dsd/DstDecoder.h"
#include "plugins/dsd/KvCpuInfo.h"
#include "plugins/dsd/KvDSDSettings.h"

#include <climits>
#include <cstring>
#include <new>

#include <unistd.h>

namespace {

const int kBaseRate = 44100;
// One frame is 1/75 s: rate / 75 bits, rate / 600 bytes per channel.
const int kBytesDivisor = 600;
const int kOutputSlack = 4096;
const KvByte kFailedFrameByte = 0x55;
// The settings window offers 1 to 4 threads; anything else stored (a hand
// edit, 1000) would start that many threads, so it counts as automatic.
const int kMaxSettingWorkers = 4;

typedef CDstDecoder::CDecoderThread CWorker;

// Stops the workers together (each finishes what it does) and frees them.
void StopWorkers(const KvPointerArray<CWorker>& workers)
{
    for (int i = 0; i < workers.GetCount(); ++i)
        workers[i]->SetStopFlag(true);
    for (int i = 0; i < workers.GetCount(); ++i)
        delete workers[i];
}

// The process's workers that serve no decoder, oldest first. Starting a
// thread costs milliseconds on a loaded machine and a decoder state is set
// up with page-sized tables, while a stream starts a decoder at every open
// and seek.
class CIdleWorkers
{
public:
    // Null once the process (or the plug-in) is going: a decoder that goes
    // after that stops its own workers.
    static CIdleWorkers* Get()
    {
        if (s_gone.load())
            return nullptr;
        // Made on first use (thread-safe), stopped with the plug-in: no
        // thread may run its code once it is unloaded.
        static CIdleWorkers idle;
        return &idle;
    }

    ~CIdleWorkers()
    {
        s_gone.store(true);
        // The workers never take this lock: stopping them under it is safe.
        KvMutexLock hold(m_lock);
        ForgetIfForked();
        StopWorkers(m_workers);
        m_workers.RemoveAll();
    }

    // The newest idle worker, null when there is none.
    CWorker* Take()
    {
        KvMutexLock hold(m_lock);
        ForgetIfForked();
        const int last = m_workers.GetCount() - 1;
        if (last < 0)
            return nullptr;
        CWorker* worker = m_workers[last];
        m_workers.RemoveAt(last);
        return worker;
    }

    // Keeps detached workers; beyond MaxIdleWorkers the oldest are stopped.
    void Give(const KvPointerArray<CWorker>& workers)
    {
        KvPointerArray<CWorker> surplus;
        {
            KvMutexLock hold(m_lock);
            ForgetIfForked();
            for (int i = 0; i < workers.GetCount(); ++i)
            {
                if (m_workers.Add(workers[i]) < 0)
                    surplus.Add(workers[i]);
            }
            while (m_workers.GetCount() > CDstDecoder::MaxIdleWorkers)
            {
                surplus.Add(m_workers[0]);
                m_workers.RemoveAt(0);
            }
        }
        // Not under the lock: stopping waits for the threads to end.
        StopWorkers(surplus);
    }

    int GetCount()
    {
        KvMutexLock hold(m_lock);
        ForgetIfForked();
        return m_workers.GetCount();
    }

private:
    CIdleWorkers() : m_process(getpid()) {}

    // A forked child has none of its parent's threads: their workers can be
    // neither taken nor stopped here. They are kept, never used, so that
    // their memory still counts as reachable.
    void ForgetIfForked()
    {
        if (getpid() == m_process)
            return;
        for (int i = 0; i < m_workers.GetCount(); ++i)
            m_forked.Add(m_workers[i]);
        m_workers.RemoveAll();
        m_process = getpid();
    }

    static std::atomic<bool> s_gone;
    KvMutex m_lock;
    KvPointerArray<CWorker> m_workers;
    KvPointerArray<CWorker> m_forked;
    pid_t m_process;
};

std::atomic<bool> CIdleWorkers::s_gone{false};

} // namespace

// Without main-thread messages: a worker posts none, and an idle one may
// outlive the host's message manager.
CDstDecoder::CDecoderThread::CDecoderThread(CDstDecoder* decoder) : KvThread(false, false), m_decoder(decoder) {}

CDstDecoder::CDecoderThread::~CDecoderThread()
{
    // The body uses the state: it must have ended first.
    Stop(-1);
    if (m_state)
    {
        DstClose(m_state);
        delete m_state;
    }
}

void CDstDecoder::CDecoderThread::Attach(CDstDecoder* decoder)
{
    {
        KvMutexLock hold(m_bind);
        m_decoder = decoder;
        m_leaving.store(false);
    }
    GetWakeEvent().Set();
}

void CDstDecoder::CDecoderThread::Leave()
{
    m_leaving.store(true);
}

void CDstDecoder::CDecoderThread::Detach()
{
    KvMutexLock hold(m_bind);
    m_decoder = nullptr;
    m_leaving.store(false);
}

int CDstDecoder::CDecoderThread::Run()
{
    while (!GetStopFlag())
    {
        bool attached = false;
        bool decoded = false;
        {
            KvMutexLock hold(m_bind);
            attached = m_decoder != nullptr;
            if (attached && !m_leaving.load())
                decoded = DecodeNext();
        }
        // Submit, Attach and Stop set the wake event, so a frame is taken as
        // soon as it comes; the time-out only bounds a missed wake-up. A
        // worker of no decoder has nothing to look at before one of them.
        if (!decoded)
            GetWakeEvent().Wait(attached ? int(IdleWaitMs) : -1);
    }
    return 0;
}

bool CDstDecoder::CDecoderThread::DecodeNext()
{
    IDstDecoderTestHook* hook = m_decoder->GetTestHook();
    if (hook)
        hook->BeforeTake();
    CFrame* frame = m_decoder->TakeQueued();
    if (!frame)
        return false;
    if (hook)
        hook->BeforeDecode(frame->number);
    Decode(frame);
    if (hook)
        hook->AfterDecode(frame->number);
    m_decoder->FinishFrame(frame);
    return true;
}

void CDstDecoder::CDecoderThread::Decode(CFrame* frame)
{
    const int64_t n = m_decoder->GetFrameBytes();
    frame->output.Empty();
    if (n <= 0)
        return;
    try
    {
        const int channels = m_decoder->m_channels;
        const int multiple = m_decoder->m_sampleRate / kBaseRate;
        // A state kept from a decoder of another shape is made anew.
        if (m_state && (m_state->channels != channels || m_state->rateMultiple != multiple))
        {
            DstClose(m_state);
            delete m_state;
            m_state = nullptr;
        }
        if (!m_state)
        {
            m_state = new (std::nothrow) DstDecoderState;
            if (m_state && DstInit(m_state, channels, multiple) != 0)
            {
                delete m_state;
                m_state = nullptr;
            }
        }
        // Without a state the frame still yields its length, so the queue
        // and the channel alignment carry on.
        KvByte* out = m_state ? frame->output.AddSpace(n + kOutputSlack, false) : nullptr;
        if (!out)
        {
            frame->output.SetSize(n, kFailedFrameByte);
            return;
        }
        const int64_t length = frame->input.GetLength();
        DstDecodeFrame(m_state, frame->input.GetData(), out, frame->number, length > INT_MAX ? INT_MAX : int(length));
        // A rate that is no multiple of 44.1 kHz asks for more bytes than
        // the core writes.
        if (m_state->frameBytes < n)
            std::memset(out + m_state->frameBytes, kFailedFrameByte, size_t(n - m_state->frameBytes));
        frame->output.SetSize(n);
    }
    catch (...)
    {
        frame->output.Empty();
        frame->output.SetSize(n, kFailedFrameByte);
    }
}

CDstDecoder::CDstDecoder(int channels, int sampleRate) : m_channels(channels), m_sampleRate(sampleRate)
{
    const int setting = GetDSTDecodingThreads();
    const int workers = setting >= 1 && setting <= kMaxSettingWorkers ? setting
                                                                      : AutomaticWorkerCount(GetProcessorCount());
    CIdleWorkers* idle = CIdleWorkers::Get();
    for (int i = 0; i < workers; ++i)
    {
        CDecoderThread* worker = idle ? idle->Take() : nullptr;
        if (worker)
        {
            worker->Attach(this);
        }
        else
        {
            worker = new CDecoderThread(this);
            // Only running workers count: a frame queued with none would
            // never be decoded and a waiting Collect would wait for ever.
            if (!worker->Start(0, false))
            {
                delete worker;
                continue;
            }
        }
        if (m_workers.Add(worker) < 0)
        {
            delete worker;
            continue;
        }
    }
}

CDstDecoder::~CDstDecoder()
{
    // Every worker told first, so that they finish their frames together.
    for (int i = 0; i < m_workers.GetCount(); ++i)
        m_workers[i]->Leave();
    for (int i = 0; i < m_workers.GetCount(); ++i)
        m_workers[i]->Detach();
    if (CIdleWorkers* idle = CIdleWorkers::Get())
        idle->Give(m_workers);
    else
        StopWorkers(m_workers);
    m_workers.RemoveAll();
    for (int i = 0; i < m_queue.GetCount(); ++i)
        delete m_queue[i];
    for (int i = 0; i < m_free.GetCount(); ++i)
        delete m_free[i];
}

bool CDstDecoder::Start(KvOwnedPtr<CDstDecoder>& decoder, int channels, int sampleRate)
{
    if (!decoder)
        decoder.Set(new CDstDecoder(channels, sampleRate));
    if (decoder->GetWorkerCount() > 0)
        return true;
    decoder.Reset();
    return false;
}

int CDstDecoder::AutomaticWorkerCount(int processors)
{
    if (processors <= 2)
        return 2;
    return processors <= 4 ? 3 : 4;
}

int64_t CDstDecoder::GetFrameBytes() const
{
    return int64_t(m_channels) * (m_sampleRate / kBytesDivisor);
}

bool CDstDecoder::Submit(KvBuffer& frame)
{
    if (m_workers.IsEmpty())
        return false;
    for (;;)
    {
        int queued = 0;
        int decoding = 0;
        CountStates(queued, decoding);
        if (queued < MaxQueued)
            break;
        Sleep(SubmitWaitMs);
    }
    KvMutexLock hold(m_lock);
    CFrame* f = nullptr;
    if (m_free.IsEmpty())
    {
        f = new CFrame;
    }
    else
    {
        f = m_free[m_free.GetCount() - 1];
        m_free.RemoveAt(m_free.GetCount() - 1);
    }
    f->state = Queued;
    f->input.Swap(frame);
    f->number = m_nextFrameNumber++;
    m_queue.Add(f);
    for (int i = 0; i < m_workers.GetCount(); ++i)
        m_workers[i]->GetWakeEvent().Set();
    return true;
}

bool CDstDecoder::Collect(KvBuffer& output, bool wait)
{
    if (wait && !m_workers.IsEmpty())
    {
        for (;;)
        {
            int queued = 0;
            int decoding = 0;
            CountStates(queued, decoding);
            if (queued == 0 && decoding == 0)
                break;
            m_finished.Wait(CollectWaitMs);
        }
    }
    KvMutexLock hold(m_lock);
    while (!m_queue.IsEmpty() && m_queue[0]->state == Done)
    {
        CFrame* f = m_queue[0];
        output.Append(f->output.GetData(), f->output.GetLength());
        m_queue.RemoveAt(0);
        m_free.Add(f);
    }
    return true;
}

void CDstDecoder::CountStates(int& queued, int& decoding)
{
    KvMutexLock hold(m_lock);
    queued = 0;
    decoding = 0;
    for (int i = 0; i < m_queue.GetCount(); ++i)
    {
        if (m_queue[i]->state == Queued)
            ++queued;
        else if (m_queue[i]->state == Decoding)
            ++decoding;
    }
}

int CDstDecoder::GetIdleWorkerCount()
{
    CIdleWorkers* idle = CIdleWorkers::Get();
    return idle ? idle->GetCount() : 0;
}

int CDstDecoder::GetFreeCount()
{
    KvMutexLock hold(m_lock);
    return m_free.GetCount();
}

void CDstDecoder::SetTestHook(IDstDecoderTestHook* hook)
{
    KvMutexLock hold(m_lock);
    m_hook = hook;
}

IDstDecoderTestHook* CDstDecoder::GetTestHook()
{
    KvMutexLock hold(m_lock);
    return m_hook;
}

CDstDecoder::CFrame* CDstDecoder::TakeQueued()
{
    KvMutexLock hold(m_lock);
    for (int i = 0; i < m_queue.GetCount(); ++i)
    {
        if (m_queue[i]->state == Queued)
        {
            m_queue[i]->state = Decoding;
            return m_queue[i];
        }
    }
    return nullptr;
}

void CDstDecoder::FinishFrame(CFrame* frame)
{
    {
        KvMutexLock hold(m_lock);
        frame->state = Done;
    }
    m_finished.Set();
}
