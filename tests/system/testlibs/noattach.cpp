// A library without Attach and Detach.
#include "core/KvTypes.h"

extern "C" KV_EXPORT int TestValue()
{
    return 42;
}
