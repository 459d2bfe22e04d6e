// The base of every sample entry (a child of "stsd" that says how a track's
// samples are coded): 6 reserved zero bytes and the data-reference index.
// On its own it is the generic entry "mp4s", whose children follow the base.
#pragma once

#include "mp4/CContainerAtom.h"

class CSampleEntryAtom : public CContainerAtom
{
public:
    // The "mp4s" entry: the base, then child boxes to the end of the box.
    CSampleEntryAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);

    CAtom* Clone(CContainerAtom* parent) const override;
    // 8, then the container rule.
    uint64_t CalculateSize() override;
    void Write(CGeneralReader& stream) override;

    // Appends a child and adds its current size to this entry's size.
    void AddChild(CAtom* child);

    uint16_t GetDataReferenceIndex() const { return m_dataReferenceIndex; }

protected:
    // An entry built in memory: data-reference index 1.
    CSampleEntryAtom(uint32_t code, CContainerAtom* parent);
    // Reads the base fields, and the children when readsChildren is set.
    CSampleEntryAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count, bool readsChildren);
    CSampleEntryAtom(const CSampleEntryAtom& source, CContainerAtom* parent);

    // The header, the 6 zero bytes and the data-reference index.
    void WriteBase(CGeneralReader& stream);

    uint16_t m_dataReferenceIndex;
    bool m_readsChildren;
};
