#include "ui/menus/KvReportControls.h"

#include "ui/menus/KvListManageWnd.h"
#include "ui/report/KvListReportCtrl.h"
#include "ui/window/KvControlFactory.h"

namespace {

// One column that takes the whole width, no header bar.
KvControlWnd* MakeListReport(KvCompositeWnd* parent, const KvControlSpec& /*spec*/)
{
    KvListReportCtrl* list = new KvListReportCtrl();
    list->showHeader = false;
    list->Create(KvWndPtr(parent), 0, 0, 0, 0);
    list->InsertColumn(0, KvString(), 0, -1);
    return list;
}

}  // namespace

void KvInstallReportMakers()
{
    KvRegisterControlMaker(KV_CONTROL_LIST_REPORT, &MakeListReport);
    KvRegisterControlMaker(KV_CONTROL_LIST_MANAGE, &KvListManageWnd::Make);
}
