#include "ui/menus/KvTextPopupWnd.h"

#include "ui/edit/KvEditCtrl.h"

KvTextPopupWnd::~KvTextPopupWnd()
{
    title.Empty();
    text.Empty();
    editCtrl.Release();
}

int KvTextPopupWnd::ShowText(const KvString& shown, int showMode, const KvString& shownTitle, const KvSize& size)
{
    text = shown;
    mode = showMode;
    title = shownTitle;
    contentSize = size;
    // Size (0, 0): the ideal size OnInitialize works out from contentSize.
    return DoModal(KvWndPtr(), KvSize(0, 0));
}

void KvTextPopupWnd::OnInitialize()
{
    KvOkCancelPopupWnd::OnInitialize();
    editCtrl = AddEditCtrl(KvString());
    if (editCtrl.IsValid())
    {
        editCtrl->editMode = mode == ModeShowOnly ? KvEditCtrlData::ReadOnly : KvEditCtrlData::Editable;
        editCtrl->multiLine = true;
        editCtrl->SetText(text, KvEditCtrlData::ChangeNotify, false);
    }
    KvSize ideal = contentSize;
    CalcWindowSize(&ideal, true, true);
    SetFixedIdealSize(ideal.cx, ideal.cy);
}

void KvTextPopupWnd::OnLayout(CLayoutHelper* layout)
{
    KvOkCancelPopupWnd::OnLayout(layout);
    if (!editCtrl.IsValid())
        return;
    LayoutFill(editCtrl, layout);
    if (GetLayoutCount() == 0 && mode != ModeShowOnly && IsApplyingToChildren())
        editCtrl->SetFocus();
}

void KvTextPopupWnd::OnOK()
{
    if (editCtrl.IsValid())
        text = editCtrl->GetWindowText();
    KvOkCancelPopupWnd::OnOK();
}
