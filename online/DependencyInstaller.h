// Optional add-on components that are not installed with the program
// (encoders, filters, the audio codec library), named by a small id. Each
// installed component lives in its own folder under "Plugins" of the
// per-user data folder, and where it went is recorded in the user settings
// under "Dependencies\<key>" as one value named "<key>_v<version>". A
// component comes as a zip package whose address the product definition
// gives; installs take one named lock across threads and processes.
//
// Packages come only over https (the reader checks the certificate and the
// host and never follows a redirect to http), must arrive whole and must
// pass the archive's test pass before anything in the install folder is
// touched. Nothing installed here is run or loaded: the caller decides
// what to do with the file it is given.
#pragma once

#include "core/KvString.h"

class DependencyInstaller
{
public:
    // The cross-process lock of every install.
    static const wchar_t* const LockName; // "Tavrin DS Filter Downloading Lock"
    static const int DefaultLockTimeoutMs = 120000;

    virtual ~DependencyInstaller();

    // This platform's id for a component: 0, 2, 3 and 9 become 13, 15, 14
    // and 16; every other id stays.
    static int MapPlatformDependencyID(int id);

    // The full path of the component's file, installing it first when
    // install is true and it is missing; for the encoders 13, 14 and 15 the
    // bare program name ("lame", "oggenc", "mpcenc"), which is looked up on
    // PATH by whoever runs it. Empty when the component is not there and
    // cannot be installed, and for ids without a key. Without install no
    // lock is taken: the record is read and the file tested.
    static KvString GetInstalledFilename(int id, bool install);

    // The table, each with the id mapped first; empty texts for an id
    // outside it.
    static KvString GetDependencyKey(int id);
    // The key, or with display the translated display name.
    static KvString GetDependencyName(int id, bool display);
    static KvString GetDependencyVersion(int id);
    static KvString GetDependencyFilename(int id);

    // Names derived from the key; all empty for an id without a key.
    // "<key>_v<version>": the record's value name and the package's name.
    static KvString GetDependencyValueName(int id, const wchar_t* version);
    // The install folder: the components root and the key, ending in '/'.
    static KvString GetDependencyFolder(int id);
    // The package: the components root, the value name and ".zip".
    static KvString GetDependencyPackageFile(int id, const wchar_t* version);
    // The record's key path, "Dependencies\<key>", in the user settings.
    static KvString GetDependencyRecordKey(int id);
    // The components root: "Plugins/" in the per-user data folder.
    static KvString GetDependenciesFolder();

    // Downloads the package of the version into its file, checks it, cleans
    // the folder, unpacks the package into it and deletes the package; on
    // success path is the component's file, made 0755. A package that does
    // not arrive whole over https or fails the test pass changes nothing in
    // the folder. The package file is gone afterwards on every path.
    static bool InstallDependency(int id, const KvString& version, const KvString& folder, KvString& path);
    // Deletes everything in the folder except the files kept for the id:
    // "dtsdecoderdll.dll" for 5 to 7, every "3dlut" and "bin" file for 8
    // (letter case ignored); the folder goes too when nothing was kept.
    static void CleanDependencyFolder(int id, const KvString& folder);
    // For id 8: save copies "settings.bin" to "settings_temp.bin" (replacing
    // an older copy); restore copies it back and deletes the copy once that
    // worked. Nothing for other ids.
    static void PreserveDependencySettings(bool save, int id, const KvString& folder);

    // How long an install waits for the lock; tests shorten it. 0 or less
    // restores the default.
    static void SetLockTimeout(int milliseconds);
    static int GetLockTimeout();
};
