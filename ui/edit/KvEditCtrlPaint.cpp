// The edit field's layout pass and painting: the buttons and the bar are
// placed, the text is laid out in what remains, and a paint draws the
// background by look, the text, the cue text, the children and the caret.
#include "ui/edit/KvEditCtrl.h"

#include "ui/controls/KvButton.h"
#include "ui/controls/KvSkinnedFrames.h"
#include "ui/edit/KvEditCtrlLayout.h"
#include "ui/window/CGDIBuffer.h"
#include "ui/window/CLayoutHelper.h"
#include "ui/window/KvWndBackground.h"

void KvEditCtrl::OnLayout(CLayoutHelper* helper)
{
    KvControlWnd::OnLayout(helper);
    controlRect = helper->GetRemaining();
    LayoutScrollBars(helper);
    if (HasArrowButton())
    {
        const KvRect arrow = helper->PlaceRight(GetDropArrowWidth(), -1, 0);
        SetChildRect(arrowButton, arrow.left, arrow.top, arrow.right, arrow.bottom, false);
        if (arrowButton.IsValid())
            arrowButton->Show(true);
    }
    else if (look == LookSearchBox)
    {
        helper->IndentLeft(Scale(ButtonGap));
    }
    helper->DeflateRect(textIndent.left, textIndent.top, textIndent.right, textIndent.bottom);
    CLayoutHelper menuColumn(0, 0, 0, 0);
    if (searchBox && menuButton.IsValid())
        menuColumn = helper->SplitLeft(Scale(ButtonColumnWidth), Scale(ButtonColumnGap), true);
    if (!IsEmpty())
    {
        // With an empty text neither button is placed, and the pass hides it.
        KvTypedWndPtr<KvButton>* button = nullptr;
        if (HasGoButton())
            button = &goButton;
        else if (clearButtonAllowed && HasClearButton())
            button = &clearButton;
        if (button && button->IsValid())
        {
            LayoutRight(*button, helper, Scale(ButtonGap));
            (*button)->Show(true);
        }
    }
    const int inset = Scale(multiLine ? MultiLineInset : SingleLineInset);
    helper->IndentTop(inset);
    helper->IndentBottom(inset);
    textRect = helper->PlaceCenter(-1, -1, 0, false, false);
    layout.Layout(textRect);
    UpdateScrollBars();
    const KvRect column = menuColumn.GetRemaining();
    if (column.Width() > 0 && menuButton.IsValid())
    {
        // Centred in its column, on the first line.
        const KvRect line = layout.GetLineRect(0, false);
        CLayoutHelper place(column.left, line.top, column.right, line.bottom);
        const KvSize ideal = menuButton->GetIdealSize(nullptr);
        const KvRect r = place.PlaceCenter(ideal.cx, ideal.cy, 0, true, false);
        SetChildRect(menuButton, r.left, r.top, r.right, r.bottom, false);
        menuButton->Show(true);
    }
    ScrollIntoView(selection.caret);
    InvalidateRect(false, nullptr, 0);
    AfterLayout();
}

bool KvEditCtrl::OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor)
{
    ResolveColors(look);
    bool handled = true;
    DrawBackground(buffer, left, top, right, bottom, cursor, &handled);
    IKvImage* image = buffer ? buffer->GetImage() : nullptr;
    if (handled && image)
    {
        KvRect area;
        if (area.Intersect(textRect.Translated(left, top), buffer->GetClipBox()))
        {
            const bool clipped = image->HasClipRect();
            const KvRect previous = image->GetClipRect();
            const KvRect clip = buffer->ToImage(area);
            image->SetClipRect(&clip);
            layout.DrawPieces(buffer, cursor);
            image->SetClipRect(clipped ? &previous : nullptr);
        }
        UpdateCaretRect();
    }
    DrawCueText(buffer);
    DrawControls(buffer, left, top, right, bottom, cursor);
    if (!caretRect.IsEmpty() && blinkCount % 2 == 0 && HasFocus(false, false) && buffer)
        buffer->FillSolidRect(caretRect, uint32_t(textColor));
    return true;
}

bool KvEditCtrl::DrawBackground(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor,
                                bool* /*handled*/)
{
    if (noBackground || !buffer)
        return true;
    const KvRect rect(left, top, right, bottom);
    const bool pointerInside = cursor && rect.Contains(*cursor);
    KvWndBackground background;
    switch (look)
    {
    case LookSearchBox:
        background.SetSkinItem(L"PlayerBar", L"Search", 0);
        break;
    case LookDropDown:
        DrawSkinnedEditFrame(buffer, left, top, right, bottom, KvString(), false, true, false, pointerInside, true,
                             true, false);
        return true;
    default:
    {
        int state = KV_FIELD_NORMAL;
        if (!IsEnabled())
            state = KV_FIELD_DISABLED;
        else if (HasFocus(false, false) && editMode == Editable)
            state = KV_FIELD_OPEN;
        else if (pointerInside && editMode == Editable)
            state = KV_FIELD_HOT;
        background.SetSkinItem(L"Frame::Edit", L"Background", state);
        break;
    }
    }
    // A skin without the item: the field's background colour.
    if (!DrawWindowBackground(background, this, buffer, rect, 255, nullptr) && backgroundColor != -1)
        buffer->FillSolidRect(rect, uint32_t(backgroundColor));
    return true;
}

void KvEditCtrl::DrawCueText(CGDIBuffer* buffer)
{
    IKvImage* image = buffer ? buffer->GetImage() : nullptr;
    if (!image || !ShouldDrawCueText())
        return;
    const KvString cue = GetCueText();
    if (cue.IsEmpty())
        return;
    IKvFont* font = IsCueTextBold(cue) && boldFont.Get() ? boldFont.Get() : GetControlFont();
    KvRect area = buffer->ToImage(textRect);
    image->DrawText(cue.GetString(), &area, uint32_t(cueColor), font, cueTextFormat, -1, -1);
}
