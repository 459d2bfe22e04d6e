#include "online/DependencyInstaller.h"

#include "app/CKvToolsApp.h"
#include "core/KvStringArray.h"
#include "online/KvOnlineSettings.h"
#include "runtime/KvLog.h"
#include "settings/CProductInfo.h"
#include "settings/KvOptionsKey.h"
#include "system/GlobalLockManager.h"
#include "system/KvFileSystem.h"
#include "system/KvFilename.h"
#include "system/KvSharedTools.h"
#include "web/CFileLoader.h"
#include "web/CZLib.h"
#include "web/KvContentRange.h"
#include "web/KvZip.h"

#include <atomic>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Row
{
    const wchar_t* key;
    const wchar_t* displayName;
    const wchar_t* version;
    const wchar_t* fileName;
};

// By id. Rows 0 to 12 name the other platforms' files; 0, 2, 3 and 9 are
// never reached here (the platform mapping moves them to 13 to 16).
const Row s_rows[] = {
    {L"mp3_encoder", L"MP3 Encoder", L"2", L"lame.exe"},
    {L"mp3_encoder", L"MP3 Encoder", L"2", L"gogo.exe"},
    {L"mpc_encoder", L"MPC Encoder", L"1", L"mpcenc.exe"},
    {L"ogg_encoder", L"OGG Encoder", L"2", L"oggenc2.exe"},
    {L"chromium", L"Chromium", L"3", L"libcef.dll"},
    {L"lav", L"LAV Splitter", L"50", L"LAVSplitter.ax"},
    {L"lav", L"LAV Audio Decoder", L"50", L"LAVAudio.ax"},
    {L"lav", L"LAV Video Decoder", L"50", L"LAVVideo.ax"},
    {L"madvr", L"madVR Video Renderer", L"32", L"madvr.ax"},
    {L"", L"", L"", L""},
    {L"mc2xml", L"mc2xml", L"2", L"mc2xml.exe"},
    {L"mac_mp3_encoder", L"MP3 Encoder", L"1", L"lame"},
    {L"mac_avcodec", L"AVCodec", L"4", L"libavcodec-kv.56.dylib"},
    // The encoders of this platform are programs found on PATH.
    {L"", L"", L"", L"lame"},
    {L"", L"", L"", L"oggenc"},
    {L"", L"", L"", L"mpcenc"},
    {L"linux_avcodec", L"AVCodec", L"2", L"libavcodec-kv.so.56"},
};
const int RowCount = int(sizeof(s_rows) / sizeof(s_rows[0]));
static_assert(sizeof(s_rows) / sizeof(s_rows[0]) == 17, "ids 0 to 16");

const Row s_empty = {L"", L"", L"", L""};

const Row& RowOf(int mappedId)
{
    return mappedId >= 0 && mappedId < RowCount ? s_rows[mappedId] : s_empty;
}

bool IsBareProgram(int mappedId)
{
    return mappedId >= 13 && mappedId <= 15;
}

std::atomic<int> s_lockTimeout{DependencyInstaller::DefaultLockTimeoutMs};

// The package address of the product definition (a block it hands over).
KvString PackageURL(const KvString& key, const KvString& version)
{
    IKvTools* tools = KvGetLocalTools();
    CProductInfo* product = tools ? tools->GetProductInfo(true) : nullptr;
    if (!product)
        return KvString();
    wchar_t* block = product->GetDependencyURL(key, version);
    KvString url(block ? block : L"");
    SysFreeString(block);
    return url;
}

KvFilename PlainName(const KvString& text)
{
    KvFilename name;
    name.Set(text, 0, KvFilename::ParsePlain);
    return name;
}

// A reply of known length must have brought every byte of it; an encoded
// reply's length is that of the encoded bytes, which the loader decoded.
bool ArrivedWhole(const CFileLoader& loader, const KvString& package)
{
    const KvString encoding = loader.GetResponseHeader(L"Content-Encoding");
    if (!encoding.IsEmpty() && encoding.CompareNoCase(L"identity") != 0)
        return true;
    const KvString length = loader.GetResponseHeader(L"Content-Length");
    if (length.IsEmpty())
        return true;
    int64_t declared = -1;
    return KvParseByteCount(length, declared) && declared == KvFileSystem::GetFileSize(package);
}

