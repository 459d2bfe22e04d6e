/*
 * Construction and destruction add nothing to what KvDllApp does.
 */
#include "plugins/mp4/CMP4App.h"

CMP4App::CMP4App() {}

CMP4App::~CMP4App() {}
