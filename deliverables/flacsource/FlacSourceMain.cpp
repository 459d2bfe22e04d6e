// The FLAC input plug-in's application object and its four exports.
#include "plugins/common/KvPluginDialogs.h"
#include "plugins/common/KvPluginExports.h"
#include "plugins/flac/CFileInfo.h"
#include "plugins/flac/CFlacDecoder.h"
#include "plugins/flac/CInFlacApp.h"

KV_INPUT_PLUGIN_EXPORTS(flacsource::CInFlacApp, flacsource::CFlacDecoder, flacsource::CFileInfo, KvStartPluginUI)
