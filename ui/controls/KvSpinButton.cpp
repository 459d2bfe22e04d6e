#include "ui/controls/KvSpinButton.h"

#include "system/IKvSkinning.h"
#include "ui/controls/KvControlSkin.h"
#include "ui/window/KvControlFactory.h"

KvSpinButton::KvSpinButton(int direction) : m_direction(direction)
{
    SetAutoRepeat(FirstRepeatMs, RepeatMs);
}

KvSpinButton::~KvSpinButton() = default;

KvControlWnd* KvSpinButton::Make(KvCompositeWnd* parent, const KvControlSpec& spec)
{
    auto* spin = new KvSpinButton(spec.style);
    spin->CreateWithText(KvWndPtr(parent), KvString());
    return spin;
}

bool KvSpinButton::OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* /*cursor*/)
{
    if (m_direction != KV_SPIN_UP && m_direction != KV_SPIN_DOWN)
        return true;
    IKvSkinningItem* item = GetValidSkinItem(L"UpDown", m_direction == KV_SPIN_UP ? L"Up" : L"Down");
    const int state = GetVisualState();
    if (item)
        DrawSkinCell(item, buffer, KvRect(left, top, right, bottom),
                     state >= KV_BUTTON_HOT && state <= KV_BUTTON_DISABLED ? state : KV_BUTTON_NORMAL);
    return true;
}

void KvSpinButton::AutoRepeatStep()
{
    Click();
}
