// The process-wide state that windows and menus share: the recursive lock of
// every window's delete-probe list and the hover anchor, and what the menu
// managers share (the live managers, the current one, the pointer position a
// menu window saw last, the open root menu window).
#pragma once

#include "core/KvRect.h"
#include "core/KvStringArray.h"
#include "core/KvThread.h"
#include "ui/window/KvWndPtr.h"

class KvMenuManager;

struct KvMenuGlobalState
{
    // Guards every window's delete-probe list, from any thread. Whoever holds
    // it never calls out of the window code: delete notifications only set
    // flags.
    KvMutex probeLock;
    // Screen point of the last hover action or left press; a move to this
    // point starts no new hover. UI thread only, no lock.
    KvPoint hoverAnchor{-1, -1};

    // The menus' own lock (recursive, as the first).
    KvMutex menuLock;
    // Menu managers alive now; a new one's level is the count after it.
    int liveManagers = 0;
    // The manager whose timers act: the latest made that is still alive.
    KvMenuManager* currentManager = nullptr;
    // The pointer position a menu window handled last (screen); a move that
    // reports the same point again changes no hot item.
    KvPoint lastPointer{-1, -1};
    // Values chosen recently from menus that keep such a list.
    KvStringArray recentValues;
    // The root menu window while it is shown.
    KvWndPtr openRootMenu;
};

// Created on first use and never freed: windows may still be deleted while
// statics go away at exit.
KvMenuGlobalState& GetMenuGlobalState();
