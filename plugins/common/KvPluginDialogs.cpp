#include "plugins/common/KvPluginDialogs.h"

#include "runtime/KvCommandManager.h"
#include "ui/controls/KvControlMakers.h"
#include "ui/edit/KvEditControls.h"
#include "ui/menus/KvPopupWnd.h"
#include "ui/skin/KvSkinServices.h"
#include "ui/window/KvUI.h"
#include "ui/window/KvUIHooks.h"

#include <mutex>

void KvStartPluginUI()
{
    static std::once_flag started;
    std::call_once(started, [] {
        KvInstallUIHooks();
        KvInstallSkinControlHooks();
        KvRegisterControlMakers();
        KvRegisterEditControls();
    });
}

int KvRunPluginDialog(KvPopupWnd& dialog)
{
    KvStartPluginUI();
    KvUI* ui = KvGetUI(true);
    if (!ui || !ui->GetDisplay(true))
        return -1;
    // A dialog object shown before starts from nothing again: its controls
    // went after the last run, and the fixed layout adds to the ideal height.
    dialog.SetFixedIdealSize(-1, -1);
    KvWndPtr owner;
    owner.AttachHandle(0, true);
    const int result = dialog.DoModal(owner, KvSize(0, 0));

    // Nothing of this module may stay reachable from the UI service's pump:
    // the window (a run that could not start may leave one), the controls
    // with their timers and focus, the dialog's own timers.
    if (dialog.IsWindow())
        dialog.DestroyWindow();
    dialog.DeleteAllControls();
    if (KvCmdManager* manager = KvGetCmdManager(false))
        manager->KillAllTimers(&dialog);
    return result < 0 ? -1 : 0;
}
