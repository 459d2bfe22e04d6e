#include "downloader/CPluginInstaller.h"

#include "downloader/CEncoderHost.h"

#include "app/IKvAudioInput.h"
#include "settings/KvDllString.h"
#include "settings/KvOptionsKey.h"
#include "system/KvFileSystem.h"
#include "system/KvFilename.h"
#include "system/KvLibrary.h"
#include "system/KvSharedTools.h"

#include "core/KvFormatArg.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// The application command the main frame receives after an installation.
const int kPluginsChangedCommand = 33011;

// Limits for the 8-bit texts of a module record, which carry no length.
const size_t kMaxRecordText = 4096;
const int kMaxFileTypePairs = 256;

// The leading fields of the published interface's records.
struct KvWinampInModuleHead
{
    int version;
    const char* description;
    void* mainWindow;
    void* dllInstance;
    const char* fileExtensions;
};
struct KvWinampDSPHeaderHead
{
    int version;
    const char* description;
};
extern "C" {
typedef KvWinampDSPHeaderHead* (*KvWinampDSPGetHeaderProc)(void* window);
}

// The host object handed to a native input plug-in while it is examined.
class CInstallInputOwner : public IKvAudioInputOwner
{
public:
    IKvReader* OpenReader(const wchar_t* path) override { return CreateGenericReaderDLL(path); }
    int GetProgramDirectory(wchar_t* buffer, int capacity) override
    {
        return CopyOut(KvFileSystem::GetDirectoryInstall(), buffer, capacity);
    }
    int GetTemporaryFilename(wchar_t* buffer, int capacity, const wchar_t* name, const wchar_t* extension,
                             bool) override
    {
        KvString path = KvFileSystem::GetDirectoryTemp();
        path += name ? name : L"";
        if (extension && extension[0])
        {
            path += L".";
            path += extension;
        }
        KvFileSystem::GetUniqueFilename(path);
        return CopyOut(path, buffer, capacity);
    }

private:
    static int CopyOut(const KvString& text, wchar_t* buffer, int capacity)
    {
        if (!buffer || capacity <= 0)
            return 0;
        if (text.GetLength() >= capacity)
        {
            buffer[0] = 0;
            return 0;
        }
        std::memcpy(buffer, text.GetString(), size_t(text.GetLength() + 1) * sizeof(wchar_t));
        return text.GetLength();
    }
};

// An 8-bit text taken over byte for byte, at most limit bytes; *next, when
// given, receives the byte after its terminator.
KvString Bytes8(const char* text, const char** next = nullptr)
{
    KvString result;
    if (!text)
        return result;
    size_t n = 0;
    while (n < kMaxRecordText && text[n])
        ++n;
    std::wstring wide;
    wide.reserve(n);
    for (size_t i = 0; i < n; ++i)
        wide += wchar_t(static_cast<unsigned char>(text[i]));
    result = wide.c_str();
    if (next)
        *next = text[n] ? nullptr : text + n + 1;
    return result;
}

KvString InputInfoText(IKvAudioInput* input, int type, const wchar_t* fallback)
{
    KvString text;
    KvDllString out(text);
    if (input->GetInfo(type, out) != 0)
        return KvString(fallback);
    return text;
}

int InputInfoNumber(IKvAudioInput* input, int type, int fallback)
{
    KvString text;
    KvDllString out(text);
    if (input->GetInfo(type, out) != 0 || text.IsEmpty())
        return fallback;
    return WideTextToInt(text);
}

KvString FileNameOf(const wchar_t* path)
{
    std::wstring text(path ? path : L"");
    const size_t slash = text.find_last_of(L'/');
    if (slash != std::wstring::npos)
        text.erase(0, slash + 1);
    return KvString(text.c_str());
}

void Inform(bool silent, const KvString& text)
{
    if (!silent)
        ShowMessageBox(text, Translate(L"Information"));
}

} // namespace

CInstallWAPlugin::CInstallWAPlugin() : m_uninstallList(nullptr) {}

