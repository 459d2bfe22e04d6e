/*
 * Turns a sound file into a stream of whole sample frames. Open lets the base class open the
 * reader, attaches a header parser to it and copies the format figures into the base's fields.
 * FillBuffer then appends frames from m_framePosition to the base's buffer and moves that position
 * on, while SetValue moves it for a seek and resets the buffer. The parser reads through m_reader,
 * so it has to be closed before the base replaces that reader. Requests not handled here go to the
 * base class.
 */
#include "plugins/wave/CZWWAVInputSource.h"

#include "core/KvString.h"
#include "plugins/common/KvPluginDialogs.h"
#include "plugins/wave/CWaveAiffPluginConfigDlg.h"
#include "settings/KvDllString.h"
#include "system/KvFilename.h"

#include <cmath>

namespace {

const wchar_t kPluginName[] = L"WAV & AIFF input plug-in";
// Types and their descriptions alternate, separated by semicolons.
const wchar_t kFileTypes[] = L"WAV; Waveform Audio File (*.wav);AIF; AIFF Audio File (*.aif);"
                             L"AIFF; AIFF Audio File (*.aiff);AIFC; AIFF Audio File (*.aifc);"
                             L"L16; L16 Audio File (*.l16);AU; AU Audio File (*.au);"
                             L"SND; SND Audio File (*.snd);W64; W64 Audio File (*.w64);"
                             L"CAF; Core Audio Format File (*.caf)";

// The frame of a time in milliseconds, truncated toward zero. A time before
// the start (or no number) is the first frame; one too large for a frame
// number is far past any end.
int64_t FrameOfTime(int sampleRate, double milliseconds)
{
    // 1500.5 ms at 44100 Hz are 66172.05 frames, so frame 66172.
    const double frame = double(sampleRate) * milliseconds / 1000.0;
    // Written as a negation so that NaN, which fails this comparison, also gives frame 0.
    if (!(frame > 0.0))
        return 0;
    // The limit lies just below 2 to the 63rd, about 9.22e18, from where the conversion to int64_t
    // is undefined.
    if (frame >= 9.0e18)
        return INT64_MAX;
    return int64_t(frame);
}

} // namespace

CZWWAVInputSource::CZWWAVInputSource(IKvAudioInputOwner* owner) : KvAudioInputBase(owner), m_framePosition(0) {}

CZWWAVInputSource::~CZWWAVInputSource()
{
    if (m_fileInfo)
        m_fileInfo->Close();
    m_fileInfo.Reset();
}

int CZWWAVInputSource::Open(const wchar_t* path)
{
    // The parser of an earlier file reads through the reader the base
    // replaces now.
    if (m_fileInfo)
        m_fileInfo->Close();
    m_fileInfo.Reset();
    const KvFilename file(path ? path : L"");
    const int opened = KvAudioInputBase::Open(file.GetPath());
    if (opened != 0)
        return opened;
    m_fileInfo.Set(CreateIFFInfo(file));
    // The base has just opened m_reader, which the parser reads from here on.
    const int parsed = m_fileInfo->Attach(m_reader, true);
    if (parsed != 0)
        return parsed;
    // FillBuffer counts in whole frames.
    if (m_fileInfo->GetBlockAlign() <= 0)
    {
        m_fileInfo->Close();
        return -1;
    }
    m_durationMs = m_fileInfo->GetDurationMs();
    m_totalSamples = m_fileInfo->GetTotalFrames();
    m_sampleRate = m_fileInfo->GetSampleRate();
    m_channels = m_fileInfo->GetChannels();
    m_bitsPerSample = m_fileInfo->GetValidBitsPerSample();
    m_bitrateKbps = m_fileInfo->GetAvgBytesPerSec() / 125;
    m_framePosition = 0;
    return 0;
}

int CZWWAVInputSource::GetInfo(int type, IKvDllString& out)
{
    switch (type)
    {
    case 2:
        return KvSetInfoText(out, kPluginName);
    case 4:
        return KvSetInfoText(out, kFileTypes);
    case 27:
        return KvSetInfoText(out, L"1");
    case 30:
    {
        if (!IsFileOpen())
            return -1;
        KvString text;
        text.SetBase64(m_fileInfo->GetFormat().GetBytes(), int(sizeof(CWaveFormat)));
        out.Set(text.GetString(), text.GetLength());
        return 0;
    }
    default:
        return KvAudioInputBase::GetInfo(type, out);
    }
}

int CZWWAVInputSource::SetValue(int type, const wchar_t* text)
{
    if (type != 3 || !IsFileOpen())
        return KvAudioInputBase::SetValue(type, text);
    // ReadFrames refuses a negative frame, which would end the stream.
    m_framePosition = FrameOfTime(m_fileInfo->GetSampleRate(), KvString::ParseDouble(text ? text : L""));
    // What the buffer holds belongs to the old position.
    ResetBuffer();
    return 0;
}

int CZWWAVInputSource::Command(int type, int param1, int param2)
{
    switch (type)
    {
    case 1:
    {
        CWaveAiffPluginConfigDlg dialog;
        return KvRunPluginDialog(dialog);
    }
    case 3:
        return -1;
    case 4:
        return 1;
    default:
        return KvAudioInputBase::Command(type, param1, param2);
    }
}

int CZWWAVInputSource::FillBuffer()
{
    const int align = IsFileOpen() ? m_fileInfo->GetBlockAlign() : 0;
    if (align <= 0 || !GetBuffer() || m_bufferFill < 0 || m_bufferFill > m_bufferSize)
        return -1;
    // Rounded down to the frames that fit: 16384 free bytes at 6 bytes a frame take 2730 frames
    // and leave 4 bytes unused.
    const int64_t frames = (m_bufferSize - m_bufferFill) / align;
    int64_t bytes = 0;
    // A failed read counts as no bytes and so ends the stream below.
    if (m_fileInfo->ReadFrames(GetBuffer() + m_bufferFill, m_framePosition, frames, &bytes, false) != 0 || bytes < 0)
        bytes = 0;
    // Rounded up, so a cut-off last frame counts as one: 10 bytes at 4 a frame advance the
    // position by 3.
    m_framePosition += (bytes + align - 1) / align;
    m_bufferFill += int32_t(bytes);
    if (bytes == 0)
        m_endOfStream = true;
    return 0;
}
