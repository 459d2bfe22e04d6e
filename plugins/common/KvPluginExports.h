// What a plug-in's exported Attach and Detach do, kept here so that each
// deliverable's export file stays a few forwarding lines:
//
//   namespace { CMyApp g_app; }   // the plug-in's one application object
//   KV_PLUGIN_EXPORT int Attach(int host) { return KvPluginAttach(host); }
//   KV_PLUGIN_EXPORT int Detach() { return KvPluginDetach(); }
//   KV_PLUGIN_EXPORT IKvAudioInput* GetInputSource(IKvAudioInputOwner* owner) { ... }
//   KV_PLUGIN_EXPORT int GetFileInfo(IKvAudioInputOwner* owner, IKvAudioFileInfo** out) { ... }
//
// cmake/KvInputPlugin.cmake builds such a file into a plug-in that exports
// only these four names.
#pragma once

#include "core/KvTypes.h"

#define KV_PLUGIN_EXPORT extern "C" KV_EXPORT

// The current application's attach count with (host, attach); 0 when the
// module has no application object or its start-up failed.
int KvPluginAttach(int host);
// The current application's attach count with detach; 0 without one.
int KvPluginDetach();
