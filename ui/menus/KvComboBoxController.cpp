/*
 * Supplies the do-nothing defaults of an item controller and runs a drop-down as a popup menu
 * whose nested loop may outlast the controller. ShowDropDown keeps a record on its own stack and
 * points m_running at it, so a non-null m_running means a popup is in progress. If the controller
 * is destroyed during that loop, the record is marked abandoned and receives the menu manager.
 * ShowDropDown then works from its stack alone, frees the manager and reports the owner as gone.
 */
#include "ui/menus/KvComboBoxController.h"

#include "ui/menus/KvComboBox.h"
#include "ui/window/KvWndFunctions.h"
#include "ui/window/KvWndTools.h"

// --- the interface's defaults ---------------------------------------------------------------

void KvComboBoxController::GetSelection(KvStringArray& selection)
{
    selection.RemoveAll();
}

void KvComboBoxController::GetItemTexts(KvStringArray& texts)
{
    texts.RemoveAll();
}

void KvComboBoxController::GetItemValues(KvStringArray& values)
{
    values.RemoveAll();
}

bool KvComboBoxController::SetSelection(const KvStringArray*, const KvStringArray*, const KvStringArray*)
{
    return false;
}

bool KvComboBoxController::AddItem(const KvString&, const KvString&)
{
    return false;
}

bool KvComboBoxController::ShowDropDown(int, int, int, int, int, bool*)
{
    return false;
}

bool KvComboBoxController::CloseDropDown()
{
    return false;
}

KvSize KvComboBoxController::GetIdealSize(const KvSizeRequest*)
{
    return KvSize(-1, -1);
}

bool KvComboBoxController::UsePlainTextFormat()
{
    return false;
}

bool KvComboBoxController::OnMouseWheel(int)
{
    return false;
}

bool KvComboBoxController::HasFocus()
{
    return false;
}

// --- the popup menu controller ---------------------------------------------------------------

KvComboBoxPopupMenuController::KvComboBoxPopupMenuController(KvComboBox* comboBox) : combo(comboBox) {}

KvComboBoxPopupMenuController::~KvComboBoxPopupMenuController()
{
    // A subclass that forgot AbandonPopup: at least the manager must not
    // go while its loop runs.
    if (m_running)
    {
        m_running->abandoned = true;
        m_running->manager = ownedManager;
        ownedManager = nullptr;
    }
}

void KvComboBoxPopupMenuController::AbandonPopup()
{
    if (!m_running)
        return;
    // Cleared before EndMenu, so that the popup closes without committing.
    notifyHiding = false;
    if (ownedManager)
        ownedManager->EndMenu(false);
    m_running->abandoned = true;
    m_running->manager = ownedManager;
    ownedManager = nullptr;
    // With m_running null, the destructor that follows finds nothing left to hand over.
    m_running = nullptr;
}

bool KvComboBoxPopupMenuController::ShowDropDown(int key, int left, int top, int right, int bottom, bool* ownerGone)
{
    if (ownerGone)
        *ownerGone = false;
    // m_running can track one stack record at a time, so a second call during a popup is refused,
    // with *ownerGone left false.
    if (m_running)
        return false;
    RunningPopup running;
    m_running = &running;
    // A copy on this stack: the combo box may go during the loop.
    const KvWndPtr owner(combo);
    bool gone = false;
    const bool ended = TrackPopup(owner, key, left, top, right, bottom, -1, &gone);
    // The local record must be tested before any member is touched, m_running included.
    if (running.abandoned)
    {
        // This controller is gone; only the stack is left to clean up.
        delete running.manager;
        if (ownerGone)
            *ownerGone = true;
        return false;
    }
    m_running = nullptr;
    if (ownerGone)
        *ownerGone = gone;
    return ended;
}

bool KvComboBoxPopupMenuController::EndRunningPopup(bool commit)
{
    if (!ownedManager)
        return false;
    // A true commit leaves notifyHiding as it stands instead of setting it.
    if (!commit)
        notifyHiding = false;
    ownedManager->EndMenu(false);
    return true;
}

bool KvComboBoxPopupMenuController::CloseDropDown()
{
    return EndMenu();
}

bool KvComboBoxPopupMenuController::HasFocus()
{
    if (!window.IsValid())
        return false;
    const KvWndPtr focus = GetFocusWindow(false);
    return focus.IsValid() && IsSelfOrAncestor(window, focus);
}
