#include "downloader/KvPasswordPopupWnd.h"

#include "downloader/KvDialogHeaderCtrl.h"
#include "downloader/KvHelpTopics.h"
#include "system/KvSharedTools.h"
#include "ui/controls/KvCheckbox.h"
#include "ui/controls/KvStatic.h"
#include "ui/edit/KvEditCtrl.h"
#include "ui/window/KvControlsWndLayouts.h"

KvPasswordPopupWnd::KvPasswordPopupWnd()
    : description(Translate(L"Please enter your credentials below.")),
      title(Translate(L"Password")),
      userNameLabel(Translate(L"Username:")),
      userNameMissingText(Translate(L"Please enter a username."))
{
}

KvPasswordPopupWnd::~KvPasswordPopupWnd()
{
    for (KvWndPtr* handle : {static_cast<KvWndPtr*>(&header), static_cast<KvWndPtr*>(&descriptionStatic),
                             static_cast<KvWndPtr*>(&extraStatic), static_cast<KvWndPtr*>(&userNameEdit),
                             static_cast<KvWndPtr*>(&passwordEdit), static_cast<KvWndPtr*>(&verifyEdit),
                             static_cast<KvWndPtr*>(&savePasswordCheckbox)})
        handle->Release();
}

namespace {

KvTypedWndPtr<KvEditCtrl> AddField(KvCompositeWnd* dialog, const KvString& text, const KvString& label, bool masked)
{
    KvTypedWndPtr<KvEditCtrl> field = dialog->AddEditCtrl(text);
    if (!field.IsValid())
        return field;
    field->password = masked;
    dialog->AddAttachedLabel(field, label, KV_LABEL_LEFT);
    return field;
}

} // namespace

void KvPasswordPopupWnd::BuildLayout(KvControlsWndFixedSizeLayout& layout)
{
    if (!headerText.IsEmpty() || !headerImage.IsEmpty())
        header = AddDialogHeader(this, headerText, headerImage);
    descriptionStatic = AddStatic(description);
    if (!extraText.IsEmpty())
    {
        extraStatic = AddStatic(extraText);
        if (extraStatic.IsValid())
            extraStatic->SetColors(GetSkinColor(ExtraTextColourIndex), -1, -1);
    }
    if (showUserName)
        userNameEdit = AddField(this, userName, userNameLabel, false);
    passwordEdit = AddField(this, password, Translate(L"Password:"), true);
    if (showVerify)
        verifyEdit = AddField(this, password, Translate(L"Verify password:"), true);
    if (showSavePassword)
    {
        savePasswordCheckbox = AddCheckbox(Translate(L"Save password"), savePassword ? KV_CHECK_CHECKED : KV_CHECK_UNCHECKED);
        if (savePasswordCheckbox.IsValid())
            AddAttachedLabel(savePasswordCheckbox, KvString(), KV_LABEL_LEFT);
    }

    // The composite's label pass: the fields' labels share the widest one's
    // width, so that the fields (and the box) line up in one column.
    KvCompositeWnd::OnLayout(&layout);
    if (header.IsValid())
        header->LayoutInDialog(&layout, -1);
    for (const KvWndPtr* control :
         {static_cast<const KvWndPtr*>(&descriptionStatic), static_cast<const KvWndPtr*>(&extraStatic),
          static_cast<const KvWndPtr*>(&userNameEdit), static_cast<const KvWndPtr*>(&passwordEdit),
          static_cast<const KvWndPtr*>(&verifyEdit), static_cast<const KvWndPtr*>(&savePasswordCheckbox)})
    {
        if (control->IsValid())
            LayoutTop(*control, &layout);
    }

    if (userNameEdit.IsValid())
        userNameEdit->SetFocus();
    else if (passwordEdit.IsValid())
        passwordEdit->SetFocus();
}

void KvPasswordPopupWnd::Refuse(const KvString& message, const KvWndPtr& field)
{
    ShowMessageBox(Translate(message.GetString()).GetString(), Translate(L"Information").GetString());
    if (field.IsValid())
        field->SetFocus();
}

void KvPasswordPopupWnd::OnOK()
{
    if (showUserName && userNameEdit.IsValid())
        userName = userNameEdit->GetWindowText();
    if (passwordEdit.IsValid())
        password = passwordEdit->GetWindowText();
    if (showSavePassword && savePasswordCheckbox.IsValid())
        savePassword = savePasswordCheckbox->GetCheck() == KV_CHECK_CHECKED;

    if (password.IsEmpty() && passwordRequired)
        return Refuse(L"Please enter a password.", passwordEdit);
    if (showVerify && verifyEdit.IsValid() && verifyEdit->GetWindowText().Compare(password.GetString()) != 0)
        return Refuse(L"The passwords you entered were not identical. Please re-enter.", passwordEdit);
    if (showUserName && userName.IsEmpty())
        return Refuse(userNameMissingText, userNameEdit);
    if (checkExpectedPassword && password.Compare(expectedPassword.GetString()) != 0)
        return Refuse(L"The password you entered is not valid. Please re-enter.", passwordEdit);
    KvFixedSizeOkCancelPopupWnd::OnOK();
}

void KvPasswordPopupWnd::OnHelp()
{
    ShowHelpTopic(helpTopic);
}
