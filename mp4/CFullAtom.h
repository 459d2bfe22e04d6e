// A box whose body starts with a version byte and 24 bits of flags. Full
// boxes are containers too: some hold children after their own fields.
#pragma once

#include "mp4/CContainerAtom.h"

class CFullAtom : public CContainerAtom
{
public:
    // A full box built in memory: version 0, flags 0, size 12.
    explicit CFullAtom(uint32_t code, CContainerAtom* parent = nullptr);

    // 4 for version and flags, then the container rule.
    uint64_t CalculateSize() override;
    // The header, the version and the flags.
    void Write(CGeneralReader& stream) override;
    // The container dump, then the version line when detail > 0.
    void Print(int detail, int indent, FILE* out) override;

    uint8_t GetVersion() const { return m_version; }
    void SetVersion(uint8_t version) { m_version = version; }
    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags & 0xFFFFFF; }

protected:
    // Reads version and flags; a body of fewer than 4 bytes leaves both 0
    // and is skipped.
    CFullAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    CFullAtom(const CFullAtom& source, CContainerAtom* parent);

    uint8_t m_version;
    uint32_t m_flags;
};
