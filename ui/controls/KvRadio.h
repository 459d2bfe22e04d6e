// The radio button and its group. A radio is the skin's "Frame::RadioButton"
// image left of a left-aligned caption, checked or not; checking one radio of
// a group unchecks the others and fires KV_NOTIFY_CLICK from the one checked
// (checking the checked one does nothing). Up and Down move the check through
// the group with wrap-around, and the focus with it. A radio without a group
// is a check-once button.
//
// KvRadioArray owns the meaning of a set of radios in one window: it makes
// them, keeps a value text and an optional description label under each,
// and lays them out as a column. The radios and labels belong to the
// window; the group holds weak handles, so a control deleted behind it
// reads as gone, and a radio whose group is gone acts alone.
#pragma once

#include "core/KvStringArray.h"
#include "ui/controls/KvButtonBase.h"

class KvRadioArray;
class KvStatic;
struct KvControlSpec;

enum
{
    KV_STYLE_GROUP_START = 0x20000,  // the first radio of a group
};

class KvRadio : public KvButtonBase
{
public:
    KV_DECLARE_WND_CLASS(KvRadio, KvControlWnd)

    enum
    {
        BoxGap = 4,  // between the image and the caption, not scaled
        HeaderLineGap = 8,
    };

    // group may be null.
    explicit KvRadio(KvRadioArray* group = nullptr);
    ~KvRadio() override;

    // The maker of KV_CONTROL_RADIO: the control description's group id, caption and check.
    static KvControlWnd* Make(KvCompositeWnd* parent, const KvControlSpec& spec);

    // Checking unchecks the group's other radios (silently) and fires
    // KV_NOTIFY_CLICK; unchecking never notifies. No effect when the value is
    // the same.
    void SetCheck(bool checked);
    bool IsChecked() const { return m_checked; }
    // An etched line from the caption's end to the right edge; repaints.
    void SetHeaderLine(bool on);
    bool HasHeaderLine() const { return m_headerLine; }
    // Null when the radio has none or it is gone.
    KvRadioArray* GetGroup() const;
    // The box and caption area of the last paint, in control coordinates.
    virtual KvRect GetLayoutRect() { return m_layoutRect; }

    bool OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor) override;
    // Up and Down move the check within the group; Space and Enter check.
    intptr_t OnKeyDown(int virtualKey, int repeat, int flags) override;
    // The caption measured for the width asked for, plus the image and 4.
    KvSize GetIdealSize(const KvSizeRequest* request) override;
    // Up and Down always; Space and Enter as the base says.
    bool WantsKey(int virtualKey) override;
    void Click() override;

private:
    int m_groupId = 0;  // 0: none
    bool m_checked = false;
    KvRect m_layoutRect;
    bool m_headerLine = false;
};

class KvRadioArray
{
public:
    enum
    {
        DescriptionIndent = 20,  // px, not scaled
    };

    // owner: the window the radios and descriptions are made in (not owned).
    explicit KvRadioArray(KvCompositeWnd* owner);
    virtual ~KvRadioArray();

    KvRadioArray(const KvRadioArray&) = delete;
    KvRadioArray& operator=(const KvRadioArray&) = delete;

    // The group's number in KvCompositeWnd::AddRadio; never 0.
    int GetGroupId() const { return m_id; }
    // The living group of a number; null for 0 or a group that is gone.
    static KvRadioArray* FromGroupId(int id);

    // An unchecked radio in the owner, entered in the group with its value
    // and, when the description is not empty, a small label under it. The
    // first radio starts the group (style 0x20000).
    KvTypedWndPtr<KvRadio> AddRadio(const KvString& caption, const KvString& value = KvString(),
                                    const KvString& description = KvString());
    // Forgets the controls; they stay in the owner.
    void Clear();
    int GetCount() const { return m_radios.GetCount(); }
    // The first checked radio; -1 when none is.
    int GetCheckedIndex() const;
    // Its value; empty when none is checked.
    KvString GetCheckedValue() const;
    // The first value equal to the text without regard to case; -1 when none.
    int FindValue(const KvString& value) const;
    // Empty outside 0 to count - 1 (or when the radio is gone).
    KvTypedWndPtr<KvRadio> GetRadio(int index) const;
    KvTypedWndPtr<KvRadio> GetRadioByValue(const KvString& value) const;
    // The description label of a radio; empty when it has none.
    KvTypedWndPtr<KvStatic> GetDescription(int index) const;
    // Checks the radio at the index; outside the group every radio is
    // unchecked and the answer is false.
    bool SetCheckedIndex(int index);
    bool CheckFirst() { return SetCheckedIndex(0); }
    bool CheckLast() { return SetCheckedIndex(GetCount() - 1); }
    // The first radio whose caption is the text exactly; false when none.
    bool CheckByText(const KvString& text);
    // FindValue, then SetCheckedIndex: a value not there unchecks all.
    bool CheckByValue(const KvString& value);
    // The widest radio with its labels; 0 for no radios.
    int GetMaxIdealWidth() const;
    // The radio at the top of the layout, its description under it indented
    // by 20 pixels.
    void LayoutItem(int index, CLayoutHelper* layout);
    void LayoutLast(CLayoutHelper* layout) { LayoutItem(GetCount() - 1, layout); }
    void LayoutAll(CLayoutHelper* layout);
    // The radios only; the descriptions stay as they are.
    void EnableAll(bool enable);
    // Only the description of the checked radio (with its attached controls) is enabled.
    void UpdateDescriptions();
    // The handler on every radio the group has now, for KV_NOTIFY_CLICK.
    void AddCallback(KvWnd* target, const KvCallbackHandlers& handlers);
    // Given to every radio added from now on.
    void SetHeaderLines(bool on) { m_headerLines = on; }

private:
    int m_id;
    KvCompositeWnd* m_owner;                    // not owned
    KvTypedWndPtrArray<KvRadio> m_radios;       // weak handles
    KvTypedWndPtrArray<KvStatic> m_descriptions; // one per radio, empty for none
    KvStringArray m_values;                     // one per radio
    bool m_headerLines = false;
};
