// The base of every metadata item box under "ilst": a container whose
// first "data" child holds the value. Each item class turns that value into
// text and back (GetText, SetText); here both answer false.
#pragma once

#include "core/KvString.h"
#include "mp4/CContainerAtom.h"

class CTagDataAtom;

class CTagAtomBase : public CContainerAtom
{
public:
    // The header, then every child in order.
    void Write(CGeneralReader& stream) override;
    // The item's label line, then the container dump one level deeper.
    void Print(int detail, int indent, FILE* out) override;
    // A value merges into this one by being dropped.
    void AppendRoot(CAtom* other) override;

    // The value as text; true when there is a value.
    virtual bool GetText(KvString& text);
    // Sets the value from a text; true when the item changed.
    virtual bool SetText(const wchar_t* text);

    // The first "data" child; null without one.
    CTagDataAtom* GetDataAtom() const;
    // The first data child gets the value type and the locale word (4 zero
    // bytes) followed by the value; one is appended when missing. A value
    // the 32-bit payload length cannot hold throws "Out of memory".
    void SetDataPayload(const void* value, int64_t count, uint32_t valueType);
    // Where the value is: the payload after the locale word (count 0 for a
    // shorter payload). False without a data child.
    bool GetValue(const KvByte*& value, uint32_t& count) const;

protected:
    // Reads every child of the body.
    CTagAtomBase(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    // An empty item: size 8, no children.
    CTagAtomBase(uint32_t code, CContainerAtom* parent);
    CTagAtomBase(const CTagAtomBase& source, CContainerAtom* parent);

    // The current text equals the new one without regard to case: the
    // setters then change nothing.
    bool HoldsText(const wchar_t* text);
};
