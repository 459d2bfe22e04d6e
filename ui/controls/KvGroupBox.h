// The group box: a skinned frame with a bold caption in its top border. It
// has no children; the dialog's group-box layout (ui/window's
// KvControlsWndGroupboxLayout) places the grouped controls inside it with
// the skin's border sizes as margins.
//
// Painted from the skin element "Groupbox": "LeftBorder" and "RightBorder"
// the full height at the sides, "BottomBorder" and "TopBorder" between them
// (each the skin's default item when it has none of its own). The top
// border is the header: as high as its picture, or as the caption's line
// plus 2 when that is more, with the caption 16 px from the left edge,
// centred in it, over the "CaptionArea" item (10 px wider each side, 2 px
// higher each way) in the element's "TextColor". The caption uses the
// default font at 175 percent weight. Nothing is drawn without a skin.
#pragma once

#include "ui/window/KvControlWnd.h"

class KvCompositeWnd;
struct KvControlSpec;

class KvGroupBox : public KvControlWnd
{
public:
    KV_DECLARE_WND_CLASS(KvGroupBox, KvControlWnd)

    enum
    {
        CaptionIndent = 16,     // px from the left edge to the caption
        CaptionAreaLead = 10,   // px the caption area reaches beyond the text on each side
        CaptionAreaRise = 2,    // px it reaches above and below the text
        CaptionWeight = 175,    // percent of the default font's weight
    };

    KvGroupBox() = default;
    ~KvGroupBox() override;

    // The maker of KV_CONTROL_GROUP_BOX: made with the parent when it is a
    // "KvControlsWnd", else without one (the composite adds it either way).
    static KvControlWnd* Make(KvCompositeWnd* parent, const KvControlSpec& spec);

    // The caption, then the control created in the parent (which may be empty).
    bool Create(const KvWndPtr& parent, const KvString& caption);
    using KvControlWnd::Create;

    // The header's height for a caption line of textHeight px: the top
    // border's picture height, or textHeight + 2 when that is more.
    static int GetHeaderHeight(int textHeight);

    bool OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor) override;
    KvString GetWindowText() override { return m_caption; }
    // A different text repaints the whole box; the same text does nothing.
    void SetWindowText(const KvString& text) override;

private:
    KvString m_caption;
};
