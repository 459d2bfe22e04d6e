/*
 * Opens a host-supplied reader for a plug-in and serves its decoded PCM in reads of any size. Open
 * must succeed first, since it makes the buffer that FillBuffer writes into. Read then copies from
 * m_readPosition up to m_bufferFill and calls FillBuffer whenever the two meet, until
 * m_endOfStream is set. After a seek, ResetBuffer drops what is left so that the next Read starts
 * with a new fill.
 */
#include "plugins/common/KvAudioInputBase.h"

#include "core/KvString.h"
#include "runtime/KvClock.h"
#include "settings/KvDllString.h"
#include "system/IKvReader.h"

#include <cstring>

int KvSetInfoText(IKvDllString& out, const wchar_t* text)
{
    out.Set(text ? text : L"", -1);
    return 0;
}

int KvSetInfoNumber(IKvDllString& out, int64_t value)
{
    KvString text;
    text.SetInt64(value);
    out.Set(text.GetString(), text.GetLength());
    return 0;
}

KvAudioInputBase::KvAudioInputBase(IKvAudioInputOwner* owner)
    : m_owner(owner), m_reader(nullptr), m_buffer(), m_bufferFill(-1), m_bufferSize(DefaultBufferSize),
      m_bitrateKbps(-1), m_sampleRate(-1), m_bitsPerSample(-1), m_channels(-1), m_extraInfo(0), m_totalSamples(-1),
      m_durationMs(-1), m_endOfStream(false), m_retryEmptyFill(false), m_readPosition(0)
{
}

KvAudioInputBase::~KvAudioInputBase()
{
    m_buffer.Reset();
    ReleaseReader();
}

void KvAudioInputBase::ReleaseReader()
{
    IKvReader* reader = m_reader;
    m_reader = nullptr;
    delete reader;
}

int KvAudioInputBase::Open(const wchar_t* path)
{
    m_bufferFill = 0;
    // A second Open starts from nothing rather than leaking the first reader.
    ReleaseReader();
    m_buffer.Reset();
    m_reader = m_owner && path ? m_owner->OpenReader(path) : nullptr;
    if (!m_reader)
        return -1;
    // Has to come before Open: KvLocalReader checks it there and would otherwise try to open the
    // file for writing too.
    m_reader->SetProperty(L"READ_ONLY", L"1");
    if (!m_reader->Open())
        return -1;
    if (m_bufferSize <= 0 || !m_buffer.AllocArray(size_t(m_bufferSize)))
        return -1;
    return 0;
}

int KvAudioInputBase::GetInfo(int type, IKvDllString& out)
{
    // Fields the plug-in has not filled in go out as the text "-1", still with the result 0.
    switch (type)
    {
    case 0:
        return KvSetInfoNumber(out, m_bitrateKbps);
    case 1:
        return KvSetInfoNumber(out, m_durationMs);
    case 2:
        return KvSetInfoText(out, L"Unknown input plug-in");
    case 8:
        return KvSetInfoNumber(out, m_sampleRate);
    case 9:
        return KvSetInfoNumber(out, m_channels);
    case 10:
        return KvSetInfoNumber(out, m_bitsPerSample);
    case 12:
        return KvSetInfoNumber(out, m_totalSamples);
    case 24:
        return KvSetInfoNumber(out, InterfaceVersion);
    case 28:
        return KvSetInfoNumber(out, m_extraInfo);
    default:
        return -1;
    }
}

int KvAudioInputBase::SetValue(int, const wchar_t*)
{
    return -1;
}

int KvAudioInputBase::Command(int type, int, int)
{
    if (type == 2 && m_reader && m_reader->CanClose())
    {
        // The reader object stays owned and is deleted only by the next Open or the destructor.
        m_reader->Close();
        return 0;
    }
    return -1;
}

int KvAudioInputBase::FillBuffer()
{
    return -1;
}

int KvAudioInputBase::ResetBuffer()
{
    m_readPosition = 0;
    m_bufferFill = 0;
    m_endOfStream = false;
    return 0;
}

// With 4 bytes left and 10 asked for, it copies 4, refills and copies 6 more. A null buffer copies
// nothing.
int KvAudioInputBase::Read(void* buffer, int bytes)
{
    const uint32_t start = GetTickCount();
    KvByte* out = static_cast<KvByte*>(buffer);
    int copied = 0;
    int remaining = out ? bytes : 0;
    bool more = true;
    while (remaining > 0)
    {
        const int available = m_bufferFill - m_readPosition;
        const int take = available < remaining ? available : remaining;
        if (take > 0)
        {
            std::memcpy(out + copied, m_buffer.Get() + m_readPosition, size_t(take));
            m_readPosition += take;
            copied += take;
            remaining -= take;
        }
        // This also runs when the request has just been met, so a read that drains the buffer
        // exactly fills it again for the next one.
        if (m_readPosition >= m_bufferFill)
        {
            m_readPosition = 0;
            m_bufferFill = 0;
            if (m_endOfStream)
                break;
            // Without the buffer Open makes there is nothing to fill into.
            const int result = m_buffer ? FillBuffer() : -1;
            // A failed fill ends this read, but valid bytes it left in the buffer stay for the
            // next one. An empty fill ends it too, unless m_retryEmptyFill is set.
            if (result != 0 || (m_bufferFill <= 0 && !m_retryEmptyFill))
                more = false;
            // A fill may not report more than the buffer holds.
            if (m_bufferFill < 0 || m_bufferFill > m_bufferSize)
            {
                m_bufferFill = 0;
                more = false;
            }
            // Time counts from the start of the read, and the unsigned difference survives a wrap
            // of the tick count: from 0xFFFFFFF0 to 0x10 is 32 ms.
            if (m_bufferFill == 0 && uint32_t(GetTickCount() - start) > EmptyFillGiveUpMs)
                break;
        }
        if (!more)
            break;
    }
    // Bytes already copied win over a failure or the end of the stream, which the next call can
    // report.
    if (copied > 0)
        return copied;
    return m_endOfStream ? 0 : -1;
}