CInstallWAPlugin::~CInstallWAPlugin() {}

void CInstallWAPlugin::AdoptName(const KvString& name)
{
    if (m_name.IsEmpty())
        m_name = name;
}

KvString CInstallWAPlugin::KeyName(const wchar_t* path) const
{
    KvString name = MakeSettingsKeyPart(m_name);
    if (name.IsEmpty())
        name = MakeSettingsKeyPart(FileNameOf(path));
    return name;
}

bool CInstallWAPlugin::RegisterInputExtensions(const wchar_t* extensions, const wchar_t* pluginDescription,
                                               const wchar_t* fileDescription, const wchar_t* path, int version)
{
    std::wstring list(extensions ? extensions : L"");
    size_t start = 0;
    while (start <= list.size())
    {
        size_t end = list.find(L';', start);
        if (end == std::wstring::npos)
            end = list.size();
        const std::wstring extension = list.substr(start, end - start);
        start = end + 1;
        // A "\" would write into another key than this extension's.
        if (!IsValidSettingsKeyPart(extension.c_str()))
            continue;
        KvString keyPath(L"Plugins\\Input\\");
        keyPath += extension.c_str();
        KvOptionsKey key(keyPath, true);
        if (m_uninstallList && key.IsOpen())
            m_uninstallList->Add(KvString(L"K") + key.GetKeyPath());
        key.WriteString(L"Path", path ? path : L"");
        key.WriteString(L"Plugin Description", pluginDescription ? pluginDescription : L"");
        key.WriteString(L"File Description", fileDescription ? fileDescription : L"");
        key.WriteString(L"Name", m_name);
        key.WriteInt(L"IVersion", version);
        key.DeleteValue(L"strPath");
    }
    return true;
}

