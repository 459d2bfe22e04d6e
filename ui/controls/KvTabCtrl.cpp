#include "ui/controls/KvTabCtrl.h"

#include "system/IKvImage.h"
#include "system/IKvSkinning.h"
#include "system/KvSharedTools.h"
#include "ui/controls/KvButton.h"
#include "ui/controls/KvControlSkin.h"
#include "ui/controls/KvStatic.h"
#include "ui/window/CGDIBuffer.h"
#include "ui/window/CLayoutHelper.h"
#include "ui/window/KvControlFactory.h"
#include "ui/window/KvWndDeleteProbe.h"

#include <algorithm>
#include <numeric>

namespace {

const wchar_t kStandardElement[] = L"Tab";
const wchar_t kSplitViewElement[] = L"SplitViewTab";
// The width of the area one tab is laid out in; a tab never needs more.
const int kTabArea = 1024;

// Skin states of a tab's "Button" item when its shape is tested.
enum
{
    ShapeSelectedState = 1,
    ShapeOtherState = 2,
};

int64_t Sum(const std::vector<int>& widths)
{
    return std::accumulate(widths.begin(), widths.end(), int64_t(0));
}

// Takes pixels from the widest width above 0 (the lowest index among equal
// ones), one at a time, until the sum is room or no width above 0 is left;
// the spared index keeps its width. Worked out level by level, so huge
// widths cost no more than small ones.
void ShrinkWidest(std::vector<int>& widths, int64_t room, int spared)
{
    int64_t excess = Sum(widths) - room;
    const int count = int(widths.size());
    while (excess > 0)
    {
        int widest = 0;
        for (int i = 0; i < count; ++i)
            if (i != spared)
                widest = std::max(widest, widths[size_t(i)]);
        if (widest <= 0)
            return;
        int atWidest = 0, next = 0;
        for (int i = 0; i < count; ++i)
        {
            if (i == spared)
                continue;
            if (widths[size_t(i)] == widest)
                ++atWidest;
            else
                next = std::max(next, widths[size_t(i)]);
        }
        const int64_t toNext = int64_t(widest - next) * atWidest;
        if (toNext <= excess)
        {
            for (int i = 0; i < count; ++i)
                if (i != spared && widths[size_t(i)] == widest)
                    widths[size_t(i)] = next;
            excess -= toNext;
            continue;
        }
        // Whole levels for all of them, then one more pixel from the first few.
        const int64_t levels = excess / atWidest;
        int64_t rest = excess % atWidest;
        for (int i = 0; i < count; ++i)
        {
            if (i == spared || widths[size_t(i)] != widest)
                continue;
            widths[size_t(i)] = int(widest - levels - (rest > 0 ? 1 : 0));
            if (rest > 0)
                --rest;
        }
        excess = 0;
    }
}

// With two or more tabs, the last one takes whatever room the others leave.
void GiveRestToLast(std::vector<int>& widths, int64_t room)
{
    if (widths.size() < 2)
        return;
    const int64_t others = Sum(widths) - widths.back();
    if (room > others)
        widths.back() = int(std::min<int64_t>(room - others, INT32_MAX));
}

}  // namespace

// --- the tab ---------------------------------------------------------------------------------

KvTabCtrlTab::KvTabCtrlTab(const KvString& text_, int imageIndex_, int colourA_, int colourB_, int colourC_,
                           const KvString& imageElement_, const KvString& imageItem_, uint32_t textColour_,
                           uint32_t selectedTextColour_, int labelOffset_)
    : text(text_),
      imageIndex(imageIndex_),
      colourA(colourA_),
      colourB(colourB_),
      colourC(colourC_),
      imageElement(imageElement_),
      imageItem(imageItem_),
      textColour(textColour_),
      selectedTextColour(selectedTextColour_),
      labelOffset(labelOffset_)
{
}

// --- construction ------------------------------------------------------------------------------

KvTabCtrl::KvTabCtrl(int style)
    : m_style(style), m_element(style == StyleSplitView ? kSplitViewElement : kStandardElement)
{
    // A click on a caption label is a click on its tab.
    SetClickOverChildren(true);
    FindFrequentItems();
    if (IKvSkinningItem* border = BorderRowItem())
        m_borderHeight = border->GetSize().cy;
}

