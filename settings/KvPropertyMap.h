// The small named-value map: text values under names that match without
// regard to case (a name keeps its first spelling), typed accessors that
// keep numbers and pointers as text, a token text form "(n:text)", an XML
// text form of "Item" elements, equality, copy and a debug listing.
//
// The inner map exists only while the map holds entries, so an empty map
// costs one pointer. No lock: one thread uses a map at a time.
#pragma once

#include "core/KvMap.h"
#include "core/KvString.h"

class KvXMLDocument;

class KvPropertyMap
{
public:
    typedef KvStringMap<KvString, false, KvString, const KvString&, true> CInnerMap;

    KvPropertyMap();
    KvPropertyMap(const KvPropertyMap& other);
    KvPropertyMap& operator=(const KvPropertyMap& other);

    // The text operations come first; the typed ones go through them, so a
    // class that overrides GetProperty and SetProperty changes all of them.
    virtual bool HasProperty(const wchar_t* name) const;
    // The stored value, else a copy of the default (null: the empty text).
    virtual KvString GetProperty(const wchar_t* name, const wchar_t* defaultText = nullptr) const;
    // A stored text that does not start with a number gives 0, not the default.
    virtual int GetPropertyInt(const wchar_t* name, int defaultValue) const;
    virtual double GetPropertyDouble(const wchar_t* name, double defaultValue) const;
    virtual void* GetPropertyPointer(const wchar_t* name, void* defaultValue) const;
    // With removeIfEmpty an empty value removes the name instead.
    virtual void SetProperty(const wchar_t* name, const wchar_t* value, bool removeIfEmpty = false);
    virtual void SetPropertyInt(const wchar_t* name, int value);
    // Upper-case hexadecimal, at least eight digits, no prefix.
    virtual void SetPropertyPointer(const wchar_t* name, const void* value);
    // Automatic decimals (at most 16, no trailing zeros).
    virtual void SetPropertyDouble(const wchar_t* name, double value);
    virtual void RemoveAll();
    virtual void RemoveProperty(const wchar_t* name);
    // Replaces the whole content by a copy of the other map; always true.
    virtual bool Copy(const KvPropertyMap& other);
    // Same names (ignoring case) with exactly the same values.
    virtual bool IsEqual(const KvPropertyMap& other) const;
    // Appends the count token, then a name and a value token per entry;
    // without includeEntries only "(1:0)".
    virtual void Serialize(KvString& output, bool includeEntries = true) const;
    // Empties the map, then reads what Serialize wrote. Reading stops at
    // the first missing or malformed token; position moves past the last
    // token read.
    virtual void Deserialize(const wchar_t* text);
    virtual void Deserialize(const wchar_t* text, int& position);
    // The element "<tag version="v.v">" CR LF, one "Item" element with the
    // attribute "Name" per entry (each followed by CR LF), "</tag>". With
    // emptyIfNone an empty map gives the empty text.
    virtual KvString ToXML(const wchar_t* tag, bool emptyIfNone, double version) const;
    // Empties the map, then reads that form. True for an empty text and for
    // a text that was read; false when the tag is missing or its version
    // differs.
    virtual bool FromXML(const wchar_t* text, const wchar_t* tag, double version);
    // One "Item" element per entry after the document's current position.
    virtual bool WriteToXMLDocument(KvXMLDocument& document) const;
    // Empties the map, then reads every following "Item" sibling.
    virtual bool ReadFromXMLDocument(KvXMLDocument& document);
    // prefix + name + ": " + value + suffix for every entry.
    virtual KvString GetDebugText(const wchar_t* prefix, const wchar_t* suffix) const;

    // Declared after the table of operations so their order stays as above.
    virtual ~KvPropertyMap();

    int GetCount() const { return m_pMap ? m_pMap->GetCount() : 0; }
    bool IsEmpty() const { return GetCount() == 0; }
    // Iteration over every entry once, in the inner map's order.
    KvPosition GetStartPosition() const { return m_pMap ? m_pMap->GetStartPosition() : nullptr; }
    void GetNextProperty(KvPosition& position, KvString& name, KvString& value) const;

    // Members in and out of the map: load (true) takes the member from the
    // map with its current value as the default; save writes it (texts even
    // when empty, booleans as 0 or 1).
    void Exchange(bool load, const wchar_t* name, KvString& member);
    void Exchange(bool load, const wchar_t* name, int& member);
    void Exchange(bool load, const wchar_t* name, double& member);
    void Exchange(bool load, const wchar_t* name, bool& member);
    void ExchangeString(bool load, const wchar_t* name, KvString* member) { Exchange(load, name, *member); }
    void ExchangeInt(bool load, const wchar_t* name, int* member) { Exchange(load, name, *member); }
    void ExchangeDouble(bool load, const wchar_t* name, double* member) { Exchange(load, name, *member); }
    void ExchangeBool(bool load, const wchar_t* name, bool* member) { Exchange(load, name, *member); }

private:
    CInnerMap* m_pMap;
};

// "1" for true, "0" for false.
void BoolToText(KvString& out, bool flag);
