// The makers of the controls this module defines, for the composite
// window's factory operations (ui/window/KvControlFactory.h). Every program
// and library that links the toolkit calls it once at start, on the UI
// thread, before the first dialog is made.
#pragma once

void KvInstallControlMakers();
