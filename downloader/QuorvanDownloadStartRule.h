// The one rule by which both owners of download workers (the download
// window and the headless host) start them: in list order, only workers
// that never ran, while fewer than the limit run. A limit below 1 counts as
// 1, so that downloads never silently stop starting.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

class KvThread;

// Starts the workers (null entries are passed over); beforeStart, when
// given, runs with the index of each worker just before it starts. The
// number running afterwards.
int KvStartPendingWorkers(const std::vector<KvThread*>& inListOrder, int maximum,
                          const std::function<void(size_t)>& beforeStart = nullptr);
