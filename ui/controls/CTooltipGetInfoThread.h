// The worker of a tooltip whose provider fetches its content later: it runs
// the provider's FetchInfo into fields of its own and hands them to the UI
// thread with main-thread message 1. The tooltip window takes them there,
// lays them out and shows them, or drops them when the pointer has left.
//
// The worker touches nothing of the window: the key and the provider are
// copied in before it starts, and the text and image are written only by
// the worker until the message is posted. Deleting the thread waits for a
// running fetch without a time-out; a thread asked to stop delivers nothing.
#pragma once

#include "core/KvString.h"
#include "core/KvThread.h"
#include "ui/controls/ITooltipGetInfo.h"

#include <memory>

class IKvImage;
class KvTooltipWnd;

class CTooltipGetInfoThread : public KvThread
{
public:
    enum
    {
        FetchedMessage = 1,  // wParam; lParam: FetchInfo's answer (1 or 0)
    };

    // Starts at once for the window's provider and current key.
    CTooltipGetInfoThread(KvTooltipWnd* window, ITooltipGetInfo* provider, const KvTooltipKey& key);
    // Stops and waits for the fetch, however long it runs.
    ~CTooltipGetInfoThread() override;

    // The fetched content, taken by the window on the UI thread after the message.
    KvString TakeText() { return std::move(m_text); }
    std::unique_ptr<IKvImage> TakeImage() { return std::move(m_image); }

protected:
    int Run() override;
    int OnMainThreadMessage(KvWParam wparam, KvLParam lparam) override;

private:
    KvTooltipWnd* const m_window;         // not owned; UI thread only
    ITooltipGetInfo* const m_provider;    // not owned
    const KvTooltipKey m_key;
    KvString m_text;                      // worker until the post, then UI thread
    std::unique_ptr<IKvImage> m_image;
};
