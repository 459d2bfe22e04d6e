// The tooltip: a borderless override-redirect window that appears after the
// pointer has rested over an area of its owner for the delay, asks its
// provider what to show, lays out text lines and an optional image, places
// itself on the monitor near the pointed area and fades in. It hides when
// the pointer leaves the 120-pixel square around the resting point, leaves
// the owner, when the key under the pointer changes (hideOnKeyChange), or
// after 30 seconds. Its X window is destroyed one second after it hid, and
// kept when the pointer arrives again within that second.
//
// Timers: 1 auto-hide, 2 show delay, 3 pointer check every 100 ms while
// shown, 4 destruction of the X window. Everything here runs on the UI
// thread; only a provider's FetchInfo runs on the fetch worker
// (CTooltipGetInfoThread), and its result comes back as a main-thread message.
#pragma once

#include "ui/menus/ITooltipGetInfo.h"
#include "ui/window/KvDrawWnd.h"

#include <memory>

class CTooltipGetInfoThread;
class KvStringArray;

// The content's geometry for a text size and an image size (either may be
// zero), within a work area and the frame margins.
struct KvTooltipLayout
{
    // In.
    KvRect workArea;
    KvRect margins;            // left, top, right, bottom: the frame's margins
    KvSize textSize;           // the measured text; (0, 0) without text
    KvSize imageSize;          // the picture's own size; (0, 0) without image
    bool limitImageToTextHeight = true;
    bool imageAboveText = false;
    // Out.
    KvSize imageDrawn;         // the size the picture is drawn at
    KvSize content;            // the content's size, margins not included
};

class KvTooltipWnd : public KvDrawWnd
{
public:
    KV_DECLARE_WND_CLASS(KvTooltipWnd, KvDrawWnd)

    enum
    {
        TimerAutoHide = 1,
        TimerShow = 2,
        TimerPointer = 3,
        TimerDestroy = 4,
        AutoHideMs = 30000,
        DefaultDelayMs = 750,
        PointerCheckMs = 100,
        DestroyDelayMs = 1000,
        AppearMs = 250,
        TrackHalfSide = 60,    // the tracked square reaches this far each way from the resting point
        TextInset = 6,         // between the inner area and the text, and between text and image
        MaxWidthCharsDefault = 80,
        UnboundedTextWidth = 1280,
        ShowFlags = 0x2000050, // show, do not activate, raise
    };

    KvTooltipWnd();
    // Waits for a running fetch, then destroys the window.
    ~KvTooltipWnd() override;

    // --- the tooltip --------------------------------------------------------------
    void SetOwner(const KvWndPtr& owner) { m_owner = owner; }
    const KvWndPtr& GetOwner() const { return m_owner; }
    // Makes the provider current (null: the plain-text one), then PointerMoved.
    void SetInfoProvider(ITooltipGetInfo* provider);
    ITooltipGetInfo* GetInfoProvider() const { return m_provider; }
    // The plain-text provider gets the text and becomes current; PointerMoved.
    void SetText(const KvString& text);
    // Reads the pointer; when the tooltip is shown or the pointer moved since
    // the last reading, keeps it and runs Update(false).
    void PointerMoved();
    // One step of the pointer: starts (or restarts) the delay while nothing
    // shows; refreshes a shown tooltip whose key changed (or always, with
    // force) while the pointer stays in the tracked square; hides otherwise.
    void Update(bool force);
    // The delay ended (or a refresh): asks the provider and shows, starts a
    // fetch, or hides.
    void BeginShow();
    // Shows the laid-out content (taken) when ok and the pointer is still
    // there; hides otherwise.
    void ShowContent(bool ok, std::unique_ptr<IKvImage> image);
    // Hides the window (timers 1 to 4 go), asks a fetch to stop, drops the
    // content and the tracked square; the X window goes a second later.
    bool Hide() override;
    // Hide, and the last pointer position forgotten.
    void Reset();
    // Creates the X window when there is none ("Tavrin Tooltip Class",
    // override-redirect, no input); whether it exists. Cancels timer 4.
    bool EnsureCreated();
    // The tooltip's font, else the font manager's default; null without one.
    IKvFont* GetFont() override;
    // Whether the pointer is still where the tooltip belongs: in the tracked
    // square, over the owner (or its descendants, or a tooltip), the owner a
    // visible window.
    bool ShouldShow();
    // The text lies this far inside the inner area (both ways).
    static KvPoint GetTextOffset() { return KvPoint(TextInset, TextInset); }
    // Whether the X window is mapped.
    bool IsShown();
    // Hides every shown tooltip window of the process (UI thread).
    static void HideAll();