void KvTabCtrl::FindFrequentItems()
{
    m_buttonItem = ElementItem(L"Button");
    m_borderRowItem = ElementItem(L"BorderRow");
}

IKvSkinningItem* KvTabCtrl::ButtonItem() const
{
    return m_buttonItem && m_buttonItem->IsLoaded() ? m_buttonItem : nullptr;
}

IKvSkinningItem* KvTabCtrl::BorderRowItem() const
{
    return m_borderRowItem && m_borderRowItem->IsLoaded() ? m_borderRowItem : nullptr;
}

KvTabCtrl::~KvTabCtrl() = default;

KvControlWnd* KvTabCtrl::Make(KvCompositeWnd* parent, const KvControlSpec& spec)
{
    auto* tabs = new KvTabCtrl(spec.style);
    tabs->m_fontSize = spec.layoutA;
    tabs->m_fontWeight = spec.layoutB;
    if (!tabs->Create(KvWndPtr(parent)))
    {
        delete tabs;
        return nullptr;
    }
    return tabs;
}

void KvTabCtrl::OnInitialize()
{
    KvControlWnd::OnInitialize();
    IKvFontManager* fonts = GetFontManager();
    SetFont(fonts ? fonts->GetScaledFont(m_fontSize, m_fontWeight, false) : nullptr, false, true);
}

// --- tabs ----------------------------------------------------------------------------------------

bool KvTabCtrl::InsertTab(KvTabCtrlTab* tab, int position)
{
    if (!tab)
        return true;
    m_tabs.InsertAt(std::min(std::max(position, 0), m_tabs.GetCount()), tab);
    return true;
}

bool KvTabCtrl::RemoveTab(int index)
{
    if (IsValidIndex(index))
        m_tabs.RemoveAt(index);
    return true;
}

bool KvTabCtrl::RemoveAllTabs()
{
    m_tabs.RemoveAll();
    return true;
}

KvTabCtrlTab* KvTabCtrl::GetTab(int index) const
{
    return IsValidIndex(index) ? m_tabs[index] : nullptr;
}

bool KvTabCtrl::SetTabText(int index, const KvString& text, int fixedTextWidth)
{
    if (!IsValidIndex(index))
        return true;
    m_tabs[index]->text = text;
    m_tabs[index]->fixedTextWidth = fixedTextWidth;
    RecalcLayout();
    return true;
}

KvRect KvTabCtrl::GetTabTextRect(int index) const
{
    return IsValidIndex(index) ? m_tabs[index]->textRect : KvRect();
}

KvStatic* KvTabCtrl::GetLabel(int index) const
{
    return index >= 0 && index < m_labels.GetCount() ? m_labels.GetWindow(index) : nullptr;
}

KvButton* KvTabCtrl::GetCloseButton(int index) const
{
    return index >= 0 && index < m_closeButtons.GetCount() ? m_closeButtons.GetWindow(index) : nullptr;
}

// --- selection -----------------------------------------------------------------------------------

bool KvTabCtrl::SetSelected(int index, bool toggle, bool unchecked)
{
    if (deselectable && toggle && index == m_selected)
    {
        m_selected = -1;
        RecalcLayout();
        return true;
    }
    if (!unchecked && !deselectable && !IsValidIndex(index))
        return false;
    if (index == m_selected)
        return false;
    m_selected = index;
    RecalcLayout();
    return true;
}

bool KvTabCtrl::SelectTabAt(const KvPoint& point, bool toggle)
{
    return SetSelected(TabFromPoint(point), toggle, false);
}

void KvTabCtrl::GetTabsInDrawOrder(KvNumberArray<int>& order, bool selectedLast) const
{
    order.RemoveAll();
    const int count = m_tabs.GetCount();
    if (!selectedLast)
    {
        for (int i = 0; i < count; ++i)
            order.Add(i);
        return;
    }
    for (int i = count - 1; i >= 0; --i)
        if (i != m_selected)
            order.Add(i);
    if (IsValidIndex(m_selected))
        order.Add(m_selected);
}

