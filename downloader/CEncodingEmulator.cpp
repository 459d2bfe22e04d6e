/*
 * Feeds a WAV file to a buffer-based encoder from a worker thread. Start opens the file and begins
 * the encoder on the caller's thread, then Run reads and writes block by block and posts progress
 * and one end message. OnMainThreadMessage passes these to the owner, and HandleEnd finishes the
 * encoder. The destructor waits for the body and handles the end itself if no message did, so
 * plug-in and owner must outlive this object. After a successful Start, the object accepts no
 * second one.
 */
#include "downloader/CEncodingEmulator.h"

#include "downloader/CEncoderHost.h"

#include "audioinfo/CWAVInfo.h"
#include "audioinfo/CWaveFormat.h"
#include "system/IKvReader.h"
#include "system/KvSharedTools.h"

#include <vector>

bool MakeEncoderWaveFormat(const CWaveFormat& format, KvEncoderWaveFormat& record)
{
    // Frames are counted and positions advanced in block-size steps.
    if (format.channels == 0 || format.sampleRate == 0 || format.bitsPerSample == 0 || format.blockAlign == 0)
        return false;
    uint16_t tag = format.formatTag;
    // For these three tags IsFloat decides between float and integer PCM, so an extensible header
    // is reduced to its real sample type. Other tags go to the encoder unchanged.
    if (tag == KvWaveFormatExtensible || tag == KvWaveFormatPCM || tag == KvWaveFormatFloat)
        tag = format.IsFloat() ? uint16_t(KvWaveFormatFloat) : uint16_t(KvWaveFormatPCM);
    record.formatTag = tag;
    record.channels = format.channels;
    record.samplesPerSec = format.sampleRate;
    record.avgBytesPerSec = format.avgBytesPerSec;
    record.blockAlign = format.blockAlign;
    record.bitsPerSample = format.bitsPerSample;
    record.extraSize = 0;
    return true;
}

CEncoderPluginFileBasedEncodingEmulator::CEncoderPluginFileBasedEncodingEmulator(CEncoderPlugin* plugin,
                                                                                 IKvEncoderCallback* owner)
    : KvThread(false, true), m_plugin(plugin), m_owner(owner), m_reader(nullptr), m_waveInfo(new CWAVInfo),
      m_bodyDone(false, false), m_started(false), m_endValue(0), m_endHandled(false),
      m_stopTimeoutMs(10000)
{
}

CEncoderPluginFileBasedEncodingEmulator::~CEncoderPluginFileBasedEncodingEmulator()
{
    // Delivers a posted end on this thread when it is the main thread.
    Stop(m_stopTimeoutMs);
    // If no thread was started, nothing would ever set m_bodyDone and the endless wait below would
    // hang.
    if (m_started.load())
    {
        // A body past the time-out is forgotten by Stop but still writes to
        // the encoder, which its plug-in frees once this returns.
        m_bodyDone.Wait(-1);
        if (!m_endHandled)
            HandleEnd(m_endValue.load() == 1);
    }
    delete m_waveInfo;
    m_waveInfo = nullptr;
    delete m_reader;
    m_reader = nullptr;
}

int64_t CEncoderPluginFileBasedEncodingEmulator::GetFramesPerRead(int64_t rate)
{
    // A quarter second: 44100 Hz gives 11025 frames. The floor applies to low rates, as 4000 Hz
    // would give only 1000 and gets 1024.
    const int64_t frames = rate / 4;
    return frames < 1024 ? 1024 : frames;
}

int64_t CEncoderPluginFileBasedEncodingEmulator::GetBufferSize(int64_t rate, int64_t blockAlign)
{
    // At 44100 Hz with 4-byte blocks this is 4 * 11025 + 16384 = 60484 bytes.
    return blockAlign * GetFramesPerRead(rate) + 16384;
}

