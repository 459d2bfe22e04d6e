// One markup element of a rich edit field: its name as written, its
// attributes in source order and where its "<" stood. Reading takes the
// markup as it comes (nothing is ever rejected); writing gives the system's
// own form, attribute values between double quotes and nothing escaped.
#pragma once

#include "core/KvArray.h"
#include "core/KvString.h"

class KvEditCtrlTag
{
public:
    class Attribute
    {
    public:
        Attribute() = default;
        Attribute(const KvString& attributeName, const KvString& attributeValue)
            : name(attributeName), value(attributeValue)
        {
        }

        KvString name;
        KvString value;  // without its quotes; entities are not decoded
    };

    explicit KvEditCtrlTag(const KvString& tagName = KvString()) : name(tagName) {}
    KvEditCtrlTag(const KvEditCtrlTag&) = delete;
    KvEditCtrlTag& operator=(const KvEditCtrlTag&) = delete;

    // Appends an attribute; duplicates are kept.
    void AddAttribute(const KvString& attributeName, const KvString& attributeValue);
    // The value of the last attribute of that name (letter case ignored);
    // empty when there is none.
    KvString GetAttribute(const wchar_t* attributeName) const;
    // The name equals the text, letter case ignored.
    bool IsNamed(const wchar_t* text) const;

    // Reads the tag whose "<" is at *position; the position moves past its
    // ">" (to the end of the text when there is none). False, nothing
    // changed, when no "<" is there. The name runs up to the first ">",
    // space or the end; an attribute is kept only when its "=" was seen, and
    // a value ends at its closing double quote or, unquoted, at a space.
    // Single quotes are ordinary characters.
    bool Parse(const wchar_t* markup, int length, int* position);
    bool Parse(const KvString& markup, int* position);
    bool ParseText(const KvString& markup);

    // "<name a=\"v\" ...>", "</name>", and open + text + close; all empty
    // for an empty name.
    KvString GetOpenText() const;
    KvString GetCloseText() const;
    KvString Wrap(const KvString& text) const;

    KvString name;
    KvOwnedPtrArray<Attribute> attributes;  // owned, in source order
    int sourcePos = -1;                     // index of the "<" in the markup read; -1 when built in code
};
