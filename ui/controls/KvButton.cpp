#include "ui/controls/KvButton.h"

#include "system/IKvImage.h"
#include "system/IKvSkinning.h"
#include "system/KvSharedTools.h"
#include "ui/controls/KvControlSkin.h"
#include "ui/window/CGDIBuffer.h"
#include "ui/window/CLayoutHelper.h"
#include "ui/window/KvControlFactory.h"

#include <algorithm>
#include <memory>

namespace {

const wchar_t kDefaultSection[] = L"Frame";
const wchar_t kDefaultName[] = L"Button";

// The stored form of a skin name: empty for the default, in any case.
KvString StoredSkinName(const KvString& text, const wchar_t* defaultName)
{
    return text.CompareNoCase(defaultName) == 0 ? KvString() : text;
}

}  // namespace

KvButton::~KvButton() = default;

KvControlWnd* KvButton::Make(KvCompositeWnd* parent, const KvControlSpec& spec)
{
    auto* button = new KvButton();
    button->CreateWithText(KvWndPtr(parent), spec.text);
    if (!spec.section.IsEmpty() || !spec.element.IsEmpty())
    {
        // An image button never takes the keyboard focus.
        button->SetSkinSection(spec.section);
        button->SetSkinName(spec.element);
        button->SetTabStop(false);
    }
    return button;
}

void KvButton::SetSkinPart(KvString& part, const KvString& text, const wchar_t* defaultText)
{
    if (text.CompareNoCase(part.GetString()) == 0)
        return;
    part = StoredSkinName(text, defaultText);
    if (!m_skinSection.IsEmpty() || !m_skinName.IsEmpty())
        m_standardFrame = false;
    InvalidateRect(false, nullptr, 0);
}

void KvButton::SetSkinName(const KvString& name)
{
    SetSkinPart(m_skinName, name, kDefaultName);
}

void KvButton::SetSkinSection(const KvString& section)
{
    SetSkinPart(m_skinSection, section, kDefaultSection);
}

void KvButton::SetDefaultLook(bool isDefault)
{
    if (isDefault == m_defaultLook)
        return;
    m_defaultLook = isDefault;
    InvalidateRect(false, nullptr, 0);
}

void KvButton::SetStretch(bool stretch)
{
    if (stretch == m_stretch)
        return;
    m_stretch = stretch;
    InvalidateRect(false, nullptr, 0);
}

IKvSkinningItem* KvButton::GetSkinItem(bool customOnly)
{
    if (customOnly && m_skinSection.IsEmpty() && m_skinName.IsEmpty())
        return nullptr;
    IKvSkinning* skin = GetSkinning(false);
    if (!skin)
        return nullptr;
    return skin->GetItem(m_skinSection.IsEmpty() ? kDefaultSection : m_skinSection.GetString(),
                         m_skinName.IsEmpty() ? kDefaultName : m_skinName.GetString(), true);
}

bool KvButton::MoveToSkinPosition(int left, int top, int right, int bottom)
{
    KvRect rect;
    IKvSkinningItem* item = GetSkinItem(true);
    if (item && item->IsLoaded())
    {
        const KvPoint at = item->GetPosition(left, top, right, bottom);
        const KvSize size = item->GetScaledSize();
        rect = KvRect(at.x, at.y, at.x + size.cx, at.y + size.cy);
    }
    return SetWindowPos(rect.left, rect.top, rect.right, rect.bottom, 0, nullptr);
}

KvString KvButton::GetSkinElement() const
{
    return (m_skinSection.IsEmpty() ? KvString(kDefaultSection) : m_skinSection) + L"::" +
           (m_skinName.IsEmpty() ? KvString(kDefaultName) : m_skinName);
}

KvRect KvButton::GetCaptionRect(const KvRect& rect, int shownState)
{
    KvRect caption = rect;
    if (shownState == KV_BUTTON_PRESSED)
    {
        caption.left += Scale(1);
        caption.top += Scale(1);
    }
    caption.left += Scale(4);
    caption.top += Scale(1);
    caption.right -= Scale(1) + Scale(4);
    caption.bottom -= Scale(1) + Scale(1);
    return caption;
}

