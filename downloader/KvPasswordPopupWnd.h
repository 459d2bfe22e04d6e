// The credentials dialog: a fixed-width OK/Cancel popup asking for a user
// name and a password, with an optional header band, a second explanatory
// line, a confirmation field and a "Save password" box. The caller sets the
// members, runs DoModal and reads the entries back after result 1. OK checks
// the entries first and names the first problem in a message box, keeping
// the dialog open with the focus on the field to mend.
#pragma once

#include "ui/menus/KvOkCancelPopupWnd.h"

class KvCheckbox;
class KvDialogHeaderCtrl;
class KvEditCtrl;
class KvStatic;

class KvPasswordPopupWnd : public KvFixedSizeOkCancelPopupWnd
{
public:
    KV_DECLARE_WND_CLASS(KvPasswordPopupWnd, KvFixedSizeOkCancelPopupWnd)

    enum
    {
        FixedWidth = 300,
        ExtraTextColourIndex = 37,
    };

    // The defaults below, texts translated.
    KvPasswordPopupWnd();
    ~KvPasswordPopupWnd() override;

    KvString GetTitle() override { return title; }
    // The checks in order; when all pass the dialog ends with 1.
    void OnOK() override;
    bool HasHelp() override { return helpTopic != -1; }
    void OnHelp() override;
    void BuildLayout(KvControlsWndFixedSizeLayout& layout) override;
    int GetFixedWidth() override { return FixedWidth; }

    // --- controls (made by BuildLayout) ------------------------------------------
    KvTypedWndPtr<KvDialogHeaderCtrl> header;  // only with headerText or headerImage
    KvTypedWndPtr<KvStatic> descriptionStatic;
    KvTypedWndPtr<KvStatic> extraStatic;       // only with extraText
    KvTypedWndPtr<KvEditCtrl> userNameEdit;    // only with showUserName
    KvTypedWndPtr<KvEditCtrl> passwordEdit;
    KvTypedWndPtr<KvEditCtrl> verifyEdit;      // only with showVerify
    KvTypedWndPtr<KvCheckbox> savePasswordCheckbox;  // only with showSavePassword

    // --- what the caller sets ----------------------------------------------------
    KvString headerText;                 // empty
    KvString headerImage;                // empty; see KvDialogHeaderCtrl::CreateHeader
    KvString description;                // "Please enter your credentials below."
    KvString extraText;                  // empty: no second line
    bool showUserName = true;
    bool showSavePassword = false;
    bool showVerify = false;
    bool passwordRequired = true;
    KvString title;                      // "Password"
    int helpTopic = -1;                  // -1: no Help button
    KvString userNameLabel;              // "Username:"
    KvString userNameMissingText;        // "Please enter a username."
    KvString userName;                   // in: the field's text; after OK: the entry
    KvString password;                   // in: both password fields' text; after OK: the entry
    bool savePassword = false;           // in: the box; after OK: its state when shown
    KvString expectedPassword;           // with checkExpectedPassword the only password OK takes
    bool checkExpectedPassword = false;

private:
    // The message box of a failed check, then the focus to the field.
    void Refuse(const KvString& message, const KvWndPtr& field);
};
