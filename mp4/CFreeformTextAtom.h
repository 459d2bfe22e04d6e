// The base of the "mean" and "name" children of a freeform item "----":
// the body kept raw (normally version and flags, all 0, then UTF-8 text
// without a terminator) and written back as it was.
#pragma once

#include "core/KvBuffer.h"
#include "mp4/CAtom.h"

class CFreeformTextAtom : public CAtom
{
public:
    // 8 plus the body.
    uint64_t CalculateSize() override;
    void Write(CGeneralReader& stream) override;
    // The label line with the body length, every body byte, the box line.
    void Print(int detail, int indent, FILE* out) override;

    const KvBuffer& GetBytes() const { return m_bytes; }
    // The body becomes the bytes; the size field follows.
    void SetBytes(const KvBuffer& bytes);

protected:
    CFreeformTextAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    CFreeformTextAtom(uint32_t code, CContainerAtom* parent);
    CFreeformTextAtom(const CFreeformTextAtom& source, CContainerAtom* parent);

    // "_MEAN" or "__NAME".
    virtual const char* GetLabel() const = 0;

private:
    KvBuffer m_bytes;
};
