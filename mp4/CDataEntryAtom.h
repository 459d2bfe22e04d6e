// A data entry of "dref": "url " (a location) or "urn " (a name and a
// location). Flag bit 0 set means the data is in this file; such an entry
// normally has no location. Name and location keep their bytes as read, a
// terminating zero included.
#pragma once

#include "core/KvBuffer.h"
#include "mp4/CFullAtom.h"

class CDataEntryAtom : public CFullAtom
{
public:
    enum : uint32_t
    {
        SelfContained = 1
    };

    CDataEntryAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    // A new self-contained entry of the code: version 0, flags 1, empty
    // name and location.
    CDataEntryAtom(uint32_t code, CContainerAtom* parent);

    CAtom* Clone(CContainerAtom* parent) const override;
    // 12 plus the name ("urn " only) and the location.
    uint64_t CalculateSize() override;
    void Write(CGeneralReader& stream) override;
    void Print(int detail, int indent, FILE* out) override;
    // Both entries must be self-contained: "Cannot merge content referred
    // to by URL".
    void AppendRoot(CAtom* other) override;

    const KvBuffer& GetName() const { return m_name; }
    const KvBuffer& GetLocation() const { return m_location; }
    bool IsSelfContained() const { return (m_flags & SelfContained) != 0; }

private:
    CDataEntryAtom(const CDataEntryAtom& source, CContainerAtom* parent);
    bool HasName() const { return m_code == KvFourCC("urn "); }

    KvBuffer m_name;
    KvBuffer m_location;
};
