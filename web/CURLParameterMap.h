// The parameters of a URL query or a form body ("name=value" pairs joined
// by "&"): an ordered list of names and a value for each, names compared
// without regard to case. One thread uses a map at a time.
#pragma once

#include "core/KvArray.h"
#include "core/KvMap.h"
#include "core/KvString.h"
#include "core/KvStringArray.h"

class CURLParameterMap
{
public:
    // Parses the text (see Parse); the empty text gives an empty map.
    explicit CURLParameterMap(const wchar_t* text = nullptr, bool queryPartOnly = true,
                              bool decode = true);
    CURLParameterMap(const CURLParameterMap& other);
    CURLParameterMap& operator=(const CURLParameterMap& other);
    ~CURLParameterMap();

    // Replaces the content by the parameters of the text: the part after its
    // last "?" (without "?", the whole text unless queryPartOnly), split at
    // "&". A piece without "=" is a name with the value "1". With decode,
    // names and values are percent-decoded ("+" as a blank, UTF-8). Every
    // name is listed, also a repeated one, which then shares one value.
    void Parse(const wchar_t* text, bool queryPartOnly, bool decode);

    // The stored value, else the default (null: empty).
    KvString Get(const wchar_t* name, const wchar_t* defaultValue = nullptr) const;
    int GetInt(const wchar_t* name, int defaultValue) const;
    int GetCount() const { return m_names.GetCount(); }
    // Empty text outside 0..count-1.
    KvString GetName(int index) const;
    KvString GetValue(int index, const wchar_t* defaultValue = nullptr) const;
    void GetNames(KvStringArray& names, bool sort) const;

    // "name=value" pairs in list order joined by "&"; with encode, names
    // and values are percent-encoded as UTF-8 (a blank as %20).
    KvString ToText(bool encode) const;

    // A name without a stored value is appended to the list; a non-empty
    // value is stored (replacing), an empty one removes the stored value
    // while the name stays listed.
    void Set(const wchar_t* name, const wchar_t* value);
    void SetInt(const wchar_t* name, int value);
    // "name=value" pieces separated by ";"; values percent-decoded, pieces
    // without "=" skipped.
    void SetFromList(const wchar_t* text);
    // Removes every listed name equal to the name in any letter case, and
    // its value.
    void Remove(const wchar_t* name);
    // Later repeats of a name (any letter case) leave the list.
    void RemoveDuplicateNames();
    void SortNames();

private:
    typedef KvStringMap<KvString, false, KvString, const KvString&> CValues;

    bool HasValue(const wchar_t* name) const;
    void StoreValue(const wchar_t* name, const KvString& value);
    void RemoveValue(const wchar_t* name);

    KvStringArray m_names;
    // Made when the first value is stored, freed when the last one goes.
    KvOwnedPtr<CValues> m_values;
};

// One parameter of a URL or query text (decoded).
KvString GetURLParameter(const wchar_t* url, const wchar_t* name, const wchar_t* defaultValue,
                         bool queryPartOnly = true);
// Sets or replaces one parameter in the query of the URL; the query is
// written back encoded.
void SetURLQueryParameter(KvString& url, const wchar_t* name, const wchar_t* value);
