// The makers of the report module for the composite window's factory
// operations (ui/window/KvControlFactory.h): with them AddListManageWnd
// makes list-management windows. The tool library calls it once at start,
// on the UI thread, beside the other modules' makers; a program whose
// dialogs hold such windows does the same.
#pragma once

void KvRegisterReportControls();