bool KvTabCtrl::ShapeCovers(int index, const KvPoint& point, IKvSkinningItem* button)
{
    const KvTabCtrlTab& tab = *m_tabs[index];
    const KvRect& rect = tab.tabRect;
    if (!rect.Contains(point))
        return false;
    if (m_shapes.size() < size_t(m_tabs.GetCount()))
        m_shapes.resize(size_t(m_tabs.GetCount()));
    Shape& shape = m_shapes[size_t(index)];
    const int state = IsSelectedTab(tab) ? ShapeSelectedState : ShapeOtherState;
    const KvSize size(rect.Width(), rect.Height());
    if (!shape.image || shape.item != button || shape.size != size || shape.state != state)
    {
        shape.image.reset(CreateImage());
        shape.item = button;
        shape.size = size;
        shape.state = state;
        if (!shape.image || !shape.image->Create(size.cx, size.cy, nullptr, 0, nullptr, true))
        {
            shape.image.reset();
            return false;
        }
        button->Draw(shape.image.get(), KvRect(0, 0, size.cx, size.cy), state);
    }
    return (shape.image->GetPixel(point.x - rect.left, point.y - rect.top) >> 24) != 0;
}

int KvTabCtrl::TabFromPoint(const KvPoint& point)
{
    IKvSkinningItem* button = ButtonItem();
    // Pixels outside the control are outside the picture the shapes are read from.
    if (!button || !GetClientRect().Contains(point))
        return -1;
    // The topmost tab is the one drawn last: the selected one, then the
    // others from the first to the last (the reverse of the drawing order).
    if (IsValidIndex(m_selected) && ShapeCovers(m_selected, point, button))
        return m_selected;
    for (int i = 0; i < m_tabs.GetCount(); ++i)
        if (i != m_selected && ShapeCovers(i, point, button))
            return i;
    return -1;
}

// --- settings and geometry -------------------------------------------------------------------------

void KvTabCtrl::SetDecorationItems(const KvString& elementA, const KvString& itemA, const KvString& elementB,
                                   const KvString& itemB)
{
    m_decorationElementA = elementA;
    m_decorationItemA = itemA;
    m_decorationElementB = elementB;
    m_decorationItemB = itemB;
}

void KvTabCtrl::SetInset(int x, int y)
{
    m_insetX = x;
    m_insetY = y;
}

void KvTabCtrl::SetMaxWidth(int width)
{
    m_maxWidth = width > 0 ? width : -1;
}

void KvTabCtrl::SetStartOffset(int offset)
{
    m_startOffset = offset;
}

void KvTabCtrl::SetFirstTabOverlapsStart(bool overlaps)
{
    m_firstTabOverlapsStart = overlaps;
}

IKvSkinningItem* KvTabCtrl::Item(const KvString& section, const wchar_t* name)
{
    IKvSkinning* skin = GetSkinning(false);
    if (!skin || section.IsEmpty() || !name || !*name)
        return nullptr;
    IKvSkinningItem* item = skin->GetItem(section.GetString(), name, false);
    return item && item->IsLoaded() ? item : nullptr;
}

IKvSkinningItem* KvTabCtrl::GetTabImageItem(const KvTabCtrlTab& tab) const
{
    return Item(tab.imageElement, tab.imageItem.GetString());
}

IKvSkinningItem* KvTabCtrl::GetTabDecorationItem(const KvTabCtrlTab& tab) const
{
    const bool first = IsSelectedTab(tab) == tabsOnTop;
    return first ? Item(m_decorationElementA, m_decorationItemA.GetString())
                 : Item(m_decorationElementB, m_decorationItemB.GetString());
}

