// The FLAC input plug-in's application object and its four exports.
#include "plugins/common/KvPluginDialogs.h"
#include "plugins/common/KvPluginExports.h"
#include "plugins/flac/CFileInfo.h"
#include "plugins/flac/CFlacDecoder.h"
#include "plugins/flac/CInFlacApp.h"

#include <new>

namespace {

// Constructed when the plug-in is loaded; its KvApp part makes it the
// plug-in's current application, which Attach and Detach drive.
flacsource::CInFlacApp g_flacApp;

} // namespace

KV_PLUGIN_EXPORT int Attach(int host)
{
    // This module's toolkit copy reaches the tool library's UI service from
    // here on: the settings dialog's windows and timers live there.
    KvStartPluginUI();
    return KvPluginAttach(host);
}

KV_PLUGIN_EXPORT int Detach()
{
    return KvPluginDetach();
}

KV_PLUGIN_EXPORT IKvAudioInput* GetInputSource(IKvAudioInputOwner* owner)
{
    return new (std::nothrow) flacsource::CFlacDecoder(owner);
}

KV_PLUGIN_EXPORT int GetFileInfo(IKvAudioInputOwner* owner, IKvAudioFileInfo** out)
{
    if (out)
        *out = new (std::nothrow) flacsource::CFileInfo(owner);
    return 1;
}
