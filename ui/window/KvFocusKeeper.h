// A scope that gives the focus back: it remembers the focus window when it is
// made (and, given a window, moves the focus there) and hands the focus back
// to the remembered window when it ends, if that is still a window.
#pragma once

#include "ui/window/KvWndPtr.h"

class KvFocusKeeper : public KvWndPtr
{
public:
    KvFocusKeeper();
    explicit KvFocusKeeper(KvWnd* focusNow);
    ~KvFocusKeeper() override;

    KvFocusKeeper(const KvFocusKeeper&) = delete;
    KvFocusKeeper& operator=(const KvFocusKeeper&) = delete;
};
