#include "ui/edit/KvEditCtrlTag.h"

#include "core/KvStringGlobals.h"

void KvEditCtrlTag::AddAttribute(const KvString& attributeName, const KvString& attributeValue)
{
    attributes.Add(new Attribute(attributeName, attributeValue));
}

KvString KvEditCtrlTag::GetAttribute(const wchar_t* attributeName) const
{
    for (int i = attributes.GetCount() - 1; i >= 0; --i)
        if (KvStringGlobals::CompareNoCase(attributes[i]->name, attributeName) == 0)
            return attributes[i]->value;
    return KvString();
}

bool KvEditCtrlTag::IsNamed(const wchar_t* text) const
{
    return KvStringGlobals::CompareNoCase(name, text) == 0;
}

bool KvEditCtrlTag::Parse(const wchar_t* markup, int length, int* position)
{
    int p = *position;
    if (!markup || p < 0 || p >= length || markup[p] != L'<')
        return false;
    sourcePos = p;
    int i = p + 1;
    while (i < length && markup[i] != L'>' && markup[i] != L' ')
        ++i;
    name.AssignChars(markup + p + 1, i - p - 1);
    attributes.RemoveAll();

    KvString pendingName;
    KvString pendingValue;
    bool inValue = false;
    bool quoted = false;
    while (i < length && markup[i] != L'>')
    {
        const wchar_t c = markup[i];
        if (!inValue)
        {
            if (c == L'=')
            {
                inValue = true;
                quoted = i + 1 < length && markup[i + 1] == L'"';
                i += quoted ? 2 : 1;
                continue;
            }
            // Spaces before a name are skipped; after one they belong to it.
            if (c != L' ' || !pendingName.IsEmpty())
                pendingName += c;
        }
        else if (quoted ? c == L'"' : c == L' ')
        {
            AddAttribute(pendingName, pendingValue);
            pendingName.Empty();
            pendingValue.Empty();
            inValue = false;
        }
        else
        {
            pendingValue += c;
        }
        ++i;
    }
    // A name without "=" is dropped.
    if (inValue)
        AddAttribute(pendingName, pendingValue);
    *position = i < length ? i + 1 : length;
    return true;
}

bool KvEditCtrlTag::Parse(const KvString& markup, int* position)
{
    return Parse(markup.GetString(), markup.GetLength(), position);
}

bool KvEditCtrlTag::ParseText(const KvString& markup)
{
    int position = 0;
    return Parse(markup, &position);
}

KvString KvEditCtrlTag::GetOpenText() const
{
    if (name.IsEmpty())
        return KvString();
    KvString text(L"<");
    text += name;
    for (int i = 0; i < attributes.GetCount(); ++i)
        text.AppendPieces(L" ", attributes[i]->name, L"=\"", attributes[i]->value, L"\"");
    text += L'>';
    return text;
}

KvString KvEditCtrlTag::GetCloseText() const
{
    if (name.IsEmpty())
        return KvString();
    KvString text;
    text.AppendPieces(L"</", name, L">");
    return text;
}

KvString KvEditCtrlTag::Wrap(const KvString& text) const
{
    KvString result = GetOpenText();
    result += text;
    result += GetCloseText();
    return result;
}
