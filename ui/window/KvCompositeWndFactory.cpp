// KvCompositeWnd: the factory operations. Each composes its settings into a
// spec for the maker of its kind (KvControlFactory.h), adds the control as
// an owned child and hands out a handle of the control's class.
#include "ui/window/KvCompositeWnd.h"

#include "system/IKvImage.h"
#include "ui/window/KvControlWnd.h"

namespace {

// Turns the bare pointer from MakeControl into a handle of the class the caller asks for. T has to
// fit the kind in the spec, because nothing here compares the two: a new factory must name the
// same class that the maker of its kind creates.
template <class T>
KvTypedWndPtr<T> Typed(KvControlWnd* control)
{
    return KvTypedWndPtr<T>(KvWndPtr(control));
}

// Starts from a default-constructed spec, so a field that a factory does not set reaches the maker
// with its default. Factories for controls without a caption simply leave the text argument out.
KvControlSpec Spec(int kind, const KvString& text = KvString())
{
    KvControlSpec spec;
    spec.kind = kind;
    spec.text = text;
    return spec;
}

// Arguments for SetFontBySize, used in pairs by MakeStaticWithLook: 100 with 175 for a bold label,
// 90 with 100 for a small one.
enum
{
    BoldSize = 100,
    BoldWeight = 175,
    SmallSize = 90,
    SmallWeight = 100,
};

}  // namespace

// The one place where the factories create a control and enter it in the child table. The result
// is null when the kind has no maker or the maker returns null, and the factories hand that null
// on to Typed, so callers have to check the handle they get.
KvControlWnd* KvCompositeWnd::MakeControl(const KvControlSpec& spec)
{
    KvControlMaker maker = KvGetControlMaker(spec.kind);
    KvControlWnd* control = maker ? maker(this, spec) : nullptr;
    // Only a control that was really made is added. A failed creation leaves the child table, the
    // tab order and the painting order as they were.
    if (control)
        AddControl(control, true);
    return control;
}

// Shared by the plain, link and self-link statics, which differ only in type, flags and target.
// AddLinkStatic is the one caller that supplies a target; the others pass KvString().
KvControlWnd* KvCompositeWnd::MakeStatic(const KvString& text, int textFlags, int options, int type,
                                         const KvString& target)
{
    KvControlSpec spec = Spec(KV_CONTROL_STATIC, text);
    spec.textFlags = textFlags;
    spec.options = options;
    spec.staticType = type;
    spec.linkTarget = target;
    return MakeControl(spec);
}

// A look acts in two stages: its option bit goes into the spec before creation, its font is set on
// the finished label. KV_LABEL_BOLD_OPTION_C, for example, creates with KV_STATIC_OPTION_C and
// then calls SetFontBySize(100, 175, false). A look other than the two bold ones and the small one
// leaves the font alone. AddAttachedLabel also comes through here, with the look bits of its label
// flags.
KvControlWnd* KvCompositeWnd::MakeStaticWithLook(const KvString& text, int look, int extraTextFlags)
{
    const bool bold = look == KV_LABEL_BOLD || look == KV_LABEL_BOLD_OPTION_C;
    const int options = look == KV_LABEL_BOLD_OPTION_C ? KV_STATIC_OPTION_C : 0;
    KvControlWnd* label = MakeStatic(text, extraTextFlags, options, KV_STATIC_TYPE_PLAIN, KvString());
    // The font is set by a call on the label, so it has to wait until the label exists. Both
    // branches test the pointer because creation may have failed.
    if (label && bold)
        label->SetFontBySize(BoldSize, BoldWeight, false);
    else if (label && look == KV_LABEL_SMALL)
        label->SetFontBySize(SmallSize, SmallWeight, false);
    return label;
}

// Serves the image kinds that are described by strings. The file and name kinds carry their string
// in text and leave section and element empty; the skin kind does the reverse.
KvControlWnd* KvCompositeWnd::MakeImageStatic(int kind, const KvString& text, const KvString& section,
                                              const KvString& element)
{
    KvControlSpec spec = Spec(kind, text);
    spec.section = section;
    spec.element = element;
    return MakeControl(spec);
}

KvTypedWndPtr<KvButton> KvCompositeWnd::AddButton(const KvString& caption)
{
    return Typed<KvButton>(MakeControl(Spec(KV_CONTROL_BUTTON, caption)));
}

// Creates the same kind of control as AddButton. Only section and element in the spec tell the
// maker that a skin is wanted.
KvTypedWndPtr<KvButton> KvCompositeWnd::AddSkinButton(const KvString& section, const KvString& element,
                                                      const KvString& caption)
{
    KvControlSpec spec = Spec(KV_CONTROL_BUTTON, caption);
    spec.section = section;
    spec.element = element;
    return Typed<KvButton>(MakeControl(spec));
}

