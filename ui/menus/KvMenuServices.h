// What the menus module puts into the program when the tool library is put
// together: the tooltip window behind every windowless control's tooltip.
#pragma once

class IKvTooltipWindow;
class KvTooltipHelper;
class KvWnd;

// Installs the control tooltips' window factory; called once at start, on
// the UI thread, before any control shows a tooltip.
void KvRegisterMenuServices();

// The factory itself: a tooltip window for the control with the helper's
// text, delay and pin point, the control its owner.
IKvTooltipWindow* KvCreateControlTooltipWindow(KvWnd* control, const KvTooltipHelper& helper);