bool CEncoderPluginFileBasedEncodingEmulator::Start(const wchar_t* source)
{
    if (m_started.load() || !m_plugin || !m_plugin->GetEncoder())
        return false;
    // An earlier Start that failed may have left the wave info attached to the old reader, so it
    // is closed before that reader is deleted.
    m_waveInfo->Close();
    delete m_reader;
    m_reader = CreateGenericReaderDLL(source ? source : L"");
    if (!m_reader || !m_reader->Open())
        return false;
    if (m_waveInfo->Attach(m_reader, true) != 0)
        return false;
    KvEncoderWaveFormat record;
    if (!MakeEncoderWaveFormat(m_waveInfo->GetFormat(), record))
        return false;
    if (!m_plugin->GetEncoder()->Begin(&record, m_waveInfo->GetDataSize()))
        return false;
    // This state must be set before the thread runs. A short file can end at once, and a reset
    // after that would wipe out the signal the destructor waits for.
    m_bodyDone.Reset();
    m_endHandled = false;
    m_started.store(true);
    if (!KvThread::Start(0, false))
    {
        m_started.store(false);
        return false;
    }
    return true;
}

int CEncoderPluginFileBasedEncodingEmulator::Run()
{
    const CWaveFormat& format = m_waveInfo->GetFormat();
    const int64_t bitsPerFrame = format.GetBitsPerFrame();
    const int64_t block = format.blockAlign;
    const int64_t rate = format.sampleRate;
    // Bytes to frames: 1764000 bytes of 16-bit stereo are 1764000 * 8 / 32 = 441000 frames. The
    // test avoids a division by zero.
    const int64_t total = bitsPerFrame > 0 ? m_waveInfo->GetDataSize() * 8 / bitsPerFrame : 0;
    int64_t position = 0;

    if (total > 0 && block > 0)
    {
        const int64_t framesPerRead = GetFramesPerRead(rate);
        std::vector<uint8_t> buffer(size_t(GetBufferSize(rate, block)));
        IKvEncoder* encoder = m_plugin->GetEncoder();
        while (!GetStopFlag())
        {
            int64_t bytesRead = 0;
            if (m_waveInfo->ReadFrames(buffer.data(), position, framesPerRead, &bytesRead, false) != 0 ||
                bytesRead <= 0)
                break;
            if (!encoder->Write(buffer.data(), int32_t(bytesRead)))
                break;
            position += bytesRead / block;
            if (m_owner)
                PostToMainThread(KV_EMULATOR_MSG_PROGRESS, KvLParam(position * 100 / total));
            if (position >= total)
                break;
        }
    }

    // A stop, a failed read or a failed write before the last frame leaves the position short and
    // gives 0. A file with no data skips the loop and counts as complete.
    const int complete = position == total ? 1 : 0;
    m_endValue.store(complete);
    PostToMainThread(KV_EMULATOR_MSG_END, complete);
    // Must stay last: once this is set, a waiting destructor goes on to free the reader and wave
    // info.
    m_bodyDone.Set();
    return 1;
}

int CEncoderPluginFileBasedEncodingEmulator::OnMainThreadMessage(KvWParam wparam, KvLParam lparam)
{
    if (wparam == KV_EMULATOR_MSG_PROGRESS)
    {
        if (m_owner && m_plugin)
            m_owner->OnEncodingProgress(m_plugin->GetEncoder(), int(lparam));
    }
    else if (wparam == KV_EMULATOR_MSG_END)
    {
        if (!m_endHandled)
            HandleEnd(lparam == 1);
    }
    return 1;
}

void CEncoderPluginFileBasedEncodingEmulator::HandleEnd(bool complete)
{
    // Marked before Finish and the callbacks, so that an end arriving while they run is not
    // handled twice.
    m_endHandled = true;
    IKvEncoder* encoder = m_plugin ? m_plugin->GetEncoder() : nullptr;
    const bool finished = encoder ? encoder->Finish() : false;
    if (!m_owner)
        return;
    if (finished && complete)
    {
        m_owner->OnEncodingFinished(encoder);
        return;
    }
    KvString message = m_plugin ? m_plugin->GetProperty(L"Last Error") : KvString();
    if (message.IsEmpty())
        message = L"Encoding error";
    // The owner gets the finished call after an error too, so it must remember the error to tell
    // the two outcomes apart.
    m_owner->OnEncodingError(encoder, -1, message);
    m_owner->OnEncodingFinished(encoder);
}
