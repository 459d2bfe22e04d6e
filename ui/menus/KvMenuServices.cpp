#include "ui/menus/KvMenuServices.h"

#include "ui/menus/KvTooltipWnd.h"
#include "ui/window/KvTooltipHelper.h"

namespace {

// The open tooltip of one control: a tooltip window with the helper's
// values in its plain-text provider. Deleting it destroys the window.
class CControlTooltipWindow : public IKvTooltipWindow
{
public:
    CControlTooltipWindow(KvWnd* control, const KvTooltipHelper& helper)
    {
        m_window.defaultDelay = helper.GetDelay();
        m_window.defaultInfo.text = helper.GetText();
        m_window.defaultInfo.pinX = helper.GetPosition().x;
        m_window.defaultInfo.pinY = helper.GetPosition().y;
        m_window.SetOwner(KvWndPtr(control));
    }

    void SetText(const KvString& text) override
    {
        m_window.defaultInfo.text = text;
        m_window.Update(true);
    }

    void Track(const KvPoint& /*point*/) override { m_window.SetInfoProvider(&m_window.defaultInfo); }

    KvTooltipWnd* GetWindow() { return &m_window; }

private:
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
