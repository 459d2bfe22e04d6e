// The exported entry points of the image library: its application interface
// and the calls of the loader that loads and unloads it.
#include "core/KvTypes.h"
#include "platform/image/KvImageApp.h"

extern "C" {

KV_EXPORT int Attach(int /*host*/)
{
    return 1;
}

KV_EXPORT int Detach()
{
    return 1;
}

KV_EXPORT IKvImageApp* GetKvImageDLL()
{
    return &kvimage::KvImageApp::Instance();
}

// Images and fonts handed out stay valid: nothing is torn down here.
KV_EXPORT int ReleaseKvImageDLL()
{
    return 1;
}

} // extern "C"
