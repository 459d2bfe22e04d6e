// A tool library that hands out whatever tools object the test process put
// in before loading it: tests that need one service of their own (a
// message-box service that records its choosers) stand it in here.
#include "core/KvTypes.h"

namespace {
void* g_tools = nullptr;
}

extern "C" {

KV_EXPORT void KvTestSetStandInTools(void* tools)
{
    g_tools = tools;
}

KV_EXPORT void* GetKvToolsDLL(int /*version*/)
{
    return g_tools;
}

}  // extern "C"
