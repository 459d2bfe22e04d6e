// The DSD input plug-in's application object and its four exports.
#include "plugins/common/KvPluginDialogs.h"
#include "plugins/common/KvPluginExports.h"
#include "plugins/dsd/CDSDApp.h"
#include "plugins/dsd/CDSDFileInfo.h"
#include "plugins/dsd/CDSDInputSource.h"

#include <new>

namespace {

// Constructed when the plug-in is loaded; its KvApp part makes it the
// plug-in's current application, which Attach and Detach drive.
CDSDApp g_dsdApp;

} // namespace

KV_PLUGIN_EXPORT int Attach(int host)
{
    // This module's toolkit copy reaches the tool library's UI service from
    // here on: the settings window's windows and timers live there.
    KvStartPluginUI();
    return KvPluginAttach(host);
}

KV_PLUGIN_EXPORT int Detach()
{
    return KvPluginDetach();
}

KV_PLUGIN_EXPORT IKvAudioInput* GetInputSource(IKvAudioInputOwner* owner)
{
    return new (std::nothrow) CDSDInputSource(owner);
}

KV_PLUGIN_EXPORT int GetFileInfo(IKvAudioInputOwner* owner, IKvAudioFileInfo** out)
{
    if (out)
        *out = new (std::nothrow) CDSDFileInfo(owner);
    return 1;
}
