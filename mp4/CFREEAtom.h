// The raw box: "free" and "skip" space, and every box whose code the library
// does not type. It keeps its code and body and writes them back unchanged.
#pragma once

#include "core/KvBuffer.h"
#include "mp4/CAtom.h"

class CFREEAtom : public CAtom
{
public:
    // Reads the whole body into the payload; a body larger than the data
    // left fails with "Read past EOF" before any memory is taken.
    CFREEAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    // An empty box built in memory.
    explicit CFREEAtom(uint32_t code, CContainerAtom* parent = nullptr);

    CAtom* Clone(CContainerAtom* parent) const override;
    // 8 plus the payload.
    uint64_t CalculateSize() override;
    void Write(CGeneralReader& stream) override;
    // "FREE", then the box line one level deeper.
    void Print(int detail, int indent, FILE* out) override;
    // This file's box stays; the other's is dropped.
    void Append(CAtom* other) override;

    const KvBuffer& GetPayload() const { return m_payload; }
    uint64_t GetPayloadLength() const { return uint64_t(m_payload.GetLength()); }
    bool SetPayload(const void* bytes, int64_t count);

private:
    CFREEAtom(const CFREEAtom& source, CContainerAtom* parent);

    KvBuffer m_payload;
};
