#include "downloader/CPluginUITSFileAccess.h"

#include "app/CAudioInputPluginOwner.h"
#include "settings/KvDllString.h"
#include "system/KvFilename.h"
#include "system/KvLibrary.h"

#include <memory>

namespace {

class CPluginUITSFileAccess : public IKvUITSFileAccess
{
public:
    // Takes over the loaded library and the opened object.
    CPluginUITSFileAccess(std::unique_ptr<KvLibrary> library, IKvAudioFileInfo* info)
        : m_library(std::move(library)), m_info(info)
    {
    }
    // The object goes while its plug-in is still loaded.
    ~CPluginUITSFileAccess() override
    {
        delete m_info;
        FreePluginLibrary(*m_library);
    }

    bool GetField(const wchar_t* name, KvString& value) override
    {
        KvString answer;
        KvDllString out(answer);
        if (m_info->GetField(name, out) == 0)
            return false;
        value = answer;
        return true;
    }
    bool SetField(const wchar_t* name, const wchar_t* value) override { return m_info->SetField(name, value) != 0; }
    int Close() override { return m_info->Close(); }

private:
    CPluginUITSFileAccess(const CPluginUITSFileAccess&) = delete;
    CPluginUITSFileAccess& operator=(const CPluginUITSFileAccess&) = delete;

    std::unique_ptr<KvLibrary> m_library;
    IKvAudioFileInfo* m_info;
};

} // namespace

IKvUITSFileAccess* KvCreatePluginUITSFileAccess(const KvFilename& file)
{
    const KvString path = FindInputPluginPath(file.GetExtension(true));
    if (path.IsEmpty())
        return KvCreateIFFFileAccess(file);
    std::unique_ptr<KvLibrary> library(new KvLibrary);
    if (!LoadPluginLibrary(*library, path))
        return nullptr;
    IKvAudioFileInfo* info = GetPluginFileInfo(*library);
    if (!info)
    {
        FreePluginLibrary(*library);
        return nullptr;
    }
    if (info->Open(file.GetXMLFNText()) == 0)
    {
        delete info;
        FreePluginLibrary(*library);
        return nullptr;
    }
    return new CPluginUITSFileAccess(std::move(library), info);
}

void KvInstallPluginUITSFileAccess()
{
    KvSetUITSFileAccessFactory(&KvCreatePluginUITSFileAccess);
}
