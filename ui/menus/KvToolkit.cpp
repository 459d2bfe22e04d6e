#include "ui/menus/KvToolkit.h"

#include "ui/edit/KvEditControls.h"
#include "ui/menus/KvControlMakers.h"
#include "ui/menus/KvMenuServices.h"
#include "ui/menus/KvReportControls.h"
#include "ui/skin/KvSkinServices.h"
#include "ui/window/KvUIHooks.h"

void KvStartToolkit()
{
    KvInstallUIHooks();
    KvInstallSkinControlHooks();
    KvInstallControlMakers();
    KvInstallEditMakers();
    KvInstallReportMakers();
    KvInstallMenuServices();
}
