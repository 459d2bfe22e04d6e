// The seam through which the composite window's factory operations (AddButton,
// AddStatic, ... AddTabCtrl) make controls whose classes live in the modules
// above ui/window (controls, edit, report). Each of those modules registers a
// maker for the kinds it defines when the library starts; ui/window never
// includes them. The composite composes the settings its operations stand
// for into a KvControlSpec (a bold static is a static plus a font, a self
// link is a link of type 1, ...); the maker only makes the object, creates
// it and applies the KvControlSpec's fields. Kinds without a maker make nothing, and
// the factory operation answers an empty handle.
#pragma once

#include "core/KvString.h"

class IKvImage;
class KvCompositeWnd;
class KvControlWnd;
class KvWndPtr;

enum KvControlKind
{
    KV_CONTROL_BUTTON = 0,            // KvButton: text; a skin button when section and element are set (frame flag cleared)
    KV_CONTROL_RADIO = 1,             // KvRadio: group, text, check
    KV_CONTROL_SPIN_BUTTON = 2,       // KvSpinButton: style is its kind, empty caption
    KV_CONTROL_CHECKBOX = 3,          // KvCheckbox: text, check
    KV_CONTROL_GROUP_BOX = 4,         // KvGroupBox: text; made with the parent when it is a "KvControlsWnd"
    KV_CONTROL_COMBO_BOX = 5,         // KvComboBox: its edit made with style and the single-line flag
    KV_CONTROL_DROP_DOWN_LIST = 6,    // KvComboBox of style 1 with a list controller it owns
    KV_CONTROL_STATIC = 7,            // KvStatic: text, textFlags, options, staticType, linkTarget
    KV_CONTROL_IMAGE_STATIC = 8,      // KvImageStatic: value, then image (owned when ownImage) when given
    KV_CONTROL_IMAGE_STATIC_FILE = 9, // KvImageStatic: value skin colour 1, image from the file text
    KV_CONTROL_IMAGE_STATIC_NAME = 10, // KvImageStatic: value skin colour 1, image from the "image:" name text
    KV_CONTROL_IMAGE_STATIC_SKIN = 11, // KvImageStatic: value skin colour 1, image from section and element
    KV_CONTROL_EDIT = 12,             // KvEditCtrl: text set when not empty
    KV_CONTROL_SLIDER = 13,           // KvSlider: style (3 vertical, 0), minimum, maximum, position
    KV_CONTROL_LIST_MANAGE = 14,      // KvListManageWnd: *outHandle set to it, then settings
    KV_CONTROL_OPTIONS_REPORT = 15,   // KvOptionsReportCtrl
    KV_CONTROL_LIST_REPORT = 16,      // KvListReportCtrl: one column of automatic width, no header
    KV_CONTROL_FILENAME = 17,         // KvFilenameWnd: style is its mode, text the starting name, filter
    KV_CONTROL_PROGRESS = 18,         // KvProgressCtrl: minimum, maximum, position
    KV_CONTROL_TAB = 19,              // KvTabCtrl: style, layoutA and layoutB before it is created
    KV_CONTROL_KIND_COUNT
};

// Static text flags and display options the factory operations set.
enum
{
    KV_STATIC_TEXT_CENTER = 1,        // option a of AddStaticEx
    KV_STATIC_TEXT_VCENTER = 4,       // attached labels, unless KV_LABEL_NO_VCENTER
    KV_STATIC_OPTION_B = 1,           // option b of AddStaticEx
    KV_STATIC_OPTION_C = 2,           // option c: an empty static measures 2 px high
    KV_STATIC_OPTION_SELF_LINK_A = 0x10,
    KV_STATIC_OPTION_SELF_LINK_B = 0x80,
    KV_STATIC_TYPE_PLAIN = 0,
    KV_STATIC_TYPE_SELF_LINK = 1,
    KV_STATIC_TYPE_LINK = 2,
};

// Everything a factory operation passes on; each kind reads the fields its
// line above names and leaves the rest.
struct KvControlSpec
{
    int kind = KV_CONTROL_STATIC;
    KvString text;              // caption, text, file path or image name
    KvString section;           // skin section (skin button, skin image static)
    KvString element;           // skin element
    KvString linkTarget;        // link statics
    int textFlags = 0;          // statics: KV_STATIC_TEXT_...
    int options = 0;            // statics: KV_STATIC_OPTION_...
    int staticType = KV_STATIC_TYPE_PLAIN;
    int style = 0;              // combo box, spin button, slider, filename window, tab control
    int group = 0;              // radio
    int check = 0;              // radio and check box state
    int minimum = 0;            // slider, progress
    int maximum = 0;
    int position = 0;
    int flags = 0;              // filename window (not read)
    KvString filter;            // filename window: file-type filter text
    int layoutA = 0;            // tab control
    int layoutB = 0;
    IKvImage* image = nullptr;  // image static; the control owns it when ownImage
    bool ownImage = false;
    int value = 0;              // image static
    KvWndPtr* outHandle = nullptr;    // list-manage window: set before its settings apply
    const void* settings = nullptr;   // list-manage window: the report module's settings record (not owned)
};

// A new control of the KvControlSpec's kind, already created as a child of parent
// (its Create has run) with its fields applied; the caller owns it (the
// composite adds it as an owned child). Null when it cannot be made.
typedef KvControlWnd* (*KvControlMaker)(KvCompositeWnd* parent, const KvControlSpec& spec);

// Registers the maker of a kind (null removes it); kinds out of range are
// ignored. Done once at start, on the UI thread.
void KvRegisterControlMaker(int kind, KvControlMaker maker);
KvControlMaker KvGetControlMaker(int kind);

// Registers a maker for the lifetime of the object and puts back the previous one.
class KvScopedControlMaker
{
public:
    KvScopedControlMaker(int kind, KvControlMaker maker) : m_kind(kind), m_previous(KvGetControlMaker(kind))
    {
        KvRegisterControlMaker(kind, maker);
    }
    ~KvScopedControlMaker() { KvRegisterControlMaker(m_kind, m_previous); }

    KvScopedControlMaker(const KvScopedControlMaker&) = delete;
    KvScopedControlMaker& operator=(const KvScopedControlMaker&) = delete;

private:
    int m_kind;
    KvControlMaker m_previous;
};
