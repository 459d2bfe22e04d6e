/*
 * Gives the plug-in's application object an empty constructor and destructor.
 */
#include "plugins/dsd/CDSDApp.h"

CDSDApp::CDSDApp() {}

CDSDApp::~CDSDApp() {}
