// The formatting commands of design view, which rewrite the markup around
// the selection, and the click on a link.
#include "ui/edit/KvEditCtrlData.h"

#include "ui/edit/KvEditCtrlMarkup.h"
#include "ui/edit/KvEditCtrlMarkupReader.h"
#include "web/KvOpenURL.h"

#include <utility>

int KvEditCtrlData::ApplyTag(KvEditCtrlTag* tag)
{
    if (!designView || !tag || editMode != Editable || !IsEnabled())
        return 0;
    KvString markup = GetText(false, TextModel);
    const int length = markup.GetLength();
    auto clamp = [length](int offset) { return offset < 0 ? 0 : (offset > length ? length : offset); };
    int start = clamp(selection.caret.offset);
    int end = clamp(selection.anchor.offset);
    if (start > end)
        std::swap(start, end);
    const bool hasSelection = selection.HasSelection();

    // The elements open at the first unit boundary at or after the start.
    KvEditCtrlMarkupReader reader(this);
    int p = 0;
    wchar_t character = 0;
    KvEditCtrlMarkupUnit unit;
    while (p < start && p < length)
        reader.ReadUnit(markup, &p, &character, &unit);
    // Fonts nest; the other elements are switched off where they are open.
    const bool isFont = tag->IsNamed(L"font");
    const bool isOpen = !isFont && reader.FindOpen(tag->name) >= 0;

    if (!isOpen && !hasSelection)
    {
        // Nothing to wrap: the empty element goes in with the caret inside.
        const KvString close = tag->GetCloseText();
        return InsertText(tag->GetOpenText() + close, false, MarkupInput, -close.GetLength()) ? 1 : 0;
    }

    KvString openText = tag->GetOpenText();
    KvString closeText = tag->GetCloseText();
    if (isOpen)
        std::swap(openText, closeText);
    markup.InsertText(p, openText);
    int u = p + openText.GetLength();
    int depth = 1;
    int endMark = end + openText.GetLength();
    while (u < endMark && u < markup.GetLength())
    {
        const int unitStart = u;
        reader.ReadUnit(markup, &u, &character, &unit);
        const int unitLength = u - unitStart;
        const bool sameName = unit.Is(tag->name);
        if (unit.kind == KvEditCtrlMarkupUnit::StartTag && sameName)
        {
            markup.Delete(unitStart, unitLength);
            endMark -= unitLength;
            u = unitStart;
            ++depth;
        }
        else if (unit.kind == KvEditCtrlMarkupUnit::EndTagOpen && sameName && !isFont)
        {
            markup.Delete(unitStart, unitLength);
            endMark -= unitLength;
            u = unitStart;
            --depth;
        }
        else if ((unit.kind == KvEditCtrlMarkupUnit::StartTag || unit.kind == KvEditCtrlMarkupUnit::EndTagOpen) &&
                 depth > 0)
        {
            // Another element starts or ends inside: the new one is closed
            // in front of its tag and opened again behind it.
            markup.InsertText(unitStart, closeText);
            u += closeText.GetLength();
            markup.InsertText(u, openText);
            u += openText.GetLength();
            endMark += closeText.GetLength() + openText.GetLength();
        }
    }
    for (int i = 0; i < depth; ++i)
    {
        markup.InsertText(u, closeText);
        endMark += closeText.GetLength();
    }

    // Switching off with nothing selected leaves the caret between the
    // element's end and its new start, so that what is typed next is
    // outside it.
    const int caretOffset = hasSelection ? start + openText.GetLength() : (isOpen ? p + openText.GetLength() : endMark);
    const int anchorOffset = hasSelection ? endMark : caretOffset;
    const bool hasToken = selection.caret.IsValid();
    if (hasToken)
    {
        selection.caret = KvEditCtrlPosition(this, selection.caret.token, caretOffset);
        selection.anchor = KvEditCtrlPosition(this, selection.caret.token, anchorOffset);
    }
    // The deletions move the caret and the anchor with the text.
    RemoveEmptyElements(this, markup);
    if (hasToken)
    {
        SetTokenText(selection.caret.token, markup);
        selection.Validate();
    }
    else
    {
        tokens.Add(CreateTextToken(markup));
        selection.caret = GetEndOfText();
        selection.anchor = selection.caret;
    }
    UpdateAfterEdit(false, ChangeNotify);
    return 0;
}

void KvEditCtrlData::ToggleBold()
{
    KvEditCtrlTag tag(L"b");
    ApplyTag(&tag);
}

void KvEditCtrlData::ToggleItalic()
{
    KvEditCtrlTag tag(L"i");
    ApplyTag(&tag);
}

void KvEditCtrlData::ToggleUnderline()
{
    KvEditCtrlTag tag(L"u");
    ApplyTag(&tag);
}

int KvEditCtrlData::ApplyFontSize(const KvString& size)
{
    KvEditCtrlTag tag(L"font");
    tag.AddAttribute(L"size", size);
    return ApplyTag(&tag);
}

int KvEditCtrlData::ApplyFontColor(uint32_t colour)
{
    // 0x00BBGGRR as the markup's RRGGBB.
    const uint32_t rgb = ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
    KvString digits;
    digits.SetUInt(rgb, 6, 16, 0);
    KvEditCtrlTag tag(L"font");
    tag.AddAttribute(L"color", digits);
    return ApplyTag(&tag);
}

bool KvEditCtrlData::OnLinkClicked(KvEditCtrlMarkupReader* reader)
{
    const KvEditCtrlTag* link = reader ? reader->GetOpen(L"a") : nullptr;
    if (!link)
        return false;
    return OpenURLInBrowser(link->GetAttribute(L"href"));
}