bool CInstallWAPlugin::Install(const wchar_t* path, bool silent)
{
    KvStringArray ownList;
    KvStringArray* const previousList = m_uninstallList;
    if (!m_uninstallList)
        m_uninstallList = &ownList;
    struct RestoreList
    {
        CInstallWAPlugin* self;
        KvStringArray* list;
        ~RestoreList() { self->m_uninstallList = list; }
    } restore{this, previousList};

    const wchar_t* libraryPath = path ? path : L"";
    KvLibrary plugin;
    KvLibrary module;
    plugin.Load(libraryPath, KvLibrary::KV_LOAD_DEEPBIND | KvLibrary::KV_LOAD_EXAMINE);
    module.Load(libraryPath, KvLibrary::KV_LOAD_DEEPBIND | KvLibrary::KV_LOAD_EXAMINE);
    void* visHeader = module.GetProcAddress("winampVisGetHeader");
    KvWinampDSPGetHeaderProc dspHeader =
        reinterpret_cast<KvWinampDSPGetHeaderProc>(module.GetProcAddress("winampDSPGetHeader2"));
    bool result = false;
    bool recognised = false;

    // The system's own input plug-ins.
    KvGetInputSourceProc getInput = reinterpret_cast<KvGetInputSourceProc>(plugin.GetProcAddress("GetInputSource"));
    if (getInput)
    {
        CInstallInputOwner owner;
        std::unique_ptr<IKvAudioInput> input(getInput(&owner));
        if (input)
        {
            const KvString name = InputInfoText(input.get(), KV_INPUT_INFO_NAME, L"Unknown input plug-in");
            AdoptName(name);
            const int version = InputInfoNumber(input.get(), KV_INPUT_INFO_INTERFACE_VERSION, 1);
            if (version == KV_INPUT_PLUGIN_VERSION)
            {
                std::wstring filter(InputInfoText(input.get(), KV_INPUT_INFO_FILE_TYPES, L"").GetString());
                while (!filter.empty())
                {
                    std::wstring extension;
                    std::wstring description;
                    size_t cut = filter.find(L';');
                    extension = filter.substr(0, cut);
                    filter = cut == std::wstring::npos ? std::wstring() : filter.substr(cut + 1);
                    cut = filter.find(L';');
                    description = filter.substr(0, cut);
                    filter = cut == std::wstring::npos ? std::wstring() : filter.substr(cut + 1);
                    RegisterInputExtensions(extension.c_str(), name, description.c_str(), libraryPath,
                                            KV_INPUT_PLUGIN_VERSION);
                    result = true;
                }
            }
            else if (!silent)
            {
                KvString text(L"The input plugin '");
                text += m_name;
                text += L"' is not the correct version.\r\n\r\nPlugin version: ";
                text += KvStringFromInt(version);
                text += L"\r\nRequired version: ";
                text += KvStringFromInt(KV_INPUT_PLUGIN_VERSION);
                ShowMessageBox(text, Translate(L"Information"));
            }
        }
        recognised = result;
    }

    // Input modules of the published interface.
    KvWinampGetInModule2Proc getModule =
        reinterpret_cast<KvWinampGetInModule2Proc>(plugin.GetProcAddress("winampGetInModule2"));
    if (!recognised && !getInput && getModule)
    {
        const KvWinampInModuleHead* record = static_cast<const KvWinampInModuleHead*>(getModule());
        if (record)
        {
            const KvString description = Bytes8(record->description);
            AdoptName(description);
            const char* next = record->fileExtensions;
            for (int pair = 0; next && *next && pair < kMaxFileTypePairs; ++pair)
            {
                const KvString extensions = Bytes8(next, &next);
                const KvString types = next ? Bytes8(next, &next) : KvString();
                RegisterInputExtensions(extensions, description, types, libraryPath, KV_INPUT_PLUGIN_VERSION);
                if (next && !*next)
                    break;
            }
            result = recognised = true;
        }
    }

    if (!recognised && dspHeader)
    {
        const KvWinampDSPHeaderHead* header = dspHeader(nullptr);
        const KvString description = header ? Bytes8(header->description) : KvString();
        AdoptName(description);
        KvString keyPath(L"Plugins\\DSP\\");
        keyPath += KeyName(libraryPath);
        KvOptionsKey key(keyPath, true);
        if (key.IsOpen())
            m_uninstallList->Add(KvString(L"K") + key.GetKeyPath());
        key.WriteString(L"Path", libraryPath);
        key.WriteString(L"Description", description);
        key.WriteInt(L"IVersion", 1);
        result = recognised = true;
    }
    else if (!recognised && visHeader)
    {
        // Refused: nothing is registered, so the caller hears false.
        Inform(silent, L"Winamp 2.x visualization plug-ins are not supported.");
        return false;
    }

    if (!recognised)
    {
        if (!silent)
        {
            KvString text;
            if (plugin.IsLoaded())
                text = Translate(L"Unsupported plugin type.  The plugin can not be installed.");
            else
            {
                text = Translate(L"Cannot load plug-in.\r\n\r\n%s");
                text.Replace(L"%s", libraryPath);
            }
            ShowMessageBox(text, Translate(L"Information"));
        }
        return false;
    }

    const int count = m_uninstallList->GetCount();
    if (count > 0)
    {
        KvString keyPath(L"Plugins\\Uninstall\\");
        keyPath += KeyName(libraryPath);
        KvOptionsKey key(keyPath, true);
        for (int i = 0; i < count; ++i)
            key.WriteString(KvStringFromInt(i), m_uninstallList->GetAt(count - 1 - i));
    }

    const KvEncoderHostWindowHooks hooks = KvGetEncoderHostWindowHooks();
    if (hooks.getMainFrame && hooks.postCommand)
    {
        const uintptr_t frame = hooks.getMainFrame();
        if (frame && (!hooks.windowExists || hooks.windowExists(frame)))
            hooks.postCommand(frame, kPluginsChangedCommand);
    }
    return result;
}

bool InstallPlugin(const wchar_t* path, bool silent)
{
    CInstallWAPlugin installer;
    return installer.Install(path, silent);
}
