// One ID3v2 tag in memory: read from the bytes of a tag (versions 2.2 to
// 2.4), fields answered and replaced by the system's field names, rendered
// as new tag bytes (version 2.3, or 2.4 for a tag read as 2.4).
#pragma once

#include "audioinfo/CID3FieldTable.h"
#include "audioinfo/CID3TagBase.h"
#include "core/KvArray.h"
#include "core/KvBuffer.h"
#include "core/KvMap.h"
#include "core/KvQSort.h"
#include "core/KvString.h"
#include "settings/KvPropertyMap.h"

class IKvDllString;

// Largest frame that inflation may produce, whatever the stored size.
const int64_t ID3MaxInflatedFrameSize = (int64_t)16 << 20;
// Largest picture file that "Image File" loads.
const int64_t ID3MaxImageFileSize = (int64_t)16 << 20;

class CID3v2Frame
{
public:
    // Format flags honoured when reading (whatever the tag's version).
    enum
    {
        FlagDataLength = 0x0100,
        FlagUnsynchronised = 0x0200,
        FlagCompressed = 0x0800
    };

    CID3v2Frame();
    virtual ~CID3v2Frame();

    // The data length as four syncsafe bytes (major version 4 or more) or
    // four big-endian bytes.
    void SetSizeField(int majorVersion);
    // Fills the fields from the data by the frame's kind; false for kind -1.
    bool ParseFields();
    int GetKind() const;
    bool HasID(const char* id) const;
    // The four identifier characters as text.
    KvString GetIDText() const;

    char m_id[4];
    KvByte m_sizeField[4];
    uint16_t m_flags; // status byte low, format byte high
    KvBuffer m_data;
    KvPropertyMap m_fields;
    int m_order; // place in the frame list before a render's sort

private:
    CID3v2Frame(const CID3v2Frame&) = delete;
    CID3v2Frame& operator=(const CID3v2Frame&) = delete;
};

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

// Frame kinds: 0 text, 1 TXXX, 2 COMM/ZWGN/USLT, 3 APIC, 4 POPM, 5 PCST,
// 6 URL, 7 PRIV, -1 not interpreted.
int GetID3FrameKind(const char* id);
// Four characters 'A'-'Z', '0'-'9' or '?'; four zero bytes give zeroAnswer.
bool IsValidID3FrameID(const KvByte* id, bool zeroAnswer);
bool IsID3FrameIDChar(int c);
// 2 for the UTF-16 encodings 1 and 2, else 1.
int ID3TextUnitSize(int encoding);

// The strings from position (only the first with one), joined by "; ";
// position moves past what was read. Invalid UTF-8 or UTF-16 reads as U+FFFD.
KvString ReadID3Text(int encoding, const KvBuffer& data, int64_t& position, bool one);
// Encoding 0: ISO-8859-1 ("?" above 255) and a zero byte; 1: FF FE, UTF-16
// little-endian (pairs above U+FFFF) and a zero unit.
void AppendID3Text(int encoding, const KvString& text, KvBuffer& out);
class KvStringArray;
void AppendID3Texts(int encoding, const KvStringArray& texts, KvBuffer& out);
void AppendLatin1Text(KvBuffer& out, const KvString& text, bool terminate);
// Any character above 127.
bool NeedsUnicode(const KvString& text);
void BuildPictureFrameData(KvBuffer& out, const KvBuffer& image, const KvString& mimeType, int pictureType);
// Appends, growing in steps of 16,384 bytes.
bool AppendBytes(KvBuffer& out, const void* bytes, int64_t length);

// Drops each 0x00 that follows a 0xFF, until the output has limit bytes
// (limit < 0: no limit) or the input ends; the data becomes the output.
void RemoveUnsynchronisation(KvBuffer& data, int64_t limit, int64_t& removed);
// Inflates the bytes from position (zlib format) into at most twenty times
// their length, and never more than ID3MaxInflatedFrameSize; on success the
// data becomes the inflated bytes. False leaves the data as it was.
bool InflateFrameData(KvBuffer& data, int64_t position = 0);

// Four bytes at position (little-endian unless bigEndian), position moved
// past them; fallback and position unchanged when fewer than four remain.
int ReadUInt32(const KvBuffer& data, int64_t& position, int fallback, bool bigEndian);
uint32_t SyncsafeDecode(const KvByte* bytes);
// value up to 268,435,455.
void SyncsafeEncode(uint32_t value, KvByte* bytes);
bool IsSyncsafe(const KvByte* bytes);

// The file extension of a picture's MIME type ("jpg" when it names none).
KvString ID3ImageExtension(KvString mime);
// Writes the picture into a new file of the private temporary folder, made
// exclusively with the prefix and the type's extension; its path, empty
// when there is no picture or the file could not be written (none is left).
KvString WriteID3ImageFile(const KvBuffer& picture, const KvString& mimeType, const wchar_t* prefix);

// Answers a file-information field from a tag; "Image File" writes the
// picture to a new temporary file of its own and answers its path.
bool GetID3FieldText(CID3TagBase& tag, const KvString& name, IKvDllString& answer, bool& answered);
