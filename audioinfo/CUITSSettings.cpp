#include "audioinfo/CUITSSettings.h"

#include "settings/KvSettingsDefaults.h"

#include <mutex>
#include <string>

namespace {

const wchar_t s_defaultNamespace[] = L"http://www.quorvane.com/schemas/2009/uits/1.1";

std::mutex s_lock;
std::wstring s_keyText;
std::wstring s_keyId;
std::wstring s_namespace;

} // namespace

KvString CUITSSettings::GetStoredKeyText()
{
    std::lock_guard<std::mutex> guard(s_lock);
    return KvString(s_keyText.c_str());
}

void CUITSSettings::SetStoredKeyText(const wchar_t* text)
{
    std::lock_guard<std::mutex> guard(s_lock);
    s_keyText = text ? text : L"";
}

KvString CUITSSettings::GetKeyId()
{
    std::lock_guard<std::mutex> guard(s_lock);
    return KvString(s_keyId.c_str());
}

void CUITSSettings::SetKeyId(const wchar_t* keyId)
{
    std::lock_guard<std::mutex> guard(s_lock);
    s_keyId = keyId ? keyId : L"";
}

KvString CUITSSettings::GetDefaultNamespaceURI()
{
    return KvString(s_defaultNamespace);
}

KvString CUITSSettings::GetNamespaceURI()
{
    std::lock_guard<std::mutex> guard(s_lock);
    return KvString(s_namespace.empty() ? s_defaultNamespace : s_namespace.c_str());
}

void CUITSSettings::SetNamespaceURI(const wchar_t* uri)
{
    std::lock_guard<std::mutex> guard(s_lock);
    s_namespace = uri ? uri : L"";
}

KvString CUITSSettings::GetPassphrase()
{
    return KvGetPassphrase(KvPassphraseUITSKey);
}
