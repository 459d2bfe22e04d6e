// One ID3v2 tag in memory: read from the bytes of a tag (versions 2.2 to
// 2.4), fields answered and replaced by the system's field names, rendered
// as new tag bytes (version 2.3, or 2.4 for a tag read as 2.4).
#pragma once

#include "audioinfo/CID3FieldTable.h"
#include "audioinfo/CID3TagBase.h"
#include "audioinfo/CID3v2Frame.h"
#include "audioinfo/CID3v2Unsync.h"
#include "core/KvArray.h"
#include "core/KvBuffer.h"
#include "core/KvMap.h"
#include "core/KvQSort.h"
#include "core/KvString.h"
#include "settings/KvPropertyMap.h"

class IKvDllString;

// Largest picture file that "Image File" loads.
const int64_t ID3MaxImageFileSize = (int64_t)16 << 20;

class CID3v2Tag : public CID3TagBase, public IKvQSortCompare<CID3v2Frame*>
{
public:
    enum
    {
        GetFieldRaw = 1 // GetField: the stored text without conversion
    };
    // The slack the RIFF/IFF writer passes to Render.
    static const int RIFFRenderSlack = 262144;

    CID3v2Tag();
    ~CID3v2Tag() override;

    // Empty tag; the field table (with rows added for unknown names) stays.
    void Reset();
    // Replaces the tag by the one at the start of bytes; true for a valid header.
    bool Read(const KvBuffer& bytes, int64_t position);
    bool Read(const KvByte* bytes, int64_t length, int64_t position);

    bool GetField(const KvString& name, KvPropertyMap& out, int flags) override;
    // The "Value" of GetField, empty when nothing answers.
    KvString GetValue(const KvString& name, int flags = 0);
    // Replaces the frames of the name by frames built from the value; an
    // empty value removes them. True when a frame was added.
    bool SetField(const KvString& name, const KvString& value);
    // Header, frames and padding into out. Always true.
    bool Render(KvBuffer& out, int slack);
    // Writes the rendered tag (nothing with remove) into the file in the old
    // tag's place; the file is replaced only by a complete new one.
    bool SaveToFile(const KvString& path, bool remove);
    // One line describing the frame at the index.
    KvString GetFrameText(int index);
    // The order of frames in a rendered tag: a total order.
    int CompareFrames(CID3v2Frame* a, CID3v2Frame* b);

    // Field lookups of the table.
    int FindField(const char* id, const wchar_t* description, int mask) const;
    CID3v2Field* NextField(const KvString& name, int& resume, bool create, int mask);
    bool FindFrames(const KvString& name, KvPointerArray<CID3v2Field>& rows, KvPointerArray<CID3v2Frame>& frames,
                    bool create);
    void AddField(CID3v2Field* row);

    // State the callers decide from.
    bool IsRead() const { return m_bRead; }
    bool IsModified() const { return m_bModified; }
    void SetModified(bool modified) { m_bModified = modified; }
    const KvBuffer& GetOldTag() const { return m_oldTag; }
    int64_t GetOldTagSize() const { return m_oldTag.GetLength(); }
    int64_t GetTagPosition() const { return m_nPosition; }
    // 0 for a tag that was never read.
    int GetMajorVersion() const { return m_header[3]; }
    const KvByte* GetHeader() const { return m_header; }
    int GetFrameCount() const { return m_frames.GetCount(); }
    CID3v2Frame* GetFrame(int index) const;
    int GetFieldRowCount() const { return m_fields.GetCount(); }
    const CID3v2Field* GetFieldRow(int index) const;

private:
    CID3v2Tag(const CID3v2Tag&) = delete;
    CID3v2Tag& operator=(const CID3v2Tag&) = delete;

    int Compare(CID3v2Frame* const* a, CID3v2Frame* const* b) override;
    bool BuildFrameData(const CID3v2Field& row, const KvString& text, KvBuffer& data);
    bool ReadFrames(const KvByte* work, int64_t length, int64_t position);
    void RemoveFrame(CID3v2Frame* frame);

    KvOwnedPtrArray<CID3v2Field, false> m_fields;
    KvStringToOwnedPtrMap<KvString, false, KvNumberArray<int> > m_nameIndex;
    bool m_bRead;
    bool m_bModified;
    KvBuffer m_oldTag;
    int64_t m_nPosition;
    KvByte m_header[10];
    KvOwnedPtrArray<CID3v2Frame, false> m_frames;
};

// The file extension of a picture's MIME type ("jpg" when it names none).
KvString ID3ImageExtension(KvString mime);
// Writes the picture into a new file of the private temporary folder, made
// exclusively with the prefix and the type's extension; its path, empty
// when there is no picture or the file could not be written (none is left).
KvString WriteID3ImageFile(const KvBuffer& picture, const KvString& mimeType, const wchar_t* prefix);

// Answers a file-information field from a tag; "Image File" writes the
// picture to a new temporary file of its own and answers its path.
bool GetID3FieldText(CID3TagBase& tag, const KvString& name, IKvDllString& answer, bool& answered);