// The group number and the check state go to the maker unchanged. Nothing here looks at the other
// radios of the group, so the caller chooses which one starts checked.
KvTypedWndPtr<KvRadio> KvCompositeWnd::AddRadio(int group, const KvString& caption, int check)
{
    KvControlSpec spec = Spec(KV_CONTROL_RADIO, caption);
    spec.group = group;
    spec.check = check;
    return Typed<KvRadio>(MakeControl(spec));
}

// The parameter named kind travels in spec.style; spec.kind is fixed to KV_CONTROL_SPIN_BUTTON,
// since that field selects the maker.
KvTypedWndPtr<KvSpinButton> KvCompositeWnd::AddSpinButton(int kind)
{
    KvControlSpec spec = Spec(KV_CONTROL_SPIN_BUTTON);
    spec.style = kind;
    return Typed<KvSpinButton>(MakeControl(spec));
}

KvTypedWndPtr<KvCheckbox> KvCompositeWnd::AddCheckbox(const KvString& caption, int check)
{
    KvControlSpec spec = Spec(KV_CONTROL_CHECKBOX, caption);
    spec.check = check;
    return Typed<KvCheckbox>(MakeControl(spec));
}

KvTypedWndPtr<KvGroupBox> KvCompositeWnd::AddGroupBox(const KvString& caption)
{
    return Typed<KvGroupBox>(MakeControl(Spec(KV_CONTROL_GROUP_BOX, caption)));
}

KvTypedWndPtr<KvComboBox> KvCompositeWnd::AddComboBox(int style)
{
    KvControlSpec spec = Spec(KV_CONTROL_COMBO_BOX);
    spec.style = style;
    return Typed<KvComboBox>(MakeControl(spec));
}

// Has a control kind of its own but hands out the same handle class as AddComboBox. The style is
// fixed at 1 and not open to the caller.
KvTypedWndPtr<KvComboBox> KvCompositeWnd::AddDropDownList()
{
    KvControlSpec spec = Spec(KV_CONTROL_DROP_DOWN_LIST);
    spec.style = 1;
    return Typed<KvComboBox>(MakeControl(spec));
}

// The three switches end up in two different fields: a becomes a text flag, b and c become option
// bits. For (true, false, true) the text flags are KV_STATIC_TEXT_CENTER and the options
// KV_STATIC_OPTION_C.
KvTypedWndPtr<KvStatic> KvCompositeWnd::AddStaticEx(const KvString& text, bool a, bool b, bool c)
{
    const int options = (b ? KV_STATIC_OPTION_B : 0) | (c ? KV_STATIC_OPTION_C : 0);
    return Typed<KvStatic>(
        MakeStatic(text, a ? KV_STATIC_TEXT_CENTER : 0, options, KV_STATIC_TYPE_PLAIN, KvString()));
}

KvTypedWndPtr<KvStatic> KvCompositeWnd::AddStatic(const KvString& text)
{
    return AddStaticEx(text, false, false, false);
}

// The label gets the bold font either way; c only decides whether KV_STATIC_OPTION_C is set as
// well.
KvTypedWndPtr<KvStatic> KvCompositeWnd::AddBoldStatic(const KvString& text, bool c)
{
    return Typed<KvStatic>(MakeStaticWithLook(text, c ? KV_LABEL_BOLD_OPTION_C : KV_LABEL_BOLD, 0));
}

KvTypedWndPtr<KvStatic> KvCompositeWnd::AddSmallStatic(const KvString& text)
{
    return Typed<KvStatic>(MakeStaticWithLook(text, KV_LABEL_SMALL, 0));
}

KvTypedWndPtr<KvStatic> KvCompositeWnd::AddEmptyStatic()
{
    return AddStaticEx(KvString(), false, false, true);
}

KvTypedWndPtr<KvStatic> KvCompositeWnd::AddLinkStatic(const KvString& text, const KvString& target)
{
    return Typed<KvStatic>(MakeStatic(text, 0, 0, KV_STATIC_TYPE_LINK, target));
}

// The extended form switches on three bits together, one text flag and two options. The simple
// form passes 0 for both fields and differs from a plain static by its type alone.
KvTypedWndPtr<KvStatic> KvCompositeWnd::AddSelfLinkStatic(const KvString& text, bool extended)
{
    const int textFlags = extended ? KV_STATIC_TEXT_VCENTER : 0;
    const int options = extended ? KV_STATIC_OPTION_SELF_LINK_A | KV_STATIC_OPTION_SELF_LINK_B : 0;
    return Typed<KvStatic>(MakeStatic(text, textFlags, options, KV_STATIC_TYPE_SELF_LINK, KvString()));
}

