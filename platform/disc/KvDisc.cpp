// Stand-in for the maker's disc library: the downloader burns no discs, so
// this answers only the calls the sibling-library loader makes.
#include "core/KvTypes.h"

#include <atomic>

namespace {
std::atomic<int> g_attachCount{0};
std::atomic<int> g_initialised{0};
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

KV_EXPORT int InitializeDiscDLL()
{
    ++g_initialised;
    return 1;
}

KV_EXPORT int UninitializeDiscDLL()
{
    if (g_initialised.load() > 0)
        --g_initialised;
    return 1;
}

} // extern "C"
