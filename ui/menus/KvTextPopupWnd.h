// The text popup: a block of text in a multi-line edit field that fills a
// freely sizable OK/Cancel popup. ShowText runs it modally; after OK (1)
// `text` holds what the field holds then, after Cancel or closing (2) it is
// the text that was given.
#pragma once

#include "ui/menus/KvOkCancelPopupWnd.h"

class KvEditCtrl;

class KvTextPopupWnd : public KvOkCancelPopupWnd
{
public:
    enum
    {
        ModeShowOnly = 1,  // read-only, and the field does not take the focus
    };

    KvTextPopupWnd() = default;
    ~KvTextPopupWnd() override;

    // Shows the text with the title in a text area of the size (before
    // scaling) over the root window; the modal result (-1: no window).
    int ShowText(const KvString& shown, int showMode, const KvString& shownTitle, const KvSize& size);

    void OnLayout(CLayoutHelper* layout) override;
    void OnInitialize() override;
    int GetPopupType() override { return TypeFree; }
    KvString GetTitle() override { return title; }
    // Takes the field's text, then ends with 1.
    void OnOK() override;

    // --- fields, in declaration order ----------------------------------------------
    KvTypedWndPtr<KvEditCtrl> editCtrl;
    int32_t mode = 0;
    KvString text;
    KvString title;
    KvSize contentSize{0, 0};
};
