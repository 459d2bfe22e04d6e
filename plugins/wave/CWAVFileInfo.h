// The WAV/AIFF plug-in's file information: technical fields, tags, a format
// description and the byte range of the UITS media hash of one file. The
// header parser opens the file itself (not through the host's reader), so
// that it can write tag changes back.
#pragma once

#include "plugins/common/KvAudioFileInfoBase.h"

#include "audioinfo/CIFFInfo.h"
#include "core/KvArray.h"

class CWAVFileInfo : public KvAudioFileInfoBase
{
public:
    explicit CWAVFileInfo(IKvAudioInputOwner* owner);
    ~CWAVFileInfo() override;

    // Names compare exactly. "Bitrate", "Duration", "Channels", "Sample
    // Rate", "Bit Depth", "Compression" and "UITS Media Hash Byte Range" are
    // always answered; any other name when the parser has a non-empty value.
    int GetField(const wchar_t* name, IKvDllString& out) override;
    // The parser's answer: 0 when the format takes no tags or tag writing
    // is switched off.
    int SetField(const wchar_t* name, const wchar_t* value) override;
    int GetFormatText(IKvDllString& out) override;
    // 1 when the file opened and parsed.
    int Open(const wchar_t* path) override;
    // Writes pending changes and releases the file: 1, or 0 when a change
    // could not be written (the file is then as it was).
    int Close() override;
    // 0 removes the tag at once and reads the file again (0, or -1 when the
    // rewrite failed or nothing is open); 1 and 2: 0; 3: 1; others -1.
    int Command(int type) override;

private:
    KvString GetHashByteRange();

    KvOwnedPtr<CIFFInfo> m_fileInfo;
    bool m_changed; // a field was set since Open or the last Close
};
