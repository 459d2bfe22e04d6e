#include "settings/KvPropertyMap.h"

#include "web/KvXMLDocument.h"

#include <cwchar>

namespace
{
KvString IntText(int value)
{
    return KvStringFromInt(value, 0, 10, 0);
}

KvString DoubleText(double value)
{
    KvString text;
    text.SetDouble(value, -1, false, 0, 0);
    return text;
}

KvString PointerText(const void* value)
{
    KvString text;
    text.SetUInt(uint64_t(reinterpret_cast<uintptr_t>(value)), 8, 16, 0);
    return text;
}
} // namespace

void BoolToText(KvString& out, bool flag)
{
    out = flag ? L"1" : L"0";
}

KvPropertyMap::KvPropertyMap() : m_pMap(nullptr)
{
}

KvPropertyMap::KvPropertyMap(const KvPropertyMap& other) : m_pMap(nullptr)
{
    Copy(other);
}

KvPropertyMap& KvPropertyMap::operator=(const KvPropertyMap& other)
{
    Copy(other);
    return *this;
}

KvPropertyMap::~KvPropertyMap()
{
    delete m_pMap;
    m_pMap = nullptr;
}

bool KvPropertyMap::HasProperty(const wchar_t* name) const
{
    return m_pMap && m_pMap->Contains(name);
}

KvString KvPropertyMap::GetProperty(const wchar_t* name, const wchar_t* defaultText) const
{
    if (m_pMap)
    {
        if (const KvString* value = m_pMap->Find(name))
            return *value;
    }
    return KvString(defaultText ? defaultText : L"");
}

int KvPropertyMap::GetPropertyInt(const wchar_t* name, int defaultValue) const
{
    const KvString text = GetProperty(name, IntText(defaultValue));
    return WideTextToInt64(text, nullptr);
}

double KvPropertyMap::GetPropertyDouble(const wchar_t* name, double defaultValue) const
{
    const KvString text = GetProperty(name, DoubleText(defaultValue));
    return KvString::ParseDouble(text, nullptr, true, text.GetLength());
}

void* KvPropertyMap::GetPropertyPointer(const wchar_t* name, void* defaultValue) const
{
    const KvString text = GetProperty(name, PointerText(defaultValue));
    return reinterpret_cast<void*>(uintptr_t(KvString::HexToUInt64(text)));
}

void KvPropertyMap::SetProperty(const wchar_t* name, const wchar_t* value, bool removeIfEmpty)
{
    if (removeIfEmpty && (!value || !*value))
    {
        RemoveProperty(name);
        return;
    }
    if (!m_pMap)
        m_pMap = new CInnerMap();
    if (KvString* stored = m_pMap->FindOrAdd(name ? name : L""))
        *stored = value ? value : L"";
    else if (m_pMap->IsEmpty())
    {
        // Out of memory on the first entry: never keep an empty inner map.
        delete m_pMap;
        m_pMap = nullptr;
    }
}

void KvPropertyMap::SetPropertyInt(const wchar_t* name, int value)
{
    SetProperty(name, IntText(value), false);
}

void KvPropertyMap::SetPropertyPointer(const wchar_t* name, const void* value)
{
    SetProperty(name, PointerText(value), false);
}

void KvPropertyMap::SetPropertyDouble(const wchar_t* name, double value)
{
    SetProperty(name, DoubleText(value), false);
}

void KvPropertyMap::RemoveAll()
{
    delete m_pMap;
    m_pMap = nullptr;
}

void KvPropertyMap::RemoveProperty(const wchar_t* name)
{
    if (!m_pMap)
        return;
    m_pMap->RemoveKey(name);
    if (m_pMap->IsEmpty())
        RemoveAll();
}

bool KvPropertyMap::Copy(const KvPropertyMap& other)
{
    if (&other == this)
        return true;
    RemoveAll();
    if (!other.m_pMap || other.m_pMap->IsEmpty())
        return true;
    m_pMap = new CInnerMap();
    for (KvPosition p = other.m_pMap->GetStartPosition(); p; p = other.m_pMap->GetNextPosition(p))
    {
        if (KvString* stored = m_pMap->FindOrAdd(CInnerMap::GetKeyAt(p)))
            *stored = CInnerMap::GetValueAt(p);
    }
    if (m_pMap->IsEmpty())
        RemoveAll();
    return true;
}

bool KvPropertyMap::IsEqual(const KvPropertyMap& other) const
{
    if (&other == this)
        return true;
    if (GetCount() != other.GetCount())
        return false;
    if (!m_pMap)
        return true;
    for (KvPosition p = m_pMap->GetStartPosition(); p; p = m_pMap->GetNextPosition(p))
    {
        const KvString& name = CInnerMap::GetKeyAt(p);
        // A name the other map lacks is a difference, even for an empty value.
        if (!other.HasProperty(name))
            return false;
        if (other.GetProperty(name, nullptr) != CInnerMap::GetValueAt(p))
            return false;
    }
    return true;
}