KvTabCtrl::Metrics KvTabCtrl::GetMetrics() const
{
    Metrics m;
    m.firstItemTextOffset = m_style == StyleSplitView ? 8 : 0;
    IKvSkinning* skin = GetSkinning(false);
    if (!skin)
        return m;
    const wchar_t* element = m_element.GetString();
    m.spacing = skin->GetValue(element, L"ImageToTextSpacing", m.spacing, false, false);
    m.firstItemTextOffset = skin->GetValue(element, L"FirstItemTextOffset", m.firstItemTextOffset, false, false);
    m.internalMarginLeft = skin->GetValue(element, L"InternalMarginLeft", m.internalMarginLeft, false, false);
    m.internalMarginRight = skin->GetValue(element, L"InternalMarginRight", m.internalMarginRight, false, false);
    m.overlapLeft = skin->GetValue(element, L"OverlapLeft", m.overlapLeft, false, false);
    m.overlapRight = skin->GetValue(element, L"OverlapRight", m.overlapRight, false, false);
    m.makeFinalItemSameWidth =
        skin->GetValue(element, L"MakeFinalItemSameWidth", m.makeFinalItemSameWidth, false, false);
    return m;
}

KvRect KvTabCtrl::GetBorderStripRect()
{
    KvRect strip = GetClientRect();
    if (tabsOnTop)
        strip.top = strip.bottom - m_borderHeight;
    else
        strip.bottom = strip.top + m_borderHeight;
    return strip;
}

KvSize KvTabCtrl::GetTabsExtent(int extra)
{
    const int right = m_tabs.IsEmpty() ? 0 : m_tabs[m_tabs.GetCount() - 1]->tabRect.right;
    IKvSkinningItem* button = ButtonItem();
    IKvSkinningItem* border = BorderRowItem();
    return KvSize(extra + right, (button ? button->GetSize().cy : 0) + (border ? border->GetSize().cy : 0));
}

KvRect KvTabCtrl::GetEmptyStripRect(bool withoutBorder, int extra)
{
    KvRect strip = GetClientRect();
    strip.left += GetTabsExtent(extra).cx;
    if (withoutBorder && IsValidIndex(m_selected))
    {
        if (tabsOnTop)
            strip.bottom -= m_borderHeight;
        else
            strip.top += m_borderHeight;
    }
    return strip;
}

KvRect KvTabCtrl::GetPageMargins(bool withSpacing)
{
    if (m_style == StyleSplitView)
        return KvRect();
    IKvSkinningItem* left = Item(kStandardElement, L"LeftBorder");
    IKvSkinningItem* right = Item(kStandardElement, L"RightBorder");
    IKvSkinningItem* bottom = Item(kStandardElement, L"BottomBorder");
    const int extra = withSpacing ? GetSpacing(1) : 0;
    return KvRect((left ? left->GetSize().cx : 0) + extra, GetDefaultControlHeight() + extra,
                  (right ? right->GetSize().cx : 0) + extra, (bottom ? bottom->GetSize().cy : 0) + extra);
}

// --- layout ----------------------------------------------------------------------------------------

void KvTabCtrl::DeleteTabChildren()
{
    for (int i = 0; i < m_labels.GetCount(); ++i)
    {
        KvWndPtr label = *m_labels[i];
        if (label.IsValid())
            DeleteControl(&label);
    }
    for (int i = 0; i < m_closeButtons.GetCount(); ++i)
    {
        KvWndPtr button = *m_closeButtons[i];
        if (button.IsValid())
            DeleteControl(&button);
    }
    m_labels.RemoveAll();
    m_closeButtons.RemoveAll();
}

