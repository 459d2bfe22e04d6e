/*
 * Keeps the signing key text and the key id in two strings of the process, guarded by one mutex.
 * The setters turn null into empty text; the namespace is a constant, and the passphrase is
 * fetched from the settings at each call.
 */
#include "audioinfo/CUITSSettings.h"

#include "settings/KvSettingsDefaults.h"

#include <mutex>
#include <string>

namespace {

const wchar_t kNamespace[] = L"http://www.quorvane.com/schemas/2009/uits/1.1";

std::mutex s_lock;
std::wstring s_keyText;
std::wstring s_keyId;

} // namespace

KvString CUITSSettings::GetStoredKeyText()
{
    std::lock_guard<std::mutex> guard(s_lock);
    // The result is built while the lock is still held.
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

KvString CUITSSettings::GetNamespaceURI()
{
    return KvString(kNamespace);
}

KvString CUITSSettings::GetPassphrase()
{
    return KvGetPassphrase(KvPassphraseUITSKey);
}
