/*
 * Opens the display's input method on first demand and keeps a map from window to context, in
 * which null marks a failed attempt. GetContext fills the map; ForgetWindow and Release destroy
 * the contexts they remove, while OnDestroyed only drops the pointers.
 */
#include "ui/window/KvInputMethod.h"

#include <X11/Xlib.h>

_XIC* KvInputMethod::GetContext(_XDisplay* display, unsigned long window)
{
    if (!display || !window)
        return nullptr;
    // The method and its contexts belong to one display, so a different display closes them all
    // first.
    if (display != m_display)
    {
        Release();
        m_display = display;
    }
    // One attempt only, so a failed open is not repeated for every key. Release allows another.
    if (!m_im && !m_tried)
    {
        m_tried = true;
        if (XSupportsLocale() && XSetLocaleModifiers(""))
            m_im = XOpenIM(display, nullptr, nullptr, nullptr);
        if (m_im)
        {
            // An input method server that goes away takes its contexts along.
            XIMCallback destroyed;
            destroyed.client_data = reinterpret_cast<XPointer>(this);
            destroyed.callback = reinterpret_cast<XIMProc>(&KvInputMethod::OnDestroyed);
            XSetIMValues(m_im, XNDestroyCallback, &destroyed, nullptr);
        }
    }
    if (!m_im)
        return nullptr;
    auto it = m_contexts.find(window);
    if (it != m_contexts.end())
        return it->second;
    XIC ic = XCreateIC(m_im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, Window(window),
                       XNFocusWindow, Window(window), nullptr);
    if (ic)
        XSetICFocus(ic);
    // A window whose context failed is not asked again.
    m_contexts[window] = ic;
    return ic;
}

void KvInputMethod::ForgetWindow(unsigned long window)
{
    auto it = m_contexts.find(window);
    if (it == m_contexts.end())
        return;
    if (it->second && m_im)
        XDestroyIC(it->second);
    m_contexts.erase(it);
}

void KvInputMethod::Release()
{
    if (m_im)
    {
        // Contexts go before the method they were created from; null entries hold nothing to
        // destroy.
        for (auto& entry : m_contexts)
        {
            if (entry.second)
                XDestroyIC(entry.second);
        }
        XCloseIM(m_im);
    }
    m_contexts.clear();
    m_im = nullptr;
    m_tried = false;
    m_display = nullptr;
}

void KvInputMethod::OnDestroyed(_XIM* /*im*/, char* self, char* /*data*/)
{
    auto* method = reinterpret_cast<KvInputMethod*>(self);
    // Its contexts are gone with it; nothing may destroy them again.
    method->m_contexts.clear();
    // m_tried stays set, so GetContext answers null until Release or a change of display.
    method->m_im = nullptr;
}
