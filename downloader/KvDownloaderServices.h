// The start-up every downloader process runs before its first check: the
// loader behind the file seams, the product definition (it names the
// per-user data folder) and the tool library's log manager (so that the
// workers' lines reach "Log.txt" as the "Debug" settings say), the UITS file
// access through the input plug-ins, the UITS signing key and key id (given,
// or the ones saved in the machine settings), and the registrations of the
// install tree's plug-ins that are still missing.
#pragma once

#include "core/KvString.h"

struct KvDownloaderServicesOptions
{
    // A PKCS#8 DER private key; empty leaves the stored key as it is.
    KvString uitsKeyFile;
    // 40 hexadecimal digits; empty leaves the key id as it is.
    KvString uitsKeyId;
    // Turns the log file on for every log type, as the program does at
    // start (the "Debug" settings keep it); otherwise those settings decide.
    bool logEverything = false;
    // Registers the install tree's plug-ins that no registration names yet.
    // The program leaves that to its install bookkeeping, which runs once
    // per product version.
    bool registerPlugins = true;
    // Keeps the key and key id given above in the machine settings, where
    // later starts without them find them. The key is stored enciphered as
    // it is held in memory; the settings file is the user's alone.
    bool saveKey = false;
};

// False, with the reason in problem, when the key file cannot be read, the
// key id is not 40 hexadecimal digits or the key cannot be saved; the other
// services are started in every case.
bool KvStartDownloaderServices(const KvDownloaderServicesOptions& options, KvString* problem = nullptr);

// Registers each plug-in library of the install folder's "Plugins" that no
// registration names yet: the encoder plug-in through its own
// "DllRegisterServer", input plug-ins through the installer. The number of
// libraries registered now.
int KvRegisterInstalledPlugins();
