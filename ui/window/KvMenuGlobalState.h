// The process-wide state that windows and menus share: the recursive lock of
// every window's delete-probe list and the hover anchor. The menus add their
// own members to the same object.
#pragma once

#include "core/KvRect.h"
#include "core/KvThread.h"

struct KvMenuGlobalState
{
    // Guards every window's delete-probe list, from any thread. Whoever holds
    // it never calls out of the window code: delete notifications only set
    // flags.
    KvMutex probeLock;
    // Screen point of the last hover action or left press; a move to this
    // point starts no new hover. UI thread only, no lock.
    KvPoint hoverAnchor{-1, -1};
};

// Created on first use and never freed: windows may still be deleted while
// statics go away at exit.
KvMenuGlobalState& GetMenuGlobalState();
