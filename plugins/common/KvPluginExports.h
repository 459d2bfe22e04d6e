// An input plug-in's four exports. Its export file is the one line
//
//   KV_INPUT_PLUGIN_EXPORTS(CMyApp, CMyInputSource, CMyFileInfo, KvStartPluginUI)
//
// (KvNoPluginUI for a plug-in without a settings dialog), and
// cmake/KvInputPlugin.cmake builds it into a plug-in that exports only
// Attach, Detach, GetInputSource and GetFileInfo.
#pragma once

#include "app/IKvAudioInput.h"
#include "core/KvTypes.h"

#include <new>

#define KV_PLUGIN_EXPORT extern "C" KV_EXPORT

// The current application's attach count with (host, attach); 0 when the
// module has no application object or its start-up failed.
int KvPluginAttach(int host);
// The current application's attach count with detach; 0 without one.
int KvPluginDetach();

// What a plug-in without a dialog starts before its first attach: nothing,
// so that it links none of the toolkit's windows.
inline void KvNoPluginUI() {}

// The plug-in's one application object, constructed when the plug-in is
// loaded (its KvApp part makes it the current application, which Attach and
// Detach drive), and the four exports: Attach runs startUI first (a plug-in
// with a settings dialog passes KvStartPluginUI, so that its copy of the
// toolkit reaches the tool library's UI service, where the dialog's windows
// and timers live); GetInputSource and GetFileInfo make the plug-in's objects
// for the host's owner, null when memory runs out.
#define KV_INPUT_PLUGIN_EXPORTS(AppClass, InputSourceClass, FileInfoClass, startUI)                          \
    namespace                                                                                               \
    {                                                                                                       \
    AppClass g_kvPluginApp;                                                                                 \
    }                                                                                                       \
    KV_PLUGIN_EXPORT int Attach(int host)                                                                   \
    {                                                                                                       \
        startUI();                                                                                          \
        return KvPluginAttach(host);                                                                        \
    }                                                                                                       \
    KV_PLUGIN_EXPORT int Detach()                                                                           \
    {                                                                                                       \
        return KvPluginDetach();                                                                            \
    }                                                                                                       \
    KV_PLUGIN_EXPORT IKvAudioInput* GetInputSource(IKvAudioInputOwner* owner)                               \
    {                                                                                                       \
        return new (std::nothrow) InputSourceClass(owner);                                                  \
    }                                                                                                       \
    KV_PLUGIN_EXPORT int GetFileInfo(IKvAudioInputOwner* owner, IKvAudioFileInfo** out)                     \
    {                                                                                                       \
        if (out)                                                                                            \
            *out = new (std::nothrow) FileInfoClass(owner);                                                 \
        return 1;                                                                                           \
    }
