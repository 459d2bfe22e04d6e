// What makes a downloaded file this program's self-update package: a regular
// file (no link) that dpkg-deb reads as a Debian package whose control fields
// name this program's package and the announced version. The check runs
// before a package is recorded and again before it goes to the installer.
#pragma once

#include "core/KvString.h"

// This program's Debian package name: the build's default (CMake variable
// KV_DEBIAN_PACKAGE_NAME), which the program's configuration may replace.
KvString KvGetUpdatePackageName();
KvString KvGetDefaultUpdatePackageName();
// Null or empty goes back to the default.
void KvSetUpdatePackageName(const wchar_t* name);

// True when path names a symbolic link (whatever it points to).
bool KvIsSymbolicLink(const wchar_t* path);

// True when path is an absolute path of a regular file whose "Package" field
// is this program's package name and whose "Version" parses to the version
// of versionText (ParseVersionNumber). The fields come from
// "dpkg-deb -f FILE Package Version", run with an argument vector. On false,
// problem (when given) says why.
bool KvIsUpdatePackage(const wchar_t* path, const wchar_t* versionText, KvString* problem = nullptr);
