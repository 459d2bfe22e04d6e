// The controller every combo box uses: items as pairs of texts, the
// selection as a list of texts, and a KvComboBoxList in the popup. Single
// choice: the list's selected item is taken by a click, Enter or Tab.
// Multiple choice: the list has check boxes and the checked items become
// the selection when the popup closes (Escape discards).
#pragma once

#include "core/KvArray.h"
#include "ui/menus/KvComboBoxController.h"

class KvComboBoxList;

class KvComboBoxListController : public KvComboBoxPopupMenuController
{
public:
    enum
    {
        MaxPopupHeight = 400,
        WidthFactor = 3,        // the popup is at most this many combo widths
        ScrollbarDefault = 16,  // without the skin's scroll-bar item
        WidthExtra = 16,
    };

    struct KvComboBoxListChoice
    {
        KvString text;   // shown and selected
        KvString value;  // the caller's key, empty when none was given
    };

    KvComboBoxListController(KvComboBox* combo, bool multipleChoice);
    ~KvComboBoxListController() override;

    void GetSelection(KvStringArray& selection) override;
    void GetItemTexts(KvStringArray& texts) override;
    void GetItemValues(KvStringArray& values) override;
    // New choices replace all when texts are given; a missing value is empty.
    // With a selection the combo box rewrites its text.
    bool SetSelection(const KvStringArray* selection, const KvStringArray* texts,
                      const KvStringArray* values) override;
    bool AddItem(const KvString& text, const KvString& value) override;
    KvSize GetIdealSize(const KvSizeRequest* request) override;
    bool OnMouseWheel(int delta) override;
    using KvComboBoxPopupMenuController::GetIdealSize;

    KvWndPtr CreateChildWindow(const KvWndPtr& parent) override;
    KvSize GetChildSize() override;
    void OnChildShown() override;
    void CommitChild() override;
    void DestroyChildWindow() override;

    // The minimum content width: four average characters of the combo
    // box's font, or the widest choice in the default font.
    int GetContentWidth();
    // The skin's vertical scroll-bar width, else 16.
    static int GetScrollbarWidth();
    // Field insets and height: {0, 0} without a skin manager.
    KvSize GetComboFieldSize();

    bool IsMultipleChoice() const { return multipleChoice; }
    KvComboBoxList* GetList() const { return list; }
    int GetChoiceCount() const { return choices.GetCount(); }
    // Removes and deletes the choice (the Delete key in a history list).
    void RemoveChoice(int index);

private:
    void DestroyOwnedWindow();

    KvComboBoxList* list = nullptr;  // owned, while the popup shows it
    bool multipleChoice;
    KvStringArray selection;
    KvOwnedPtrArray<KvComboBoxListChoice, false> choices;
};
