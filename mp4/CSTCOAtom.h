// The chunk-offset box "stco": one 32-bit file offset per chunk.
#pragma once

#include "mp4/CChunkOffsetAtomBase.h"

class CSTCOAtom : public CChunkOffsetAtomBase
{
public:
    CSTCOAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    // A new box: version 0, flags 0, no offsets.
    explicit CSTCOAtom(CContainerAtom* parent = nullptr);

    CAtom* Clone(CContainerAtom* parent) const override;
    uint64_t CalculateSize() override;
    void Write(CGeneralReader& stream) override;
    // "STCO chunk offsets", the full-box dump, then "%u: %u" per offset.
    void Print(int detail, int indent, FILE* out) override;
    void Verify(KvPointerArray<CMDATAtom>* mediaData, int overlapCheck) override;
    // Each offset drops the low 32 bits of its payload's data offset, in
    // 32-bit arithmetic.
    void MakeOffsetsRelative() override;
    // Each offset gets its payload's new data offset back; one whose sum
    // does not fit 32 bits is stored wrapped and counted as an overflow.
    void MakeOffsetsAbsolute() override;

    uint32_t GetCount() const override;
    uint64_t GetOffset(uint32_t index) const override;
    // Stores the low 32 bits; a larger offset counts as an overflow.
    void AddOffset(uint64_t offset, CMDATAtom* mediaData) override;

protected:
    void KeepOffsets(uint32_t count) override;

private:
    CSTCOAtom(const CSTCOAtom& source, CContainerAtom* parent);

    KvNumberArray<uint32_t> m_offsets;
};
