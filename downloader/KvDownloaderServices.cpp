#include "downloader/KvDownloaderServices.h"

#include "downloader/CEncoderHost.h"
#include "downloader/CPluginInstaller.h"
#include "downloader/CPluginUITSFileAccess.h"

#include "app/KvApp.h"

#include "audioinfo/CUITSPayload.h"
#include "audioinfo/CUITSSettings.h"
#include "core/KvBuffer.h"
#include "core/KvStringArray.h"
#include "runtime/CLogManager.h"
#include "settings/KvOptionsKey.h"
#include "system/KvFileSystem.h"
#include "system/KvFilename.h"
#include "system/KvServerLibrary.h"
#include "system/KvSharedTools.h"
#include "system/KvSysUtf8.h"
#include "web/CFileLoader.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cwctype>
#include <string>
#include <vector>

namespace {

const wchar_t kEncoderLibrary[] = L"encodermain.so";
// Where the saved UITS signing key (enciphered) and its id live.
const wchar_t kUITSKey[] = L"UITS";
const wchar_t kUITSKeyValue[] = L"Signing Key";
const wchar_t kUITSKeyIdValue[] = L"Signing Key Id";

bool IsKeyId(const KvString& text)
{
    if (text.GetLength() != 40)
        return false;
    for (int i = 0; i < text.GetLength(); ++i)
        if (!std::iswxdigit(wint_t(text[i])))
            return false;
    return true;
}

// The resolved form of a path; the path itself when it cannot be resolved.
KvString Resolved(const KvString& path)
{
    char resolved[PATH_MAX];
    const std::string utf8 = KvSysToUtf8(path.GetString());
    return realpath(utf8.c_str(), resolved) ? KvString::FromUTF8(resolved) : path;
}

// Whether a registration of the kind names the library.
bool IsRegistered(const wchar_t* kind, const KvString& library)
{
    const KvString wanted = Resolved(library);
    KvStringArray names;
    GetRegisteredPluginNames(kind, names);
    for (int i = 0; i < names.GetCount(); ++i)
    {
        if (!IsValidSettingsKeyPart(names[i]))
            continue;
        KvOptionsKey key(KvString(L"Plugins\\") + kind + L"\\" + names[i], true);
        const KvString path = key.ReadString(L"Path", L"");
        if (!path.IsEmpty() && Resolved(path) == wanted)
            return true;
    }
    return false;
}

// Regular files ending in ".so" directly inside the folder, by name.
std::vector<std::string> SharedLibraries(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return names;
    while (dirent* entry = readdir(dir))
    {
        const std::string name = entry->d_name;
        struct stat st;
        if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0 &&
            stat((folder + name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

int KvRegisterInstalledPlugins()
{
    const KvString folder = KvFileSystem::GetDirectoryInstall() + L"Plugins/";
    int registered = 0;
    for (const std::string& name : SharedLibraries(KvSysToUtf8(folder.GetString())))
    {
        const KvString path = folder + KvString::FromUTF8(name.c_str());
        if (KvString::FromUTF8(name.c_str()) == kEncoderLibrary)
        {
            if (!IsRegistered(L"Encoders", path) && RegisterServerLibrary(path, true))
                ++registered;
        }
        else if (!IsRegistered(L"Input", path) && InstallPlugin(path, true))
        {
            ++registered;
        }
    }
    return registered;
}

bool KvStartDownloaderServices(const KvDownloaderServicesOptions& options, KvString* problem)
{
    // As at the program's start: the tool library's product definition and
    // translation through this program's hooks (and the loader behind the
    // file seams); the product definition names the per-user data folder
    // that the settings and the log live in, so it comes first. The host
    // delivers the main-thread messages itself.
    KvInstallToolsServiceHooks();
    const int noMainThreadMessages = 2;
    LoadProductInfo(L"", 1, false, false, 0, 0, noMainThreadMessages);
    // Until the log manager exists, log lines go nowhere.
    if (CLogManager* log = GetLogManager(true))
    {
        if (options.logEverything)
            log->SetSettings(KV_LOG_ALL_TYPES, false, true);
    }
    KvInstallPluginUITSFileAccess();
    bool ok = true;
    KvString reason;
    if (!options.uitsKeyFile.IsEmpty())
    {
        KvFilename keyFile;
        keyFile.Set(options.uitsKeyFile, 0, KvFilename::ParsePlain);
        KvString stored;
        KvBuffer key;
        // A key that cannot sign would leave every track without a payload.
        if (EncryptUITSKeyFile(keyFile, stored) && DecryptUITSSigningKey(stored, key) &&
            !SignUITSText(L"key check", key).IsEmpty())
            CUITSSettings::SetStoredKeyText(stored);
        else
        {
            ok = false;
            reason = L"the UITS key file is no readable PKCS#8 RSA private key";
        }
    }
    if (!options.uitsKeyId.IsEmpty())
    {
        if (IsKeyId(options.uitsKeyId))
            CUITSSettings::SetKeyId(options.uitsKeyId);
        else
        {
            ok = false;
            reason = L"the UITS key id is not 40 hexadecimal digits";
        }
    }
    if (ok && options.saveKey && !(options.uitsKeyFile.IsEmpty() && options.uitsKeyId.IsEmpty()))
    {
        KvOptionsKey saved(kUITSKey, true);
        const bool written =
            (options.uitsKeyFile.IsEmpty() || saved.WriteString(kUITSKeyValue, CUITSSettings::GetStoredKeyText())) &&
            (options.uitsKeyId.IsEmpty() || saved.WriteString(kUITSKeyIdValue, CUITSSettings::GetKeyId()));
        if (!written)
        {
            ok = false;
            reason = L"the UITS key could not be saved in the machine settings";
        }
    }
    // What was not given comes from an earlier save.
    {
        KvOptionsKey saved(kUITSKey, true);
        if (options.uitsKeyFile.IsEmpty())
        {
            const KvString stored = saved.ReadString(kUITSKeyValue, L"");
            if (!stored.IsEmpty())
                CUITSSettings::SetStoredKeyText(stored);
        }
        if (options.uitsKeyId.IsEmpty())
        {
            const KvString keyId = saved.ReadString(kUITSKeyIdValue, L"");
            if (IsKeyId(keyId))
                CUITSSettings::SetKeyId(keyId);
        }
    }
    if (options.registerPlugins)
        KvRegisterInstalledPlugins();
    if (problem)
        *problem = reason;
    return ok;
}