bool KvButton::OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* /*cursor*/)
{
    const KvRect rect(left, top, right, bottom);
    int state = GetVisualState();
    if (state < KV_BUTTON_NORMAL || state > KV_BUTTON_DISABLED)
        state = KV_BUTTON_NORMAL;
    IKvSkinningItem* item = GetSkinItem(false);
    if (item && item->IsLoaded())
    {
        int opacity = 255;
        const int count = item->GetNumberImages();
        if (state >= count)
        {
            state = state == KV_BUTTON_DISABLED ? 0 : count - 1;
            opacity = FadedOpacity;
        }
        KvRect target = rect;
        if (!m_stretch)
        {
            const KvSize size = item->GetScaledSize();
            CLayoutHelper layout(left, top, right, bottom);
            target = layout.PlaceCenter(size.cx, size.cy, 0, true, false);
        }
        DrawSkinCell(item, buffer, target, state, opacity);
    }
    KvRect caption = GetCaptionRect(rect, state);
    DrawButtonText(buffer, &caption, GetCaption(), GetSkinElement(), true);
    if (m_standardFrame && m_defaultLook)
    {
        KvRect ring = rect;
        ring.Deflate(Scale(1), Scale(1));
        DrawControlRing(buffer, ring, Scale(1), KV_DEFAULT_RING_COLOUR);
    }
    if (m_standardFrame && IsClickable() && GetVisualState() != KV_BUTTON_DISABLED && HasFocus(false, true))
    {
        KvRect ring = rect;
        ring.Deflate(Scale(3), Scale(3));
        DrawControlRing(buffer, ring, Scale(1), KV_FOCUS_RING_COLOUR);
    }
    return true;
}

KvSize KvButton::GetIdealSize(const KvSizeRequest* /*request*/)
{
    KvSize size(0, 0);
    if (m_standardFrame)
        size = KvSize(Scale(MinWidth), Scale(MinHeight));
    IKvSkinningItem* item = GetSkinItem(true);
    if (item && item->IsLoaded())
    {
        const KvSize skinned = item->GetScaledSize();
        size.cx = std::max(size.cx, skinned.cx);
        size.cy = std::max(size.cy, skinned.cy);
    }
    IKvFontManager* fonts = GetFontManager();
    if (fonts && (m_standardFrame || !GetCaption().IsEmpty()))
    {
        const KvSize text = fonts->MeasureText(GetCaption().GetString(), GetFont(), KV_TEXT_MARKUP, KV_TEXT_NO_LIMIT);
        size.cx = std::max(size.cx, text.cx + Scale(20));
        size.cy = std::max(size.cy, text.cy + Scale(8));
    }
    return size;
}

bool KvButton::HitTest(KvPoint* point, int kind)
{
    if (!KvButtonBase::HitTest(point, kind))
        return false;
    IKvSkinningItem* item = GetSkinItem(false);
    if (!item || !item->IsLoaded() || item->GetNumberImages() <= MaskImage)
        return true;
    // Only the pixel under the point is drawn: the mask image laid over the
    // client area so that the point lands on the one pixel of the target.
    const KvRect client = GetClientRect();
    std::unique_ptr<IKvImage> mask(CreateImage());
    if (!mask || !mask->Create(1, 1, nullptr, 0, nullptr, true) ||
        !item->Draw(mask.get(), client.Translated(-point->x, -point->y), MaskImage))
        return true;
    return (mask->GetPixel(0, 0) >> 24) >= MaskAlpha;
}

void KvButton::AutoRepeatStep()
{
    FireNotification(KV_NOTIFY_REPEAT, false, 0);
}

// --- the row of buttons ---------------------------------------------------------------------

KvButtonArray::~KvButtonArray() = default;

KvTypedWndPtr<KvButton> KvButtonArray::AddButton(const KvString& caption, KvCallbackHandlers handlers,
                                                 const KvString& tooltip)
{
    KvTypedWndPtr<KvButton> button = m_owner->AddButton(caption);
    if (!button.IsValid())
        return button;
    button->SetTooltipText(tooltip);
    if (handlers.plain || handlers.withParams || handlers.withValues)
        button->AddNotificationCallback(m_owner, KV_NOTIFY_CLICK, std::move(handlers));
    m_buttons.AddWindow(button.Get());
    return button;
}

void KvButtonArray::RemoveAll()
{
    for (int i = 0; i < m_buttons.GetCount(); ++i)
    {
        KvWndPtr button(*m_buttons.GetAt(i));
        m_owner->DeleteControl(&button);
    }
    m_buttons.RemoveAll();
}

int KvButtonArray::Spacing()
{
    return m_spacing == -1 ? m_owner->GetSpacing(1) : m_spacing;
}

KvSize KvButtonArray::GetIdealSize()
{
    KvSize size(0, 0);
    int count = 0;
    for (int i = 0; i < m_buttons.GetCount(); ++i)
    {
        KvButton* button = m_buttons.GetWindow(i);
        if (!button)
            continue;
        const KvSize ideal = button->GetIdealSize(nullptr);
        size.cx += ideal.cx;
        size.cy = std::max(size.cy, ideal.cy);
        ++count;
    }
    if (count > 1)
        size.cx += Spacing() * (count - 1);
    return size;
}

void KvButtonArray::LayoutLeft(CLayoutHelper* layout)
{
    for (int i = 0; i < m_buttons.GetCount(); ++i)
        m_owner->LayoutLeft(*m_buttons.GetAt(i), layout, Spacing(), 0);
}

void KvButtonArray::LayoutRight(CLayoutHelper* layout)
{
    for (int i = 0; i < m_buttons.GetCount(); ++i)
        m_owner->LayoutRight(*m_buttons.GetAt(i), layout, Spacing(), 0);
}
