#include "ui/controls/KvControlMakers.h"

#include "ui/controls/KvSlider.h"
#include "ui/window/KvControlFactory.h"

void KvRegisterControlMakers()
{
    KvSetControlMaker(KV_CONTROL_SLIDER, &KvMakeSlider);
}
