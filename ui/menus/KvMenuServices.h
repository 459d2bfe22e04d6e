// What the menus module puts into a deliverable with the toolkit when it is
// put together: the tooltip window behind every windowless control's
// tooltip, the factory of the tool library's message-box service
// (GetMessageBoxHelper, set in the tool library itself), the message-box forwarders of system/KvSharedTools.h, the file
// loader's wait window and the translation service's two popups. Each deliverable calls KvInstallMenuServices once at
// load; the message-box hooks reach the service only through
// IKvMessageBoxHelper, so that in a plug-in the helper may belong to the tool
// library.
#pragma once

class IKvTooltipWindow;
class KvMessageBoxHelper;
class KvTooltipHelper;
class KvWnd;

// Installs the control tooltips' window factory, merges the message-box
// hooks into the tool service hooks (what is there stays), installs the
// file loader's wait-window factory, the maker of the composites' options
// tree (KV_CONTROL_OPTIONS_REPORT) and the translation popups' factories
// (KvToolsFactories); called once at start, on the UI thread,
// before any control shows a tooltip.
void KvInstallMenuServices();

// The tooltip factory itself: a tooltip window for the control with the
// helper's text, delay and pin point, the control its owner.
IKvTooltipWindow* KvCreateControlTooltipWindow(KvWnd* control, const KvTooltipHelper& helper);

// The factory of the tool library's message-box service (GetMessageBoxHelper).
void* KvCreateMessageBoxService();
void KvDestroyMessageBoxService(void* service);
