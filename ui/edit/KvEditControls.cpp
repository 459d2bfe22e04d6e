#include "ui/edit/KvEditControls.h"

#include "ui/edit/KvEditCtrl.h"
#include "ui/window/KvControlFactory.h"

void KvInstallEditMakers()
{
    KvRegisterControlMaker(KV_CONTROL_EDIT, &KvEditCtrl::Make);
}
