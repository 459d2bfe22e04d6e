// KvDrawWnd: painting through the buffer, its release, paint requests, the
// cross-fade and the font. The skinned backgrounds are in
// KvDrawWndBackground.cpp.
#include "ui/window/KvDrawWnd.h"

#include "core/KvArray.h"
#include "system/IKvImage.h"
#include "ui/window/CGDIBuffer.h"
#include "ui/window/KvUI.h"
#include "ui/window/KvWndFunctions.h"
#include "ui/window/VAnimationHelper.h"

KvDrawWnd::KvDrawWnd() = default;

// The body runs before the native window base is torn down, so the fade helper, which was built
// with a pointer to this window, goes while that base still exists.
KvDrawWnd::~KvDrawWnd()
{
    m_backgroundCache.reset();
    m_animator.reset();
    m_buffer.reset();
    m_font.Set(nullptr, false);
}

// The same buffer serves paint after paint until FreeBuffers drops it. PaintWindow compares this
// pointer after drawing to notice a release that happened meanwhile, so hold it no longer than one
// drawing step.
CGDIBuffer* KvDrawWnd::GetBuffer()
{
    if (!m_buffer)
        m_buffer.reset(new CGDIBuffer());
    return m_buffer.get();
}

VAnimationHelper* KvDrawWnd::GetAnimator()
{
    if (!m_animator)
        m_animator.reset(new VAnimationHelper(this, KV_TIMER_CROSS_FADE));
    return m_animator.get();
}

void KvDrawWnd::FreeBuffers()
{
    m_buffer.reset();
    m_backgroundCache.reset();
}

// ---- painting ----

void KvDrawWnd::OnPaint(_XDisplay* display, KvNativeId window, _XGC* gc, int left, int top, int right, int bottom)
{
    if (GetState() != KV_WND_CREATED)
        return;
    KvPoint cursor = GetCursorPosInWindow(KvWndPtr(this));
    KvWndDeleteProbe probe(this);
    // Updating the visual state can run handlers that delete the window, so the probe is asked
    // before any member is touched again.
    GetEvents()->UpdateVisualState(&cursor);
    if (probe.IsDeleted())
        return;
    // Cleared before the drawing starts, so that an area invalidated by a draw handler is not
    // wiped by this call.
    ClearInvalidRect();
    KvRect exposed(left, top, right, bottom);
    if (IKvUI::CScaler* scaler = KvGetUIScaler())
        exposed = scaler->ScaleRect(exposed);
    PaintWindow(display, window, gc, exposed);
}

// Serves three callers: OnPaint with a real drawable, and OnPaintRequest and InvalidateAnimated
// with drawable 0, which only want the picture left in the buffer. True means the buffer could be
// made, not that something was drawn or copied.
bool KvDrawWnd::PaintWindow(_XDisplay* display, unsigned long drawable, _XGC* gc, const KvRect& rect)
{
    const KvRect client = GetClientRect();
    KvPoint cursor = GetCursorPosInWindow(KvWndPtr(this));
    CGDIBuffer* buffer = GetBuffer();
    // The buffer spans the whole client area even for a small rect; only the clip box narrows the
    // drawing.
    if (!buffer->CreateForRect(client, display, drawable, gc, false, false))
        return false;
    const KvRect paint = rect.IsEmpty() ? client : rect;
    buffer->SetClipBox(&paint);
    KvWndDeleteProbe probe(this);
    const bool drawn = GetEvents()->OnDraw(buffer, client.left, client.top, client.right, client.bottom, &cursor);
    // A handler that deleted the window, or freed the buffer, ends the paint.
    if (probe.IsDeleted() || m_buffer.get() != buffer)
        return true;
    // When OnDraw answers false, the fade and the copy are both skipped and the X window keeps
    // what it shows.
    if (drawn)
    {
        // Fading snapshots go over the fresh content and before the copy, so both reach the screen
        // in one step.
        if (m_animator)
            m_animator->Draw(buffer);
        KvRect copy = paint;
        const KvRect& limit = GetBlitLimit();
        // Four times -1 means no limit; one differing side is enough to switch it on. A paint of
        // (0,0,200,100) with the limit (50,20,300,80) copies (50,20,200,80).
        if (limit.left != -1 || limit.top != -1 || limit.right != -1 || limit.bottom != -1)
            copy.Intersect(copy, limit);
        if (drawable && !copy.IsEmpty())
            buffer->GetImage()->PaintTo(display, drawable, gc, copy.left, copy.top, &copy);
    }
    buffer->SetClipBox(nullptr);
    // Set after each completed paint, so the delay counts from the latest one and steady painting
    // keeps the buffer.
    if (m_releaseWhenIdle)
        SetTimer(KV_TIMER_RELEASE_BUFFER, ReleaseDelayMs);
    return true;
}

