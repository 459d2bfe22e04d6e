// The extension box "uuid": a 16-byte extended type, then payload bytes.
// The top-level one whose type is the UITS UUID carries the UITS payload.
#pragma once

#include "core/KvBuffer.h"
#include "core/KvString.h"
#include "mp4/CAtom.h"

// 99454e27-963a-4b56-8e76-1db68c899cd4, as the 16 bytes of the extended type.
extern const KvByte kUITSUUID[16];

class CUUIDAtom : public CAtom
{
public:
    enum
    {
        ExtendedTypeBytes = 16
    };

    // Fails with "uuid atom must have larger size" when the body has no
    // room for the extended type.
    CUUIDAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    // An empty box: extended type all zeros, no payload.
    explicit CUUIDAtom(CContainerAtom* parent = nullptr);

    CAtom* Clone(CContainerAtom* parent) const override;
    // 8 + 16 + the payload.
    uint64_t CalculateSize() override;
    void Write(CGeneralReader& stream) override;
    void Print(int detail, int indent, FILE* out) override;

    // The payload decoded with the encoding detection of KvString; the text
    // ends at the first zero character. True when it is not empty.
    virtual bool GetPayloadText(KvString& text);
    // The payload becomes the text in UTF-8, padded with zero bytes to an
    // even length. Always true.
    virtual bool SetPayloadText(const wchar_t* text);
    // Copies at most capacity payload bytes; true when one was copied.
    virtual bool GetPayloadBytes(void* destination, int64_t capacity);
    // The payload becomes the bytes, padded with zero bytes to an even length.
    virtual bool SetPayloadBytes(const void* bytes, int64_t count);

    const KvByte* GetExtendedType() const { return m_extendedType; }
    void SetExtendedType(const KvByte type[16]);
    bool HasExtendedType(const KvByte type[16]) const;
    const KvBuffer& GetPayload() const { return m_payload; }

private:
    CUUIDAtom(const CUUIDAtom& source, CContainerAtom* parent);

    KvByte m_extendedType[ExtendedTypeBytes];
    KvBuffer m_payload;
};

// The payload bytes of a dump: "%x " each, two levels below the box's label.
void PrintPayloadBytes(const KvBuffer& payload, int indent, FILE* out);
// The text of a UITS payload, decoded as CUUIDAtom::GetPayloadText does.
bool DecodePayloadText(const KvBuffer& payload, KvString& text);
// The text as UTF-8 without a terminator.
void EncodePayloadText(KvBuffer& payload, const wchar_t* text);
