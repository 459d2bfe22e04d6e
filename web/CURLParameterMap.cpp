/*
 * Keeps URL parameters in two parts: a list of names, which holds the order and may repeat a name,
 * and a map with one value per name. Parse fills both from a text, ToText walks the list and looks
 * each name up in the map, and the setters and removers keep the two in step. A name may stay
 * listed without a value, so the map can be smaller than the list or null. The two free functions
 * at the end build a temporary map for a single read or change.
 */
#include "web/CURLParameterMap.h"

namespace
{

void DecodeParameterText(KvString& text)
{
    text.DecodeURL(L'%', false, true);
}

} // namespace

CURLParameterMap::CURLParameterMap(const wchar_t* text, bool queryPartOnly, bool decode)
{
    Parse(text, queryPartOnly, decode);
}

CURLParameterMap::CURLParameterMap(const CURLParameterMap& other)
{
    *this = other;
}

CURLParameterMap& CURLParameterMap::operator=(const CURLParameterMap& other)
{
    // Without this test a self-assignment would clear the names and values before copying them.
    if (&other == this)
        return *this;
    m_names.RemoveAll();
    for (int i = 0; i < other.m_names.GetCount(); ++i)
        m_names.Add(other.m_names[i]);
    m_values.Reset();
    if (other.m_values)
    {
        // The copy gets a map of its own, so a later change to one object does not show in the
        // other.
        m_values.Set(new CValues());
        for (KvPosition pos = other.m_values->GetStartPosition(); pos;)
        {
            KvString name;
            KvString value;
            other.m_values->GetNextAssoc(pos, name, value);
            m_values->SetAt(name, value);
        }
    }
    return *this;
}

CURLParameterMap::~CURLParameterMap() {}

void CURLParameterMap::Parse(const wchar_t* text, bool queryPartOnly, bool decode)
{
    m_names.RemoveAll();
    m_values.Reset();
    KvString whole(text ? text : L"");
    // The old content is already gone here, so a null or empty text leaves an empty map.
    if (whole.IsEmpty())
        return;
    KvString part;
    // The last "?" counts: "p?a=1?b=2" yields only "b=2".
    const int question = whole.ReverseFind(L'?');
    if (question >= 0)
        part = whole.MidFrom(question + 1);
    else if (!queryPartOnly)
        part = whole;
    if (part.IsEmpty())
        return;

    KvStringArray pieces;
    pieces.Split(part, L"&", false);
    for (int i = 0; i < pieces.GetCount(); ++i)
    {
        const KvString& piece = pieces[i];
        // Only the first "=" separates, so "a=b=c" is the name "a" with the value "b=c".
        const int equals = piece.Find(L'=');
        KvString name;
        KvString value;
        if (equals < 0)
        {
            name = piece;
            value = L"1";
        }
        else
        {
            name = piece.Left(equals);
            value = piece.MidFrom(equals + 1);
        }
        // Decoding has to follow the splitting: in "a=1%262" the encoded "&" belongs to the value,
        // which becomes "1&2" instead of ending the piece.
        if (decode)
        {
            DecodeParameterText(name);
            if (equals >= 0)
                DecodeParameterText(value);
        }
        m_names.Add(name);
        // A repeated name overwrites the earlier value: "a=1&a=2" lists "a" twice, and both
        // entries read "2". An empty value, as in "a=", is stored too, unlike in Set.
        StoreValue(name, value);
    }
}

bool CURLParameterMap::HasValue(const wchar_t* name) const
{
    return m_values && m_values->Contains(name ? name : L"");
}

void CURLParameterMap::StoreValue(const wchar_t* name, const KvString& value)
{
    if (!m_values)
        m_values.Set(new CValues());
    m_values->SetAt(name ? name : L"", value);
}

void CURLParameterMap::RemoveValue(const wchar_t* name)
{
    if (!m_values)
        return;
    m_values->RemoveKey(name ? name : L"");
    // Dropping the empty map keeps the rule that m_values is null whenever no value is stored.
    if (m_values->IsEmpty())
        m_values.Reset();
}

KvString CURLParameterMap::Get(const wchar_t* name, const wchar_t* defaultValue) const
{
    if (m_values)
    {
        // A stored empty value is returned as it is; the default serves only names without an
        // entry.
        if (const KvString* value = m_values->Find(name ? name : L""))
            return *value;
    }
    return KvString(defaultValue ? defaultValue : L"");
}

