#include "ui/menus/KvTooltipWnd.h"

#include "core/KvStringArray.h"
#include "system/IKvImage.h"
#include "system/KvSharedTools.h"
#include "ui/menus/CTooltipGetInfoThread.h"
#include "ui/window/CGDIBuffer.h"
#include "ui/window/KvMonitor.h"
#include "ui/window/KvWndFunctions.h"
#include "ui/window/KvWndTools.h"
#include "ui/window/VAnimationHelper.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const wchar_t kTooltipClass[] = L"Tavrin Tooltip Class";
// Tool window and transparent: override-redirect, a tooltip to the window
// manager, and no input of its own.
const uint32_t kTooltipExStyle = KV_WS_EX_TOOLWINDOW | KV_WS_EX_TRANSPARENT;
const uint32_t kWhite = 0xFFFFFF;

// Each channel of a skin colour moved by delta, held to 0 .. 255.
uint32_t ShiftColour(uint32_t colour, int delta)
{
    uint32_t out = 0;
    for (int shift : {0, 8, 16})
    {
        const int channel = int(colour >> shift & 0xFF) + delta;
        out |= uint32_t(std::min(255, std::max(0, channel))) << shift;
    }
    return out;
}

}  // namespace

namespace {
// Every tooltip window alive, for HideAll; touched on the UI thread only.
std::vector<KvTooltipWnd*> g_tooltips;
}  // namespace

void KvTooltipWnd::HideAll()
{
    const std::vector<KvTooltipWnd*> all = g_tooltips;
    for (KvTooltipWnd* tooltip : all)
    {
        if (std::find(g_tooltips.begin(), g_tooltips.end(), tooltip) != g_tooltips.end() && tooltip->IsShown())
            tooltip->Hide();
    }
}

KvTooltipWnd::KvTooltipWnd()
{
    g_tooltips.push_back(this);
    UseProvider(&defaultInfo);
    // The buffer is small and painted rarely; it goes with the window.
    SetReleaseWhenIdle(false);
}

KvTooltipWnd::~KvTooltipWnd()
{
    g_tooltips.erase(std::remove(g_tooltips.begin(), g_tooltips.end(), this), g_tooltips.end());
    // The fetch still reads the provider: wait for it before anything goes.
    m_fetchThread.reset();
    m_retiredThread.reset();
    UseProvider(nullptr);
    if (IsWindow())
        DestroyWindow();
}

// ---- the provider ----

void KvTooltipWnd::UseProvider(ITooltipGetInfo* provider)
{
    if (provider == m_provider)
        return;
    if (m_provider)
    {
        std::vector<KvTooltipWnd*>& users = m_provider->m_users;
        users.erase(std::remove(users.begin(), users.end(), this), users.end());
    }
    m_provider = provider;
    if (m_provider)
        m_provider->m_users.push_back(this);
}

void KvTooltipWnd::SetInfoProvider(ITooltipGetInfo* provider)
{
    UseProvider(provider ? provider : &defaultInfo);
    PointerMoved();
}

void KvTooltipWnd::SetText(const KvString& text)
{
    defaultInfo.text = text;
    UseProvider(&defaultInfo);
    PointerMoved();
}

void KvTooltipWnd::OnProviderDestroyed(ITooltipGetInfo* provider)
{
    if (provider != m_provider)
        return;
    // The worker may be inside the provider's FetchInfo: wait for it.
    m_fetchThread.reset();
    UseProvider(&defaultInfo);
    Hide();
}

// ---- pointer steps ----

void KvTooltipWnd::PointerMoved()
{
    const KvPoint p = GetCursorPos();
    if (IsShown() || p.x != m_lastPointerX || p.y != m_lastPointerY)
    {
        m_lastPointerX = p.x;
        m_lastPointerY = p.y;
        Update(false);
    }
}

