// The exported entry points of the player library: its application interface
// and the calls of the loader that loads and unloads it.
#include "core/KvTypes.h"
#include "platform/player/KvPlayerApp.h"

extern "C" {

KV_EXPORT int Attach(int /*host*/)
{
    return 1;
}

KV_EXPORT int Detach()
{
    return 1;
}

KV_EXPORT IKvPlayerApp* GetKvPlayerDLL()
{
    return &KvPlayerApp::Instance();
}

// Encoders and analyzers handed out belong to their callers: nothing to undo.
KV_EXPORT int ReleaseKvPlayerDLL()
{
    return 1;
}

} // extern "C"
