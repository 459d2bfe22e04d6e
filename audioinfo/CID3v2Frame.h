// One ID3v2 frame: its identifier, size field, flags and data, and the
// fields read from the data by the frame's kind; with the helpers that read
// and build frame data (kinds and identifiers, the text encodings, picture
// data, compressed frames).
#pragma once

#include "core/KvBuffer.h"
#include "core/KvString.h"
#include "settings/KvPropertyMap.h"

#include <cstdint>

class KvStringArray;

// Largest frame that inflation may produce, whatever the stored size.
const int64_t ID3MaxInflatedFrameSize = (int64_t)16 << 20;
// The step in which AppendBytes grows a buffer.
const int64_t ID3AppendGrowBy = 16384;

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
void AppendID3Texts(int encoding, const KvStringArray& texts, KvBuffer& out);
void AppendLatin1Text(KvBuffer& out, const KvString& text, bool terminate);
// Any character above 127.
bool NeedsUnicode(const KvString& text);
void BuildPictureFrameData(KvBuffer& out, const KvBuffer& image, const KvString& mimeType, int pictureType);
// Appends, growing in steps of ID3AppendGrowBy bytes.
bool AppendBytes(KvBuffer& out, const void* bytes, int64_t length);

// Inflates the bytes from position (zlib format) into at most twenty times
// their length, and never more than ID3MaxInflatedFrameSize; on success the
// data becomes the inflated bytes. False leaves the data as it was.
bool InflateFrameData(KvBuffer& data, int64_t position = 0);

// Four bytes at position (little-endian unless bigEndian), position moved
// past them; fallback and position unchanged when fewer than four remain.
int ReadUInt32(const KvBuffer& data, int64_t& position, int fallback, bool bigEndian);
// The count bytes at p (at most four) as one big-endian number.
uint32_t ReadID3BigEndian(const KvByte* p, int count);
// Appends one byte, growing like AppendBytes.
void AppendByte(KvBuffer& out, KvByte b);
