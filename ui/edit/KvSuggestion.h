// The suggestion driver of one anchor window (an edit field or a combo box):
// it takes the text typed into the anchor and, through its categories, shows
// matching suggestions in a popup under it. This is the part the edit model
// calls; the popup window, the categories and their searches come with the
// popup, until then the driver only keeps what it was shown.
#pragma once

#include "core/KvRect.h"
#include "core/KvString.h"
#include "ui/window/KvWndPtr.h"

class KvSuggestion
{
public:
    KvSuggestion() = default;
    // The slot order is the class's contract: the destructors, the category
    // factory, the first-row rule, the anchor rectangle and the show rule.
    virtual ~KvSuggestion() = default;
    KvSuggestion(const KvSuggestion&) = delete;
    KvSuggestion& operator=(const KvSuggestion&) = delete;

    // Builds the categories; the base has none.
    virtual void CreateCategories() {}
    virtual bool AutoSelectFirst() { return false; }
    // The anchor's screen rectangle; zero without an anchor.
    virtual KvRect GetAnchorRect();
    virtual bool CanShow(const KvString& /*searchText*/) { return true; }

    // Searches for the text and shows the results under the anchor.
    void Show(const KvString& text, const KvWndPtr& anchorWindow);
    void Close();
    bool IsVisible() const { return false; }
    bool PopupHasFocus() const { return false; }
    // Whether the popup takes the key before the field's dialog does.
    bool WantsKey(int /*virtualKey*/) const { return false; }
    // A key pressed in the anchor; true when the popup took it (moving in
    // its list, choosing, closing).
    bool HandleKey(int /*virtualKey*/) { return false; }
    // The anchor's focus went to the window: the popup closes unless it
    // went into the popup.
    void CheckAutoClose(const KvWndPtr& /*newFocus*/) {}
    // A category is carrying out the choice of a suggestion.
    bool GetChoosingFlag() const { return false; }

    // The last text given to Show.
    const KvString& GetSearchText() const { return searchText; }
    const KvWndPtr& GetAnchor() const { return anchor; }

protected:
    KvWndPtr anchor;      // weak
    KvString searchText;
};
