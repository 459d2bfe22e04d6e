// The common face of the ID3 tags: answering a field of the system by name.
#pragma once

#include "core/KvString.h"

class KvPropertyMap;

class CID3TagBase
{
public:
    virtual ~CID3TagBase() {}
    // Copies the fields of the frame (or tag part) that answers the name
    // into out; false, with out emptied, when nothing answers. Bit 0 of
    // flags asks for the stored text without conversion.
    virtual bool GetField(const KvString& name, KvPropertyMap& out, int flags) = 0;

protected:
    CID3TagBase() = default;
    CID3TagBase(const CID3TagBase&) = default;
    CID3TagBase& operator=(const CID3TagBase&) = default;
};
