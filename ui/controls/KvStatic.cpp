#include "ui/controls/KvStatic.h"

#include "system/IKvImage.h"
#include "system/KvSharedTools.h"
#include "ui/window/CGDIBuffer.h"
#include "ui/window/CLayoutHelper.h"
#include "web/KvOpenURL.h"

#include <algorithm>
#include <cmath>

namespace {

const double kAutoCentreLines = 1.9;

// An addition to a width that may be unbounded, which it keeps.
int AddToWidth(int width, int extra)
{
    return width == KV_TEXT_NO_LIMIT ? width : width + extra;
}

uint32_t SkinColour(int index)
{
    return uint32_t(GetSkinColor(index));
}

}  // namespace

KvStatic::KvStatic()
{
    SetColors(-1, -1, -1);
}

KvStatic::~KvStatic() = default;

KvControlWnd* KvStatic::Make(KvCompositeWnd* parent, const KvControlSpec& spec)
{
    auto* label = new KvStatic();
    label->CreateWithText(KvWndPtr(parent), spec.text);
    label->textFlags |= uint32_t(spec.textFlags);
    label->options |= uint32_t(spec.options);
    label->SetStaticType(spec.staticType);
    label->linkTarget = spec.linkTarget;
    return label;
}

bool KvStatic::CreateWithText(const KvWndPtr& parent, const KvString& text)
{
    IKvFontManager* fonts = GetFontManager();
    SetFont(fonts ? fonts->GetDefaultFont() : nullptr, false, false);
    return KvButtonBase::CreateWithText(parent, text);
}

void KvStatic::SetStaticType(int staticType)
{
    if (staticType == type)
        return;
    type = staticType;
    SetTabStop(staticType != KV_STATIC_TYPE_PLAIN);
    InvalidateRect(false, nullptr, 0);
}

void KvStatic::SetColors(int normal, int disabled, int over)
{
    m_normalColour = normal == -1 ? SkinColour(NormalColourIndex) : uint32_t(normal);
    m_disabledColour = disabled == -1 ? SkinColour(DisabledColourIndex) : uint32_t(disabled);
    m_overColour = over == -1 ? SkinColour(OverColourIndex) : uint32_t(over);
}

void KvStatic::GetDisplayText(KvString& text)
{
    text = GetWindowText();
    if (options & KV_STATIC_TRANSLATE)
        TranslateInPlace(text);
}

bool KvStatic::IsTextClipped()
{
    if (m_textRect.IsEmpty())
        return false;
    const KvRect client = GetClientRect();
    if (textFlags & KV_TEXT_RIGHT)
        return client.left >= m_textRect.left;
    return client.right <= m_textRect.right;
}

void KvStatic::DrawStaticText(CGDIBuffer* buffer, const KvRect& rect, const KvString& text, IKvFont* font,
                              uint32_t colour, int underline, int flags, bool singleLine, int drawOptions,
                              KvRect* textRect)
{
    KvRect out = rect;
    if (drawOptions & KV_STATIC_FRAMED)
    {
        buffer->Draw3dRect(rect, SkinColour(ShadowColourIndex), SkinColour(HilightColourIndex));
        out.Deflate(FrameInset, FrameInset);
    }
    if (drawOptions & KV_STATIC_DROP_ARROW)
    {
        const int r = out.right;
        out.right = r - ArrowWidth;
        const int x = (2 * r - ArrowWidth) / 2;
        const int y = (out.top + out.bottom) / 2;
        buffer->DrawLine(x - 2, y - 1, x + 3, y - 1, colour);
        buffer->DrawLine(x - 1, y, x + 2, y, colour);
        buffer->DrawLine(x, y + 1, x + 1, y + 1, colour);
    }
    flags |= KV_TEXT_MARKUP | underline | (singleLine ? KV_TEXT_SINGLE_LINE : 0);
    IKvFontManager* fonts = GetFontManager();
    if (!(flags & (KV_TEXT_VCENTER | KV_TEXT_BOTTOM)) && text.Find(L'\n') < 0 && fonts)
    {
        // A box too low for two lines shows its one line in the middle.
        const int line = fonts->MeasureText(L"", font, 0, KV_TEXT_NO_LIMIT).cy;
        if (out.Height() <= int(std::lround(kAutoCentreLines * line)))
            flags |= KV_TEXT_VCENTER;
    }
    *textRect = KvRect(out.left, out.top, out.left, out.top);
    if (IKvImage* image = buffer->GetImage())
    {
        KvRect drawn = buffer->ToImage(out);
        image->DrawText(text.GetString(), &drawn, colour, font, flags, -1, 255);
        const KvPoint origin = buffer->GetOrigin();
        *textRect = drawn.Translated(-origin.x, -origin.y);
    }
    if (drawOptions & KV_STATIC_SEPARATOR)
    {
        CLayoutHelper layout(rect.left, rect.top, rect.right, rect.bottom);
        layout.Remaining().left = textRect->right + (text.IsEmpty() ? 0 : SeparatorGap);
        const KvRect band = layout.GetRemaining();
        const int top = (band.top + band.bottom) / 2 - 1;
        buffer->Draw3dRect(KvRect(band.left, top, band.right, top + 2), SkinColour(ShadowColourIndex),
                           SkinColour(HilightColourIndex));
    }
}

