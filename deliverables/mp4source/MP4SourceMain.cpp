// The MP4 input plug-in's application object and its four exports; it has no
// settings dialog.
#include "plugins/common/KvPluginExports.h"
#include "plugins/mp4/CMP4App.h"
#include "plugins/mp4/CMP4FileInfo.h"
#include "plugins/mp4/CMP4InputSource.h"

KV_INPUT_PLUGIN_EXPORTS(CMP4App, CMP4InputSource, CMP4FileInfo, KvNoPluginUI)
