// The WAV/AIFF plug-in's application object: a plug-in module with nothing
// of its own. The deliverable defines the one instance.
#pragma once

#include "app/KvApp.h"

class CWAVApp : public KvDllApp
{
public:
    CWAVApp();
    ~CWAVApp() override;
};