int CURLParameterMap::GetInt(const wchar_t* name, int defaultValue) const
{
    // The default passes through text and back. A stored "4294967297" comes out as 1, because only
    // the low 32 bits are kept.
    const KvString value = Get(name, KvStringFromInt(defaultValue));
    // The low 32 bits of the 64-bit reading.
    return int(uint32_t(uint64_t(value.ToInt64())));
}

KvString CURLParameterMap::GetName(int index) const
{
    if (index < 0 || index >= m_names.GetCount())
        return KvString();
    return m_names[index];
}

KvString CURLParameterMap::GetValue(int index, const wchar_t* defaultValue) const
{
    return Get(GetName(index), defaultValue);
}

void CURLParameterMap::GetNames(KvStringArray& names, bool sort) const
{
    // Sorting touches the caller's copy only; the order used by GetName and ToText stays.
    names.Copy(m_names);
    if (sort)
        names.Sort(1);
}

KvString CURLParameterMap::ToText(bool encode) const
{
    KvString text;
    for (int i = 0; i < m_names.GetCount(); ++i)
    {
        KvString name = m_names[i];
        // A listed name without a stored value is written as "name=".
        KvString value = Get(name);
        if (encode)
        {
            // Names are encoded like values, so a name holding "&", "=" or
            // "#" cannot break the query apart.
            name.EncodeURL(L'%');
            value.EncodeURL(L'%');
        }
        // Each pair contributes at least "=", so the text is empty only before the first pair,
        // even when a name is empty.
        if (!text.IsEmpty())
            text += L'&';
        text.AppendPieces(name, L"=", value);
    }
    return text;
}

void CURLParameterMap::Set(const wchar_t* name, const wchar_t* value)
{
    const wchar_t* key = name ? name : L"";
    // The test asks for a stored value, not for a listed name, so a name whose value was removed
    // is appended again.
    if (!HasValue(key))
        m_names.Add(key);
    if (value && *value)
        StoreValue(key, KvString(value));
    else
        RemoveValue(key);
}

void CURLParameterMap::SetInt(const wchar_t* name, int value)
{
    const wchar_t* key = name ? name : L"";
    if (!HasValue(key))
        m_names.Add(key);
    // Zero is stored as "0"; no number removes the value as an empty text does in Set.
    StoreValue(key, KvStringFromInt(value));
}

void CURLParameterMap::SetFromList(const wchar_t* text)
{
    if (!text || !*text)
        return;
    KvStringArray pieces;
    pieces.Split(text, L";", true);
    for (int i = 0; i < pieces.GetCount(); ++i)
    {
        const KvString& piece = pieces[i];
        const int equals = piece.Find(L'=');
        if (equals < 0)
            continue;
        KvString value = piece.MidFrom(equals + 1);
        // Decoded after the split, so "a=1%3B2;b=3" gives "a" the value "1;2". The name is used
        // undecoded, and "a=" makes Set remove the value.
        DecodeParameterText(value);
        Set(piece.Left(equals), value);
    }
}

void CURLParameterMap::Remove(const wchar_t* name)
{
    const wchar_t* key = name ? name : L"";
    m_names.RemoveString(key, false);
    RemoveValue(key);
}

void CURLParameterMap::RemoveDuplicateNames()
{
    // Repeats share one map entry, so the values need no change.
    m_names.RemoveDuplicates();
}

void CURLParameterMap::SortNames()
{
    m_names.Sort(1);
}

KvString GetURLParameter(const wchar_t* url, const wchar_t* name, const wchar_t* defaultValue,
                         bool queryPartOnly)
{
    CURLParameterMap map(url, queryPartOnly, true);
    return map.Get(name, defaultValue);
}

void SetURLQueryParameter(KvString& url, const wchar_t* name, const wchar_t* value)
{
    // The query must be read before the next step cuts it off the URL.
    CURLParameterMap map(url, true, true);
    url.TruncateAtLastChar(L'?', true);
    map.Set(name, value);
    // The count is of names, not values: setting "a" to an empty value in "p?a=1" gives "p?a=".
    if (map.GetCount() > 0)
        url.AppendPieces(L"?", map.ToText(true));
}
