// A plug-in's settings dialogs run on its own compiled-in copy of the
// toolkit, whose hook tables and control makers are this module's: they are
// filled once, at the first Attach, and point at the tool library's one UI
// service (command manager, window pool, display connection), so that the
// dialog's windows and timers live there beside the host's.
#pragma once

class KvPopupWnd;

// Fills this module's window, graphics, skin and control hooks and registers
// the toolkit modules' makers and menu services (tooltips, message-box hooks
// that reach the tool library's service, the wait window). Once per module;
// later calls do nothing.
void KvStartPluginUI();

// Command 1: the dialog modally on the calling thread without an owner
// window, at the size its content asks for. 0 when it was shown (whatever
// the user pressed), -1 when no display could be opened or the caller is not
// the main thread (which alone runs the modal loop). When it returns, no
// window or timer of the dialog is left in the UI service, so that a host may
// unload the plug-in at once; the dialog object may be shown again.
int KvRunPluginDialog(KvPopupWnd& dialog);
