// The DSD input plug-in's application object and its four exports.
#include "plugins/common/KvPluginDialogs.h"
#include "plugins/common/KvPluginExports.h"
#include "plugins/dsd/CDSDApp.h"
#include "plugins/dsd/CDSDFileInfo.h"
#include "plugins/dsd/CDSDInputSource.h"

KV_INPUT_PLUGIN_EXPORTS(CDSDApp, CDSDInputSource, CDSDFileInfo, KvStartPluginUI)
