/*
 * Defines an empty constructor and destructor; KvDllApp does the rest.
 */
#include "plugins/wave/CWAVApp.h"

CWAVApp::CWAVApp() {}

CWAVApp::~CWAVApp() {}
