// The host side of the input plug-ins: the owner object handed to every
// plug-in, and the functions with which a host finds, loads and asks a
// plug-in for its objects.
#pragma once

#include "app/IKvAudioInput.h"

#include "core/KvString.h"
#include "system/KvLibrary.h"

class CAudioInputPluginOwner : public IKvAudioInputOwner
{
public:
    CAudioInputPluginOwner();
    ~CAudioInputPluginOwner() override;

    // The buffered Internet reader for a text with "://", else the generic
    // reader of the reader library.
    IKvReader* OpenReader(const wchar_t* path) override;
    int GetProgramDirectory(wchar_t* buffer, int capacity) override;
    int GetTemporaryFilename(wchar_t* buffer, int capacity, const wchar_t* name, const wchar_t* extension,
                             bool withThreadId) override;

    // The name GetTemporaryFilename copies.
    static KvString MakeTemporaryFilename(const wchar_t* name, const wchar_t* extension, bool withThreadId);

private:
    CAudioInputPluginOwner(const CAudioInputPluginOwner&) = delete;
    CAudioInputPluginOwner& operator=(const CAudioInputPluginOwner&) = delete;
};

// Plug-in kinds.
enum
{
    KV_PLUGIN_KIND_NONE = -1,
    KV_PLUGIN_KIND_NATIVE = 0,
    KV_PLUGIN_KIND_WINAMP = 1
};

void InitPluginLibrary(KvLibrary& handle);
// Unloads the handle, then loads path and calls its Attach. Only a regular
// file inside the install folder's "Plugins/" that is not world-writable is
// loaded, and it is loaded by the name ResolveTrustedPluginPath checked.
// True when a library is loaded.
bool LoadPluginLibrary(KvLibrary& handle, const wchar_t* path);
// Detach, close, empty; 1.
int UnloadPluginLibrary(KvLibrary& handle);
void FreePluginLibrary(KvLibrary& handle);
// New objects from the plug-in, owned by the caller; null when it has no
// such export or the tool library's owner is not available.
IKvAudioInput* GetPluginInputSource(KvLibrary& handle);
IKvAudioFileInfo* GetPluginFileInfo(KvLibrary& handle);
void* GetPluginWinampModule(KvLibrary& handle);
int GetPluginKind(KvLibrary& handle);

// The extension as the registration key uses it: no dots, lower case, with
// the aliases wmv/asf -> wma and fla -> flac.
KvString NormalizePluginExtension(const wchar_t* extension);
// Path of the plug-in registered for the extension in the machine settings
// ("Plugins\\Input\\<ext>": "Path", "IVersion" 4); empty when none.
KvString FindInputPluginPath(const wchar_t* extension);
// The file path names with every link resolved, when it may be loaded: a
// regular file inside "Plugins/" (resolved too), neither it nor the folder
// world-writable. Empty when refused.
KvString ResolveTrustedPluginPath(const wchar_t* path);
// Whether path names a plug-in that may be loaded.
bool IsTrustedPluginPath(const wchar_t* path);

void GetInputInfoText(IKvAudioInput* input, int type, const wchar_t* defaultText, KvString& result);
KvString GetInputInfoText(IKvAudioInput* input, int type, const wchar_t* defaultText);
int64_t GetInputInfoInt64(IKvAudioInput* input, int type, int64_t defaultValue);
KvString GetFileInfoField(IKvAudioFileInfo* info, const wchar_t* name, const wchar_t* defaultText);
// Shows the plug-in's settings dialog, or a message when it has none.
void ConfigurePlugin(KvLibrary& handle, uintptr_t parentWindow, const wchar_t* displayName);
