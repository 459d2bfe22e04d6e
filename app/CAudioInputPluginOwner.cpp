/*
 * Serves both sides of the input plug-in boundary: an object that plug-ins call back into for
 * readers and file names, and free functions with which a host finds, loads and questions a
 * plug-in. Typically FindInputPluginPath turns an extension into a registered file,
 * LoadPluginLibrary checks and maps it, and GetPluginKind and the object getters then work on the
 * same handle. Exports are looked up by name on each call, so the handle must be loaded first.
 * Plug-in texts arrive through a KvDllString adapter, and the caller's default text stands in when
 * the plug-in gives no answer.
 */
#include "app/CAudioInputPluginOwner.h"

#include "app/CKvToolsApp.h"
#include "core/KvThread.h"
#include "settings/KvDllString.h"
#include "settings/KvOptionsKey.h"
#include "system/KvFileSystem.h"
#include "system/KvProcessInfo.h"
#include "system/KvSharedTools.h"
#include "system/KvSysLog.h"
#include "system/KvSysUtf8.h"

#include <climits>
#include <cstdlib>
#include <cwchar>
#include <string>

#include <sys/stat.h>

namespace {

// Copies text with its terminator when it fits into capacity characters.
int CopyToBuffer(const KvString& text, wchar_t* buffer, int capacity)
{
    // Without room for even a terminator nothing is written at all.
    if (!buffer || capacity <= 0)
        return 0;
    // The length leaves out the terminator, so an equal length is already too long: with capacity
    // 4, "abc" is copied, while "abcd" leaves an empty string and returns 0.
    if (text.GetLength() >= capacity)
    {
        buffer[0] = 0;
        return 0;
    }
    wmemcpy(buffer, text.GetString(), size_t(text.GetLength()) + 1);
    return 1;
}

IKvAudioInputOwner* HostOwner()
{
    // Plug-ins get the tool library's owner object. Without tools the result is null, and the
    // callers then do not call the plug-in's export.
    IKvTools* tools = KvGetLocalTools();
    // CAudioInputPluginOwner has one base, so the pointer is the interface.
    return tools ? static_cast<IKvAudioInputOwner*>(tools->GetAudioInputPluginOwner(true)) : nullptr;
}

std::string RealPath(const std::string& path)
{
    // A null second argument makes realpath allocate the result, hence the free after copying. A
    // path that does not exist makes it fail, which the empty string reports.
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        return std::string();
    std::string result(resolved);
    free(resolved);
    return result;
}

} // namespace

// ---- the owner object ----

CAudioInputPluginOwner::CAudioInputPluginOwner() {}

CAudioInputPluginOwner::~CAudioInputPluginOwner() {}

IKvReader* CAudioInputPluginOwner::OpenReader(const wchar_t* path)
{
    if (!path)
        return nullptr;
    if (wcsstr(path, L"://"))
        return CreateBufferedInternetReaderDLL(path, 0);
    return CreateGenericReaderDLL(path);
}

int CAudioInputPluginOwner::GetProgramDirectory(wchar_t* buffer, int capacity)
{
    return CopyToBuffer(KvFileSystem::GetDirectoryInstall(), buffer, capacity);
}

KvString CAudioInputPluginOwner::MakeTemporaryFilename(const wchar_t* name, const wchar_t* extension,
                                                       bool withThreadId)
{
    // Null parts become empty text, so a caller may leave out either one.
    return KvFileSystem::GetTemporaryFilename(name ? name : L"", extension ? extension : L"", withThreadId, true);
}

int CAudioInputPluginOwner::GetTemporaryFilename(wchar_t* buffer, int capacity, const wchar_t* name,
                                                 const wchar_t* extension, bool withThreadId)
{
    return CopyToBuffer(MakeTemporaryFilename(name, extension, withThreadId), buffer, capacity);
}

// ---- host functions ----

void InitPluginLibrary(KvLibrary& handle)
{
    // A handle that holds nothing is empty already; one that holds a
    // library gives it back properly.
    handle.Unload();
}

