#include "ui/menus/KvOkCancelPopupWnd.h"

#include "system/KvSharedTools.h"
#include "ui/controls/KvButton.h"
#include "ui/controls/KvStatic.h"
#include "ui/window/KvControlsWndLayouts.h"

#include <algorithm>

KvOkCancelPopupWnd::~KvOkCancelPopupWnd()
{
    for (KvWndPtr* handle : {static_cast<KvWndPtr*>(&separator), static_cast<KvWndPtr*>(&okButton),
                             static_cast<KvWndPtr*>(&cancelButton), static_cast<KvWndPtr*>(&applyButton),
                             static_cast<KvWndPtr*>(&helpButton), static_cast<KvWndPtr*>(&leftButton), &buttonBar,
                             &buttonBarParent})
        handle->Release();
    buttonTexts.RemoveAll();
}

// ---- buttons ----

KvTypedWndPtr<KvButton> KvOkCancelPopupWnd::MakeButton(void (KvOkCancelPopupWnd::*target)())
{
    KvTypedWndPtr<KvButton> button = AddButton(KvString());
    if (button.IsValid())
        button->AddClickCallback(this, KvCallbackHandlers::Bind(this, target));
    return button;
}

void KvOkCancelPopupWnd::OnInitialize()
{
    KvPopupWnd::OnInitialize();
    okButton = MakeButton(&KvOkCancelPopupWnd::OnClickOK);
    if (HasCancel())
        cancelButton = MakeButton(&KvOkCancelPopupWnd::OnClickCancel);
    if (HasApply())
        applyButton = MakeButton(&KvOkCancelPopupWnd::OnClickApply);
    if (HasHelp())
        helpButton = MakeButton(&KvOkCancelPopupWnd::OnClickHelp);
    if (HasLeftButton())
        leftButton = MakeButton(&KvOkCancelPopupWnd::OnClickLeft);
    if (HasSeparator())
        separator = AddEmptyStatic();
    ApplyButtonTexts();
    // Enter and Space press the focused button.
    if (okButton.IsValid())
    {
        okButton->SetDefaultLook(true);
        okButton->SetFocus();
    }
}

KvString KvOkCancelPopupWnd::GetButtonText(int id)
{
    KvString text;
    if (buttonTexts.Lookup(id, text))
        return text;
    switch (id)
    {
    case IdOK:
        return Translate(doneOnly ? L"Done" : L"OK");
    case IdCancel:
        return Translate(L"Cancel");
    case IdApply:
        return Translate(L"Apply");
    case IdHelp:
        return Translate(L"Help");
    case IdLeft:
        return Translate(L"Left");
    default:
        return KvString();
    }
}

void KvOkCancelPopupWnd::ApplyButtonTexts()
{
    const struct
    {
        KvTypedWndPtr<KvButton>* button;
        int id;
    } rows[] = {{&okButton, IdOK}, {&cancelButton, IdCancel}, {&applyButton, IdApply},
                {&helpButton, IdHelp}, {&leftButton, IdLeft}};
    for (const auto& row : rows)
    {
        if (row.button->IsValid())
            (*row.button)->SetWindowText(GetButtonText(row.id));
    }
}

void KvOkCancelPopupWnd::ClickOK(bool deferred)
{
    if (deferred)
        PostMessage(KV_WM_POPUP_CLICK_OK, 0, 0);
    else
        OnOK();
}

void KvOkCancelPopupWnd::ClickCancel(bool deferred)
{
    if (deferred)
        PostMessage(KV_WM_POPUP_CLICK_CANCEL, 0, 0);
    else
        OnCancel();
}

namespace {

// The window as a composite that can hold controls; null otherwise.
KvCompositeWnd* AsComposite(const KvWndPtr& window)
{
    return window.IsValid() && window->IsKindOf("KvCompositeWnd") ? static_cast<KvCompositeWnd*>(window.Get())
                                                                   : nullptr;
}

// Moves a control from one composite's children to another's, with its
// owned flag; a window that was no child of from only changes parent.
void MoveControl(KvWndPtr window, KvCompositeWnd* from, KvCompositeWnd* to)
{
    if (from && from->RemoveControl(&window, to))
        return;
    window->SetParent(KvWndPtr(to));
    if (to && window.IsValid() && window->IsKindOf("KvControlWnd"))
        to->AddControl(static_cast<KvControlWnd*>(window.Get()), false);
}

}  // namespace

void KvOkCancelPopupWnd::SetButtonBar(const KvWndPtr& window, bool relayout)
{
    if (window == buttonBar)
        return;
    if (buttonBar.IsValid())
    {
        KvWndPtr old(buttonBar);
        KvCompositeWnd* back = AsComposite(buttonBarParent);
        if (back)
        {
            MoveControl(old, this, back);
        }
        else
        {
            old->SetParent(buttonBarParent);
            DeleteControl(&old, true);
        }
        buttonBarParent.Release();
    }
    buttonBar = window;
    if (buttonBar.IsValid())
    {
        buttonBarParent = buttonBar->GetParent();
        MoveControl(buttonBar, AsComposite(buttonBarParent), this);
    }
    if (relayout)
        RecalcLayout(false);
}

