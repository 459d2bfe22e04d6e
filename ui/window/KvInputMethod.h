// The X input method of the event loop: one input method per display (the
// locale's, XMODIFIERS chosen) and one input context per native window that
// gets keys, without preedit or status, so dead keys and compose sequences
// become one character (a dead acute then "e" types "é") and every key's
// text is looked up from its event (Xutf8LookupString). Without an input
// method (the locale has none, or it cannot open) keys are looked up
// without one. UI thread.
#pragma once

#include <map>

struct _XDisplay;
struct _XIM;
struct _XIC;

class KvInputMethod
{
public:
    KvInputMethod() = default;
    ~KvInputMethod() { Release(); }

    KvInputMethod(const KvInputMethod&) = delete;
    KvInputMethod& operator=(const KvInputMethod&) = delete;

    // The context for the window's key events, made (and given the focus)
    // on first use; null without an input method.
    _XIC* GetContext(_XDisplay* display, unsigned long window);
    // The window is gone: its context is destroyed.
    void ForgetWindow(unsigned long window);
    // Closes everything (before the display closes); a later request opens
    // the input method again.
    void Release();

    bool IsOpen() const { return m_im != nullptr; }

private:
    static void OnDestroyed(_XIM* im, char* self, char* data);

    _XDisplay* m_display = nullptr;
    _XIM* m_im = nullptr;
    bool m_tried = false;
    std::map<unsigned long, _XIC*> m_contexts;
};
