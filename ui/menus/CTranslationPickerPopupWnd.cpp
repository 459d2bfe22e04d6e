/*
 * Lists the installed languages and switches the program to one as soon as it is selected.
 * BuildLayout keeps the real names in languageNames beside the texts shown, and OnSelectionChanged
 * uses the row's index to find the name for the service, then translates the popup's own texts
 * again.
 */
#include "ui/menus/CTranslationPickerPopupWnd.h"

#include "app/CTranslationHelper.h"
#include "system/KvSharedTools.h"
#include "ui/controls/KvStatic.h"
#include "ui/menus/CTranslationBuilder.h"
#include "ui/report/KvListReportCtrl.h"
#include "ui/window/KvControlsWndLayouts.h"

#include <algorithm>

CTranslationPickerPopupWnd::CTranslationPickerPopupWnd(CTranslationHelper* translation) : service(translation)
{
    doneOnly = true;
}

CTranslationPickerPopupWnd::~CTranslationPickerPopupWnd()
{
    prompt.Release();
    languageList.Release();
}

KvString CTranslationPickerPopupWnd::GetTitle()
{
    return Translate(L"Language");
}

void CTranslationPickerPopupWnd::OnOK()
{
    // Nothing is left to apply here, as the selection has already taken effect.
    KvFixedSizeOkCancelPopupWnd::OnOK();
}

KvString CTranslationPickerPopupWnd::DisplayName(const KvString& name)
{
    KvString shown(name);
    // The replacement works inside longer names too: "Spanish (Mexico)" shows as "Español
    // (Mexico)". The result is for display only, since SetLanguage gets the unchanged name.
    shown.ReplaceNoCase(L"Spanish", L"Espa\u00f1ol");
    shown.ReplaceNoCase(L"German", L"Deutsch");
    return shown;
}

void CTranslationPickerPopupWnd::BuildLayout(KvControlsWndFixedSizeLayout& layout)
{
    SetButtonText(IdOK, Translate(L"Continue"));
    prompt = AddStatic(Translate(L"Please select a language:"));
    LayoutTop(prompt, &layout);

    languageList = AddListReportCtrl();
    if (languageList.IsValid())
        languageList->AddNotificationCallback(
            this, KvReportCtrl::SelectionChangedCode,
            KvCallbackHandlers::Bind(this, &CTranslationPickerPopupWnd::OnSelectionChanged));

    int current = -1;
    languageNames = CTranslationBuilder::GetLanguageNames(service, &current);
    KvStringArray shown;
    // One text per name in the same order, so a row's index is also valid for languageNames.
    for (int i = 0; i < languageNames.GetCount(); ++i)
        shown.Add(DisplayName(languageNames[i]));
    if (languageList.IsValid())
    {
        languageList->SetStringItems(shown, current);
        // At a scale of 1, an ideal height of 20 gives 28 and is raised to 40, 200 gives 208, and
        // 600 gives 608 and is cut to 500.
        int height = GetChildIdealHeight(languageList, layout.GetWidth()) + Scale(ListPadding);
        height = std::min(std::max(height, Scale(MinListHeight)), Scale(MaxListHeight));
        CLayoutHelper band = layout.SplitTop(height);
        LayoutFill(languageList, &band);
    }
}

void CTranslationPickerPopupWnd::OnSelectionChanged()
{
    const int index = languageList.IsValid() ? languageList->GetSelectedIndex(false) : -1;
    if (index < 0)
        return;
    const KvString name = index < languageNames.GetCount() ? languageNames[index] : KvString();
    // The switch comes before the Translate calls below, which would otherwise still return the
    // previous language's texts. The layout is redone last because the new texts can differ in
    // size.
    if (service)
        service->SetLanguage(name.GetString(), true, true);
    if (prompt.IsValid())
        prompt->SetWindowText(Translate(L"Please select a language:"));
    SetButtonText(IdOK, Translate(L"Continue"));
    UpdateTitle();
    RecalcLayout();
}

void KvShowLanguagePicker(CTranslationHelper* service)
{
    CTranslationPickerPopupWnd picker(service);
    picker.DoModal(KvWndPtr(), KvSize(0, 0));
}
