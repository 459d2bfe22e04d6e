// The 128-byte ID3v1.1 trailer of an MP3-style file: seven fields under the
// system's field names.
#pragma once

#include "audioinfo/CID3TagBase.h"
#include "core/KvTypes.h"

class IKvReader;

class CID3v1Tag : public CID3TagBase
{
public:
    enum
    {
        TagSize = 128
    };

    CID3v1Tag();
    ~CID3v1Tag() override;

    // Clears both flags, zeroes the block and writes "TAG" at its start; true.
    bool Clear();
    // Reads the last 128 bytes of a stream longer than 128 bytes; the reader's
    // position is kept. The valid flag.
    bool Read(IKvReader* reader);
    // Writes nothing; true.
    bool Save();
    bool GetField(const KvString& name, KvPropertyMap& out, int flags) override;
    // False for a name the tag has no place for.
    bool SetField(const KvString& name, const KvString& value);

    bool IsValid() const { return m_bValid; }
    bool IsModified() const { return m_bModified; }
    const KvByte* GetBlock() const { return m_block; }

private:
    bool m_bValid;
    bool m_bModified;
    KvByte m_block[TagSize];
};

// The bytes up to the first zero (or the whole width) as ISO-8859-1, trimmed.
KvString ReadID3v1Text(const KvByte* bytes, int width);
// Zero-filled field, then the ISO-8859-1 form ("?" above 255) cut to width.
void WriteID3v1Text(const KvString& value, KvByte* bytes, int width);