void KvPropertyMap::Serialize(KvString& output, bool includeEntries) const
{
    if (!includeEntries || !m_pMap)
    {
        KvString::AppendTokenInt(output, 0);
        return;
    }
    KvString::AppendTokenInt(output, m_pMap->GetCount());
    for (KvPosition p = m_pMap->GetStartPosition(); p; p = m_pMap->GetNextPosition(p))
    {
        KvString::AppendToken(output, CInnerMap::GetKeyAt(p));
        KvString::AppendToken(output, CInnerMap::GetValueAt(p));
    }
}

void KvPropertyMap::Deserialize(const wchar_t* text)
{
    int position = 0;
    Deserialize(text, position);
}

void KvPropertyMap::Deserialize(const wchar_t* text, int& position)
{
    RemoveAll();
    if (!text || position < 0 || size_t(position) > wcslen(text))
        return;
    const int count = KvString::ReadTokenInt(text, &position, 0);
    // The count comes from outside: every entry must be there as two
    // well-formed tokens, and the first one that is not ends the reading.
    for (int i = 0; i < count; ++i)
    {
        int at = position;
        KvString name, value;
        if (!KvString::ReadToken(text, &at, name, L"") || !KvString::ReadToken(text, &at, value, L""))
            break;
        position = at;
        SetProperty(name, value, false);
    }
}

KvString KvPropertyMap::ToXML(const wchar_t* tag, bool emptyIfNone, double version) const
{
    if (emptyIfNone && IsEmpty())
        return KvString();
    KvXMLDocument document;
    WriteToXMLDocument(document);
    KvString versionText;
    versionText.SetDouble(version, 1, true, 0, KvString::DoublePointMark);
    KvString result;
    result.AppendPieces(L"<", tag, L" version=\"", versionText, L"\">\r\n");
    result += document.GetDocumentText();
    result.AppendPieces(L"</", tag, L">");
    return result;
}

bool KvPropertyMap::FromXML(const wchar_t* text, const wchar_t* tag, double version)
{
    RemoveAll();
    if (!text || !*text)
        return true;
    KvXMLDocument document;
    document.SetDocumentText(text);
    if (!document.FindElement(tag))
        return false;
    const KvString versionText = document.GetAttribute(document.GetCurrentElement(), L"version");
    const double found = KvString::ParseDouble(versionText, nullptr, false, versionText.GetLength());
    if (found != version)
        return false;
    document.EnterElement();
    ReadFromXMLDocument(document);
    document.LeaveElement();
    return true;
}

bool KvPropertyMap::WriteToXMLDocument(KvXMLDocument& document) const
{
    if (!m_pMap)
        return true;
    bool ok = true;
    for (KvPosition p = m_pMap->GetStartPosition(); p; p = m_pMap->GetNextPosition(p))
    {
        if (!document.AddElement(L"Item", CInnerMap::GetValueAt(p), 0) ||
            !document.SetAttribute(document.GetCurrentElement(), L"Name", CInnerMap::GetKeyAt(p)))
            ok = false;
    }
    return ok;
}

bool KvPropertyMap::ReadFromXMLDocument(KvXMLDocument& document)
{
    RemoveAll();
    while (document.FindElement(L"Item"))
    {
        const uint32_t item = document.GetCurrentElement();
        SetProperty(document.GetAttribute(item, L"Name"), document.GetData(item), false);
    }
    return true;
}

KvString KvPropertyMap::GetDebugText(const wchar_t* prefix, const wchar_t* suffix) const
{
    KvString result;
    if (!m_pMap)
        return result;
    for (KvPosition p = m_pMap->GetStartPosition(); p; p = m_pMap->GetNextPosition(p))
        result.AppendPieces(prefix ? prefix : L"", CInnerMap::GetKeyAt(p), L": ", CInnerMap::GetValueAt(p),
                            suffix ? suffix : L"");
    return result;
}

void KvPropertyMap::GetNextProperty(KvPosition& position, KvString& name, KvString& value) const
{
    if (!m_pMap || !position)
    {
        position = nullptr;
        return;
    }
    name = CInnerMap::GetKeyAt(position);
    value = CInnerMap::GetValueAt(position);
    position = m_pMap->GetNextPosition(position);
}

void KvPropertyMap::Exchange(bool load, const wchar_t* name, KvString& member)
{
    if (load)
        member = GetProperty(name, member);
    else
        SetProperty(name, member, false);
}

void KvPropertyMap::Exchange(bool load, const wchar_t* name, int& member)
{
    if (load)
        member = GetPropertyInt(name, member);
    else
        SetPropertyInt(name, member);
}

void KvPropertyMap::Exchange(bool load, const wchar_t* name, double& member)
{
    if (load)
        member = GetPropertyDouble(name, member);
    else
        SetPropertyDouble(name, member);
}

void KvPropertyMap::Exchange(bool load, const wchar_t* name, bool& member)
{
    if (load)
        member = GetPropertyInt(name, member ? 1 : 0) != 0;
    else
        SetPropertyInt(name, member ? 1 : 0);
}