// With own set, the caller gives the image away whatever the outcome and must not delete it. After
// a failed call the image is already gone, so it must not be used again either. Without own it
// stays the caller's in both cases.
KvTypedWndPtr<KvImageStatic> KvCompositeWnd::AddImageStatic(IKvImage* image, bool own, int value)
{
    KvControlSpec spec = Spec(KV_CONTROL_IMAGE_STATIC);
    spec.image = image;
    spec.ownImage = own;
    spec.value = value;
    // The bare pointer is kept for a moment so that failure can be tested before it is wrapped in
    // the typed handle.
    KvControlWnd* control = MakeControl(spec);
    // The image was handed over with the ownership: nobody else frees it.
    if (!control && own)
        delete image;
    return Typed<KvImageStatic>(control);
}

KvTypedWndPtr<KvImageStatic> KvCompositeWnd::AddImageStaticFromFile(const KvString& path)
{
    return Typed<KvImageStatic>(MakeImageStatic(KV_CONTROL_IMAGE_STATIC_FILE, path, KvString(), KvString()));
}

KvTypedWndPtr<KvImageStatic> KvCompositeWnd::AddImageStaticFromName(const KvString& name)
{
    return Typed<KvImageStatic>(MakeImageStatic(KV_CONTROL_IMAGE_STATIC_NAME, name, KvString(), KvString()));
}

KvTypedWndPtr<KvImageStatic> KvCompositeWnd::AddSkinImageStatic(const KvString& section, const KvString& name)
{
    return Typed<KvImageStatic>(MakeImageStatic(KV_CONTROL_IMAGE_STATIC_SKIN, KvString(), section, name));
}

KvTypedWndPtr<KvEditCtrl> KvCompositeWnd::AddEditCtrl(const KvString& text)
{
    return Typed<KvEditCtrl>(MakeControl(Spec(KV_CONTROL_EDIT, text)));
}

// The direction is coded in the style, 3 for vertical and 0 for horizontal. Range and position are
// passed on as given, without being put in order or clamped here.
KvTypedWndPtr<KvSlider> KvCompositeWnd::AddSlider(int minimum, int maximum, int position, bool vertical)
{
    KvControlSpec spec = Spec(KV_CONTROL_SLIDER);
    spec.style = vertical ? 3 : 0;
    spec.minimum = minimum;
    spec.maximum = maximum;
    spec.position = position;
    return Typed<KvSlider>(MakeControl(spec));
}

// Both pointers go into the spec as they are, so what they point to must stay alive at least until
// this call returns. The settings are untyped: the caller has to pass the structure that the maker
// for KV_CONTROL_LIST_MANAGE expects.
KvTypedWndPtr<KvListManageWnd> KvCompositeWnd::AddListManageWnd(KvTypedWndPtr<KvListManageWnd>* handle,
                                                               const void* settings)
{
    KvControlSpec spec = Spec(KV_CONTROL_LIST_MANAGE);
    spec.outHandle = handle;
    spec.settings = settings;
    return Typed<KvListManageWnd>(MakeControl(spec));
}

KvTypedWndPtr<KvOptionsReportCtrl> KvCompositeWnd::AddOptionsReportCtrl()
{
    return Typed<KvOptionsReportCtrl>(MakeControl(Spec(KV_CONTROL_OPTIONS_REPORT)));
}

KvTypedWndPtr<KvListReportCtrl> KvCompositeWnd::AddListReportCtrl()
{
    return Typed<KvListReportCtrl>(MakeControl(Spec(KV_CONTROL_LIST_REPORT)));
}

// As with the spin button, the parameter named kind is stored as the style, while the control kind
// itself is fixed.
KvTypedWndPtr<KvFilenameWnd> KvCompositeWnd::AddFilenameWnd(int kind, int flags, const KvString& text,
                                                             const KvString& filter)
{
    KvControlSpec spec = Spec(KV_CONTROL_FILENAME, text);
    spec.style = kind;
    spec.flags = flags;
    spec.filter = filter;
    return Typed<KvFilenameWnd>(MakeControl(spec));
}

// The position comes first here, whereas AddSlider takes it after the range. All of these are
// plain ints, so swapped arguments compile without complaint.
KvTypedWndPtr<KvProgressCtrl> KvCompositeWnd::AddProgressCtrl(int position, int minimum, int maximum)
{
    KvControlSpec spec = Spec(KV_CONTROL_PROGRESS);
    spec.position = position;
    spec.minimum = minimum;
    spec.maximum = maximum;
    return Typed<KvProgressCtrl>(MakeControl(spec));
}

KvTypedWndPtr<KvTabCtrl> KvCompositeWnd::AddTabCtrl(int style, int layoutA, int layoutB)
{
    KvControlSpec spec = Spec(KV_CONTROL_TAB);
    spec.style = style;
    spec.layoutA = layoutA;
    spec.layoutB = layoutB;
    return Typed<KvTabCtrl>(MakeControl(spec));
}