void KvTabCtrl::LayoutTab(int index, int* x, const std::vector<int>& widths, int captionHeight, bool create,
                          const Metrics& m)
{
    KvTabCtrlTab& tab = *m_tabs[index];
    tab.index = index;
    const bool selected = IsSelectedTab(tab);
    const int count = m_tabs.GetCount();
    IKvSkinningItem* imageItem = GetTabImageItem(tab);
    IKvSkinningItem* decorationItem = GetTabDecorationItem(tab);
    IKvSkinningItem* closeItem = tab.hasCloseButton && selected ? ElementItem(L"Close") : nullptr;
    const KvSize imageSize = imageItem ? imageItem->GetSize() : KvSize(0, 0);
    const KvSize decorationSize = decorationItem ? decorationItem->GetSize() : KvSize(0, 0);
    const KvSize closeSize = closeItem ? closeItem->GetScaledSize() : KvSize(0, 0);
    const int lead = index == 0 ? m.firstItemTextOffset : m.overlapRight;
    const int trail = index == count - 1 && m.makeFinalItemSameWidth == 0 ? 0 : m.overlapLeft;

    const int height = GetRect().Height();
    const int border = std::max(m_borderHeight - 1, 0);
    int top = 0, bottom = height;
    if (tabsOnTop)
        bottom -= border;
    else
        top += border;
    if (m_style == StyleStandard)
        bottom = std::min(bottom, top + GetDefaultControlHeight());

    CLayoutHelper place(*x, top, *x + kTabArea, bottom);
    place.IndentLeft(m_insetX);
    place.IndentTop(m_insetY);
    place.IndentLeft(lead + m.internalMarginLeft);
    const auto gapAfter = [&m](int width) { return width > 0 ? m.spacing : 0; };
    tab.imageRect = place.PlaceLeft(imageSize.cx, imageSize.cy, gapAfter(imageSize.cx), true, true, true);
    int captionWidth = std::max(widths[size_t(index)], 0);
    if (uniformWidth)
        captionWidth = std::max(0, *std::max_element(widths.begin(), widths.end()));
    tab.textRect = place.PlaceLeft(captionWidth, std::max(captionHeight, 0), gapAfter(captionWidth), true, true);
    tab.closeRect = place.PlaceLeft(closeSize.cx, closeSize.cy, gapAfter(closeSize.cx), true, true, true);
    tab.decorationRect =
        place.PlaceLeft(decorationSize.cx, decorationSize.cy, gapAfter(decorationSize.cx), true, true, true);
    const int right = place.GetRemaining().left + trail + m.internalMarginRight - m.spacing;
    tab.tabRect = KvRect(*x, top, right, bottom);
    *x = right - m.overlapLeft - m.overlapRight;
    if (!create)
        return;

    const KvRect& text = tab.textRect;
    if (!text.IsEmpty() && tab.fixedTextWidth < 0)
    {
        KvTypedWndPtr<KvStatic> label = AddStatic(tab.text);
        if (label.IsValid())
        {
            label->SetFont(GetFont(), false, false);
            label->textFlags |= KV_TEXT_VCENTER;
            label->lineCount = 1;
            // The caption sits a pixel lower on the tab that joins the strip below it.
            const int down = selected == tabsOnTop ? 1 : 0;
            SetChildRect(label, text.left + tab.labelOffset, text.top + down, text.right + tab.labelOffset,
                         text.bottom + down, false);
            *m_labels[index] = label;
        }
    }
    KvTypedWndPtr<KvButton> close;
    if (!tab.closeRect.IsEmpty())
    {
        close = AddSkinButton(m_element, L"Close", KvString());
        if (close.IsValid())
        {
            SetChildRect(close, tab.closeRect.left, tab.closeRect.top, tab.closeRect.right, tab.closeRect.bottom,
                         false);
            close->AddNotificationCallback(this, KV_NOTIFY_CLICK,
                                           KvCallbackHandlers::Bind(this, &KvTabCtrl::OnCloseClicked));
        }
    }
    m_closeButtons.AddWindow(close.Get());
}

std::vector<int> KvTabCtrl::FitCaptions(const std::vector<int>& widths, int captionHeight, const Metrics& m)
{
    const int count = int(widths.size());
    if (m_maxWidth < 0 || count == 0)
        return widths;
    // The row without captions, from 0.
    int x = 0;
    const std::vector<int> none(widths.size(), 0);
    for (int i = 0; i < count; ++i)
        LayoutTab(i, &x, none, captionHeight, false, m);
    const int64_t bare = m_tabs[count - 1]->tabRect.right;
    const int64_t room = int64_t(m_maxWidth) - m_startOffset - (m_firstTabOverlapsStart ? 0 : m.overlapLeft) -
                         m.overlapRight - bare;
    if (room <= 0)
        return none;
    if (room >= Sum(widths))
        return widths;
    // The selected caption is spared while the others can give enough.
    std::vector<int> fitted = widths;
    ShrinkWidest(fitted, room, IsValidIndex(m_selected) ? m_selected : -1);
    GiveRestToLast(fitted, room);
    if (Sum(fitted) > room)
    {
        fitted = widths;
        ShrinkWidest(fitted, room, -1);
        GiveRestToLast(fitted, room);
    }
    return fitted;
}

