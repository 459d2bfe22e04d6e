#include "ui/window/KvMenuGlobalState.h"

KvMenuGlobalState& GetMenuGlobalState()
{
    // The first call creates it; a function-local static is made once even
    // when threads race to it.
    static KvMenuGlobalState* state = new KvMenuGlobalState();
    return *state;
}

namespace {
// Built before main, so a worker registering a probe never races the first
// UI-thread use.
struct MenuGlobalStateInit
{
    MenuGlobalStateInit() { GetMenuGlobalState(); }
} g_menuGlobalStateInit;
}  // namespace