intptr_t KvDrawWnd::OnPaintRequest(const KvPaintRequest* request)
{
    if (!request)
        return 0;
    const KvRect rect(request->left, request->top, request->right, request->bottom);
    if (!PaintWindow(nullptr, 0, nullptr, rect) || !m_buffer || !m_buffer->GetImage())
        return 0;
    IKvImage* image = m_buffer->GetImage();
    if (request->target)
    {
        // The background replaces what the target holds there, alpha included.
        const int mode = image->GetDrawMode();
        image->SetDrawMode(KV_IMAGE_DRAW_COPY);
        image->CopyTo(request->target, request->destinationX, request->destinationY, &rect);
        image->SetDrawMode(mode);
    }
    else
    {
        image->PaintTo(request->display, request->drawable, request->gc, request->destinationX,
                       request->destinationY, &rect);
    }
    return 1;
}

// ---- timers, life, messages ----

intptr_t KvDrawWnd::OnTimer(unsigned id)
{
    // The fade helper sees the tick first; an id it does not claim goes on to the release timer
    // and then to the base.
    if (m_animator && m_animator->OnTimer(id))
        return 0;
    if (id == KV_TIMER_RELEASE_BUFFER)
    {
        // Killed at once, so the release happens once per idle period. The flag is read again
        // because SetReleaseWhenIdle may have turned it off since the timer was set.
        KillTimer(KV_TIMER_RELEASE_BUFFER);
        if (m_releaseWhenIdle)
            FreeBuffers();
        return 0;
    }
    return KvSystemWnd::OnTimer(id);
}

void KvDrawWnd::OnTerminate()
{
    FreeBuffers();
    KvSystemWnd::OnTerminate();
}

intptr_t KvDrawWnd::OnMessage(unsigned message, intptr_t wParam, intptr_t lParam)
{
    if (message == KV_WM_ENABLE || message == KV_WM_PAINT_INTO || message == KV_WM_PAINT_INTO_EX)
        return HandleMessage(message, wParam, lParam);
    return KvSystemWnd::OnMessage(message, wParam, lParam);
}

intptr_t KvDrawWnd::WindowProc(unsigned message, intptr_t wParam, intptr_t lParam)
{
    switch (message)
    {
    case KV_WM_ENABLE:
        InvalidateRect(false, nullptr, 0);
        break;
    case KV_WM_PAINT_INTO:
    case KV_WM_PAINT_INTO_EX:
        // The record belongs to the sender and is used only during this call. The answer is what
        // KvPaintFromAncestors tests to decide whether to go on to the next ancestor.
        return OnPaintRequest(reinterpret_cast<const KvPaintRequest*>(wParam));
    default:
        break;
    }
    return KvSystemWnd::WindowProc(message, wParam, lParam);
}

// ---- cross-fade ----

bool KvDrawWnd::InvalidateAnimated(int durationMs, int left, int top, int right, int bottom)
{
    KvRect rect(left, top, right, bottom);
    if (rect.IsEmpty())
        rect = GetClientRect();
    // Call this before changing the content: it renders the present look, including a fade still
    // running, and hands that to the helper. Buffer and helper are separate, so the next paint can
    // reuse the buffer.
    if (!PaintWindow(nullptr, 0, nullptr, rect) || !m_buffer)
        return false;
    return GetAnimator()->AddSnapshot(m_buffer.get(), rect, durationMs);
}

void KvDrawWnd::StopAnimation()
{
    m_animator.reset();
}

// ---- font ----

void KvDrawWnd::GetFont(KvOwnedPtr<IKvFont>* holder)
{
    m_font.Lend(holder);
}

void KvDrawWnd::SetFont(IKvFont* font, bool redraw, bool owned)
{
    m_font.Set(font, owned);
    if (redraw)
        InvalidateRect(false, nullptr, 0);
}
