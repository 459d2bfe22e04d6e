// Registration of a library that registers itself: the library is loaded by
// its full path, with its own folder as the working directory while its
// "DllRegisterServer" (or "DllUnregisterServer") export runs, so that it
// finds the files beside it; the caller's working directory is back in
// every case.
#pragma once

// True when the library loaded, has the export and the export answered 0 or
// more. The library is unloaded again before the call returns.
bool RegisterServerLibrary(const wchar_t* path, bool registerIt);
