// The DSD plug-in's application object: a plug-in module with nothing of its
// own. The deliverable defines the one instance.
#pragma once

#include "app/KvApp.h"

class CDSDApp : public KvDllApp
{
public:
    CDSDApp();
    ~CDSDApp() override;
};
