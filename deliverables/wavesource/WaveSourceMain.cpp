// The WAV/AIFF input plug-in's application object and its four exports.
#include "plugins/common/KvPluginDialogs.h"
#include "plugins/common/KvPluginExports.h"
#include "plugins/wave/CWAVApp.h"
#include "plugins/wave/CWAVFileInfo.h"
#include "plugins/wave/CZWWAVInputSource.h"

KV_INPUT_PLUGIN_EXPORTS(CWAVApp, CZWWAVInputSource, CWAVFileInfo, KvStartPluginUI)
