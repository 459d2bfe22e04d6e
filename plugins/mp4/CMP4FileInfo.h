// The MP4 plug-in's file information: the file opened through the plug-in's
// own input source, technical fields from it, tags read and written through
// the MP4 library's file object that the source holds (saved when the object
// closes), the UITS payload box, the byte range of the first media data
// that the UITS media hash covers, and a short description.
#pragma once

#include "plugins/common/KvAudioFileInfoBase.h"
#include "plugins/mp4/CMP4InputSource.h"

#include "settings/KvPropertyMap.h"
#include "system/KvFilename.h"

#include <memory>

class CMP4File;

class CMP4FileInfo : public KvAudioFileInfoBase
{
public:
    explicit CMP4FileInfo(IKvAudioInputOwner* owner);
    // Closes first: pending changes are written.
    ~CMP4FileInfo() override;

    // Names compare exactly. "Compression", "Channels", "Sample Rate" and
    // "Bit Depth" ("16" unless Apple Lossless) are always answered;
    // "Bitrate" and "Duration" when known, else as tags; "UITS Media Hash
    // Byte Range" ("first-end" of the first media-data box's payload, after
    // its real header) and "Image File" (a new file the caller deletes) for
    // an MP4 file; any other name as a tag, found without regard to case.
    int GetField(const wchar_t* name, IKvDllString& out) override;
    // The MP4 library's answer for an MP4 file (1 and no change for the
    // technical names); 0 for a raw stream or before Open.
    int SetField(const wchar_t* name, const wchar_t* value) override;
    int GetFormatText(IKvDllString& out) override;
    // path: a plain path or an XMLFN text. 1 when the source opened it.
    int Open(const wchar_t* path) override;
    // Writes the changes of an MP4 file and lets the source go: 1, or 0
    // when the save failed (the file then as it was).
    int Close() override;
    // 0 removes the item list of an MP4 file, written at Close (0; -1
    // without an MP4 file); 1 and 2: 0; others -1.
    int Command(int type) override;

private:
    // The source's MP4 file; null for a raw stream or without a source.
    CMP4File* GetMP4File() const;
    // The tag of the name (any case) from the file's tags, read on first need.
    bool FindTag(const wchar_t* name, KvString& value);

    std::unique_ptr<CMP4InputSource> m_source;
    KvPropertyMap m_tags;
    KvFilename m_fileName;
};
