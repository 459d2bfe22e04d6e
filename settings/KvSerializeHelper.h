// The base of objects that keep themselves as a property map: a version
// and one Serialize operation that either fills the map (saving) or takes
// the object's fields from it (loading). The text form is the map's XML
// under the root "XMLPH" with the object's version, so a stored text of
// another version is refused and the object keeps its values.
#pragma once

#include "core/KvString.h"

class KvPropertyMap;

class KvSerializeHelper
{
public:
    explicit KvSerializeHelper(double version) : m_version(version) {}
    KvSerializeHelper(const KvSerializeHelper&) = default;
    KvSerializeHelper& operator=(const KvSerializeHelper&) = default;
    // The destructors come first in the table of operations, then Serialize.
    virtual ~KvSerializeHelper() = default;

    // Loading: each field takes the map's value (its own value as the
    // default); saving: each field is written to the map.
    virtual void Serialize(bool loading, KvPropertyMap& map) = 0;

    // The "XMLPH" text of the saved fields.
    KvString ToText();
    // False for an empty text (not parsed at all) and for one the property
    // map refuses for "XMLPH" and this version; the fields are then left
    // as they were. Otherwise the fields are loaded from it.
    bool FromText(const wchar_t* text);

    double GetVersion() const { return m_version; }

    static const wchar_t* const kTag;  // "XMLPH"

private:
    double m_version;
};
