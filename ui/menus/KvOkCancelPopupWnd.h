// The OK/Cancel popup: a popup with a row of push buttons along its bottom
// edge, read from left to right: the extra left button, a space, OK (or
// Done), Cancel, Apply, Help. The row's buttons are chosen by the Has...
// queries, asked once when the window is made (answer them from the
// constructor's state). Subclasses lay their content out in what the row
// and the separator above it leave.
//
// KvFixedSizeOkCancelPopupWnd is the dialog of a fixed width whose controls
// are stacked from the top once, when it is made, by BuildLayout; the
// height they take becomes the window's ideal height.
#pragma once

#include "core/KvMap.h"
#include "ui/menus/KvPopupWnd.h"

class KvButton;
class KvControlsWndFixedSizeLayout;
class KvStatic;

class KvOkCancelPopupWnd : public KvPopupWnd
{
public:
    KV_DECLARE_WND_CLASS(KvOkCancelPopupWnd, KvPopupWnd)

    // Button ids, the keys of the caption overrides.
    enum
    {
        IdOK = 1,
        IdCancel = 2,
        IdHelp = 9,
        IdLeft = 100,
        IdApply = 101,
        SeparatorHeight = 2,
    };

    KvOkCancelPopupWnd() = default;
    ~KvOkCancelPopupWnd() override;

    // --- what subclasses answer -------------------------------------------------
    // Places the standard buttons in the band (see the header comment).
    virtual void LayoutButtons(CLayoutHelper* band, const KvSize& buttonSize);
    virtual bool HasCancel() { return !doneOnly; }
    virtual bool HasApply() { return false; }
    virtual bool HasHelp() { return false; }
    virtual bool HasLeftButton() { return false; }
    virtual bool HasSeparator() { return true; }
    virtual void OnApply() {}
    virtual void OnHelp() {}
    virtual void OnLeftButton() {}
    // What the buttons' clicks are bound to, so that overrides are reached.
    virtual void OnClickOK() { OnOK(); }
    virtual void OnClickCancel() { OnCancel(); }
    virtual void OnClickApply() { OnApply(); }
    virtual void OnClickHelp() { OnHelp(); }
    virtual void OnClickLeft() { OnLeftButton(); }

    // --- operations ---------------------------------------------------------------
    // Deferred: posts 34971 (34972); otherwise OnOK (OnCancel) at once.
    void ClickOK(bool deferred);
    void ClickCancel(bool deferred);
    // Shows the caller's window in place of the standard buttons (empty: the
    // standard buttons again); the old bar goes back to its parent.
    void SetButtonBar(const KvWndPtr& window, bool relayout);
    // Sets the caption of every existing button: the translated default, or
    // the override of its id.
    void ApplyButtonTexts();
    // The caption a button of the id shows.
    KvString GetButtonText(int id);

    // --- overrides ----------------------------------------------------------------
    // End the dialog at once with 1 and 2.
    void OnOK() override;
    void OnCancel() override;
    // OK-only mode: OnOK; otherwise OnCancel.
    void OnClose() override;
    // Return presses OK (Done); Escape answers as closing the window does.
    KvWndPtr GetDefaultButton() override { return okButton; }
    bool OnEscape() override;
    void OnLayout(CLayoutHelper* layout) override;
    // The content's window size plus the button row, its spacing and the
    // separator.
    KvSize CalcWindowSize(KvSize* size, bool addSpacing, bool scale) override;
    intptr_t WindowProc(unsigned message, intptr_t wParam, intptr_t lParam) override;
    void OnInitialize() override;

    // --- fields, in declaration order ----------------------------------------------
    KvTypedWndPtr<KvStatic> separator;
    KvTypedWndPtr<KvButton> okButton;
    KvTypedWndPtr<KvButton> cancelButton;
    KvTypedWndPtr<KvButton> applyButton;
    KvTypedWndPtr<KvButton> helpButton;
    KvTypedWndPtr<KvButton> leftButton;
    KvWndPtr buttonBar;
    KvWndPtr buttonBarParent;
    KvMap<int, int, KvString, const KvString&> buttonTexts;
    // OK-only: OK reads "Done", no Cancel, closing counts as OK.
    bool doneOnly = false;

private:
    KvTypedWndPtr<KvButton> MakeButton(void (KvOkCancelPopupWnd::*target)());
};

class KvFixedSizeOkCancelPopupWnd : public KvOkCancelPopupWnd
{
public:
    enum { DefaultFixedWidth = 400 };

    KvFixedSizeOkCancelPopupWnd() = default;
    ~KvFixedSizeOkCancelPopupWnd() override = default;

    // Creates and places the dialog's controls; the helper's width is the
    // window's less a spacing each side, its top one spacing down.
    virtual void BuildLayout(KvControlsWndFixedSizeLayout& layout) = 0;
    // The window width before scaling.
    virtual int GetFixedWidth() { return DefaultFixedWidth; }

    // Stores the caption for the id (replacing an earlier one) and applies
    // every caption again.
    void SetButtonText(int id, const KvString& text);

    void OnInitialize() override;
};
