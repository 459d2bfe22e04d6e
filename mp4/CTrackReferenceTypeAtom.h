// A reference-type box of "tref" ("hint", "sync" or "mpod"): the ids of the
// tracks this track depends on in that way. Nothing interprets the ids.
#pragma once

#include "core/KvArray.h"
#include "mp4/CAtom.h"

class CTrackReferenceTypeAtom : public CAtom
{
public:
    // Reads ids while 4 or more body bytes are left; 1 to 3 bytes after the
    // last id stay unread (the box reader refuses them).
    CTrackReferenceTypeAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);

    CAtom* Clone(CContainerAtom* parent) const override;
    // 8 plus 4 an id.
    uint64_t CalculateSize() override;
    void Write(CGeneralReader& stream) override;
    void Print(int detail, int indent, FILE* out) override;
    // Warns on stderr and keeps this box's ids.
    void Append(CAtom* other) override;

    int GetIdCount() const { return m_ids.GetCount(); }
    uint32_t GetId(int index) const { return m_ids[index]; }

private:
    CTrackReferenceTypeAtom(const CTrackReferenceTypeAtom& source, CContainerAtom* parent);

    KvNumberArray<unsigned int> m_ids;
};
