// The process's pool of idle conversion contexts. CDSDFile takes a context
// for PCM output at Open and gives it back at Close; a later file with the
// same channel count, PCM rate and low-pass mode reuses it instead of
// designing new filters. At most three contexts stay idle.
#pragma once

#include "core/KvArray.h"
#include "core/KvThread.h"
#include "plugins/dsd/CConvertToPCMContext.h"

class CConvertToPCMContextPool
{
public:
    typedef CDSDFile::CConvertToPCMContext Context;

    enum
    {
        MaxIdle = 3
    };

    // The one pool of the process, made on first use under a static lock
    // that is let go before the caller takes the pool's own mutex.
    static CConvertToPCMContextPool& GetPool();

    // A context for this shape, owned by the caller until Release: the
    // newest idle one that matches, else a new one. Either way it starts
    // clean, as a new file needs.
    Context* Acquire(int channels, int sampleRate, uint32_t lowPassType);
    // Takes the context back (null is ignored). With more than three idle,
    // the one at index 3 goes, which is the one just released when three
    // were waiting.
    void Release(Context* context);

    int GetIdleCount();
    // Whether the context waits in the pool now.
    bool IsIdle(const Context* context);

    ~CConvertToPCMContextPool();

private:
    CConvertToPCMContextPool() = default;
    CConvertToPCMContextPool(const CConvertToPCMContextPool&) = delete;
    CConvertToPCMContextPool& operator=(const CConvertToPCMContextPool&) = delete;

    KvMutex m_mutex;
    // Oldest first.
    KvPointerArray<Context> m_idle;
};
