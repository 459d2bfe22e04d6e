/*
 * Paints a dialog's background and then the controls on top of it, and fills in the parameters
 * from which its system window is created.
 */
#include "ui/window/KvControlsWnd.h"

KvControlsWnd::KvControlsWnd()
{
    m_background.SetParentBackground();
}

KvControlsWnd::~KvControlsWnd()
{
    m_background.Reset();
}

bool KvControlsWnd::OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor)
{
    const KvRect area(left, top, right, bottom);
    KvWndDeleteProbe probe(this);
    DrawWindowBackground(m_background, this, buffer, area, 255, nullptr);
    // Painting the background may delete this window, so its controls are not touched after that.
    if (probe.IsDeleted())
        return true;
    // DrawControls gets a copy, so a change it makes to the point does not reach the caller; a
    // null cursor is passed on as null.
    KvPoint at = cursor ? *cursor : KvPoint();
    DrawControls(buffer, left, top, right, bottom, cursor ? &at : nullptr);
    return true;
}

bool CreateControlsWindow(KvControlsWnd* window, const KvWndPtr& parent, const KvString& title,
                          const KvString& className, uint32_t style, int left, int top, int right, int bottom)
{
    SystemWindowParams params;
    params.window = window;
    params.exStyle = KV_WS_EX_NOACTIVATE;
    params.className = className;
    params.title = title;
    params.style = style;
    params.left = left;
    params.top = top;
    params.right = right;
    params.bottom = bottom;
    params.parent = parent;
    params.creationFlag1 = true;
    params.creationFlag2 = true;
    return CreateSystemWindow(params);
}
