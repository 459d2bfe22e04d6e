// The MP4 plug-in's application object: a plug-in module with nothing of
// its own. The deliverable defines the one instance.
#pragma once

#include "app/KvApp.h"

class CMP4App : public KvDllApp
{
public:
    CMP4App();
    ~CMP4App() override;
};
