/*
 * Fills the factory's slot for list-management windows with KvListManageWnd::Make.
 */
#include "ui/report/KvReportControls.h"

#include "ui/report/KvListManageWnd.h"
#include "ui/window/KvControlFactory.h"

void KvRegisterReportControls()
{
    KvSetControlMaker(KV_CONTROL_LIST_MANAGE, &KvListManageWnd::Make);
}
