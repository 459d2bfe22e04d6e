// Installs one plug-in library: finds its kind from its exports, writes the
// registrations the hosts read (input plug-ins per file extension, DSP
// modules by name) and the list of written keys as uninstall information.
#pragma once

#include "core/KvString.h"
#include "core/KvStringArray.h"

class CInstallWAPlugin
{
public:
    CInstallWAPlugin();
    virtual ~CInstallWAPlugin();

    // The name the DSP and uninstall keys get; the first installation that
    // reports one sets it while it is empty.
    void SetName(const wchar_t* name) { m_name = name ? name : L""; }
    const KvString& GetName() const { return m_name; }
    // Collects "K" + key path per key written; null: each Install uses its own.
    void SetUninstallList(KvStringArray* list) { m_uninstallList = list; }

    // True when the plug-in was installed; false when it cannot be (or is a
    // visualisation module, which is not supported). Messages unless silent.
    bool Install(const wchar_t* path, bool silent);

    // One "Plugins\Input\<extension>" key per extension of the ";"-separated
    // list. An extension that is empty or holds "\" is skipped.
    bool RegisterInputExtensions(const wchar_t* extensions, const wchar_t* pluginDescription,
                                 const wchar_t* fileDescription, const wchar_t* path, int version);

private:
    CInstallWAPlugin(const CInstallWAPlugin&) = delete;
    CInstallWAPlugin& operator=(const CInstallWAPlugin&) = delete;

    void AdoptName(const KvString& name);
    // The name as one key level; the library's file name when it is empty.
    KvString KeyName(const wchar_t* path) const;

    KvString m_name;
    KvStringArray* m_uninstallList;
};

// Install with a fresh installer object.
bool InstallPlugin(const wchar_t* path, bool silent);