void KvTabCtrl::OnLayout(CLayoutHelper* layout)
{
    KvControlWnd::OnLayout(layout);
    DeleteTabChildren();
    const int count = m_tabs.GetCount();
    for (int i = 0; i < count; ++i)
        m_labels.AddWindow(nullptr);
    m_shapes.clear();
    m_shapes.resize(size_t(count));
    FindFrequentItems();
    IKvSkinningItem* border = BorderRowItem();
    m_borderHeight = border && IsValidIndex(m_selected) ? border->GetSize().cy : 0;
    if (count == 0)
        return;

    const Metrics metrics = GetMetrics();
    IKvFontManager* fonts = GetFontManager();
    std::vector<int> widths;
    for (int i = 0; i < count; ++i)
    {
        const KvTabCtrlTab& tab = *m_tabs[i];
        int width = tab.fixedTextWidth;
        if (width < 0)
            width = fonts ? fonts->MeasureText(tab.text.GetString(), GetFont(), KV_TEXT_MARKUP, KV_TEXT_NO_LIMIT).cx
                          : 0;
        widths.push_back(width);
    }
    const KvRect area = layout->GetRemaining();
    const int captionHeight = area.Height() - m_borderHeight - 2;
    const std::vector<int> fitted = FitCaptions(widths, captionHeight, metrics);
    int x = area.left + m_startOffset - (m_firstTabOverlapsStart ? metrics.overlapLeft : 0);
    for (int i = 0; i < count; ++i)
        LayoutTab(i, &x, fitted, captionHeight, true, metrics);
}

// --- input --------------------------------------------------------------------------------------------

void KvTabCtrl::OnMouseMove(KvPoint* point)
{
    KvControlWnd::OnMouseMove(point);
    InvalidateRect(false, nullptr, 0);
}

void KvTabCtrl::OnMouseLeave()
{
    KvControlWnd::OnMouseLeave();
    InvalidateRect(false, nullptr, 0);
}

intptr_t KvTabCtrl::OnLButtonDown(KvPoint* point)
{
    const KvPoint at = *point;
    KvWndDeleteProbe probe(this);
    const intptr_t result = KvControlWnd::OnLButtonDown(point);
    if (!probe.IsDeleted() && IsWindow())
        m_pressedTab = TabFromPoint(at);
    return result;
}

void KvTabCtrl::OnLButtonClick(KvPoint* point)
{
    const int pressed = m_pressedTab;
    m_pressedTab = -1;
    if (pressed < 0 || pressed == m_selected || TabFromPoint(*point) != pressed)
        return;
    // The owner's handler may delete this control: nothing after it.
    if (SetSelected(pressed, false, false))
        FireNotification(NotifySelected, false, m_selected);
}

void KvTabCtrl::OnCloseClicked(KvCallbackParams* params)
{
    for (int i = 0; i < m_closeButtons.GetCount(); ++i)
    {
        KvButton* button = m_closeButtons.GetWindow(i);
        if (button && params && params->source == button)
        {
            FireNotification(NotifyClose, false, i);
            return;
        }
    }
}

bool KvTabCtrl::HitTest(KvPoint* point, int kind)
{
    const bool inside = KvControlWnd::HitTest(point, kind);
    if (!inside || kind == KV_INPUT_ANY)
        return inside;
    return !GetEmptyStripRect(true, EmptyStripAllowance).Contains(*point);
}

// --- painting -------------------------------------------------------------------------------------------

