// The push button: a state image of its skin item (section::name, by default
// "Frame::Button") stretched over the control, or centred at its own size,
// with the caption centred on it. A skin without an image for a state shows
// a faded substitute (the disabled state image 0, others the last image). An
// image-only button (its own skin item, made by AddSkinButton) takes no
// focus; when its item has a fifth image, that image's alpha is the hit
// mask. Holding it with auto-repeat set fires 71 at each step. A push button
// has no default-button look: Enter clicks only the focused one.
#pragma once

#include "ui/controls/KvButtonBase.h"

class IKvSkinningItem;
struct KvControlSpec;

class KvButton : public KvButtonBase
{
public:
    KV_DECLARE_WND_CLASS(KvButton, KvControlWnd)

    enum
    {
        MaskImage = 4,      // the fifth image: where its alpha is 100 or more the button takes the pointer
        MaskAlpha = 100,
        FadedOpacity = 100, // of a state the skin has no image for
        MinWidth = 75,      // of an ordinary text button, before scaling
        MinHeight = 23,
    };

    KvButton() = default;
    ~KvButton() override;

    // The maker of KV_CONTROL_BUTTON: a skin button when its description names a
    // section or an element.
    static KvControlWnd* Make(KvCompositeWnd* parent, const KvControlSpec& spec);

    // The item part of the skin item; "Button" (in any case) stores empty.
    // A name or section that is not empty makes it an image button (no
    // 75 x 23 minimum) for good. Repaints when it changed.
    void SetSkinName(const KvString& name);
    // The same for the element part, whose default is "Frame".
    void SetSkinSection(const KvString& section);
    void SetStretch(bool stretch);
    const KvString& GetSkinName() const { return m_skinName; }
    const KvString& GetSkinSection() const { return m_skinSection; }
    bool IsStandardFrame() const { return m_standardFrame; }
    // The dialog's default button (Return presses it) is framed as such.
    void SetDefaultLook(bool isDefault);
    bool HasDefaultLook() const { return m_defaultLook; }
    bool GetStretch() const { return m_stretch; }
    // The skin item; with customOnly null for a button without names of its own.
    IKvSkinningItem* GetSkinItem(bool customOnly);
    // Moves the button where the skin places its own item inside rect, at
    // the item's scaled size (the empty rectangle without an item).
    bool MoveToSkinPosition(int left, int top, int right, int bottom);
    // "section::name" with the defaults filled in: the element of its text colours.
    KvString GetSkinElement() const;
    // Where the caption goes in rect when the image of state is shown: inside
    // the frame, and in the pressed state one scaled pixel further right and down.
    KvRect GetCaptionRect(const KvRect& rect, int shownState);

    bool OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor) override;
    // 75 x 23 scaled for an ordinary button, at least its own item's size,
    // and the caption plus 20 x 8 scaled; the width asked for is not used.
    KvSize GetIdealSize(const KvSizeRequest* request) override;
    bool HitTest(KvPoint* point, int kind) override;
    void AutoRepeatStep() override;

private:
    // One part of the skin item's name: stored empty for its default.
    void SetSkinPart(KvString& part, const KvString& text, const wchar_t* defaultText);

    bool m_standardFrame = true;  // an ordinary text button
    KvString m_skinSection;       // empty: "Frame"
    KvString m_skinName;          // empty: "Button"
    bool m_stretch = true;        // else centred at the item's size
    bool m_defaultLook = false;   // the dialog's default button
};

// Push buttons made in one window and laid out as a row.
class KvButtonArray
{
public:
    // owner: where the buttons are made (not owned).
    explicit KvButtonArray(KvCompositeWnd* owner) : m_owner(owner) {}
    virtual ~KvButtonArray();

    KvButtonArray(const KvButtonArray&) = delete;
    KvButtonArray& operator=(const KvButtonArray&) = delete;

    // A button in the owner with the tooltip; handlers (when any is set) run
    // on its click, with the owner as target.
    KvTypedWndPtr<KvButton> AddButton(const KvString& caption, KvCallbackHandlers handlers = KvCallbackHandlers(),
                                      const KvString& tooltip = KvString());
    // Takes every button out of the owner (destroyed there) and forgets it.
    void RemoveAll();
    int GetCount() const { return m_buttons.GetCount(); }
    // The sum of the ideal widths with the spacing between, and the tallest height.
    KvSize GetIdealSize();
    // In adding order from the left edge, or from the right edge (so the
    // first added ends up rightmost).
    void LayoutLeft(CLayoutHelper* layout);
    void LayoutRight(CLayoutHelper* layout);
    // -1: the owner's standard spacing.
    void SetSpacing(int pixels) { m_spacing = pixels; }

private:
    int Spacing();

    KvCompositeWnd* m_owner;               // not owned
    KvTypedWndPtrArray<KvButton> m_buttons; // weak handles, owned by the array
    int m_spacing = -1;
};
