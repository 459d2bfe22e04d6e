// The event interface of every window and windowless control: input,
// painting, layout, timer and message events, each with its default. A
// default that forwards returns DefaultHandler(), which is 0 unless a class
// overrides it (the native message window does its own default processing
// there). Points are client coordinates unless a name says otherwise.
#pragma once

#include "core/KvString.h"
#include "ui/window/KvWndTypes.h"

#include <cstdint>

union _XEvent;
struct _XDisplay;
struct _XGC;
class CGDIBuffer;
class CLayoutHelper;
class IKvFont;
class IKvImage;
class KvWndPtr;
template <class T> class KvOwnedPtr;

class KvWndEvents
{
public:
    virtual ~KvWndEvents() {}

    // --- default processing and raw messages --------------------------------
    virtual intptr_t DefaultHandler() { return 0; }
    // Before the event loop dispatches an X event; true when handled here
    // (composite windows move the focus with Tab).
    virtual bool PreTranslateMessage(_XEvent* /*event*/) { return false; }
    virtual intptr_t HandleMessage(unsigned /*message*/, intptr_t /*wParam*/, intptr_t /*lParam*/) { return 0; }
    // Sends of native windows and X client messages other than WM_DELETE_WINDOW.
    virtual intptr_t OnMessage(unsigned /*message*/, intptr_t /*wParam*/, intptr_t /*lParam*/) { return 0; }
    // An application message (KV_WM_APP_MESSAGE) no callback handled.
    virtual intptr_t OnAppMessage(intptr_t /*wParam*/, intptr_t /*lParam*/) { return 0; }

    // --- life of a native window --------------------------------------------
    virtual bool OnCreate() { return true; }
    virtual intptr_t OnDestroy() { return DefaultHandler(); }
    // WM_DELETE_WINDOW.
    virtual void OnClose() { DefaultHandler(); }
    // A windowless control's visible flag changed (status 0).
    virtual intptr_t OnShowWindow(bool /*show*/, int /*status*/) { return DefaultHandler(); }
    virtual intptr_t OnTimer(unsigned /*id*/) { return DefaultHandler(); }

    // --- painting and layout ------------------------------------------------
    // X Expose; dropped while the window is frozen.
    virtual void OnPaint(_XDisplay* /*display*/, KvNativeId /*window*/, _XGC* /*gc*/, int /*left*/, int /*top*/,
                         int /*right*/, int /*bottom*/)
    {
    }
    // Draws into the buffer; reads state, never changes it. True when drawn.
    virtual bool OnDraw(CGDIBuffer* /*buffer*/, int /*left*/, int /*top*/, int /*right*/, int /*bottom*/,
                        KvPoint* /*cursor*/)
    {
        return true;
    }
    // Before each paint of a drawn window: the state the paint will show.
    virtual void UpdateVisualState(KvPoint* /*cursor*/) {}
    virtual void OnBeforeLayout() {}
    virtual void OnLayout(CLayoutHelper* /*layout*/) {}
    virtual void OnAfterLayout() {}
    // X ConfigureNotify of a window that is not override-redirect; dropped while frozen.
    virtual void OnSize(int /*type*/, int /*width*/, int /*height*/) {}
    // A native window's size really changed.
    virtual intptr_t OnSizeChanged(int /*type*/, int /*width*/, int /*height*/) { return DefaultHandler(); }
    virtual intptr_t OnGetMinMaxInfo(KvMinMaxInfo* /*info*/) { return DefaultHandler(); }
    // Renders the window's items into a new image held by the holder.
    virtual bool RenderImage(KvOwnedPtr<IKvImage>* /*image*/) { return false; }

    // --- pointer ------------------------------------------------------------
    // Every X MotionNotify; the core passes a changed point on to OnMouseMove.
    virtual intptr_t OnMouseMoveRaw(KvPoint* /*point*/) { return DefaultHandler(); }
    virtual void OnMouseMove(KvPoint* /*point*/) {}
    virtual void OnMouseEnter() {}
    virtual void OnMouseLeave() {}
    virtual intptr_t OnLButtonDown(KvPoint* /*point*/) { return DefaultHandler(); }
    virtual intptr_t OnLButtonUp(KvPoint* /*point*/) { return DefaultHandler(); }
    virtual intptr_t OnMButtonDown(KvPoint* /*point*/) { return DefaultHandler(); }
    virtual intptr_t OnMButtonUp(KvPoint* /*point*/) { return DefaultHandler(); }
    virtual intptr_t OnRButtonDown(KvPoint* /*point*/) { return DefaultHandler(); }
    virtual intptr_t OnRButtonUp(KvPoint* /*point*/) { return DefaultHandler(); }
    virtual intptr_t OnXButtonDown(KvPoint* /*point*/, int /*button*/) { return DefaultHandler(); }
    virtual intptr_t OnXButtonUp(KvPoint* /*point*/, int /*button*/) { return DefaultHandler(); }
    // Click synthesis (buttons KV_BUTTON_LEFT, _MIDDLE, _RIGHT).
    virtual void BeginClick(KvPoint* /*point*/, int /*button*/) {}
    virtual void ResetClicks() {}
    virtual void OnMultiClick(KvPoint* /*point*/, int /*button*/, int /*count*/) {}
    virtual void OnLButtonClick(KvPoint* /*point*/) {}
    virtual void OnLButtonDblClk(KvPoint* /*point*/) {}
    virtual void OnLButtonTripleClk(KvPoint* /*point*/) {}
    virtual void OnMButtonClick(KvPoint* /*point*/) {}
    virtual void OnRButtonClick(KvPoint* /*point*/) {}
    // KV_WHEEL_DELTA steps.
    virtual intptr_t OnMouseWheel(int /*delta*/, KvPoint* /*point*/) { return DefaultHandler(); }
    virtual intptr_t OnMouseHWheel(int /*delta*/, KvPoint* /*point*/) { return DefaultHandler(); }
    // After a right release; the point is in screen coordinates. True when handled.
    virtual bool OnContextMenu(KvWndPtr* /*window*/, KvPoint* /*screenPoint*/) { return false; }
    // The cursor shape over the point; 0 is the default arrow.
    virtual int GetCursor(KvPoint* /*point*/) { return 0; }

    // --- keyboard and focus -------------------------------------------------
    virtual intptr_t OnKeyDown(int /*virtualKey*/, int /*repeat*/, int /*flags*/) { return DefaultHandler(); }
    virtual intptr_t OnKeyUp(int /*virtualKey*/, int /*repeat*/, int /*flags*/) { return DefaultHandler(); }
    virtual intptr_t OnChar(int /*character*/, int /*repeat*/, int /*flags*/) { return DefaultHandler(); }
    virtual void OnSetFocus(KvWndPtr* /*previousFocus*/) {}
    virtual void OnKillFocus(KvWndPtr* /*nextFocus*/) {}
    // A top-level native window got (active) or lost the X input focus; other
    // is the window that has it now when it lost it (maybe empty).
    virtual intptr_t OnActivate(bool /*active*/, KvWndPtr* /*other*/) { return DefaultHandler(); }
    // The window's font; none unless a class has its own (not owned).
    virtual IKvFont* GetFont() { return nullptr; }

    // --- notifications of child windows -------------------------------------
    // The options control tells its parent of a change (code, the option's path).
    virtual intptr_t OnOptionsNotify(int /*code*/, const KvString& /*path*/) { return 0; }

    // --- clipboard ----------------------------------------------------------
    virtual intptr_t OnChangeClipboardChain(KvWndPtr* /*removed*/, KvWndPtr* /*next*/) { return DefaultHandler(); }
};