// ---- ending ----

void KvOkCancelPopupWnd::OnOK()
{
    EndDialog(1, false);
}

void KvOkCancelPopupWnd::OnCancel()
{
    EndDialog(2, false);
}

void KvOkCancelPopupWnd::OnClose()
{
    if (doneOnly)
        OnOK();
    else
        OnCancel();
}

bool KvOkCancelPopupWnd::OnEscape()
{
    OnClose();
    return true;
}

intptr_t KvOkCancelPopupWnd::WindowProc(unsigned message, intptr_t wParam, intptr_t lParam)
{
    switch (message)
    {
    case KV_WM_POPUP_CLICK_OK:
        OnOK();
        return 1;
    case KV_WM_POPUP_CLICK_CANCEL:
        OnCancel();
        return 1;
    default:
        return KvPopupWnd::WindowProc(message, wParam, lParam);
    }
}

// ---- sizes and layout ----

KvSize KvOkCancelPopupWnd::CalcWindowSize(KvSize* size, bool addSpacing, bool scale)
{
    KvPopupWnd::CalcWindowSize(size, addSpacing, scale);
    size->cy += GetSpacing(1);
    if (HasSeparator())
        size->cy += GetSpacing(1) + Scale(SeparatorHeight);
    size->cy += GetDefaultControlHeight();
    return *size;
}

void KvOkCancelPopupWnd::OnLayout(CLayoutHelper* layout)
{
    KvPopupWnd::OnLayout(layout);
    const int spacing = GetSpacing(1);
    layout->Deflate(spacing);
    KvSize buttonSize(0, 0);
    const KvTypedWndPtr<KvButton>* sized[] = {&okButton, HasCancel() ? &cancelButton : nullptr,
                                              HasHelp() ? &helpButton : nullptr};
    for (const KvTypedWndPtr<KvButton>* button : sized)
    {
        if (!button || !button->IsValid())
            continue;
        buttonSize.cx = std::max(buttonSize.cx, GetChildIdealWidth(*button));
        buttonSize.cy = std::max(buttonSize.cy, GetChildIdealHeight(*button, -1));
    }
    CLayoutHelper band = layout->SplitBottom(buttonSize.cy, spacing, true);
    if (buttonBar.IsValid())
    {
        const KvRect r = band.GetRemaining();
        SetChildRect(buttonBar, r.left, r.top, r.right, r.bottom, false);
        // While the layout is only measured, nothing changes.
        for (KvTypedWndPtr<KvButton>* button : {&okButton, &cancelButton, &applyButton, &helpButton, &leftButton})
        {
            if (button->IsValid() && IsApplyingToChildren())
                (*button)->Hide();
        }
    }
    else
    {
        LayoutButtons(&band, buttonSize);
    }
    if (HasSeparator() && separator.IsValid())
    {
        const KvRect r = layout->PlaceBottom(Scale(SeparatorHeight), -1, spacing);
        // Across the whole width, not only the content's.
        const KvRect client = GetClientRect();
        SetChildRect(separator, client.left, r.top, client.right, r.bottom, false);
    }
}

void KvOkCancelPopupWnd::LayoutButtons(CLayoutHelper* band, const KvSize& buttonSize)
{
    const auto place = [this](const KvTypedWndPtr<KvButton>& button, const KvRect& r) {
        SetChildRect(button, r.left, r.top, r.right, r.bottom, false);
    };
    if (HasHelp() && helpButton.IsValid())
        place(helpButton, band->PlaceRight(buttonSize.cx, -1));
    if (HasApply() && applyButton.IsValid())
        place(applyButton, band->PlaceRight(buttonSize.cx, -1));
    if (HasCancel() && cancelButton.IsValid())
        place(cancelButton, band->PlaceRight(buttonSize.cx, -1));
    if (HasLeftButton() && leftButton.IsValid())
        place(leftButton, band->PlaceLeft(GetChildIdealWidth(leftButton), -1));
    if (okButton.IsValid())
        place(okButton, band->PlaceRight(buttonSize.cx, -1));
}

// ---- the fixed-size popup ----

void KvFixedSizeOkCancelPopupWnd::SetButtonText(int id, const KvString& text)
{
    buttonTexts.SetAt(id, text);
    ApplyButtonTexts();
}

void KvFixedSizeOkCancelPopupWnd::OnInitialize()
{
    KvOkCancelPopupWnd::OnInitialize();
    const int width = Scale(GetFixedWidth());
    const int spacing = GetSpacing(1);
    KvControlsWndFixedSizeLayout layout(this, width, true);
    // The window is the fixed width; its content keeps the row's margins,
    // and the ideal height (which holds both margins already) grows by the
    // height the controls take.
    layout.Reset(KvRect(spacing, spacing, width - spacing, spacing + UnboundedHeight), spacing);
    BuildLayout(layout);
}
