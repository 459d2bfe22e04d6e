// A small bag of named texts with a one-line XML form, used to carry a
// download's status text and progress through a list cell's text.
#pragma once

#include "core/KvMap.h"
#include "core/KvString.h"

class CXMLParameterHelper
{
public:
    CXMLParameterHelper();
    explicit CXMLParameterHelper(const wchar_t* text);
    virtual ~CXMLParameterHelper();

    // "<XMLPH version="1.0">", one "Item" element (text = value, attribute
    // "Name") with CR LF per entry, "</XMLPH>".
    virtual KvString ToXML() const;
    // Empties the bag, then reads that form; 1 when at least one item was
    // read, else 0 (also for a missing root or a version other than "1.0").
    virtual int FromXML(const wchar_t* text);

    void SetString(const wchar_t* name, const wchar_t* value);
    void SetInt(const wchar_t* name, int value);
    void SetInt64(const wchar_t* name, int64_t value);
    KvString GetString(const wchar_t* name, const wchar_t* defaultValue = L"") const;
    // The default for a missing name or an empty value, else the leading
    // decimal number of the value.
    int GetInt(const wchar_t* name, int defaultValue = 0) const;
    int64_t GetInt64(const wchar_t* name, int64_t defaultValue = 0) const;
    bool Has(const wchar_t* name) const;
    void Clear();
    int GetCount() const { return m_values.GetCount(); }

    // Whether a text is in the bag's form: it starts with "<XMLPH version="
    // in any letter case.
    static bool IsParameterText(const wchar_t* text);

private:
    typedef KvStringMap<KvString, false, KvString, const KvString&> CValues;
    CValues m_values;
};
