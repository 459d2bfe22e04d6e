#include "plugins/common/KvPluginDialogs.h"

#include "runtime/KvCommandManager.h"
#include "system/KvProcessInfo.h"
#include "ui/menus/KvPopupWnd.h"
#include "ui/menus/KvToolkit.h"
#include "ui/window/KvUI.h"

#include <mutex>

void KvStartPluginUI()
{
    static std::once_flag started;
    std::call_once(started, [] {
        KvStartToolkit();
    });
}

int KvRunPluginDialog(KvPopupWnd& dialog)
{
    KvStartPluginUI();
    // The modal loop runs on the main thread only: elsewhere the window
    // would be made and shown, then left to a loop that never ends it.
    if (!IsMainThread())
        return -1;
    KvUI* ui = KvGetUI(true);
    if (!ui || !ui->GetDisplay(true))
        return -1;
    KvWndPtr owner;
    owner.AttachHandle(0, true);
    const int result = dialog.DoModal(owner, KvSize(0, 0));
    // Ending destroys the window, which takes its timers and posted messages
    // out of the UI service; a run that ended otherwise must not leave it
    // there for a host that unloads the plug-in next.
    if (dialog.IsWindow())
        dialog.DestroyWindow();
    if (KvCmdManager* manager = KvGetCmdManager(false))
        manager->KillAllTimers(&dialog);
    return result < 0 ? -1 : 0;
}
