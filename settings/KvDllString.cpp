#include "settings/KvDllString.h"

#include <cwchar>

const wchar_t* KvDllString::Get()
{
    return m_text->GetString();
}

void KvDllString::Set(const wchar_t* chars, int count)
{
    if (!chars)
    {
        // Nothing to copy, whatever count claims.
        m_text->Empty();
        return;
    }
    if (count < 0)
    {
        size_t length = wcslen(chars);
        count = length > size_t(INT_MAX) ? INT_MAX : int(length);
    }
    if (chars == m_text->GetString() && count >= m_text->GetLength())
        return;
    // AssignChars copies before it releases, so a part of the own text is safe.
    m_text->AssignChars(chars, count);
}

void KvDllString::Empty()
{
    m_text->Empty();
}

wchar_t* KvDllString::GetBuffer(int minChars, bool keepText)
{
    return m_text->GetBuffer(minChars < 0 ? 0 : minChars, false, keepText);
}

void KvDllString::ReleaseBuffer(int length)
{
    m_text->ReleaseBuffer(length);
}
