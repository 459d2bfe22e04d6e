#include "downloader/CXMLParameterHelper.h"

#include "web/KvXMLDocument.h"

namespace {

const wchar_t s_opening[] = L"<XMLPH version=\"1.0\">";
const wchar_t s_closing[] = L"</XMLPH>";
const wchar_t s_prefix[] = L"<XMLPH version=";

} // namespace

CXMLParameterHelper::CXMLParameterHelper() {}

CXMLParameterHelper::CXMLParameterHelper(const wchar_t* text)
{
    FromXML(text);
}

CXMLParameterHelper::~CXMLParameterHelper() {}

bool CXMLParameterHelper::IsParameterText(const wchar_t* text)
{
    if (!text || text[0] != L'<')
        return false;
    const int length = (int)(sizeof(s_prefix) / sizeof(wchar_t)) - 1;
    return KvString(text, length).CompareNoCase(s_prefix) == 0;
}

KvString CXMLParameterHelper::ToXML() const
{
    KvXMLDocument document;
    for (KvPosition position = m_values.GetStartPosition(); position;)
    {
        KvString name;
        KvString value;
        m_values.GetNextAssoc(position, name, value);
        if (!document.AddElement(L"Item", value))
            continue;
        document.SetAttribute(document.GetCurrentElement(), L"Name", name);
    }
    KvString text(s_opening);
    text += document.GetDocumentText();
    text += s_closing;
    return text;
}

int CXMLParameterHelper::FromXML(const wchar_t* text)
{
    Clear();
    if (!text || !*text)
        return 0;
    KvXMLDocument document;
    document.SetDocumentText(text);
    document.ResetPosition();
    if (!document.FindElement(L"XMLPH") ||
        document.GetAttribute(document.GetCurrentElement(), L"version") != L"1.0")
        return 0;
    if (!document.EnterElement())
        return 0;
    while (document.FindElement(L"Item"))
    {
        const uint32_t id = document.GetCurrentElement();
        m_values.SetAt(document.GetAttribute(id, L"Name"), document.GetData(id));
    }
    return m_values.GetCount() > 0 ? 1 : 0;
}

void CXMLParameterHelper::SetString(const wchar_t* name, const wchar_t* value)
{
    m_values.SetAt(name ? name : L"", value ? value : L"");
}

void CXMLParameterHelper::SetInt(const wchar_t* name, int value)
{
    KvString text;
    text.SetInt(value);
    SetString(name, text);
}

void CXMLParameterHelper::SetInt64(const wchar_t* name, int64_t value)
{
    KvString text;
    text.SetInt64(value);
    SetString(name, text);
}

KvString CXMLParameterHelper::GetString(const wchar_t* name, const wchar_t* defaultValue) const
{
    const KvString* value = m_values.Find(name ? name : L"");
    return value ? *value : KvString(defaultValue ? defaultValue : L"");
}

int CXMLParameterHelper::GetInt(const wchar_t* name, int defaultValue) const
{
    const KvString* value = m_values.Find(name ? name : L"");
    return (value && !value->IsEmpty()) ? value->ToInt() : defaultValue;
}

int64_t CXMLParameterHelper::GetInt64(const wchar_t* name, int64_t defaultValue) const
{
    const KvString* value = m_values.Find(name ? name : L"");
    return (value && !value->IsEmpty()) ? value->ToInt64() : defaultValue;
}

bool CXMLParameterHelper::Has(const wchar_t* name) const
{
    return m_values.Find(name ? name : L"") != nullptr;
}

void CXMLParameterHelper::Clear()
{
    m_values.RemoveAll();
}
