// A UITS payload box built in memory: a "uuid" box that holds the payload
// bytes only, without an extended type of its own. The box reader never
// produces one; a read UITS box is a CUUIDAtom.
#pragma once

#include "core/KvBuffer.h"
#include "core/KvString.h"
#include "mp4/CAtom.h"

class CUITSAtom : public CAtom
{
public:
    explicit CUITSAtom(CContainerAtom* parent = nullptr);

    CAtom* Clone(CContainerAtom* parent) const override;
    // 8 plus the payload.
    uint64_t CalculateSize() override;
    void Write(CGeneralReader& stream) override;
    void Print(int detail, int indent, FILE* out) override;

    // As CUUIDAtom::GetPayloadText.
    virtual bool GetPayloadText(KvString& text);
    // The text in UTF-8 with a terminating zero byte, padded with zero
    // bytes to a multiple of 8. Always true.
    virtual bool SetPayloadText(const wchar_t* text);

    const KvBuffer& GetPayload() const { return m_payload; }

private:
    CUITSAtom(const CUITSAtom& source, CContainerAtom* parent);

    KvBuffer m_payload;
};

// Inserts a new empty UITS box as the container's first child and adds its
// size to the container's.
CUITSAtom* CreateUITSAtom(CContainerAtom* container);
