// The controls dialog: the drawn window every dialog of the toolkit starts
// from. Its whole content is windowless controls held by the composite
// window; it adds a background (the parent's, by default), its paint order
// (background, then the controls) and a way to create its X window.
// Popups, message boxes and the program's dialogs derive from it.
#pragma once

#include "ui/window/KvDrawWnd.h"
#include "ui/window/KvWndBackground.h"

class KvControlsWnd : public KvDrawWnd
{
public:
    KV_DECLARE_WND_CLASS(KvControlsWnd, KvDrawWnd)

    // The parent's background.
    KvControlsWnd();
    // Releases the background before the drawn window's part goes.
    ~KvControlsWnd() override;

    // The background over the area, then the controls; true even when the
    // background could not be painted.
    bool OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor) override;

    KvWndBackground& GetBackground() { return m_background; }
    const KvWndBackground& GetBackground() const { return m_background; }

private:
    KvWndBackground m_background;
};

// Creates the dialog's X window: no activation, the class name, title,
// style and rectangle, the parent; both trailing creation flags set.
bool CreateControlsWindow(KvControlsWnd* window, const KvWndPtr& parent, const KvString& title,
                          const KvString& className, uint32_t style, int left, int top, int right, int bottom);
