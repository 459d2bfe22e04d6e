// The chunk-offset box "co64": one 64-bit file offset per chunk.
#pragma once

#include "mp4/CChunkOffsetAtomBase.h"

class CCO64Atom : public CChunkOffsetAtomBase
{
public:
    CCO64Atom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    // A new box: version 0, flags 0, no offsets.
    explicit CCO64Atom(CContainerAtom* parent = nullptr);

    CAtom* Clone(CContainerAtom* parent) const override;
    uint64_t CalculateSize() override;
    void Write(CGeneralReader& stream) override;
    // "CO64 chunk offsets", the full-box dump, then one line per offset.
    void Print(int detail, int indent, FILE* out) override;
    void MakeOffsetsRelative() override;
    void MakeOffsetsAbsolute() override;

    uint32_t GetCount() const override;
    uint64_t GetOffset(uint32_t index) const override;
    void AddOffset(uint64_t offset, CMDATAtom* mediaData) override;

protected:
    void KeepOffsets(uint32_t count) override;

private:
    CCO64Atom(const CCO64Atom& source, CContainerAtom* parent);

    KvNumberArray<uint64_t> m_offsets;
};
