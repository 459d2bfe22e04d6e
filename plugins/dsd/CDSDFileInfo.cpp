/*
 * Answers questions about a DSD file and edits the ID3v2 tag of a DSF one, on top of a CDSDFile
 * that does the reading and rewriting. Open sets up the file object and, for a DSF file, the tag;
 * the technical fields then come from the source format and other names go to the tag. SetField
 * changes the tag in memory and notes that, and Close renders it and has the file rewritten.
 * Command 0 acts on the file at once instead.
 */
#include "plugins/dsd/CDSDFileInfo.h"

#include "plugins/dsd/CDSDFile.h"

#include "audioinfo/CID3v2Tag.h"
#include "core/KvBuffer.h"
#include "core/KvString.h"
#include "core/KvTextConvert.h"
#include "settings/KvDllString.h"

namespace {

bool IsName(const wchar_t* name, const wchar_t* wanted)
{
    return WideStringEqual(name, wanted);
}

} // namespace

CDSDFileInfo::CDSDFileInfo(IKvAudioInputOwner* owner) : KvAudioFileInfoBase(owner), m_tagBytes(0), m_changed(false)
{
}

// A changed tag is written by Close alone; destroying the object without it drops the change.
CDSDFileInfo::~CDSDFileInfo()
{
    m_file.Reset();
    m_tag.Reset();
}

int CDSDFileInfo::Open(const wchar_t* path)
{
    m_name = KvFilename(path ? path : L"");
    m_changed = false;
    // A tag belongs to the DSF file it was read from.
    m_tag.Reset();
    m_tagBytes = 0;
    m_file.Set(new CDSDFile());
    // A failed open leaves the file object in place, so GetField still answers the technical
    // names, from whatever formats that object holds.
    if (!m_file->OpenFile(m_name, 0))
        return 0;
    if (m_file->HasDSFHeader())
    {
        m_tag.Set(new CID3v2Tag());
        KvBuffer area;
        if (m_file->ReadID3Tag(area))
        {
            // An area that does not parse leaves an empty tag rather than none, so that fields can
            // still be set and a new tag written.
            if (m_tag->Read(area, 0))
                m_tagBytes = area.GetLength();
            else
                m_tag->Reset();
        }
    }
    return 1;
}

int CDSDFileInfo::Close()
{
    int result = 1;
    if (m_changed && m_file && m_tag)
    {
        KvBuffer rendered;
        // The order matters: a tag that fails to render never reaches the file.
        result = m_tag->Render(rendered, 0) && m_file->WriteID3Tag(rendered) ? 1 : 0;
    }
    m_changed = false;
    m_file.Reset();
    return result;
}

int CDSDFileInfo::Command(int type)
{
    switch (type)
    {
    case 0:
    {
        if (!m_file || !m_file->IsOpen() || !m_tag)
            return -1;
        const KvBuffer none;
        // An empty buffer is what makes WriteID3Tag remove the metadata area and clear its offset
        // in the header.
        return m_file->WriteID3Tag(none) ? 0 : -1;
    }
    case 1:
        return 0;
    default:
        return -1;
    }
}

int CDSDFileInfo::SetField(const wchar_t* name, const wchar_t* value)
{
    if (!m_tag)
        return 0;
    const bool set = m_tag->SetField(KvString(name ? name : L""), KvString(value ? value : L""));
    // A field set to nothing removes its frames and answers false; the
    // removal must still be written.
    if (set || m_tag->IsModified())
        m_changed = true;
    return set ? 1 : 0;
}

int CDSDFileInfo::GetField(const wchar_t* name, IKvDllString& out)
{
    if (!m_file || !name)
        return 0;
    const CDSDFile& file = *m_file;
    const CWaveFormat& source = file.GetSourceFormat();
    // Widened to 64 bits before the multiplication, which could overflow 32. 705,600 bytes per
    // second give 5,644,800 bits, reported as 5644.
    if (IsName(name, L"Bitrate"))
        return KvSetFieldNumber(out, int64_t(source.avgBytesPerSec) * 8 / 1000);
    if (IsName(name, L"Duration"))
    {
        KvString text;
        // GetDuration counts in milliseconds, the field in seconds.
        text.SetDouble(file.GetDuration() / 1000.0, 16);
        return KvSetFieldText(out, text);
    }
    if (IsName(name, L"Channels"))
        return KvSetFieldNumber(out, source.channels);
    if (IsName(name, L"Sample Rate"))
        return KvSetFieldNumber(out, source.sampleRate);
    if (IsName(name, L"Bit Depth"))
        return KvSetFieldNumber(out, source.bitsPerSample);
    if (IsName(name, L"Compression"))
        return KvSetFieldText(out, L"DSD");
    if (IsName(name, L"UITS Media Hash Byte Range"))
    {
        // Without sound data, a range the media hash refuses: the empty text
        // would stand for the whole file, this tag included.
        const KvString range = file.GetMediaHashByteRange();
        return KvSetFieldText(out, range.IsEmpty() ? KvString(L"0-0") : range);
    }
    if (!m_tag)
        return 0;
    bool handled = false;
    if (!GetID3FieldText(*m_tag, KvString(name), out, handled))
        return 0;
    return handled ? 1 : 0;
}

int CDSDFileInfo::GetFormatText(IKvDllString& out)
{
    KvString text;
    if (m_tag)
    {
        const int major = m_tag->GetMajorVersion();
        const wchar_t* tagName = major == 3 ? L"ID3v2.3" : major == 4 ? L"ID3v2.4" : L"ID3v2";
        text.Format(L"%s Tag: (%d bytes)\r\n", tagName, m_tagBytes);
        for (int i = 0; i < m_tag->GetFrameCount(); ++i)
        {
            const KvString line = m_tag->GetFrameText(i);
            if (!line.IsEmpty())
                text += KvString(L"  ") + line + L"\r\n";
        }
    }
    else
    {
        text = L"ID3v2 Tag: none\r\n";
    }
    text.TrimRightSet(L"\r\n");
    return KvSetFieldText(out, text);
}
