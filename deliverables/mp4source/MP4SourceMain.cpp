// The MP4 input plug-in's application object and its four exports.
#include "plugins/common/KvPluginExports.h"
#include "plugins/mp4/CMP4App.h"
#include "plugins/mp4/CMP4FileInfo.h"
#include "plugins/mp4/CMP4InputSource.h"

#include <new>

namespace {

// Constructed when the plug-in is loaded; its KvApp part makes it the
// plug-in's current application, which Attach and Detach drive.
CMP4App g_mp4App;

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
    return new (std::nothrow) CMP4InputSource(owner);
}

KV_PLUGIN_EXPORT int GetFileInfo(IKvAudioInputOwner* owner, IKvAudioFileInfo** out)
{
    if (out)
        *out = new (std::nothrow) CMP4FileInfo(owner);
    return 1;
}
