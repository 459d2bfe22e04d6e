/*
 * Passes each field call on to both member tags: reading asks ID3v1 only when ID3v2 finds nothing,
 * writing ignores either tag's refusal.
 */
#include "audioinfo/CID3TagPair.h"

CMP3Tag::CMP3Tag() {}

CMP3Tag::~CMP3Tag() {}

bool CMP3Tag::GetField(const KvString& name, KvPropertyMap& out)
{
    out.RemoveAll();
    if (!m_v2.GetField(name, out, 0) && !m_v1.GetField(name, out, 0))
        out.RemoveAll();
    return true;
}

bool CMP3Tag::SetField(const KvString& name, const KvString& value)
{
    m_v2.SetField(name, value);
    m_v1.SetField(name, value);
    return true;
}
