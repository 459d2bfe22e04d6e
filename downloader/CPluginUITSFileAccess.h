// The UITS functions' file access through the input plug-in registered for
// a file's type: the plug-in host of app/ below, the UITS seam of audioinfo/
// above it, both seen from here. The program installs it at start-up.
#pragma once

#include "audioinfo/CUITSPayload.h"

class KvFilename;

// The registered plug-in of the file's type ("FileType" property first),
// loaded, its file information opened on the file's XMLFN text. A RIFF/IFF
// type with no registered plug-in gets the built-in access. Null on any
// failure. Deleting the result closes the file and frees the plug-in.
IKvUITSFileAccess* KvCreatePluginUITSFileAccess(const KvFilename& file);

// Makes KvCreatePluginUITSFileAccess the UITS functions' file access.
void KvInstallPluginUITSFileAccess();
