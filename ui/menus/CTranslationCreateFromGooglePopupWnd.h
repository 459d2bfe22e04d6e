// The translation builder's popup: the language to create or update (a
// combo box of the installed languages that takes a new name too) and the
// web translation service's code for it (a combo box of common codes that
// takes any code), with a link to the service's home page. OK needs a name
// that can be a language folder and a code; otherwise a message says so and
// the popup stays open. After OK the fields hold the choice.
#pragma once

#include "core/KvStringArray.h"
#include "ui/menus/KvOkCancelPopupWnd.h"

class CTranslationHelper;
class ITranslationHelper;
class KvComboBox;
class KvStatic;

class CTranslationCreateFromGooglePopupWnd : public KvFixedSizeOkCancelPopupWnd
{
public:
    KV_DECLARE_WND_CLASS(CTranslationCreateFromGooglePopupWnd, KvFixedSizeOkCancelPopupWnd)

    enum { FixedWidth = 340 };

    // The service is not owned.
    explicit CTranslationCreateFromGooglePopupWnd(CTranslationHelper* service);
    ~CTranslationCreateFromGooglePopupWnd() override;

    // Translate("Language").
    KvString GetTitle() override;
    // Reads both boxes; ends with 1 only when both hold valid values.
    void OnOK() override;
    void BuildLayout(KvControlsWndFixedSizeLayout& layout) override;
    int GetFixedWidth() override { return FixedWidth; }

    // The service's home page, where the link leads.
    static KvString GetHomePage();

    // --- fields, in declaration order ----------------------------------------------
    KvString languageName;        // empty; after OK the chosen name
    KvString languageCode;        // empty; after OK the chosen code
    ITranslationHelper* service;  // not owned
    KvStringArray languageNames;
    KvTypedWndPtr<KvComboBox> nameBox;
    KvTypedWndPtr<KvComboBox> codeBox;
    KvTypedWndPtr<KvStatic> homePageLink;
};

// The translation service's BuildTranslation: the popup over the service,
// then the build for its choice. False when the popup did not end with OK
// or the user declined to update an existing translation.
bool KvBuildTranslation(CTranslationHelper* service);
