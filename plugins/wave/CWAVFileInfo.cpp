/*
 * Answers field queries, tag changes and commands for one audio file by passing them to a header
 * parser that CreateIFFInfo makes for the file name. Open sets the parser, and the other calls
 * work on it until another Open replaces it or the object goes. SetField marks a change as
 * pending; Close and the tag removal in Command have the parser write it and clear the mark.
 * GetField works out the technical fields itself and leaves other names to the parser.
 */
#include "plugins/wave/CWAVFileInfo.h"

#include "core/KvString.h"
#include "core/KvTextConvert.h"
#include "settings/KvDllString.h"
#include "system/KvFilename.h"

namespace {

bool IsName(const wchar_t* name, const wchar_t* wanted)
{
    return WideStringEqual(name, wanted);
}

} // namespace

CWAVFileInfo::CWAVFileInfo(IKvAudioInputOwner* owner) : KvAudioFileInfoBase(owner), m_changed(false) {}

CWAVFileInfo::~CWAVFileInfo()
{
    if (m_fileInfo)
        m_fileInfo->Close();
    m_fileInfo.Reset();
}

int CWAVFileInfo::Open(const wchar_t* path)
{
    const KvFilename file(path ? path : L"");
    m_changed = false;
    // The parser stays set even when its Open fails, so the later null checks tell only that Open
    // was called.
    m_fileInfo.Set(CreateIFFInfo(file));
    return m_fileInfo->Open(path ? path : L"", true) == 0 ? 1 : 0;
}

int CWAVFileInfo::Close()
{
    if (!m_fileInfo)
        return 1;
    // The parser's Close does not say whether the write worked; a format
    // that cannot be written says "failed" even with nothing to write.
    const bool saved = !m_changed || m_fileInfo->Save(false);
    // Cleared so that a second Close does not save again.
    m_changed = false;
    m_fileInfo->Close();
    return saved ? 1 : 0;
}

int CWAVFileInfo::Command(int type)
{
    switch (type)
    {
    case 0:
    {
        if (!m_fileInfo)
            return -1;
        // Pending changes are written with it; the file is read again.
        const bool removed = m_fileInfo->Save(true);
        // Cleared whatever Save answered, as Reopen reads the file afresh.
        m_changed = false;
        m_fileInfo->Reopen();
        return removed ? 0 : -1;
    }
    case 1:
    case 2:
        return 0;
    case 3:
        return 1;
    default:
        return -1;
    }
}

int CWAVFileInfo::SetField(const wchar_t* name, const wchar_t* value)
{
    if (!m_fileInfo || !m_fileInfo->SetFieldValue(KvString(name ? name : L""), KvString(value ? value : L"")))
        return 0;
    m_changed = true;
    return 1;
}

KvString CWAVFileInfo::GetHashByteRange()
{
    // Called from GetField, which has checked m_fileInfo already.
    const int64_t offset = m_fileInfo->GetDataOffset();
    const int64_t size = m_fileInfo->GetDataSize();
    // Not known: a range the media hash refuses. The empty text would stand
    // for the whole file, this chunk included, so the hash could never verify.
    if (offset < 0 || size < 0)
        return KvString(L"0-0");
    const KvString ext = GetIFFInfoExtension(m_fileInfo.Get());
    // The AIFF range starts with the sound data's offset and block-size words.
    const bool aiff = ext.CompareNoCase(L"aif") == 0 || ext.CompareNoCase(L"aiff") == 0;
    // With sound data at offset 54 and 1000 bytes long, an AIFF file gives "46-1054"; a WAVE file
    // with its data at 44 gives "44-1044".
    return KvString::MakeFormatted(L"%d-%d", aiff ? offset - 8 : offset, offset + size);
}

int CWAVFileInfo::GetField(const wchar_t* name, IKvDllString& out)
{
    if (!m_fileInfo || !name)
        return 0;
    CIFFInfo& info = *m_fileInfo;
    // Kilobits per second are bytes times 8 / 1000, hence the 125: 192000 bytes per second give
    // 1536.
    if (IsName(name, L"Bitrate"))
        return KvSetFieldNumber(out, info.GetAvgBytesPerSec() / 125);
    if (IsName(name, L"Duration"))
    {
        const int64_t frames = info.GetTotalFrames();
        const int rate = info.GetSampleRate();
        KvString text;
        // Seconds with a fraction, 66150 frames at 44100 Hz being 1.5; without a positive frame
        // count and rate it is 0.
        text.SetDouble(frames > 0 && rate >= 1 ? double(frames) / double(rate) : 0.0, 16);
        return KvSetFieldText(out, text);
    }
    if (IsName(name, L"Channels"))
        return KvSetFieldNumber(out, info.GetChannels());
    if (IsName(name, L"Sample Rate"))
        return KvSetFieldNumber(out, info.GetSampleRate());
    if (IsName(name, L"Bit Depth"))
        return KvSetFieldNumber(out, info.GetValidBitsPerSample());
    if (IsName(name, L"Compression"))
        return KvSetFieldText(out, L"None (PCM)");
    if (IsName(name, L"UITS Media Hash Byte Range"))
        return KvSetFieldText(out, GetHashByteRange());
    KvString value;
    if (!info.GetFieldValue(KvString(name), value) || value.IsEmpty())
        return 0;
    return KvSetFieldText(out, value);
}

int CWAVFileInfo::GetFormatText(IKvDllString& out)
{
    if (!m_fileInfo)
        return 0;
    CIFFInfo& info = *m_fileInfo;
    KvString text;
    text.Format(L"Uncompressed Audio File (%s)\r\n%.1f kHz, %d bit, %d ch\r\n\r\n", GetIFFInfoExtension(&info),
                double(info.GetSampleRate()) / 1000.0, info.GetValidBitsPerSample(), info.GetChannels());
    const KvString tags = info.GetFormatText();
    text += tags.IsEmpty() ? KvString(L"ID3v2 Tag: none\r\n") : tags;
    return KvSetFieldText(out, text);
}
