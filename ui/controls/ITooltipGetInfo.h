// What a tooltip shows: the provider the tooltip window asks, at the point
// under the pointer, for a key (what lies there), the text and image, the
// delay, the anchor and the last word on the window's rectangle. The base
// class is the plain-text provider every control tooltip uses; report
// controls and menus derive their own.
//
// GetInfo runs on the UI thread. A provider that needs time sets fetchLater
// and gets FetchInfo called on a worker thread: FetchInfo must not touch UI
// state, and fills only what it is given. UI thread otherwise.
#pragma once

#include "core/KvRect.h"
#include "core/KvString.h"

#include <cstdint>
#include <memory>
#include <vector>

class IKvImage;
class KvTooltipWnd;

// Identifies what lies under a point: two positions with equal keys are the
// same tooltip. The first value may carry a pointer (a report item).
struct KvTooltipKey
{
    intptr_t item = 0;
    intptr_t column = -1;
    intptr_t key3 = -1;
    intptr_t key4 = 0;

    KvTooltipKey() = default;
    KvTooltipKey(intptr_t a, intptr_t b, intptr_t c, intptr_t d) : item(a), column(b), key3(c), key4(d) {}
    bool operator==(const KvTooltipKey& o) const
    {
        return item == o.item && column == o.column && key3 == o.key3 && key4 == o.key4;
    }
    bool operator!=(const KvTooltipKey& o) const { return !(*this == o); }
};

class ITooltipGetInfo
{
public:
    enum
    {
        PinOffset = 6,  // a pinned tooltip's corner lies this far above and left of the pin
    };

    ITooltipGetInfo() = default;
    // Tooltip windows still using this provider forget it (a fetch on their
    // worker is waited for first).
    virtual ~ITooltipGetInfo();

    ITooltipGetInfo(const ITooltipGetInfo&) = delete;
    ITooltipGetInfo& operator=(const ITooltipGetInfo&) = delete;

    // (0, -1, -1, the case-sensitive hash of text).
    virtual KvTooltipKey GetKey(const KvPoint& screen);
    // Fills text (and optionally image, owned by the tooltip afterwards) at
    // once, or sets fetchLater to have FetchInfo fill them on the worker;
    // whether there is something to show. Here: the text, true.
    virtual bool GetInfo(const KvTooltipKey& key, KvString* text, std::unique_ptr<IKvImage>* image, bool* fetchLater);
    // On the worker thread, when GetInfo asked for it. Here: true, nothing filled.
    virtual bool FetchInfo(const KvTooltipKey& key, KvString* text, std::unique_ptr<IKvImage>* image);
    // The show delay in ms; below 1 the window's default. Here: -1.
    virtual int GetDelay(const KvTooltipKey& key);
    // The last chance to move the window rectangle (screen). Here: with a pin
    // point the size is kept and the top-left corner goes to the pin point
    // minus PinOffset.
    virtual void AdjustRect(const KvTooltipKey& key, KvRect* rect);
    // The screen rectangle the tooltip belongs to. Here: (x - 5, y - 10,
    // x + 5, y + 20) around the point.
    virtual KvRect GetAnchorRect(const KvTooltipKey& key, const KvPoint& screen);
    // Whether the frame's margins go around the content. Here: useFrame.
    virtual bool UsesFrame();

    // Every tooltip window that has this provider current forgets it. A
    // derived provider whose FetchInfo reads its own members calls this
    // first in its destructor, so no fetch runs on a half-destroyed object.
    void DetachFromTooltips();

    KvString text;
    bool useFrame = true;
    int32_t pinX = -1;
    int32_t pinY = -1;

private:
    friend class KvTooltipWnd;
    std::vector<KvTooltipWnd*> m_users;  // not owned; UI thread
};
