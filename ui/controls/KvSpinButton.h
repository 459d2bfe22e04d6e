// One half of a spin control: the skin's "UpDown::Up" or "UpDown::Down"
// stretched over the control in the image of its state, no caption. Held down
// it repeats: a step after 300 ms and one every 80 ms, and a last one on
// release; every step is a click (KV_NOTIFY_CLICK). Its host gives it its
// size.
#pragma once

#include "ui/controls/KvButtonBase.h"

struct KvControlSpec;

enum
{
    KV_SPIN_UP = 0,
    KV_SPIN_DOWN = 1,
};

class KvSpinButton : public KvButtonBase
{
public:
    KV_DECLARE_WND_CLASS(KvSpinButton, KvControlWnd)

    enum
    {
        FirstRepeatMs = 300,
        RepeatMs = 80,
    };

    explicit KvSpinButton(int direction = KV_SPIN_UP);
    ~KvSpinButton() override;

    // The maker of KV_CONTROL_SPIN_BUTTON: the control description's style is the direction.
    static KvControlWnd* Make(KvCompositeWnd* parent, const KvControlSpec& spec);

    int GetDirection() const { return m_direction; }

    bool OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor) override;
    void AutoRepeatStep() override;

private:
    int m_direction;  // KV_SPIN_UP or KV_SPIN_DOWN; others paint nothing
};