// Loads the package over https into its file; false when the address is
// not https or the package did not arrive whole (the caller deletes what is
// left).
bool DownloadPackage(const KvString& url, const KvString& package)
{
    if (!KvIsWebURL(url, false))
        return false;
    CFileLoader loader;
    KvFilename target = PlainName(package);
    if (!loader.LoadToFile(PlainName(url), target, CFileLoader::ModePlain))
        return false;
    return KvFileSystem::FileExists(package) && ArrivedWhole(loader, package);
}

// The archive reads back whole under the extraction limits, with names that
// extraction takes, before anything it replaces is touched.
bool TestPackage(const KvString& package)
{
    CUnzipper tester;
    return tester.Open(package) && tester.TestAll(true);
}

// Owner read, write and execute, group and others read and execute, for the
// component's own file only: a regular file, never the target of a link.
bool MakeExecutable(const KvString& path)
{
    KvUTF8Text name(path);
    const int fd = ::open(name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fchmod(fd, 0755) == 0;
    ::close(fd);
    return ok;
}

// Deletes the package when the install ends, whichever way it ends.
class PackageFile
{
public:
    explicit PackageFile(const KvString& path) : m_path(path) {}
    ~PackageFile() { KvFileSystem::DeleteFile(m_path); }
    const KvString& Path() const { return m_path; }

private:
    KvString m_path;
};

} // namespace

const wchar_t* const DependencyInstaller::LockName = L"Tavrin DS Filter Downloading Lock";

DependencyInstaller::~DependencyInstaller() {}

int DependencyInstaller::MapPlatformDependencyID(int id)
{
    switch (id)
    {
    case 0:
        return 13;
    case 2:
        return 15;
    case 3:
        return 14;
    case 9:
        return 16;
    default:
        return id;
    }
}

KvString DependencyInstaller::GetDependencyKey(int id)
{
    return RowOf(MapPlatformDependencyID(id)).key;
}

KvString DependencyInstaller::GetDependencyName(int id, bool display)
{
    const Row& row = RowOf(MapPlatformDependencyID(id));
    if (!display)
        return row.key;
    return *row.displayName ? Translate(row.displayName) : KvString();
}

KvString DependencyInstaller::GetDependencyVersion(int id)
{
    return RowOf(MapPlatformDependencyID(id)).version;
}

KvString DependencyInstaller::GetDependencyFilename(int id)
{
    return RowOf(MapPlatformDependencyID(id)).fileName;
}

KvString DependencyInstaller::GetDependencyValueName(int id, const wchar_t* version)
{
    const Row& row = RowOf(MapPlatformDependencyID(id));
    if (!*row.key)
        return KvString();
    KvString name(row.key);
    name.AppendPieces(L"_v", version ? version : L"");
    return name;
}

KvString DependencyInstaller::GetDependenciesFolder()
{
    KvString folder = KvFileSystem::GetDirectoryAppdata();
    folder.EnsureSingleTrailingChar(L'/');
    folder += L"Plugins/";
    return folder;
}

KvString DependencyInstaller::GetDependencyFolder(int id)
{
    const Row& row = RowOf(MapPlatformDependencyID(id));
    if (!*row.key)
        return KvString();
    KvString folder = GetDependenciesFolder();
    folder.AppendPieces(row.key, L"/");
    return folder;
}

KvString DependencyInstaller::GetDependencyPackageFile(int id, const wchar_t* version)
{
    const KvString valueName = GetDependencyValueName(id, version);
    if (valueName.IsEmpty())
        return KvString();
    KvString package = GetDependenciesFolder();
    package.AppendPieces(valueName, L".zip");
    return package;
}

KvString DependencyInstaller::GetDependencyRecordKey(int id)
{
    const Row& row = RowOf(MapPlatformDependencyID(id));
    if (!*row.key)
        return KvString();
    KvString path(L"Dependencies\\");
    path += row.key;
    return path;
}

void DependencyInstaller::SetLockTimeout(int milliseconds)
{
    s_lockTimeout.store(milliseconds > 0 ? milliseconds : DefaultLockTimeoutMs);
}

