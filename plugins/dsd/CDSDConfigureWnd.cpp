#include "plugins/dsd/CDSDConfigureWnd.h"

void ShowDSDConfigureWnd() {}
