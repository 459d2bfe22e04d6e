// The start-up of the message-box service in a deliverable with the toolkit:
// the tool library's service 11 factory (set in the tool library itself),
// the message-box forwarders of system/KvSharedTools.h and the file
// loader's wait window. Each deliverable calls KvRegisterMenuServices once
// at load; the hooks reach the service only through IKvMessageBoxHelper, so
// that in a plug-in the helper may belong to the tool library.
#pragma once

class KvMessageBoxHelper;

// Merges the message-box hooks into the tool service hooks (what is there
// stays) and installs the file loader's wait-window factory.
void KvRegisterMenuServices();

// The service factory of the tool library's slot 11.
void* KvCreateMessageBoxService();
void KvDestroyMessageBoxService(void* service);