KvString ResolveTrustedPluginPath(const wchar_t* path)
{
    if (!path || !*path)
        return KvString();
    KvString folder = KvFileSystem::GetDirectoryInstall();
    // The install folder may come with or without a final slash; exactly one must stand before the
    // appended name.
    folder.EnsureSingleTrailingChar(L'/');
    folder += L"Plugins";
    // Both sides are resolved before they are compared, since a link in either would make one
    // place look like two.
    const std::string plugins = RealPath(KvSysToUtf8(folder.GetString()));
    const std::string file = RealPath(KvSysToUtf8(path));
    // A missing file or folder has resolved to nothing and is refused here. As an example for the
    // next test, the folder "/opt/app/Plugins" has 16 characters, so a file needs at least 18, the
    // same first 16 and a slash at index 16. That slash turns down "/opt/app/PluginsOld/a.so",
    // which shares the prefix.
    if (plugins.empty() || file.empty())
        return KvString();
    // Inside the folder, links resolved, so "../" and symbolic links that
    // lead elsewhere do not count.
    if (file.size() <= plugins.size() + 1 || file.compare(0, plugins.size(), plugins) != 0 ||
        file[plugins.size()] != '/')
        return KvString();
    struct stat st;
    // lstat looks at the name itself, so a link that has taken the place of the resolved file does
    // not count as a regular file.
    if (lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return KvString();
    if (st.st_mode & S_IWOTH)
        return KvString();
    // Whoever may write to the folder can swap the files in it, so its mode counts as well as the
    // file's.
    struct stat folderStat;
    if (stat(plugins.c_str(), &folderStat) != 0 || (folderStat.st_mode & S_IWOTH))
        return KvString();
    return KvString(KvSysFromUtf8(file.c_str()).c_str());
}

bool IsTrustedPluginPath(const wchar_t* path)
{
    return !ResolveTrustedPluginPath(path).IsEmpty();
}

bool LoadPluginLibrary(KvLibrary& handle, const wchar_t* path)
{
    // The old library goes first, so a refused path leaves the handle empty instead of still
    // holding the previous plug-in.
    handle.Unload();
    // The name that was checked, with no link left in it, is the one loaded:
    // a link changed after the check is never followed.
    const KvString checked = ResolveTrustedPluginPath(path);
    if (checked.IsEmpty())
    {
        KvSysLog(L"LoadPluginLibrary", L"Refused to load %ls", path ? path : L"");
        return false;
    }
    // Its objects and threads may outlive the handle: it stays mapped.
    return handle.Load(checked, KvLibrary::KV_LOAD_DEEPBIND | KvLibrary::KV_LOAD_KEEP);
}

int UnloadPluginLibrary(KvLibrary& handle)
{
    handle.Unload();
    return 1;
}

void FreePluginLibrary(KvLibrary& handle)
{
    handle.Unload();
}

IKvAudioInput* GetPluginInputSource(KvLibrary& handle)
{
    KvGetInputSourceProc proc = reinterpret_cast<KvGetInputSourceProc>(handle.GetProcAddress("GetInputSource"));
    if (!proc)
        return nullptr;
    // The owner is fetched before the export is called, so a plug-in is not handed a null owner.
    IKvAudioInputOwner* owner = HostOwner();
    if (!owner)
        return nullptr;
    return proc(owner);
}

IKvAudioFileInfo* GetPluginFileInfo(KvLibrary& handle)
{
    // Starts as null because the export answers only through this pointer; an export that leaves
    // it alone yields null.
    IKvAudioFileInfo* result = nullptr;
    KvGetFileInfoProc proc = reinterpret_cast<KvGetFileInfoProc>(handle.GetProcAddress("GetFileInfo"));
    if (!proc)
        return nullptr;
    IKvAudioInputOwner* owner = HostOwner();
    if (!owner)
        return nullptr;
    proc(owner, &result);
    return result;
}

void* GetPluginWinampModule(KvLibrary& handle)
{
    KvWinampGetInModule2Proc proc =
        reinterpret_cast<KvWinampGetInModule2Proc>(handle.GetProcAddress("winampGetInModule2"));
    return proc ? proc() : nullptr;
}

int GetPluginKind(KvLibrary& handle)
{
    // The native export is tested first, so a library with both exports counts as native.
    if (handle.GetProcAddress("GetInputSource"))
        return KV_PLUGIN_KIND_NATIVE;
    if (handle.GetProcAddress("winampGetInModule2"))
        return KV_PLUGIN_KIND_WINAMP;
    return KV_PLUGIN_KIND_NONE;
}

KvString NormalizePluginExtension(const wchar_t* extension)
{
    KvString ext(extension ? extension : L"");
    // Dots and case go before the aliases are compared, which are written in lower case: ".WMV"
    // becomes "WMV", then "wmv", then "wma".
    ext.RemoveChar(L'.');
    ext.MakeLower();
    if (ext == L"wmv" || ext == L"asf")
        ext = L"wma";
    else if (ext == L"fla")
        ext = L"flac";
    return ext;
}

KvString FindInputPluginPath(const wchar_t* extension)
{
    const KvString ext = NormalizePluginExtension(extension);
    // An empty name or one with separators would address another key.
    if (ext.IsEmpty() || ext.Find(L'\\') >= 0 || ext.Find(L'/') >= 0)
        return KvString();
    KvString keyPath(L"Plugins\\Input\\");
    keyPath += ext;
    KvOptionsKey key(keyPath, true);
    const KvString path = key.ReadString(L"Path", L"");
    // A missing "IVersion" reads as 1, which is not the required version, so an incomplete
    // registration is ignored.
    const int version = key.ReadInt(L"IVersion", 1);
    if (version != KV_INPUT_PLUGIN_VERSION || path.IsEmpty())
        return KvString();
    struct stat st;
    // stat follows links and only shows that a regular file is there. Where the file lies is
    // judged later, by LoadPluginLibrary.
    if (stat(KvSysToUtf8(path.GetString()).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return KvString();
    return path;
}

void GetInputInfoText(IKvAudioInput* input, int type, const wchar_t* defaultText, KvString& result)
{
    if (!input)
    {
        result = defaultText ? defaultText : L"";
        return;
    }
    // The adapter writes into result, so old text is removed before the plug-in is asked.
    result.Empty();
    KvDllString adapter(result);
    // Here a nonzero return means failure, and whatever the plug-in wrote is replaced by the
    // default.
    if (input->GetInfo(type, adapter) != 0)
        result = defaultText ? defaultText : L"";
}

KvString GetInputInfoText(IKvAudioInput* input, int type, const wchar_t* defaultText)
{
    KvString result;
    GetInputInfoText(input, type, defaultText, result);
    return result;
}

int64_t GetInputInfoInt64(IKvAudioInput* input, int type, int64_t defaultValue)
{
    // The default travels as text, so one conversion serves both cases: -1 becomes "-1" and comes
    // back as -1 when the plug-in has no answer.
    const KvString text(std::to_wstring((long long)defaultValue).c_str());
    return GetInputInfoText(input, type, text).ToInt64();
}

KvString GetFileInfoField(IKvAudioFileInfo* info, const wchar_t* name, const wchar_t* defaultText)
{
    KvString result;
    if (!info)
        return KvString(defaultText ? defaultText : L"");
    KvDllString adapter(result);
    // Zero means failure here, the reverse of GetInfo in GetInputInfoText.
    if (info->GetField(name ? name : L"", adapter) == 0)
        result = defaultText ? defaultText : L"";
    return result;
}

void ConfigurePlugin(KvLibrary& handle, uintptr_t parentWindow, const wchar_t* displayName)
{
    // Built outside the try block because the handler below needs it too.
    const KvString name(displayName ? displayName : L"");
    try
    {
        // Only native plug-ins can be asked for settings; for the other kinds nothing is shown.
        if (GetPluginKind(handle) != KV_PLUGIN_KIND_NATIVE)
            return;
        IKvAudioInput* input = GetPluginInputSource(handle);
        if (!input)
            return;
        // A nonzero reply to this command is taken to mean that the plug-in has no settings to
        // show.
        if (input->Command(1, int(parentWindow), 0) != 0)
        {
            KvString text = Translate(L"'%s' plug-in doesn't have any configuration.");
            // The name is put in by replacement, not as a format argument, so percent signs in it
            // have no special meaning.
            text.Replace(L"%s", name);
            ShowMessageBox(text, Translate(L"Information"));
        }
        delete input;
    }
    catch (...)
    {
        // Reached for C++ exceptions thrown out of the plug-in calls, which thus do not travel on
        // into the host.
        KvString text = Translate(L"'%s' plug-in performed illegal operation.");
        text.Replace(L"%s", name);
        ShowMessageBox(text, Translate(L"Information"));
    }
}
