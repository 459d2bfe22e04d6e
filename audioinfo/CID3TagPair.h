// An ID3v1 and an ID3v2 tag of one file: a field is read from the richer
// tag first and written into both. The user reads and renders the two
// member tags itself.
#pragma once

#include "audioinfo/CID3v1Tag.h"
#include "audioinfo/CID3v2Tag.h"

class CMP3Tag
{
public:
    CMP3Tag();
    virtual ~CMP3Tag();

    // Always true; an empty out means that neither tag holds the field.
    bool GetField(const KvString& name, KvPropertyMap& out);
    // Into the ID3v2 tag, then the ID3v1 tag; true.
    bool SetField(const KvString& name, const KvString& value);

    CID3v1Tag m_v1;
    CID3v2Tag m_v2;

private:
    CMP3Tag(const CMP3Tag&) = delete;
    CMP3Tag& operator=(const CMP3Tag&) = delete;
};
