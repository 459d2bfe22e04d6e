/*
 * Connects the DSD reader to the host's input interface. Open lets the base class open the byte
 * reader, puts a CDSDFile on top of it and copies the resulting format and length into the base's
 * fields. Read then takes bytes straight from that file object, and SetValue handles seeking and
 * the output mode. The mode is handed over during Open, so a change affects the next file opened,
 * not the current one.
 */
#include "plugins/dsd/CDSDInputSource.h"

#include "plugins/common/KvPluginDialogs.h"
#include "plugins/dsd/CDSDConfigureWnd.h"
#include "plugins/dsd/CDSDFile.h"

#include "core/KvString.h"
#include "settings/KvDllString.h"
#include "system/KvFilename.h"

namespace {

const wchar_t kPluginName[] = L"DSD input plug-in";
const wchar_t kFileTypes[] = L"DFF; Direct Stream Digital Interchange File Format (*.dff);"
                             L"DSF; Direct Stream Digital Stream File (*.dsf);"
                             L"SACD; Super Audio CD ISO (*.sacd)";

} // namespace

CDSDInputSource::CDSDInputSource(IKvAudioInputOwner* owner) : KvAudioInputBase(owner), m_outputMode(0) {}

CDSDInputSource::~CDSDInputSource()
{
    if (m_file)
        m_file->Close();
    m_file.Reset();
}

int CDSDInputSource::Open(const wchar_t* path)
{
    const KvFilename file(path ? path : L"");
    // The file object borrows the reader that the base replaces now.
    m_file.Reset();
    // Reads go past the base's buffer, which needs no room.
    m_bufferSize = 1;
    const int opened = KvAudioInputBase::Open(file.GetPath());
    // Any result but 0 is a failure and goes to the host unchanged.
    if (opened != 0)
        return opened;
    m_file.Set(new CDSDFile());
    // The reader stays the property of the base class, hence false for ownership.
    if (!m_file->Open(m_reader, false, m_outputMode, file))
        return -1;
    const CWaveFormat& output = m_file->GetOutputFormat();
    const CWaveFormat& source = m_file->GetSourceFormat();
    m_channels = output.channels;
    m_sampleRate = int32_t(output.sampleRate);
    m_bitsPerSample = output.bitsPerSample;
    // The bit rate describes the DSD source, while the fields above describe the converted output.
    m_bitrateKbps = int32_t(int64_t(source.avgBytesPerSec) * 8 / 1000);
    m_totalSamples = m_file->GetTotalSamples();
    m_durationMs = int64_t(m_file->GetDuration());
    return 0;
}

int CDSDInputSource::GetInfo(int type, IKvDllString& out)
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
        if (m_file)
        {
            KvString text;
            // The whole format record travels as Base64, since the answer is text.
            text.SetBase64(m_file->GetOutputFormat().GetBytes(), int(sizeof(CWaveFormat)));
            out.Set(text.GetString(), text.GetLength());
            return 0;
        }
        break;
    default:
        break;
    }
    return KvAudioInputBase::GetInfo(type, out);
}

int CDSDInputSource::SetValue(int type, const wchar_t* text)
{
    // A seek that fails falls through to the base class with the same text.
    if (type == 3 && m_file && m_file->Seek(KvString::ParseDouble(text ? text : L"")))
    {
        ResetBuffer();
        return 0;
    }
    // The number's low 32 bits, as the host means them.
    if (type == 31)
        m_outputMode = int32_t(uint32_t(uint64_t(KvString(text ? text : L"").ToInt64())));
    return KvAudioInputBase::SetValue(type, text);
}

int CDSDInputSource::Command(int type, int param1, int param2)
{
    switch (type)
    {
    case 1:
    {
        CDSDConfigureWnd dialog;
        return KvRunPluginDialog(dialog);
    }
    case 4:
        return 1;
    default:
        return KvAudioInputBase::Command(type, param1, param2);
    }
}

int CDSDInputSource::Read(void* buffer, int bytes)
{
    if (!m_file || bytes <= 0)
        return 0;
    // The cast cannot cut anything off, as ReadBytes never returns more than the int it was asked
    // for.
    return int(m_file->ReadBytes(buffer, bytes));
}
