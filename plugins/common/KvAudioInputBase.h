// The base of every plug-in's input source: it owns the reader that Open gets
// from the host and a PCM buffer, and turns the plug-in's FillBuffer into
// reads of any size. The plug-in only produces PCM into the buffer.
#pragma once

#include "app/IKvAudioInput.h"
#include "core/KvArray.h"
#include "core/KvTypes.h"

#include <cstdint>

class KvAudioInputBase : public IKvAudioInput
{
public:
    // The PCM buffer a plug-in gets unless its constructor sets another size.
    static const int DefaultBufferSize = 0x10000;
    // A read that keeps getting no bytes gives up after this long.
    static const uint32_t EmptyFillGiveUpMs = 100;
    // The plug-in interface version GetInfo 24 answers.
    static const int InterfaceVersion = 4;

    // owner is the host object that opens readers; not owned.
    explicit KvAudioInputBase(IKvAudioInputOwner* owner);
    ~KvAudioInputBase() override;

    // Opens a reader for path through the owner, read-only, and allocates
    // the buffer. 0, or -1 when there is no reader, it does not open or the
    // buffer cannot be had. A derived class calls this first, then parses.
    int Open(const wchar_t* path) override;
    // The base answers: 0 bit rate, 1 duration, 2 a generic name, 8 sample
    // rate, 9 channels, 10 bits, 12 total samples, 24 the interface version,
    // 28 the extra value. -1 for every other type, out untouched.
    int GetInfo(int type, IKvDllString& out) override;
    // -1: the base applies nothing.
    int SetValue(int type, const wchar_t* text) override;
    // 2 closes the reader early when it may be closed now (0); else -1.
    int Command(int type, int param1, int param2) override;
    // Serves up to bytes from the buffer, refilling it through FillBuffer.
    // The count copied; with nothing copied 0 at the end of the stream and
    // -1 otherwise.
    int Read(void* buffer, int bytes) override;

    // The plug-in's producer: appends PCM at GetBuffer() + bufferFill (at
    // most bufferSize - bufferFill bytes), adds the count to bufferFill and
    // sets endOfStream when the source is exhausted. 0 on success.
    virtual int FillBuffer();
    // Empties the buffer and clears endOfStream (after a seek); 0.
    virtual int ResetBuffer();

protected:
    KvByte* GetBuffer() const { return m_buffer.Get(); }

    IKvAudioInputOwner* m_owner;
    IKvReader* m_reader;
    KvOwnedPtr<KvByte> m_buffer;
    int32_t m_bufferFill;
    int32_t m_bufferSize;
    int32_t m_bitrateKbps;
    int32_t m_sampleRate;
    int32_t m_bitsPerSample;
    int32_t m_channels;
    int32_t m_extraInfo;
    int64_t m_totalSamples;
    int64_t m_durationMs;
    bool m_endOfStream;
    bool m_retryEmptyFill;
    int32_t m_readPosition;

private:
    KvAudioInputBase(const KvAudioInputBase&) = delete;
    KvAudioInputBase& operator=(const KvAudioInputBase&) = delete;

    void ReleaseReader();
};

// Hands text, or a number as decimal text, to the host's string adapter; 0,
// the answer of a handled query.
int KvSetInfoText(IKvDllString& out, const wchar_t* text);
int KvSetInfoNumber(IKvDllString& out, int64_t value);
