// The maker of the edit module for the composite window's factory operations
// (ui/window/KvControlFactory.h): with it AddEditCtrl makes edit fields.
// Every program and library that links the toolkit calls it once at start,
// on the UI thread, beside the controls module's makers.
#pragma once

void KvInstallEditMakers();
