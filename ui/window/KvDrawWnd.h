// The drawn window: the native window that paints itself, the base of every
// toolkit window with visible content (dialogs, popups, menus, tooltips).
// It never draws on its X window directly. Each paint renders the whole
// client area into one off-screen buffer through OnDraw (the window and its
// windowless controls), then copies the exposed rectangle onto the X window
// in one step, so that nothing flickers. The buffer is kept while painting
// goes on and released 2.5 s after the last paint (timer 5002).
//
// It also renders on request into another window's buffer (messages 34869
// and 34969 with a KvPaintRequest, sent in-process: a transparent child
// shows what lies behind it that way), cross-fades a region (the fade
// helper on timer 5001) and paints the standard skinned backgrounds.
#pragma once

#include "ui/window/KvSystemWnd.h"
#include "ui/window/KvWndFont.h"

#include <cstdint>
#include <memory>

class CGDIBuffer;
class IKvImage;
class VAnimationHelper;

// What a paint request (KV_WM_PAINT_INTO, KV_WM_PAINT_INTO_EX) asks for;
// passed by address as wParam of SendMessage, so it never crosses a
// process.
struct KvPaintRequest
{
    // The rectangle to paint, in the receiver's client coordinates.
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    // Where the copy goes when there is no target image.
    _XDisplay* display = nullptr;
    unsigned long drawable = 0;
    _XGC* gc = nullptr;
    // The image to copy into (not owned); may be null.
    IKvImage* target = nullptr;
    // Where the rectangle's top-left corner lands in the target.
    int32_t destinationX = 0;
    int32_t destinationY = 0;
};

// A child: the child style, or a native window made as one.
bool KvHasChildStyle(KvWnd* window);
// Asks each ancestor of the window in turn, from the parent up, to paint
// rect (the window's client coordinates) into the buffer's image with the
// rectangle's corner at (x, y) of the image; true as soon as one did.
bool KvPaintFromAncestors(KvWnd* window, CGDIBuffer* buffer, const KvRect& rect, const KvPoint& at);

class KvDrawWnd : public KvSystemWnd
{
public:
    KV_DECLARE_WND_CLASS(KvDrawWnd, KvSystemWnd)

    enum
    {
        ReleaseDelayMs = 2500,  // the buffer goes this long after the last paint
    };

    KvDrawWnd();
    // Frees the background cache, the fade helper, the buffer and an owned font.
    ~KvDrawWnd() override;

    // --- added by the drawn window ----------------------------------------------
    // The skin's "Frame" "DialogBack" over rect (rendered once per size into
    // the background cache), or a fill with skin colour 4 without it.
    virtual void PaintDialogBackground(CGDIBuffer* buffer, const KvRect* rect);
    // A child window has its ancestors paint what lies behind rect into the
    // buffer; true when one did. Otherwise, with fallBack, the dialog
    // background; false.
    virtual bool PaintParentBackground(CGDIBuffer* buffer, const KvRect* rect, bool fallBack);
    // The skin item name::subName in the state over rect (the parent's
    // background first when the item has transparency), answering the
    // item's draw. Without a valid item: the parent's background, falling
    // back to the dialog background, answering whether the parent painted.
    virtual bool PaintSkinBackground(CGDIBuffer* buffer, const KvRect* rect, const KvString* name,
                                     const KvString* subName, int state);

    // Renders the client area into the buffer, clipped to rect (empty: all
    // of it), and copies rect to the drawable when one is given (within the
    // blit limit). False when the buffer cannot be made.
    bool PaintWindow(_XDisplay* display, unsigned long drawable, _XGC* gc, const KvRect& rect);
    // The buffer, made on first use (owned by the window).
    CGDIBuffer* GetBuffer();
    // The buffer; null while there is none.
    CGDIBuffer* FindBuffer() const { return m_buffer.get(); }
    // The fade helper, made on first use with timer 5001.
    VAnimationHelper* GetAnimator();
    VAnimationHelper* FindAnimator() const { return m_animator.get(); }
    // The dialog background at the last painted size; null while there is none.
    IKvImage* GetBackgroundCache() const { return m_backgroundCache.get(); }
    // Deletes the buffer and the background cache.
    void FreeBuffers();
    // Whether buffer and cache go 2.5 s after the last paint (the default).
    void SetReleaseWhenIdle(bool release) { m_releaseWhenIdle = release; }
    bool GetReleaseWhenIdle() const { return m_releaseWhenIdle; }

    // --- fonts ----------------------------------------------------------------
    // The window's font (not owned by the caller).
    IKvFont* GetFont() override { return m_font.Get(); }
    // The window's font into the holder, not owned by it.
    virtual void GetFont(KvOwnedPtr<IKvFont>* holder);
    // Deletes the previous font when owned and takes the new one (owned only
    // when asked); with redraw the window is invalidated.
    virtual void SetFont(IKvFont* font, bool redraw, bool owned = false);

    // --- window operations and events ---------------------------------------------
    // In state 2 only: the visual state at the pointer, then PaintWindow.
    void OnPaint(_XDisplay* display, KvNativeId window, _XGC* gc, int left, int top, int right, int bottom) override;
    // The fade helper's ticks, the buffer's release, then the composite's timers.
    intptr_t OnTimer(unsigned id) override;
    // Frees the buffers, then the native window's terminate step.
    void OnTerminate() override;
    // Snapshots the region as it shows now (empty: the client area) and
    // fades it out over what the next paints draw; false when it cannot.
    bool InvalidateAnimated(int durationMs, int left, int top, int right, int bottom) override;
    void StopAnimation() override;
    // Enable changes and paint requests go to the message procedure.
    intptr_t OnMessage(unsigned message, intptr_t wParam, intptr_t lParam) override;
    // KV_WM_ENABLE invalidates the whole window and goes on; the two paint
    // requests are answered here (0 for a null record or no buffer, else 1).
    intptr_t WindowProc(unsigned message, intptr_t wParam, intptr_t lParam) override;

private:
    intptr_t OnPaintRequest(const KvPaintRequest* request);

    KvWndFont m_font;
    std::unique_ptr<CGDIBuffer> m_buffer;
    std::unique_ptr<VAnimationHelper> m_animator;
    std::unique_ptr<IKvImage> m_backgroundCache;
    bool m_releaseWhenIdle = true;
};
