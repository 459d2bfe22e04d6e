// The check box: the skin's "Frame::CheckBox" box left of a left-aligned,
// wrapping caption. A click toggles between unchecked and checked (the
// indeterminate value becomes checked) and then fires KV_NOTIFY_CLICK, so a
// handler reads the new state. The box sits by the first caption line. Only
// the band from the box to the end of the caption text of the last paint
// takes the pointer: a check box not painted yet takes none. Without a valid
// skin item it paints nothing.
#pragma once

#include "ui/controls/KvButtonBase.h"

struct KvControlSpec;

enum
{
    KV_CHECK_UNCHECKED = 0,
    KV_CHECK_CHECKED = 1,
    KV_CHECK_INDETERMINATE = 2,  // drawn as the checked image at half opacity over the unchecked one
};

class KvCheckbox : public KvButtonBase
{
public:
    KV_DECLARE_WND_CLASS(KvCheckbox, KvControlWnd)

    enum
    {
        BoxGap = 4,           // between box and caption, before scaling
        FallbackBoxSize = 16, // the box's size without a skin item, before scaling
        FirstLineOffset = 2,  // the box below the caption top when the caption is taller than a line
        MixedOpacity = 128,
    };

    KvCheckbox() = default;
    ~KvCheckbox() override;

    // The maker of KV_CONTROL_CHECKBOX: the caption, then the check state.
    static KvControlWnd* Make(KvCompositeWnd* parent, const KvControlSpec& spec);

    // Stores the state and repaints when it changed; no notification.
    void SetCheck(int state);
    int GetCheck() const { return checkState; }
    // The area that took the pointer at the last paint (control coordinates).
    const KvRect& GetHitRect() const { return m_hitRect; }

    bool OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor) override;
    // The box and the caption measured for the width asked for, plus 4 high.
    KvSize GetIdealSize(const KvSizeRequest* request) override;
    bool HitTest(KvPoint* point, int kind) override;
    void Click() override;

    // 0 unchecked, 1 checked, 2 indeterminate; owners read it directly.
    int checkState = KV_CHECK_UNCHECKED;

private:
    KvRect m_hitRect;  // empty until the first paint
};
