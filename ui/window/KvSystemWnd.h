// The system window: the native window that creates its own X window from a
// Win32-style description (extended style, class name, title, style,
// rectangle, parent). Creation decides the window manager's hints:
//
// - a child (style 0x40000000) lives inside its parent's X window and gets
//   no hints;
// - a top-level window without a caption (no bit of 0x00C00000) or with the
//   tool-window bit (extended 0x80) is undecorated (_MOTIF_WM_HINTS
//   2,0,0,0,0); without a minimise or maximise box (0x00030000) it also
//   skips the taskbar and the pager;
// - with the tool-window or the transparent bit (extended 0x20) as well it is
//   override-redirect and transient for its X parent; only the tool-window
//   bit makes it a tooltip window;
// - a transparent window selects no input events.
//
// Every top-level window takes WM_DELETE_WINDOW. The window goes through
// states 0 -> 1 -> 2 in creation and 2 -> 3 -> 4 when destroyed (by
// DestroyWindow or by the X server's DestroyNotify, whichever comes first).
#pragma once

#include "ui/window/KvMessageWnd.h"

class KvSystemWnd;

// Style bits creation reads.
enum : uint32_t
{
    KV_WS_CAPTION = 0x00C00000,
    KV_WS_MINMAX_BOX = 0x00030000,
    KV_WS_CLIPCHILDREN = 0x02000000,
    KV_WS_EX_TRANSPARENT = 0x00000020,
    KV_WS_EX_TOOLWINDOW = 0x00000080,
    KV_WS_EX_CONTROLPARENT = 0x00010000,
    KV_WS_EX_NOACTIVATE = 0x08000000,
};

// Cursor ids of SetCursorById.
enum
{
    KV_CURSOR_ARROW = 32512,
    KV_CURSOR_SIZE_NWSE = 32642,
    KV_CURSOR_SIZE_NESW = 32643,
    KV_CURSOR_SIZE_WE = 32644,
    KV_CURSOR_SIZE_NS = 32645,
    KV_CURSOR_HAND = 32649,
};

struct SystemWindowParams
{
    KvSystemWnd* window = nullptr;
    uint32_t exStyle = 0;
    KvString className;
    KvString title;
    uint32_t style = 0;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    KvWndPtr parent;
    // The X connection the window is made on and keeps for its X calls and
    // painting; null: the UI service's. Its events arrive there, so the
    // thread that reads that connection runs the window.
    _XDisplay* display = nullptr;
    // Two creation flags some callers set (the controls dialog sets both);
    // creation does not read them.
    bool creationFlag1 = false;
    bool creationFlag2 = false;
};

// Creates the X window of the description; false at once when the window
// exists already, else whether it is a window afterwards.
bool CreateSystemWindow(const SystemWindowParams& params);
// A visible child without activation, empty title and rectangle.
bool CreateChildWindow(KvSystemWnd* window, const KvWndPtr& parent, const KvString& className);
// A child that holds further windows (clip children, control parent).
bool CreateContainerWindow(KvSystemWnd* window, const KvWndPtr& parent, const KvString& className, bool visible);

class KvSystemWnd : public KvMessageWnd
{
public:
    KV_DECLARE_WND_CLASS(KvSystemWnd, KvMessageWnd)

    // The six X cursors of the cursor font.
    enum
    {
        CursorHand,
        CursorArrow,
        CursorSizeWE,
        CursorSizeNS,
        CursorSizeNWSE,
        CursorSizeNESW,
        CursorCount,
    };

    // The cursors are made when SetCursorById first needs them.
    KvSystemWnd();
    // Destroys an X window that is still there, frees the cursors.
    ~KvSystemWnd() override;

    // Defines the window's cursor for the id; an unknown id (or a cursor the
    // server did not make) gives the parent's cursor.
    void SetCursorById(int id);
    // The X cursor-font shape behind an id; -1 for none.
    static int GetCursorShape(int id);

    // --- window operations ----------------------------------------------------
    // States 1, OnInitialize, 2.
    bool OnCreate() override;
    // The X window is gone: the terminate step (once), then the id is let go.
    intptr_t OnDestroy() override;
    bool DestroyWindow() override;
    // Runs a layout pass that the move left pending.
    bool SetWindowPos(int left, int top, int right, int bottom, int flags, KvWndPtr* insertAfter) override;
    // The cursor of GetCursor at the pointer; false when it names none.
    bool UpdateCursor() override;
    intptr_t OnChangeClipboardChain(KvWndPtr* removed, KvWndPtr* next) override;
    // Called after DestroyWindow destroyed the X window; nothing here.
    virtual void OnNativeWindowDestroyed() {}

    void SetNextClipboardViewer(const KvWndPtr& next) { m_nextViewer = next; }
    const KvWndPtr& GetNextClipboardViewer() const { return m_nextViewer; }
    // The X cursor made for the index; 0 until SetCursorById has needed it.
    unsigned long GetXCursor(int index) const { return index >= 0 && index < CursorCount ? m_cursors[index] : 0; }

private:
    friend bool CreateSystemWindow(const SystemWindowParams& params);
    // Steps after the X window exists (hints, events, protocols, states).
    bool FinishCreation(const SystemWindowParams& params, unsigned long xParent);
    // The terminate step when the window is created.
    void Terminate();

    unsigned long m_cursors[CursorCount] = {};
    KvWndPtr m_nextViewer;
};