void KvTooltipWnd::Update(bool force)
{
    const KvPoint p = GetCursorPos();
    const KvTooltipKey key = m_provider ? m_provider->GetKey(p) : KvTooltipKey();
    if (IsShown() || m_fetchThread)
    {
        if (hideOnKeyChange && key != m_currentKey)
        {
            // Another item: this tooltip goes and the new one waits its delay.
            Hide();
        }
        else if (m_trackRect.Contains(p))
        {
            if (force || key != m_currentKey)
                BeginShow();
            return;
        }
        else
        {
            Hide();
            return;
        }
    }
    m_trackRect = KvRect(p.x - TrackHalfSide, p.y - TrackHalfSide, p.x + TrackHalfSide, p.y + TrackHalfSide);
    int delay = m_provider ? m_provider->GetDelay(key) : -1;
    if (delay < 1)
        delay = defaultDelay;
    if (EnsureCreated())
        SetTimer(TimerShow, unsigned(std::max(delay, 1)));
}

void KvTooltipWnd::BeginShow()
{
    DropFetchThread();
    KillTimer(TimerShow);
    if (m_provider && ShouldShow())
    {
        m_currentKey = m_provider->GetKey(GetCursorPos());
        m_fetchedText.Empty();
        m_fetchedImage.reset();
        bool fetchLater = false;
        const bool any = m_provider->GetInfo(m_currentKey, &m_fetchedText, &m_fetchedImage, &fetchLater);
        if (any && fetchLater)
        {
            // Shown (or dropped) when the worker's message arrives.
            m_fetchThread.reset(new CTooltipGetInfoThread(this, m_provider, m_currentKey));
            return;
        }
        std::unique_ptr<IKvImage> holder;
        if (any && BuildContent(&holder))
        {
            ShowContent(true, std::move(holder));
            return;
        }
    }
    Hide();
}

void KvTooltipWnd::OnFetched(CTooltipGetInfoThread* thread, bool ok)
{
    if (!thread || thread != m_fetchThread.get())
        return;
    m_fetchedText = thread->TakeText();
    std::unique_ptr<IKvImage> fetched = thread->TakeImage();
    if (fetched)
        m_fetchedImage = std::move(fetched);
    // The thread's own message is running: it is deleted later, not here.
    m_delivering = thread;
    std::unique_ptr<IKvImage> holder;
    const bool built = ok && BuildContent(&holder);
    ShowContent(built, std::move(holder));
    m_delivering = nullptr;
}

void KvTooltipWnd::DropFetchThread()
{
    if (!m_fetchThread)
    {
        m_retiredThread.reset();
        return;
    }
    if (m_fetchThread.get() == m_delivering)
    {
        m_retiredThread = std::move(m_fetchThread);
        return;
    }
    m_fetchThread.reset();
    m_retiredThread.reset();
}

void KvTooltipWnd::ShowContent(bool ok, std::unique_ptr<IKvImage> image)
{
    m_content = std::move(image);
    DropFetchThread();
    if (ok && m_content && ShouldShow() && EnsureCreated())
    {
        if (IsShown())
        {
            StopAnimation();
        }
        else if (VAnimationHelper* animator = GetAnimator())
        {
            // The content fades in from its background colour.
            const KvRect area(0, 0, m_windowRect.Width(), m_windowRect.Height());
            animator->AddSolid(area, shadedFrame ? Colour(backColor, 1) : kWhite, AppearMs);
        }
        SetWindowPosInternal(nullptr, m_windowRect.left, m_windowRect.top, m_windowRect.Width(),
                             m_windowRect.Height(), ShowFlags);
        SetTimer(TimerPointer, PointerCheckMs);
        InvalidateRect(false, nullptr, 0);
        SetTimer(TimerAutoHide, unsigned(std::max(autoHideTime, 1)));
        return;
    }
    Hide();
}

bool KvTooltipWnd::Hide()
{
    if (m_fetchThread)
        m_fetchThread->SetStopFlag(true);
    if (IsShown())
    {
        ShowWindow(KV_SW_HIDE);
        KillAllTimers();
    }
    StopAnimation();
    m_content.reset();
    m_trackRect = KvRect();
    if (m_fetchThread && !m_fetchThread->IsRunning())
        DropFetchThread();
    if (IsWindow())
        SetTimer(TimerDestroy, DestroyDelayMs);
    return true;
}

