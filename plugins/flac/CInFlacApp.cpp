/*
 * Empty constructor and destructor: the module's behaviour comes from KvDllApp.
 */
#include "plugins/flac/CInFlacApp.h"

namespace flacsource {

CInFlacApp::CInFlacApp() {}

CInFlacApp::~CInFlacApp() {}

} // namespace flacsource