int DependencyInstaller::GetLockTimeout()
{
    return s_lockTimeout.load();
}

KvString DependencyInstaller::GetInstalledFilename(int id, bool install)
{
    const int mapped = MapPlatformDependencyID(id);
    const Row& row = RowOf(mapped);
    if (IsBareProgram(mapped))
        return row.fileName;
    if (!*row.key)
        return KvString();
    CLogScope scope(KV_LOG_PLAYBACK, L"DependencyInstaller::GetInstalledFilename", false);
    const KvString version(row.version);

    // From reading the record to writing it, one install at a time across
    // threads and processes; the holder releases the lock on every path.
    GlobalLockHolder hold(LockName);
    if (install)
    {
        hold.SetLocked(KvGetProcessLockManager()->Lock(LockName, GetLockTimeout(), true));
        if (!hold.IsLocked())
        {
            scope.LogFormat(L"Timed out waiting for a named lock. Checking for dependency %d", mapped);
            return KvString();
        }
    }

    KvOptionsKey record(GetDependencyRecordKey(mapped), false);
    const KvString valueName = GetDependencyValueName(mapped, version);
    const KvString recorded = record.ReadString(valueName, L"");
    if (!recorded.IsEmpty())
    {
        const KvString path = recorded + row.fileName;
        if (KvFileSystem::FileExists(path, true))
            return path;
    }
    if (!install)
        return KvString();

    const KvString folder = GetDependencyFolder(mapped);
    KvFileSystem::CreateDirectory(folder);
    KvString path;
    if (!InstallDependency(mapped, version, folder, path))
    {
        scope.LogFormat(L"Failed installing dependency %d, filename=%s", mapped, folder + row.fileName);
        return KvString();
    }
    record.DeleteAllValues();
    record.WriteString(valueName, folder);
    return path;
}

bool DependencyInstaller::InstallDependency(int id, const KvString& version, const KvString& folder,
                                            KvString& path)
{
    const int mapped = MapPlatformDependencyID(id);
    const Row& row = RowOf(mapped);
    if (!*row.key || folder.IsEmpty())
        return false;
    const PackageFile package(GetDependencyPackageFile(mapped, version));
    if (!DownloadPackage(PackageURL(row.key, version), package.Path()) || !TestPackage(package.Path()))
        return false;

    CleanDependencyFolder(mapped, folder);
    PreserveDependencySettings(true, mapped, folder);
    KvFileSystem::CreateDirectory(folder);
    CZLib zlib;
    bool ok = zlib.UnzipArchive(package.Path(), folder, true);
    PreserveDependencySettings(false, mapped, folder);
    if (ok)
    {
        // A package without the component's file installed nothing usable.
        path = folder + row.fileName;
        ok = MakeExecutable(path);
        if (!ok)
            path.Empty();
    }
    return ok;
}

void DependencyInstaller::CleanDependencyFolder(int id, const KvString& folder)
{
    const int mapped = MapPlatformDependencyID(id);
    KvStringArray keptExtensions;
    KvStringArray keptNames;
    if (mapped >= 5 && mapped <= 7)
        keptNames.Add(L"dtsdecoderdll.dll");
    if (mapped == 8)
    {
        keptExtensions.Add(L"3dlut");
        keptExtensions.Add(L"bin");
    }
    KvFileSystem::DeleteDirectoryContents(folder, keptExtensions.GetCount() ? &keptExtensions : nullptr,
                                          keptNames.GetCount() ? &keptNames : nullptr);
}

void DependencyInstaller::PreserveDependencySettings(bool save, int id, const KvString& folder)
{
    if (MapPlatformDependencyID(id) != 8)
        return;
    KvString settings(folder);
    settings.EnsureSingleTrailingChar(L'/');
    const KvString parked = settings + L"settings_temp.bin";
    settings += L"settings.bin";
    if (save)
    {
        if (KvFileSystem::FileExists(settings))
            KvFileSystem::CopyFile(settings, parked, false);
    }
    else if (KvFileSystem::FileExists(parked) && KvFileSystem::CopyFile(parked, settings, false))
    {
        KvFileSystem::DeleteFile(parked);
    }
}