void KvTooltipWnd::Reset()
{
    Hide();
    m_lastPointerX = 0;
    m_lastPointerY = 0;
}

bool KvTooltipWnd::EnsureCreated()
{
    if (!IsWindow())
    {
        SystemWindowParams params;
        params.window = this;
        params.exStyle = kTooltipExStyle;
        params.className = kTooltipClass;
        params.style = KV_WS_POPUP;
        if (!CreateSystemWindow(params))
            return false;
        // The empty title names the window's class after the program.
        SetWindowText(KvString());
    }
    KillTimer(TimerDestroy);
    return IsWindow();
}

IKvFont* KvTooltipWnd::GetFont()
{
    if (font)
        return font;
    IKvFontManager* fonts = GetFontManager();
    return fonts ? fonts->GetDefaultFont() : nullptr;
}

bool KvTooltipWnd::IsShown()
{
    return IsWindow() && IsWindowVisible(false, false);
}

bool KvTooltipWnd::ShouldShow()
{
    if (!m_provider)
        return false;
    if (!m_owner.IsWindow() || !m_owner->IsWindowVisible(true, false))
        return false;
    const KvPoint p = GetCursorPos();
    if (!m_trackRect.Contains(p))
        return false;
    const KvWndPtr under = WindowFromPoint(p);
    const bool here = IsSameWindow(under, KvWndPtr(this)) || IsSelfOrAncestor(m_owner, under) ||
                      (under.IsValid() && under->IsWithinClass("KvTooltipWnd", false));
    return here && IsMouseOverWindow(m_owner);
}

// ---- layout ----

int KvTooltipWnd::MaxTextWidth(int maxWidthChars, int widthOfA, bool imageAboveText, int imageWidth,
                               const KvRect& workArea)
{
    int64_t width = maxWidthChars > 0 ? int64_t(maxWidthChars) * widthOfA : int64_t(UnboundedTextWidth);
    if (imageAboveText && imageWidth > 0)
        width = std::max<int64_t>(width, imageWidth);
    width = std::min<int64_t>(width, std::llround(workArea.Width() * 0.55));
    return int(std::max<int64_t>(width, 0));
}

void KvTooltipWnd::LayoutContent(KvTooltipLayout* layout)
{
    const KvSize text = layout->textSize;
    const bool hasText = text.cx > 0 || text.cy > 0;
    const KvRect& work = layout->workArea;
    const KvRect& m = layout->margins;
    int64_t maxImageHeight = work.Height() / 2 - 12 - m.top - m.bottom;
    if (layout->imageAboveText)
        maxImageHeight -= text.cy + TextInset;
    int64_t imageWidth = 0;
    int64_t imageHeight = 0;
    const KvSize picture = layout->imageSize;
    // A picture of no height (or width) has no aspect: it is not shown.
    if (picture.cx > 0 && picture.cy > 0)
    {
        const double aspect = std::min(2.0, double(picture.cx) / picture.cy);
        imageHeight = std::min<int64_t>(picture.cy, maxImageHeight);
        if (layout->limitImageToTextHeight && hasText)
            imageHeight = std::min<int64_t>(imageHeight, text.cy);
        imageWidth = std::llround(imageHeight * aspect);
        imageWidth = std::min<int64_t>(imageWidth, layout->imageAboveText ? work.Width() / 2 : work.Width() / 4);
        imageWidth = std::max<int64_t>(imageWidth, 0);
        imageHeight = std::llround(imageWidth / aspect);
    }
    const bool hasImage = imageWidth > 0 && imageHeight > 0;
    if (!hasImage)
        imageWidth = imageHeight = 0;
    const int both = hasText && hasImage ? TextInset : 0;
    int64_t width, height;
    if (layout->imageAboveText)
    {
        width = std::max<int64_t>(imageWidth, text.cx) + 2 * TextInset;
        height = imageHeight + text.cy + 2 * TextInset + both;
    }
    else
    {
        width = imageWidth + text.cx + 2 * TextInset + both;
        height = std::max<int64_t>(imageHeight, text.cy) + 2 * TextInset;
    }
    layout->imageDrawn = KvSize(int(imageWidth), int(imageHeight));
    layout->content = KvSize(int(std::min<int64_t>(width, KV_IMAGE_MAX_SIDE)),
                             int(std::min<int64_t>(height, KV_IMAGE_MAX_SIDE)));
}

