// The item list "ilst" under moov/udta/meta: the tags of the file as item
// boxes, freeform items "----" and raw boxes of other codes, in file order.
// It reads every item into named properties and finds, creates, sets and
// removes items by code and freeform values by name.
#pragma once

#include "core/KvString.h"
#include "mp4/CContainerAtom.h"

class CTagAtomBase;
class KvPropertyMap;

class CILSTAtom : public CContainerAtom
{
public:
    CILSTAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    // An empty list: size 8.
    explicit CILSTAtom(CContainerAtom* parent = nullptr);

    CAtom* Clone(CContainerAtom* parent) const override;
    void Write(CGeneralReader& stream) override;
    void Print(int detail, int indent, FILE* out) override;
    // Two item lists merge item by item.
    void AppendRoot(CAtom* other) override;

    // Sets a property for every item with a value (a later item replaces an
    // earlier one of the same property); true when a tag was found.
    bool GetTagProperties(KvPropertyMap& map);
    // Sets the item of the code from the text, creating it when needed, or
    // removes it for an empty text; true when the list changed.
    bool SetItemText(uint32_t code, const wchar_t* text);
    // The first item of the code; with create a new empty one of the code's
    // class is appended when there is none (not for codes the list cannot
    // create). Null otherwise.
    CTagAtomBase* FindOrCreateItem(uint32_t code, bool create);
    // Deletes the first item of the code; false when there is none.
    bool RemoveItem(uint32_t code);
    // Sets the value of the first freeform item of the name (compared
    // without case, whatever its namespace), removes it for an empty value,
    // or with create appends one in the namespace "com.apple.iTunes".
    // True when the list changed.
    bool SetFreeformValue(const wchar_t* name, const wchar_t* value, bool create);

private:
    CILSTAtom(const CILSTAtom& source, CContainerAtom* parent);
};

// The namespace of the freeform items this library writes and reads by name.
extern const wchar_t* const kMP4FreeformMean;  // "com.apple.iTunes"
