/*
 * Asks for a language name and a service code, then has the translation built for that pair.
 * BuildLayout fills two combo boxes that also take typed text, and OnOK copies their contents into
 * plain string fields and checks them. KvBuildTranslation reads those fields once the modal run
 * has ended with 1; any other result ends it without a build.
 */
#include "ui/menus/CTranslationCreateFromGooglePopupWnd.h"

#include "app/CTranslationHelper.h"
#include "settings/CProductURLs.h"
#include "system/KvSharedTools.h"
#include "ui/controls/KvStatic.h"
#include "ui/menus/CTranslationBuilder.h"
#include "ui/menus/KvComboBox.h"
#include "ui/window/KvControlsWndLayouts.h"

CTranslationCreateFromGooglePopupWnd::CTranslationCreateFromGooglePopupWnd(CTranslationHelper* translation)
    : service(translation)
{
}

CTranslationCreateFromGooglePopupWnd::~CTranslationCreateFromGooglePopupWnd()
{
    nameBox.Release();
    codeBox.Release();
    homePageLink.Release();
}

KvString CTranslationCreateFromGooglePopupWnd::GetTitle()
{
    return Translate(L"Language");
}

KvString CTranslationCreateFromGooglePopupWnd::GetHomePage()
{
    // The setting may come with or without a slash at its end; the link gets exactly one either
    // way.
    KvString page = KvGetProductURLSettings().translationHost;
    page.EnsureSingleTrailingChar(L'/');
    return page;
}

void CTranslationCreateFromGooglePopupWnd::BuildLayout(KvControlsWndFixedSizeLayout& layout)
{
    languageNames = CTranslationBuilder::GetLanguageNames(service, nullptr);

    nameBox = AddComboBox(0);
    if (nameBox.IsValid())
    {
        // The text is a translation key: its spelling stays.
        AddAttachedLabel(nameBox,
                         Translate(L"Type a name of a new language to create, or select an existing langauge to update:"),
                         KV_LABEL_ABOVE);
        for (int i = 0; i < languageNames.GetCount(); ++i)
            nameBox->AddItem(languageNames[i], KvString());
        // This preset is itself a valid folder name, so leaving it alone and giving just a code
        // builds a language called "Google Translate".
        nameBox->SetSelectionText(L"Google Translate");
    }

    codeBox = AddComboBox(0);
    if (codeBox.IsValid())
    {
        AddAttachedLabel(codeBox,
                         Translate(L"Enter a Google Translate language code (es, de, etc.), or choose one from the list:"),
                         KV_LABEL_ABOVE);
        // The left text is a translation key looked up when the box is filled; the right one is
        // the item's value, the bare code.
        static const wchar_t* const kCodes[][2] = {
            {L"Simplified Chinese (zh-CN)", L"zh-CN"}, {L"Spanish (es)", L"es"}, {L"German (de)", L"de"},
            {L"Italian (it)", L"it"},                  {L"Arabic (ar)", L"ar"},
        };
        for (const auto& row : kCodes)
            codeBox->AddItem(Translate(row[0]), row[1]);
    }

    homePageLink = AddLinkStatic(Translate(L"Visit Google Translate"), GetHomePage());

    // The composite's label pass sizes the labels above the boxes.
    KvCompositeWnd::OnLayout(&layout);
    // The order here is the order from top to bottom. Pointers to the common base type let one
    // loop handle the differently typed controls.
    for (const KvWndPtr* control : {static_cast<const KvWndPtr*>(&nameBox), static_cast<const KvWndPtr*>(&codeBox),
                                    static_cast<const KvWndPtr*>(&homePageLink)})
    {
        if (control->IsValid())
            LayoutTop(*control, &layout);
    }
}

void CTranslationCreateFromGooglePopupWnd::OnOK()
{
    if (nameBox.IsValid())
        languageName = nameBox->GetWindowText();
    if (codeBox.IsValid())
    {
        // A negative selection index means the text was typed, so a code such as "fr" that is not
        // in the list is taken as it stands.
        languageCode = codeBox->GetCurSel() >= 0 ? codeBox->GetCurSelText() : codeBox->GetWindowText();
    }
    // The name becomes a folder inside the languages folder: it is refused
    // here, before anything is made, when it could name another place.
    if (!CTranslationBuilder::IsValidLanguageName(languageName) || languageCode.IsEmpty())
    {
        // Returning without the base OnOK keeps the popup open. The fields already hold the
        // refused values, and the next OK overwrites them.
        ShowMessageBox(Translate(L"Please select valid values for all settings.").GetString(),
                       Translate(L"Information").GetString());
        return;
    }
    KvFixedSizeOkCancelPopupWnd::OnOK();
}

bool KvBuildTranslation(CTranslationHelper* service)
{
    KvString name;
    KvString code;
    {
        // The inner scope destroys the popup before Build starts, which can show a question and a
        // wait window of its own; only the two strings outlive it. With a null service the popup
        // lists no names and Build returns false.
        CTranslationCreateFromGooglePopupWnd popup(service);
        if (popup.DoModal(KvWndPtr(), KvSize(0, 0)) != 1)
            return false;
        name = popup.languageName;
        code = popup.languageCode;
    }
    return CTranslationBuilder(service).Build(name, code);
}
