// Lets an encoder that takes PCM only in buffers encode a WAV file: reads
// the file on its own thread in quarter-second blocks, writes them to the
// encoder and tells the owner about progress and the end on the main thread.
#pragma once

#include "downloader/IKvEncoder.h"

#include "core/KvThread.h"

#include <atomic>
#include <cstdint>

class CEncoderPlugin;
class CWAVInfo;
class IKvReader;

// Messages the thread posts: (type, value).
enum
{
    KV_EMULATOR_MSG_END = 1,      // value 1 when every frame was written, else 0
    KV_EMULATOR_MSG_PROGRESS = 2  // value: percent done
};

// The 18-byte record an encoder is begun with for a parsed WAV format:
// integer PCM (tag 1) or float (tag 3), without extra bytes, also when the
// file's own header is the extensible kind. False when the format cannot
// be read in frames (no channels, rate, bits or block size).
class CWaveFormat;
bool MakeEncoderWaveFormat(const CWaveFormat& format, KvEncoderWaveFormat& record);

class CEncoderPluginFileBasedEncodingEmulator : public KvThread
{
public:
    CEncoderPluginFileBasedEncodingEmulator(CEncoderPlugin* plugin, IKvEncoderCallback* owner);
    // Stops the thread (up to 10000 ms, then for as long as the body still
    // runs: the encoder must outlive it) and delivers its end when that was
    // not delivered yet; then releases the file.
    ~CEncoderPluginFileBasedEncodingEmulator() override;

    // Opens the source, begins the encoder with its format and data size
    // and starts the thread. False (no thread, nobody told) when any step fails.
    bool Start(const wchar_t* source);

    // Frames per read and buffer size in bytes for a rate and block size.
    static int64_t GetFramesPerRead(int64_t rate);
    static int64_t GetBufferSize(int64_t rate, int64_t blockAlign);

    // How long a deletion lets the stop wait before it reports a stuck
    // encoder (10000 ms); it waits on for the body in any case.
    void SetStopTimeout(int ms) { m_stopTimeoutMs = ms; }

protected:
    int Run() override;
    int OnMainThreadMessage(KvWParam wparam, KvLParam lparam) override;

private:
    // The thread's own start is for Start(source) only.
    using KvThread::Start;
    void HandleEnd(bool complete);

    CEncoderPlugin* m_plugin;
    IKvEncoderCallback* m_owner;
    IKvReader* m_reader;
    CWAVInfo* m_waveInfo;
    // Set by the body as its last step; the end value it posted.
    KvEvent m_bodyDone;
    std::atomic<bool> m_started;
    std::atomic<int> m_endValue;
    // Whether the main thread has handled the end.
    bool m_endHandled;
    int m_stopTimeoutMs;
};
