// The handler box "hdlr": what kind of media a track carries ("soun",
// "vide", "hint", ...) and the handler's name. A body too short for the
// fields is kept raw and written back as it was.
#pragma once

#include "core/KvBuffer.h"
#include "mp4/CFullAtom.h"

class CHDLRAtom : public CFullAtom
{
public:
    enum
    {
        ReservedBytes = 12,
        // Fewer body bytes than this after the flags: the short form.
        FieldBytes = 20
    };

    CHDLRAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    // A new handler of the type: version 0, a name of two zero bytes.
    CHDLRAtom(uint32_t handlerType, CContainerAtom* parent);

    CAtom* Clone(CContainerAtom* parent) const override;
    // 32 plus the name, or 12 plus the raw body.
    uint64_t CalculateSize() override;
    void Write(CGeneralReader& stream) override;
    void Print(int detail, int indent, FILE* out) override;
    // The handler types must be equal: "HDLR: Handler types are different".
    void AppendRoot(CAtom* other) override;

    uint32_t GetPredefined() const { return m_predefined; }
    uint32_t GetHandlerType() const { return m_handlerType; }
    const KvByte* GetReserved() const { return m_reserved; }
    const KvBuffer& GetName() const { return m_name; }
    const KvBuffer& GetRawBody() const { return m_raw; }
    bool IsShortForm() const { return m_shortForm; }

private:
    CHDLRAtom(const CHDLRAtom& source, CContainerAtom* parent);

    uint32_t m_predefined;
    uint32_t m_handlerType;
    KvByte m_reserved[ReservedBytes];
    KvBuffer m_name;
    KvBuffer m_raw;
    // Read from a body too short for the fields: the raw body is written
    // instead of them, even an empty one.
    bool m_shortForm;
};
