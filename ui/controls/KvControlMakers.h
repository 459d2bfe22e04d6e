// The controls module's part of the composite window's factory operations:
// the makers of the kinds this module defines. Every deliverable that
// compiles the toolkit in calls it once at start, before a window is made
// (the tool library does it beside its skin services).
#pragma once

void KvRegisterControlMakers();
