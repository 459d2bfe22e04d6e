// The first start of a product version: registers the encoder plug-ins and
// installs the input plug-ins shipped beside the program, notes the first
// install or the upgrade and resets the run counters. The stored "Install
// Version" makes it run once per version.
#pragma once

#include "core/KvStringArray.h"

class CInstallHelper
{
public:
    virtual ~CInstallHelper();

    // Whether the running version differs from the stored one (ignoring
    // case), so that CheckInstall would register.
    bool IsRegistrationDue();
    // True when it registered (the version differed from the stored one).
    // A library that fails to register is logged and stops nothing.
    bool CheckInstall(const KvStringArray& encoderPlugins, const KvStringArray& inputPlugins);
    // "Install - First Install" and, on an upgrade, "File Associations - Set";
    // on a first install the date and the run total.
    void SetFirstInstallProperties(bool upgrade);
    // The runs since this install and the machine's install count; a
    // waiting self-update is forgotten unless keepPending.
    void UpdateRunCounters(bool keepPending);
};
