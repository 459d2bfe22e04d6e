/*
 * Keeps the process-wide tooltip hooks and opens, feeds and deletes one control's tooltip window.
 */
#include "ui/window/KvTooltipHelper.h"

namespace {
KvTooltipWindowFactory g_factory = nullptr;
KvTooltipHideAll g_hideAll = nullptr;
}  // namespace

void KvSetTooltipHideAll(KvTooltipHideAll hideAll)
{
    g_hideAll = hideAll;
}

void KvHideAllTooltips()
{
    if (g_hideAll)
        g_hideAll();
}

void KvSetTooltipWindowFactory(KvTooltipWindowFactory factory)
{
    g_factory = factory;
}

KvTooltipWindowFactory KvGetTooltipWindowFactory()
{
    return g_factory;
}

KvTooltipHelper::~KvTooltipHelper()
{
    Hide();
}

void KvTooltipHelper::SetText(const KvString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    if (m_window)
        m_window->SetText(m_text);
}

void KvTooltipHelper::Track(KvWnd* control, const KvPoint& point)
{
    // When the factory returns null, m_window stays null and the next Track call tries again.
    if (!m_window && !m_text.IsEmpty() && g_factory)
        m_window = g_factory(control, *this);
    if (m_window)
        m_window->Track(point);
}

void KvTooltipHelper::Hide()
{
    // Cleared before the delete, so code reached from the window's destructor sees no open tooltip
    // and cannot delete it twice.
    IKvTooltipWindow* window = m_window;
    m_window = nullptr;
    delete window;
}
