/*
 * Counts the running workers, then walks the list once, starting pending ones until the limit is
 * reached.
 */
#include "downloader/QuorvanDownloadStartRule.h"

#include "core/KvThread.h"

int KvStartPendingWorkers(const std::vector<KvThread*>& inListOrder, int maximum,
                          const std::function<void(size_t)>& beforeStart)
{
    const int limit = maximum > 0 ? maximum : 1;
    // Counted over the whole list first, as a running worker may stand behind pending ones.
    int running = 0;
    for (KvThread* worker : inListOrder)
        if (worker && worker->IsRunning())
            ++running;
    for (size_t i = 0; i < inListOrder.size() && running < limit; ++i)
    {
        KvThread* worker = inListOrder[i];
        if (!worker || worker->IsRunning() || worker->GetStartCount() > 0)
            continue;
        if (beforeStart)
            beforeStart(i);
        // A start that returns false takes no slot, so the next worker gets its chance.
        if (worker->Start(0, false))
            ++running;
    }
    return running;
}
