// The static: a label, optionally inside a sunken frame, followed by an
// etched separator line or marked with a small drop-down arrow; as a command
// label (type 1) a click fires KV_NOTIFY_CLICK, as a link (type 2) a click
// opens its target with the desktop's handler (http, https and mailto only)
// and tells the user when that cannot be done. A plain label takes no
// presses, never looks hot and takes no focus. A link or command reacts only
// over the text it painted last, unless the whole area is made hot (option
// 0x40).
//
// One line of text in a box at most 1.9 lines high is centred vertically
// unless the flags place it already. The text goes to the drawing context
// as it is (translated first with option 0x08): no ellipsis, no mnemonic.
// The public members are set by the factory operations and dialogs right
// after creation; writing them does not repaint.
#pragma once

#include "ui/controls/KvButtonBase.h"
#include "ui/window/KvControlFactory.h"

enum
{
    KV_STATIC_FRAMED = 0x01,           // a sunken frame; text inset 2, ideal size 6 larger
    KV_STATIC_SEPARATOR = 0x02,        // an etched line from the text to the right edge
    KV_STATIC_LINK_OPENED = 0x04,      // set once a link was opened
    KV_STATIC_TRANSLATE = 0x08,        // the text is translated each time it is shown or measured
    KV_STATIC_UNDERLINE_OVER_ONLY = 0x10,  // a link is underlined only while the pointer is over it
    KV_STATIC_NO_UNDERLINE_OVER = 0x20,    // ... and not while it is
    KV_STATIC_WHOLE_AREA_HOT = 0x40,   // the whole control reacts, not only the text
    KV_STATIC_DROP_ARROW = 0x80,       // a small downward triangle in 13 px at the right end
};

class KvStatic : public KvButtonBase
{
public:
    KV_DECLARE_WND_CLASS(KvStatic, KvControlWnd)

    enum
    {
        FrameInset = 2,
        FrameGrowth = 6,
        ArrowWidth = 13,
        SeparatorGap = 8,
        // Skin colour indices of the product colour table.
        NormalColourIndex = 34,
        DisabledColourIndex = 35,
        OverColourIndex = 36,
        HilightColourIndex = 2,
        ShadowColourIndex = 3,
    };

    // The skin's text colours.
    KvStatic();
    ~KvStatic() override;

    // The maker of KV_CONTROL_STATIC: the text, its flags, options, type and target.
    static KvControlWnd* Make(KvCompositeWnd* parent, const KvControlSpec& spec);

    // The default font and the text, in the parent.
    virtual bool CreateWithText(const KvWndPtr& parent, const KvString& text);
    // A new type repaints and decides whether the static is a tab stop.
    void SetStaticType(int staticType);
    // The three text colours; -1 takes the skin's (colours 34, 35, 36).
    void SetColors(int normal, int disabled, int over);
    uint32_t GetNormalColor() const { return m_normalColour; }
    uint32_t GetDisabledColor() const { return m_disabledColour; }
    uint32_t GetOverColor() const { return m_overColour; }
    // The text as shown: translated with KV_STATIC_TRANSLATE.
    void GetDisplayText(KvString& text);
    // The bounds of the text as last painted, in control coordinates.
    const KvRect& GetTextRect() const { return m_textRect; }
    // The painted text reaches the client area's edge (the left one when right-aligned).
    bool IsTextClipped();
    // The painting steps: frame, arrow, text (its bounds into *textRect, in
    // the buffer's coordinates), separator.
    void DrawStaticText(CGDIBuffer* buffer, const KvRect& rect, const KvString& text, IKvFont* font,
                        uint32_t colour, int underline, int flags, bool singleLine, int drawOptions,
                        KvRect* textRect);

    bool OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor) override;
    // (-1, 2) for a separator alone; else the text measured for the width
    // asked for (or the lines asked for), the arrow, the minimum width and
    // the frame added.
    KvSize GetIdealSize(const KvSizeRequest* request) override;
    // A plain label takes no presses (its tooltip still shows on pointer
    // moves); a link or command reacts only over its text.
    bool AcceptsInput(int kind, bool includeAncestors) override;
    bool HitTest(KvPoint* point, int kind) override;
    bool UsesHandCursor() override { return type != KV_STATIC_TYPE_PLAIN; }
    bool IsClickable() override { return type != KV_STATIC_TYPE_PLAIN; }
    void Click() override;

    int type = KV_STATIC_TYPE_PLAIN;  // plain, command (KV_NOTIFY_CLICK) or link
    uint32_t textFlags = 0;           // KV_TEXT_ flags for drawing and measuring
    uint32_t options = 0;             // KV_STATIC_ options
    int lineCount = -1;               // -1, 0: as many as needed; 1: one; n: the ideal height is n lines
    KvString linkTarget;              // what a link opens
    int minWidth = 0;                 // lower bound of the ideal width

private:
    uint32_t m_normalColour = 0;      // also while pressed
    uint32_t m_disabledColour = 0;
    uint32_t m_overColour = 0;        // while the pointer is over a clickable static
    KvRect m_textRect;                // as last painted
};
