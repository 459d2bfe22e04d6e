// The FLAC plug-in's application object: a plug-in module with nothing of
// its own. The deliverable defines the one instance.
#pragma once

#include "app/KvApp.h"

namespace flacsource {

class CInFlacApp : public KvDllApp
{
public:
    CInFlacApp();
    ~CInFlacApp() override;
};

} // namespace flacsource
