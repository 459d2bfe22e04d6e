// The makers of the report module for the composite window's factory
// operations (ui/window/KvControlFactory.h): with them AddListReportCtrl
// makes a list report control and AddListManageWnd a list-management
// window. Every program and library that links the toolkit calls it once
// at start, on the UI thread, beside the controls module's makers.
#pragma once

void KvInstallReportMakers();
