// The DSD input plug-in's application object and its four exports.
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
