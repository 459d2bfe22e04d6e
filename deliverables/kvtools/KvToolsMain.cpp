// The shared tool library's application object and its three exports.
#include "app/CKvToolsApp.h"

#define KV_TOOLS_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Constructed when the library is loaded; its KvApp part makes it the
// library's current application.
CKvToolsApp g_toolsApp;

} // namespace

KV_TOOLS_EXPORT IKvTools* GetKvToolsDLL(int version)
{
    if (version != KV_TOOLS_INTERFACE_VERSION)
        return nullptr;
    return &g_toolsApp;
}

KV_TOOLS_EXPORT int Attach(int host)
{
    KvApp* app = KvApp::GetCurrentApp();
    return app ? app->AttachCount(host, KvApp::AttachModeAttach) : 0;
}

KV_TOOLS_EXPORT int Detach()
{
    KvApp* app = KvApp::GetCurrentApp();
    return app ? app->AttachCount(0, KvApp::AttachModeDetach) : 0;
}
