// The "mean" (namespace) and "name" children of a freeform item "----":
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

private:
    KvBuffer m_bytes;
};

// The class of each of the two codes.
template <uint32_t Code>
class CFreeformChildAtom final : public CFreeformTextAtom
{
public:
    CFreeformChildAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
        : CFreeformTextAtom(stream, header, count)
    {
    }
    // An empty box: size 8, no body.
    explicit CFreeformChildAtom(CContainerAtom* parent = nullptr) : CFreeformTextAtom(Code, parent) {}

    CAtom* Clone(CContainerAtom* parent) const override { return new CFreeformChildAtom(*this, parent); }

private:
    CFreeformChildAtom(const CFreeformChildAtom& source, CContainerAtom* parent) : CFreeformTextAtom(source, parent) {}
};

using CMeanAtom = CFreeformChildAtom<KvFourCC("mean")>;
using C__NameAtom = CFreeformChildAtom<KvFourCC("name")>;
