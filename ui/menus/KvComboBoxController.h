// The item controllers of the combo box. A combo box keeps neither its
// items nor its selection: it hands them, and the drop-down, to a
// KvComboBoxController. KvComboBoxPopupMenuController shows the drop-down
// as a popup menu holding one window (a KvMenuPopupWindow); which window,
// how big and what happens when it closes is left to a subclass through
// the popup window's hooks.
//
// A selection is a list of texts; a selected text need not be an item.
// Item texts and item values are parallel lists of one length. UI thread.
#pragma once

#include "core/KvStringArray.h"
#include "ui/menus/KvMenuManager.h"
#include "ui/window/KvWndTypes.h"

class KvComboBox;

class KvComboBoxController
{
public:
    virtual ~KvComboBoxController() {}

    // Every default holds nothing and shows nothing.
    virtual void GetSelection(KvStringArray& selection);
    virtual void GetItemTexts(KvStringArray& texts);
    virtual void GetItemValues(KvStringArray& values);
    // Null arguments are left as they are.
    virtual bool SetSelection(const KvStringArray* selection, const KvStringArray* texts, const KvStringArray* values);
    virtual bool AddItem(const KvString& text, const KvString& value);
    // Runs the drop-down against the screen rectangle and returns when it
    // ended. *ownerGone set: the combo box may be gone, touch nothing.
    virtual bool ShowDropDown(int key, int left, int top, int right, int bottom, bool* ownerGone);
    virtual bool CloseDropDown();
    // The combo box's own ideal size (not the drop-down's) [{-1, -1}].
    virtual KvSize GetIdealSize(const KvSizeRequest* request);
    virtual bool UsePlainTextFormat();
    virtual bool OnMouseWheel(int delta);
    virtual bool HasFocus();
};

class KvComboBoxPopupMenuController : public KvComboBoxController, public KvMenuPopupWindow
{
public:
    explicit KvComboBoxPopupMenuController(KvComboBox* combo);
    ~KvComboBoxPopupMenuController() override;

    // The popup with the combo box as its owner; a press outside ends it at once.
    bool ShowDropDown(int key, int left, int top, int right, int bottom, bool* ownerGone) override;
    // Ends the running popup; false when none runs.
    bool CloseDropDown() override;
    // The focus is on the hosted window or inside it.
    bool HasFocus() override;

    // The popup's size hook, apart from the controller's GetIdealSize.
    KvSize GetIdealSize() override { return GetChildSize(); }
    using KvComboBoxController::GetIdealSize;

    // Ends the running popup's menu from inside it (a key or a click of
    // the hosted window); without commit the popup discards its changes.
    bool EndRunningPopup(bool commit);

    KvComboBox* GetComboBox() const { return combo; }
    bool IsPopupRunning() const { return m_running != nullptr; }

    // --- the popup window's hooks under their controller names ------------------------
    KvWndPtr CreateWindow(const KvWndPtr& parent) override { return CreateChildWindow(parent); }
    void OnShown() override { OnChildShown(); }
    void OnHiding() override { CommitChild(); }
    void OnClosed() override { DestroyChildWindow(); }
    virtual KvWndPtr CreateChildWindow(const KvWndPtr& parent) = 0;
    virtual KvSize GetChildSize() = 0;
    virtual void OnChildShown() = 0;
    virtual void CommitChild() = 0;
    virtual void DestroyChildWindow() = 0;

protected:
    // For the most derived destructor, while its hooks still work: a
    // running popup ends without commit, and its manager is left to the
    // call that runs its loop, which frees it once the loop has returned.
    void AbandonPopup();

    KvComboBox* combo;  // not owned

private:
    struct RunningPopup
    {
        bool abandoned = false;
        KvMenuManager* manager = nullptr;  // handed over by AbandonPopup
    };
    RunningPopup* m_running = nullptr;  // on the stack of ShowDropDown
};
