/*
 * Tells the control factory which function builds each control kind of this module, so that code
 * creating a control needs only its kind and not the header of its class.
 */
#include "ui/controls/KvControlMakers.h"

#include "ui/controls/KvButton.h"
#include "ui/controls/KvCheckbox.h"
#include "ui/controls/KvRadio.h"
#include "ui/controls/KvSlider.h"
#include "ui/controls/KvSpinButton.h"
#include "ui/controls/KvStatic.h"
#include "ui/window/KvControlFactory.h"

void KvRegisterControlMakers()
{
    KvSetControlMaker(KV_CONTROL_BUTTON, &KvButton::Make);
    KvSetControlMaker(KV_CONTROL_RADIO, &KvRadio::Make);
    KvSetControlMaker(KV_CONTROL_SPIN_BUTTON, &KvSpinButton::Make);
    KvSetControlMaker(KV_CONTROL_CHECKBOX, &KvCheckbox::Make);
    KvSetControlMaker(KV_CONTROL_STATIC, &KvStatic::Make);
    KvSetControlMaker(KV_CONTROL_SLIDER, &KvMakeSlider);
}