    // The geometry of steps that need no window: the text width limit for
    // the settings and the widths of "A" and of the image (0: none)...
    static int MaxTextWidth(int maxWidthChars, int widthOfA, bool imageAboveText, int imageWidth,
                            const KvRect& workArea);
    // ...and the content's size with the image fitted (an image of no height
    // is left out).
    static void LayoutContent(KvTooltipLayout* layout);

    // The worker's result arrived on the UI thread (message 1 of the
    // thread); ignored unless it is the current fetch.
    void OnFetched(CTooltipGetInfoThread* thread, bool ok);
    // The provider is going away: a fetch for it is waited for, the plain
    // provider becomes current and the tooltip hides.
    void OnProviderDestroyed(ITooltipGetInfo* provider);

    // --- settings (defaults as the toolkit's tooltips have them) ------------------
    int32_t backColor = -1;    // -1: skin colour 1
    int32_t borderColor = -1;  // -1: skin colour 0
    int32_t textColor = -1;    // -1: skin colour 0
    int autoHideTime = AutoHideMs;
    int defaultDelay = DefaultDelayMs;
    bool hideOnKeyChange = false;
    int maxWidthChars = MaxWidthCharsDefault;
    bool limitImageToTextHeight = true;
    bool imageAboveText = false;
    bool shadedFrame = true;   // shaded background and frame; false: plain white
    IKvFont* font = nullptr;   // not owned; null: the default font
    ITooltipGetInfo defaultInfo;

    // --- what tests and subclasses read -------------------------------------------
    const KvRect& GetTrackRect() const { return m_trackRect; }
    const KvRect& GetWindowRectComputed() const { return m_windowRect; }
    const KvTooltipKey& GetCurrentKey() const { return m_currentKey; }
    const KvString& GetFetchedText() const { return m_fetchedText; }
    IKvImage* GetContent() const { return m_content.get(); }
    bool IsFetching() const { return m_fetchThread != nullptr; }
    // The lines and the image size of the last layout.
    int GetLineCount() const { return m_lineCount; }
    KvSize GetImageDrawnSize() const { return m_imageDrawn; }
    KvSize GetTextSize() const { return m_textSize; }

    // --- window operations and events -----------------------------------------------
    bool OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor) override;
    intptr_t OnTimer(unsigned id) override;
    void OnMouseMove(KvPoint* point) override;
    void OnTerminate() override;
    bool AcceptsFocus() override { return false; }
    bool CanTakeFocus() override { return false; }

private:
    // Lays out the fetched text and image at the pointer into a new image
    // (the holder); false when there is nothing to show.
    bool BuildContent(std::unique_ptr<IKvImage>* holder);
    void RenderContent(std::unique_ptr<IKvImage>* holder, const KvRect& windowRect, const KvSize& textSize,
                       const KvRect& margins, const KvString& text, const KvRect& imageRect);
    uint32_t Colour(int32_t chosen, int skinIndex) const;
    // Deletes the fetch thread (waiting for it), or, from inside its own
    // message, keeps it for later.
    void DropFetchThread();
    void KillAllTimers();
    void UseProvider(ITooltipGetInfo* provider);

    KvWndPtr m_owner;                                 // weak
    std::unique_ptr<IKvImage> m_content;
    int m_lastPointerX = 0;
    int m_lastPointerY = 0;
    KvRect m_trackRect;
    KvTooltipKey m_currentKey{0, -1, -1, 0};
    ITooltipGetInfo* m_provider = nullptr;            // not owned; defaultInfo at first
    KvString m_fetchedText;
    std::unique_ptr<IKvImage> m_fetchedImage;
    KvRect m_windowRect;
    std::unique_ptr<CTooltipGetInfoThread> m_fetchThread;
    std::unique_ptr<CTooltipGetInfoThread> m_retiredThread;  // ended inside its own message
    CTooltipGetInfoThread* m_delivering = nullptr;   // the thread whose message runs now
    int m_lineCount = 0;
    KvSize m_imageDrawn;
    KvSize m_textSize;
};
