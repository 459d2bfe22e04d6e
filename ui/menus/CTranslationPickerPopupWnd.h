// The language picker: a fixed-width popup listing the installed languages
// (the service's sorted folder names, "Spanish" and "German" shown as
// "Español" and "Deutsch") with the current one selected. Selecting a
// language switches the program to it at once: the setting is written, the
// phrases are loaded and the popup's own texts appear in the new language.
// It runs in done mode, so its one button and closing the window both end
// it; the last selection stays whichever way it closes.
#pragma once

#include "core/KvStringArray.h"
#include "ui/menus/KvOkCancelPopupWnd.h"

class CTranslationHelper;
class ITranslationHelper;
class KvListReportCtrl;
class KvStatic;

class CTranslationPickerPopupWnd : public KvFixedSizeOkCancelPopupWnd
{
public:
    KV_DECLARE_WND_CLASS(CTranslationPickerPopupWnd, KvFixedSizeOkCancelPopupWnd)

    enum
    {
        FixedWidth = 340,
        // The list's height: its content's ideal height and the padding,
        // kept within the bounds (before scaling).
        ListPadding = 8,
        MinListHeight = 40,
        MaxListHeight = 500,
    };

    // The service is not owned.
    explicit CTranslationPickerPopupWnd(CTranslationHelper* service);
    ~CTranslationPickerPopupWnd() override;

    // Translate("Language").
    KvString GetTitle() override;
    void OnOK() override;
    void BuildLayout(KvControlsWndFixedSizeLayout& layout) override;
    int GetFixedWidth() override { return FixedWidth; }
    // Applies the selected language and shows the popup's texts in it (the
    // list's selection notification).
    virtual void OnSelectionChanged();

    // How the list shows a language name.
    static KvString DisplayName(const KvString& name);

    // --- fields, in declaration order ----------------------------------------------
    ITranslationHelper* service;  // not owned
    KvStringArray languageNames;
    KvTypedWndPtr<KvStatic> prompt;
    KvTypedWndPtr<KvListReportCtrl> languageList;
};

// Runs the picker over the service modally, with no owner, at (0, 0).
void KvShowLanguagePicker(CTranslationHelper* service);