uint32_t KvTooltipWnd::Colour(int32_t chosen, int skinIndex) const
{
    return chosen == -1 ? uint32_t(GetSkinColor(skinIndex)) : uint32_t(chosen);
}

bool KvTooltipWnd::BuildContent(std::unique_ptr<IKvImage>* holder)
{
    holder->reset();
    KvStringArray lines;
    lines.Split(m_fetchedText.GetString(), L"\n", false, true);
    for (int i = 0; i < lines.GetCount(); ++i)
        TranslateInPlace(lines.ElementAt(i));
    IKvImage* picture = m_fetchedImage.get();
    const bool hasPicture = picture && picture->IsReady();
    m_lineCount = lines.GetCount();
    if ((m_lineCount == 0 && !hasPicture) || !ShouldShow())
        return false;

    const KvPoint pointer = GetCursorPos();
    const KvRect anchor = m_provider->GetAnchorRect(m_currentKey, pointer);
    KvMonitor monitor;
    monitor.SelectMonitorFromRect(anchor, KV_MONITOR_DEFAULTTONEAREST);
    KvTooltipLayout layout;
    layout.workArea = monitor.GetMonitorRect();
    if (!IsShown() && m_provider->UsesFrame())
        layout.margins = KvRect(KV_IMAGE_FRAME_LEFT, KV_IMAGE_FRAME_TOP, KV_IMAGE_FRAME_RIGHT, KV_IMAGE_FRAME_BOTTOM);
    layout.limitImageToTextHeight = limitImageToTextHeight;
    layout.imageAboveText = imageAboveText;
    if (hasPicture)
        layout.imageSize = KvSize(picture->GetWidth(), picture->GetHeight());

    IKvFontManager* fonts = GetFontManager();
    IKvFont* textFont = GetFont();
    const KvString text = lines.Join(L"\n");
    if (m_lineCount > 0 && fonts)
    {
        const int widthOfA = fonts->MeasureText(L"A", textFont, KV_TEXT_SINGLE_LINE, KV_TEXT_NO_LIMIT).cx;
        const int maxWidth = MaxTextWidth(maxWidthChars, widthOfA, imageAboveText,
                                          hasPicture ? picture->GetWidth() : 0, layout.workArea);
        layout.textSize = fonts->MeasureText(text.GetString(), textFont, 0, maxWidth);
    }
    LayoutContent(&layout);
    m_textSize = layout.textSize;
    m_imageDrawn = layout.imageDrawn;
    if (m_lineCount == 0 && m_imageDrawn.cx == 0)
        return false;

    const KvRect& m = layout.margins;
    KvRect rect = monitor.FitRect(anchor, KvSize(layout.content.cx + m.left + m.right,
                                                 layout.content.cy + m.top + m.bottom));
    // FitRect may cap the height at its share of the monitor: keep the size.
    rect.right = rect.left + layout.content.cx + m.left + m.right;
    rect.bottom = rect.top + layout.content.cy + m.top + m.bottom;
    m_provider->AdjustRect(m_currentKey, &rect);
    if (m.left || m.top || m.right || m.bottom)
        rect.Translate(-m.left, -m.top);
    rect.MoveInside(layout.workArea);
    m_windowRect = rect;

    KvRect imageRect;
    if (m_imageDrawn.cx > 0)
        imageRect = KvRect(0, 0, m_imageDrawn.cx, m_imageDrawn.cy);
    RenderContent(holder, rect, m_lineCount > 0 ? layout.textSize : KvSize(), m, text, imageRect);
    return *holder != nullptr;
}