void KvTabCtrl::DrawPageFrame(CGDIBuffer* buffer, const KvRect& rect)
{
    IKvSkinningItem* leftItem = Item(kStandardElement, L"LeftBorder");
    IKvSkinningItem* rightItem = Item(kStandardElement, L"RightBorder");
    IKvSkinningItem* topItem = Item(kStandardElement, L"TopBorder");
    IKvSkinningItem* bottomItem = Item(kStandardElement, L"BottomBorder");
    const int leftWidth = leftItem ? leftItem->GetSize().cx : 0;
    const int rightWidth = rightItem ? rightItem->GetSize().cx : 0;
    const int topHeight = topItem ? topItem->GetSize().cy : 0;
    const int bottomHeight = bottomItem ? bottomItem->GetSize().cy : 0;
    // The page's top border lies under the row of tabs.
    KvRect page = rect;
    page.top += GetDefaultControlHeight() - topHeight;
    DrawSkinCell(leftItem, buffer, KvRect(page.left, page.top, page.left + leftWidth, page.bottom), 0);
    DrawSkinCell(rightItem, buffer, KvRect(page.right - rightWidth, page.top, page.right, page.bottom), 0);
    DrawSkinCell(bottomItem, buffer,
                 KvRect(page.left + leftWidth, page.bottom - bottomHeight, page.right - rightWidth, page.bottom), 0);
    DrawSkinCell(topItem, buffer, KvRect(page.left + leftWidth, page.top, page.right - rightWidth, page.top + topHeight),
                 0);
}

void KvTabCtrl::DrawTab(CGDIBuffer* buffer, const KvRect& paint, KvTabCtrlTab& tab, int hovered)
{
    IKvSkinning* skin = GetSkinning(false);
    const bool selected = IsSelectedTab(tab);
    const bool hot = !selected && tab.index == hovered;
    int state = selected ? 2 : hot ? 1 : 0;
    if (m_style == StyleSplitView)
        state = selected ? 1 : hot ? 2 : 0;

    if (KvStatic* label = GetLabel(tab.index))
    {
        const int normal = tab.textColour != uint32_t(-1)
                               ? int(tab.textColour)
                               : skin->GetValue(kStandardElement, L"TextColor", -1, false, false);
        int colour = normal;
        if (selected)
            colour = tab.selectedTextColour != uint32_t(-1)
                         ? int(tab.selectedTextColour)
                         : skin->GetValue(kStandardElement, L"SelectedTextColor", normal, false, false);
        else if (hot)
            colour = skin->GetValue(kStandardElement, L"OverTextColor", normal, false, false);
        label->SetColors(colour, -1, -1);
    }

    IKvSkinningItem* button = ButtonItem();
    if (m_style == StyleStandard)
    {
        DrawSkinCell(button, buffer, tab.tabRect, state);
        return;
    }
    std::unique_ptr<IKvImage> composed(CreateImage());
    IKvImage* target = buffer->GetImage();
    if (composed && target && composed->Create(paint.Width(), paint.Height(), nullptr, 0, nullptr, true))
    {
        IKvSkinningItem* border = BorderRowItem();
        if (selected && m_borderHeight > 0 && border)
            border->Draw(composed.get(), GetBorderStripRect().Translated(-paint.left, -paint.top), 0);
        if (button)
            button->Draw(composed.get(), tab.tabRect.Translated(-paint.left, -paint.top), state);
        if (selected)
            composed->AdjustColors(tab.colourA, tab.colourB, tab.colourC);
        const KvRect at = buffer->ToImage(paint);
        composed->CopyTo(target, at.left, at.top, nullptr);
    }
    if (showImages)
        if (IKvSkinningItem* image = GetTabImageItem(tab))
            DrawSkinCell(image, buffer, tab.imageRect, std::max(0, std::min(selected ? 1 : 0, image->GetNumberImages() - 1)));
    DrawSkinCell(GetTabDecorationItem(tab), buffer, tab.decorationRect, 0);
}

bool KvTabCtrl::OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor)
{
    if (!IsShowing() || !GetSkinning(false) || !buffer)
        return true;
    const KvRect paint(left, top, right, bottom);
    const int hovered = cursor ? TabFromPoint(*cursor) : -1;
    if (m_style == StyleStandard)
        DrawPageFrame(buffer, paint);
    const KvRect clip = buffer->GetClipBox();
    const KvRect strip = GetBorderStripRect();
    KvNumberArray<int> order;
    GetTabsInDrawOrder(order, true);
    for (int i = 0; i < order.GetCount(); ++i)
    {
        KvTabCtrlTab& tab = *m_tabs[order[i]];
        KvRect overlap;
        if (overlap.Intersect(tab.tabRect, clip) || overlap.Intersect(strip, clip))
            DrawTab(buffer, paint, tab, hovered);
    }
    DrawControls(buffer, left, top, right, bottom, cursor);
    return true;
}
