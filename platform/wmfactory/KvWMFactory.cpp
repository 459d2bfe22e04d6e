// Stand-in for the maker's media-framework factory library: the loader only
// opens and closes it, so it answers Attach and Detach.
#include "core/KvTypes.h"

#include <atomic>

namespace {
std::atomic<int> g_attachCount{0};
} // namespace

extern "C" {

KV_EXPORT int Attach(int /*host*/)
{
    ++g_attachCount;
    return 1;
}

KV_EXPORT int Detach()
{
    if (g_attachCount.load() > 0)
        --g_attachCount;
    return 1;
}

} // extern "C"
