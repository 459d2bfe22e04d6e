// The DSD plug-in's file information: technical fields, the byte range of
// the UITS media hash and, for DSF files, the ID3v2 tag at the end of the
// file (the UITS payload among its fields). DSDIFF files have no tag.
#pragma once

#include "plugins/common/KvAudioFileInfoBase.h"

#include "core/KvArray.h"
#include "system/KvFilename.h"

#include <cstdint>

class CDSDFile;
class CID3v2Tag;

class CDSDFileInfo : public KvAudioFileInfoBase
{
public:
    explicit CDSDFileInfo(IKvAudioInputOwner* owner);
    ~CDSDFileInfo() override;

    // "Bitrate", "Duration", "Channels", "Sample Rate", "Bit Depth",
    // "Compression" and "UITS Media Hash Byte Range" ("0-0" without sound
    // data) while a file object exists; any other name from the tag. 1 when
    // answered.
    int GetField(const wchar_t* name, IKvDllString& out) override;
    // The tag's answer; 0 without a tag (DSDIFF).
    int SetField(const wchar_t* name, const wchar_t* value) override;
    // The tag's name and size, then a line per frame. 1.
    int GetFormatText(IKvDllString& out) override;
    // 1 when the file opened as DSF or DSDIFF.
    int Open(const wchar_t* path) override;
    // Writes a changed tag and releases the file: 1, or 0 when the tag could
    // not be written (the file is then as it was).
    int Close() override;
    // 0 removes the tag from the file at once (0, or -1 when that failed or
    // there is no tag to remove); 1: 0; others -1.
    int Command(int type) override;

private:
    KvOwnedPtr<CDSDFile> m_file;
    KvFilename m_name;
    KvOwnedPtr<CID3v2Tag> m_tag;
    // Bytes the tag was read from (0 for a new, empty one).
    int64_t m_tagBytes;
    bool m_changed;
};
