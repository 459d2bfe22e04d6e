/*
 * Connects each control kind listed here with the function that creates it, by registering the
 * pairs with the control factory. The makers are stored as function pointers, so no control is
 * created at this point.
 */
#include "ui/menus/KvControlMakers.h"

#include "ui/controls/KvButton.h"
#include "ui/controls/KvCheckbox.h"
#include "ui/controls/KvGroupBox.h"
#include "ui/controls/KvImageStatic.h"
#include "ui/controls/KvProgressCtrl.h"
#include "ui/controls/KvRadio.h"
#include "ui/controls/KvSlider.h"
#include "ui/controls/KvSpinButton.h"
#include "ui/controls/KvStatic.h"
#include "ui/controls/KvTabCtrl.h"
#include "ui/menus/KvComboBox.h"
#include "ui/menus/KvFilenameWnd.h"
#include "ui/window/KvControlFactory.h"

void KvInstallControlMakers()
{
    KvRegisterControlMaker(KV_CONTROL_BUTTON, &KvButton::Make);
    KvRegisterControlMaker(KV_CONTROL_RADIO, &KvRadio::Make);
    KvRegisterControlMaker(KV_CONTROL_SPIN_BUTTON, &KvSpinButton::Make);
    KvRegisterControlMaker(KV_CONTROL_CHECKBOX, &KvCheckbox::Make);
    KvRegisterControlMaker(KV_CONTROL_STATIC, &KvStatic::Make);
    // The slider's maker is a free function; the other makers are static members of their classes.
    KvRegisterControlMaker(KV_CONTROL_SLIDER, &KvMakeSlider);
    KvRegisterControlMaker(KV_CONTROL_GROUP_BOX, &KvGroupBox::Make);
    // The four image kinds share one maker, so a change to KvImageStatic::Make affects all of
    // them.
    KvRegisterControlMaker(KV_CONTROL_IMAGE_STATIC, &KvImageStatic::Make);
    KvRegisterControlMaker(KV_CONTROL_IMAGE_STATIC_FILE, &KvImageStatic::Make);
    KvRegisterControlMaker(KV_CONTROL_IMAGE_STATIC_NAME, &KvImageStatic::Make);
    KvRegisterControlMaker(KV_CONTROL_IMAGE_STATIC_SKIN, &KvImageStatic::Make);
    KvRegisterControlMaker(KV_CONTROL_PROGRESS, &KvProgressCtrl::Make);
    KvRegisterControlMaker(KV_CONTROL_TAB, &KvTabCtrl::Make);
    KvRegisterControlMaker(KV_CONTROL_COMBO_BOX, &KvComboBox::Make);
    // Also creates a KvComboBox, but through a separate maker that sets up its own list
    // controller.
    KvRegisterControlMaker(KV_CONTROL_DROP_DOWN_LIST, &KvComboBox::MakeDropDownList);
    KvRegisterControlMaker(KV_CONTROL_FILENAME, &KvFilenameWnd::Make);
}
