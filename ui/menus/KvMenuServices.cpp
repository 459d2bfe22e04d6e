#include "ui/menus/KvMenuServices.h"

#include "ui/menus/KvTooltipWnd.h"
#include "ui/window/KvTooltipHelper.h"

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

void KvRegisterMenuServices()
{
    KvSetTooltipWindowFactory(&KvCreateControlTooltipWindow);
}