bool KvStatic::OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* /*cursor*/)
{
    const int state = GetVisualState();
    int underline = 0;
    if (type != KV_STATIC_TYPE_PLAIN)
    {
        const bool suppressed = state == KV_BUTTON_HOT ? (options & KV_STATIC_NO_UNDERLINE_OVER) != 0
                                                       : (options & KV_STATIC_UNDERLINE_OVER_ONLY) != 0;
        if (!suppressed)
            underline = KV_TEXT_UNDERLINE;
    }
    uint32_t colour = state == KV_BUTTON_DISABLED ? m_disabledColour : m_normalColour;
    if (state == KV_BUTTON_HOT)
        colour = m_overColour;
    KvString text;
    GetDisplayText(text);
    KvRect drawn;
    DrawStaticText(buffer, KvRect(left, top, right, bottom), text, GetFont(), colour, underline, int(textFlags),
                   lineCount == 1, int(options & (KV_STATIC_FRAMED | KV_STATIC_SEPARATOR | KV_STATIC_DROP_ARROW)),
                   &drawn);
    m_textRect = drawn.Translated(-left, -top);
    return true;
}

KvSize KvStatic::GetIdealSize(const KvSizeRequest* request)
{
    KvString text;
    GetDisplayText(text);
    if ((options & KV_STATIC_SEPARATOR) && text.IsEmpty())
        return KvSize(-1, 2);
    IKvFontManager* fonts = GetFontManager();
    if (!fonts)
        return KvSize(-1, -1);
    const int flags = int(textFlags) | KV_TEXT_MARKUP;
    const int available = request && request->width > 0 ? request->width : KV_TEXT_NO_LIMIT;
    KvSize size;
    if (lineCount == 1)
    {
        size = fonts->MeasureText(text.GetString(), GetFont(), flags | KV_TEXT_SINGLE_LINE, available);
    }
    else if (lineCount > 1)
    {
        const int line = fonts->MeasureText(L"", GetFont(), 0, KV_TEXT_NO_LIMIT).cy;
        size = KvSize(available, lineCount * line);
    }
    else
    {
        size = fonts->MeasureText(text.GetString(), GetFont(), flags, available);
    }
    if (options & KV_STATIC_DROP_ARROW)
        size.cx = AddToWidth(size.cx, ArrowWidth);
    size.cx = std::max(size.cx, minWidth);
    if (options & KV_STATIC_FRAMED)
    {
        size.cx = AddToWidth(size.cx, FrameGrowth);
        size.cy += FrameGrowth;
    }
    return size;
}

bool KvStatic::AcceptsInput(int kind, bool includeAncestors)
{
    // A plain label lets presses through to what lies below it.
    if (kind == KV_INPUT_PRESS && type == KV_STATIC_TYPE_PLAIN)
        return false;
    return KvButtonBase::AcceptsInput(kind, includeAncestors);
}

bool KvStatic::HitTest(KvPoint* point, int kind)
{
    const bool inside = KvButtonBase::HitTest(point, kind);
    if (!inside || kind == KV_INPUT_ANY || (options & KV_STATIC_WHOLE_AREA_HOT))
        return inside;
    return m_textRect.Contains(*point);
}

void KvStatic::Click()
{
    if (type == KV_STATIC_TYPE_SELF_LINK)
    {
        FireNotification(KV_NOTIFY_CLICK, false, 0);
        return;
    }
    if (type != KV_STATIC_TYPE_LINK)
        return;
    if (OpenURLInBrowser(linkTarget))
    {
        options |= KV_STATIC_LINK_OPENED;
        InvalidateRect(false, nullptr, 0);
        return;
    }
    const KvString text = Translate(L"Can't open link:\r\n\r\n") + linkTarget;
    ShowMessageBox(text.GetString(), Translate(L"Information").GetString(), L"", 0, 0);
}
