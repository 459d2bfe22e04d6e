#include "ui/menus/KvMenuServices.h"

#include "app/CKvToolsApp.h"
#include "system/KvSharedTools.h"
#include "ui/menus/CTranslationCreateFromGooglePopupWnd.h"
#include "ui/menus/CTranslationPickerPopupWnd.h"
#include "ui/menus/KvMessageBoxHelper.h"
#include "ui/menus/KvMessageBoxInfo.h"
#include "ui/menus/KvOptionsReportCtrl.h"
#include "ui/window/KvControlFactory.h"
#include "ui/menus/KvTooltipWnd.h"
#include "ui/window/KvTooltipHelper.h"
#include "web/CFileLoader.h"

namespace {

// The open tooltip of one control: a tooltip window with the helper's
// values in its plain-text provider. The helper owns this object, so it
// outlives it. Deleting it destroys the window.
class CControlTooltipWindow : public IKvTooltipWindow
{
public:
    CControlTooltipWindow(KvWnd* control, const KvTooltipHelper& helper) : m_helper(helper)
    {
        m_window.defaultDelay = helper.GetDelay();
        CopyValues();
        m_window.SetOwner(KvWndPtr(control));
    }

    void SetText(const KvString& text) override
    {
        CopyValues();
        m_window.defaultInfo.text = text;
        m_window.Update(true);
    }

    void Track(const KvPoint& /*point*/) override { m_window.SetInfoProvider(&m_window.defaultInfo); }

private:
    // The text and the pin point, as the control has them now.
    void CopyValues()
    {
        m_window.defaultInfo.text = m_helper.GetText();
        m_window.defaultInfo.pinX = m_helper.GetPosition().x;
        m_window.defaultInfo.pinY = m_helper.GetPosition().y;
    }

    const KvTooltipHelper& m_helper;
    KvTooltipWnd m_window;
};

}  // namespace

IKvTooltipWindow* KvCreateControlTooltipWindow(KvWnd* control, const KvTooltipHelper& helper)
{
    if (!control)
        return nullptr;
    return new CControlTooltipWindow(control, helper);
}

namespace {

IKvMessageBoxHelper* Service(KvMessageBoxHelper* helper)
{
    return helper;
}

// A question of a button set, answered into info.
bool AskWithButtons(IKvMessageBoxHelper* service, KvMessageBoxInfo& info, const wchar_t* text, const wchar_t* caption,
                    const wchar_t* rememberKey, int type, int defaultId, int cancelId)
{
    KvMessageBoxInfo::SetText(info.text, text);
    KvMessageBoxInfo::SetText(info.caption, caption);
    KvMessageBoxInfo::SetText(info.rememberKey, rememberKey);
    service->SetButtons(&info, type, defaultId, cancelId);
    return service->ShowMessageBox(&info, true);
}

void ShowMessageBoxHook(KvMessageBoxHelper* helper, const wchar_t* text, const wchar_t* caption,
                        const wchar_t* rememberKey, int buttons, int /*flags*/)
{
    IKvMessageBoxHelper* service = Service(helper);
    if (!service)
        return;
    KvMessageBoxInfo info;
    // A notice: its first button has the focus, its last one is Escape's.
    service->SetButtons(&info, buttons, -1, -1);
    const int count = info.GetAnswerCount();
    if (count > 0)
    {
        KvMessageBoxInfo::SetText(info.defaultAnswer, info.answers[0]);
        KvMessageBoxInfo::SetText(info.cancelAnswer, info.answers[count - 1]);
    }
    AskWithButtons(service, info, text, caption, rememberKey, -1, -1, -1);
}

int ShowMessageBoxExHook(KvMessageBoxHelper* helper, const wchar_t* text, const wchar_t* caption, int type,
                         int answer1, int answer2, const wchar_t* rememberKey, int /*option1*/, int /*option2*/,
                         int /*option3*/, int /*option4*/)
{
    IKvMessageBoxHelper* service = Service(helper);
    if (!service)
        return 0;
    KvMessageBoxInfo info;
    if (!AskWithButtons(service, info, text, caption, rememberKey, type, answer1, answer2))
        return 0;
    return service->GetButtonId(info.result);
}

bool ShowMessageBoxInfoHook(KvMessageBoxHelper* helper, KvMessageBoxInfo* info, bool allowFactory)
{
    IKvMessageBoxHelper* service = Service(helper);
    return service && service->ShowMessageBox(info, allowFactory);
}

IKvWaitMessage* CreateWaitMessageHook(const wchar_t* message, int delayMs, const wchar_t* title, bool cancellable,
                                      bool stayOnTop, bool showOnce, IKvWaitMessageCallback* callback,
                                      bool showProgress, const wchar_t* detailText)
{
    IKvMessageBoxHelper* service = Service(GetMessageBoxHelper(true));
    return service ? service->CreateWaitMessageEx(message, delayMs, title, cancellable, stayOnTop, showOnce, callback,
                                                  showProgress, detailText)
                   : nullptr;
}

}  // namespace

void KvRegisterMenuServices()
{
    KvSetTooltipWindowFactory(&KvCreateControlTooltipWindow);
    KvSetTooltipHideAll(&KvTooltipWnd::HideAll);
    KvToolsServiceHooks hooks = KvGetToolsServiceHooks();
    hooks.showMessageBox = &ShowMessageBoxHook;
    hooks.showMessageBoxEx = &ShowMessageBoxExHook;
    hooks.showMessageBoxInfo = &ShowMessageBoxInfoHook;
    KvSetToolsServiceHooks(hooks);
    KvSetWaitMessageFactory(&CreateWaitMessageHook);
    KvSetControlMaker(KV_CONTROL_OPTIONS_REPORT, &KvOptionsReportCtrl::Make);
    // The translation service's popups; only the tool library's service
    // object asks for them.
    KvToolsFactories factories = KvGetToolsFactories();
    factories.showLanguagePicker = &KvShowLanguagePicker;
    factories.buildTranslation = &KvBuildTranslation;
    KvSetToolsFactories(factories);
}

void* KvCreateMessageBoxService()
{
    return static_cast<KvMessageBoxHelper*>(new KvMessageBoxHelper());
}

void KvDestroyMessageBoxService(void* service)
{
    delete static_cast<KvMessageBoxHelper*>(service);
}
