// The data-reference box "dref": its entry count, then the data entries
// ("url ", "urn ") that say where the track's media data lies.
#pragma once

#include "mp4/CFullAtom.h"

class CDataEntryAtom;

class CDREFAtom : public CFullAtom
{
public:
    // Reads exactly as many entries as the count says; a body with room for
    // fewer fails with "CContainerAtom::ReadChildren didn't read the
    // requested atoms".
    CDREFAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    // A new box: the version given, flags 0, no entries.
    CDREFAtom(CContainerAtom* parent, uint8_t version);

    CAtom* Clone(CContainerAtom* parent) const override;
    // 16 plus the entries.
    uint64_t CalculateSize() override;
    void Write(CGeneralReader& stream) override;
    void Print(int detail, int indent, FILE* out) override;
    // Accepts the other box (the entry count stays); the entries then merge
    // one by one.
    void AppendRoot(CAtom* other) override;

    // Appends the entry, counts it and adds its current size to this box's.
    void AddEntry(CDataEntryAtom* entry);

    uint32_t GetEntryCount() const { return m_entryCount; }

private:
    CDREFAtom(const CDREFAtom& source, CContainerAtom* parent);

    // Stored and written as read; the children are not counted again.
    uint32_t m_entryCount;
};
