#include "plugins/dsd/CDstDecoder.h"

#include "plugins/dsd/DstDecoder.h"
#include "plugins/dsd/KvCpuInfo.h"
#include "plugins/dsd/KvDSDSettings.h"

#include <climits>
#include <cstring>
#include <new>

namespace {

const int kBaseRate = 44100;
// One frame is 1/75 s: rate / 75 bits, rate / 600 bytes per channel.
const int kBytesDivisor = 600;
const int kOutputSlack = 4096;
const KvByte kFailedFrameByte = 0x55;
// The settings window offers 1 to 4 threads; anything else stored (a hand
// edit, 1000) would start that many threads, so it counts as automatic.
const int kMaxSettingWorkers = 4;

} // namespace

CDstDecoder::CDecoderThread::CDecoderThread(CDstDecoder* decoder) : KvThread(false, true), m_decoder(decoder) {}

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

int CDstDecoder::CDecoderThread::Run()
{
    while (!GetStopFlag())
    {
        IDstDecoderTestHook* hook = m_decoder->GetTestHook();
        if (hook)
            hook->BeforeTake();
        CFrame* frame = m_decoder->TakeQueued();
        if (!frame)
        {
            // Submit and Stop set the wake event, so a frame is taken as
            // soon as it comes; the time-out only bounds a missed wake-up.
            GetWakeEvent().Wait(IdleWaitMs);
            continue;
        }
        if (hook)
            hook->BeforeDecode(frame->number);
        Decode(frame);
        if (hook)
            hook->AfterDecode(frame->number);
        m_decoder->FinishFrame(frame);
        if (GetStopFlag())
            return 0;
    }
    return 0;
}

void CDstDecoder::CDecoderThread::Decode(CFrame* frame)
{
    const int64_t n = m_decoder->GetFrameBytes();
    frame->output.Empty();
    if (n <= 0)
        return;
    try
    {
        if (!m_state)
        {
            m_state = new (std::nothrow) DstDecoderState;
            if (m_state && DstInit(m_state, m_decoder->m_channels, m_decoder->m_sampleRate / kBaseRate) != 0)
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
    for (int i = 0; i < workers; ++i)
    {
        CDecoderThread* worker = new CDecoderThread(this);
        // Only running workers count: a frame queued with none would never
        // be decoded and a waiting Collect would wait for ever.
        if (!worker->Start(0, false))
        {
            delete worker;
            continue;
        }
        m_workers.Add(worker);
    }
}

CDstDecoder::~CDstDecoder()
{
    // Every worker told first, so that they finish their frames together.
    for (int i = 0; i < m_workers.GetCount(); ++i)
        m_workers[i]->SetStopFlag(true);
    for (int i = 0; i < m_workers.GetCount(); ++i)
        m_workers[i]->Stop();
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
