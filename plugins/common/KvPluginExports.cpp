/*
 * Passes a plug-in's attach and detach calls to the current KvApp, answering 0 when there is none.
 */
#include "plugins/common/KvPluginExports.h"

#include "app/KvApp.h"

int KvPluginAttach(int host)
{
    KvApp* app = KvApp::GetCurrentApp();
    return app ? app->AttachCount(host, KvApp::AttachModeAttach) : 0;
}

int KvPluginDetach()
{
    KvApp* app = KvApp::GetCurrentApp();
    return app ? app->AttachCount(0, KvApp::AttachModeDetach) : 0;
}