void KvTooltipWnd::RenderContent(std::unique_ptr<IKvImage>* holder, const KvRect& windowRect, const KvSize& textSize,
                                 const KvRect& margins, const KvString& text, const KvRect& imageRect)
{
    std::unique_ptr<IKvImage> image(CreateImage());
    if (!image || !image->Create(windowRect.Width(), windowRect.Height(), nullptr, 0, nullptr, true))
        return;
    const KvRect inner(margins.left, margins.top, windowRect.Width() - margins.right,
                       windowRect.Height() - margins.bottom);
    if (shadedFrame)
    {
        image->DrawFrameDecoration(inner);
        const uint32_t back = Colour(backColor, 1);
        std::unique_ptr<IKvImage> fill(CreateImage());
        if (fill && fill->Create(inner.Width(), inner.Height(), nullptr, 0, nullptr, true))
        {
            fill->FillGradient(fill->GetRect(), ShiftColour(back, 30), back, back, ShiftColour(back, -30), 255);
            const uint32_t border = Colour(borderColor, 0);
            fill->Draw3dRect(fill->GetRect(), border, border, 255);
            fill->SetOpacity(180);
            fill->CopyTo(image.get(), inner.left, inner.top, nullptr);
        }
    }
    else
    {
        image->Erase(kWhite, 255);
    }
    KvRect area = inner;
    area.Deflate(TextInset, TextInset);
    KvRect rest = area;
    if (textSize.cx > 0 || textSize.cy > 0)
    {
        KvRect textRect;
        if (imageAboveText)
        {
            textRect = KvRect(area.left, area.bottom - textSize.cy, area.right, area.bottom);
            rest.bottom = textRect.top - TextInset;
        }
        else
        {
            textRect = KvRect(area.right - textSize.cx, area.top, area.right, area.bottom);
            rest.right = textRect.left - TextInset;
        }
        image->DrawText(text.GetString(), &textRect, Colour(textColor, 0), GetFont(), 0, -1, 255);
    }
    IKvImage* picture = m_fetchedImage.get();
    if (picture && !imageRect.IsEmpty() && !rest.IsEmpty())
    {
        // The size the layout chose, centred in what is left.
        const int width = std::min(imageRect.Width(), rest.Width());
        const int height = std::min(imageRect.Height(), rest.Height());
        const int left = rest.left + (rest.Width() - width) / 2;
        const int top = rest.top + (rest.Height() - height) / 2;
        picture->SetDrawMode(KV_IMAGE_DRAW_BLEND);
        picture->StretchTo(image.get(), KvRect(left, top, left + width, top + height), nullptr);
    }
    *holder = std::move(image);
}

// ---- window ----

bool KvTooltipWnd::OnDraw(CGDIBuffer* buffer, int /*left*/, int /*top*/, int /*right*/, int /*bottom*/,
                          KvPoint* /*cursor*/)
{
    if (!buffer || !buffer->GetImage())
        return false;
    buffer->Erase(kWhite, 255);
    if (m_content)
    {
        const KvRect at = buffer->ToImage(m_content->GetRect());
        m_content->CopyTo(buffer->GetImage(), at.left, at.top, nullptr);
    }
    return true;
}

intptr_t KvTooltipWnd::OnTimer(unsigned id)
{
    if (IsWindow())
    {
        switch (id)
        {
        case TimerAutoHide:
            Hide();
            break;
        case TimerShow:
            BeginShow();
            break;
        case TimerPointer:
            if (IsShown() && !ShouldShow())
                Hide();
            break;
        case TimerDestroy:
            KillTimer(TimerDestroy);
            DestroyWindow();
            break;
        default:
            break;
        }
    }
    return KvDrawWnd::OnTimer(id);
}

void KvTooltipWnd::OnMouseMove(KvPoint* point)
{
    KvDrawWnd::OnMouseMove(point);
    PointerMoved();
}

void KvTooltipWnd::KillAllTimers()
{
    for (unsigned id = TimerAutoHide; id <= TimerDestroy; ++id)
        KillTimer(id);
}

void KvTooltipWnd::OnTerminate()
{
    KillAllTimers();
    KvDrawWnd::OnTerminate();
}
