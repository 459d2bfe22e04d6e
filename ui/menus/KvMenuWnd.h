// The menu window: the native popup of one KvMenu. It measures and lays
// out the items, places itself beside an anchor on the monitor (sub-menus
// keep the direction their parent opened in), scrolls when the menu is
// taller than the room, draws the items in the manager's colours and skin
// images, and turns keys, typed letters, pointer moves, clicks and the
// wheel into calls of the manager. It closes the menus when the focus
// leaves them, hosts the windows of child-window items and gives its
// tooltip window the items' tooltips.
//
// Item rectangles are client coordinates before scrolling: every use
// subtracts the scroll offset.
#pragma once

#include "ui/menus/ITooltipGetInfo.h"
#include "ui/menus/KvTooltipWnd.h"
#include "ui/window/KvDrawWnd.h"

#include <cstdint>
#include <memory>

class KvMenu;
struct KvMenuItem;
class KvMenuManager;

class KvMenuWnd : public KvDrawWnd, public ITooltipGetInfo
{
public:
    KV_DECLARE_WND_CLASS(KvMenuWnd, KvDrawWnd)

    static constexpr unsigned TimerFocus = 1;
    static constexpr int FocusPollMs = 500;
    static constexpr int ArrowZone = 15;       // scroll arrow band at the top and the bottom
    static constexpr int TypeAheadMs = 2000;   // a pause this long starts a new search
    static constexpr int AccelGap = 12;        // between the widest text and the accelerators
    static constexpr uint32_t ExStyle = 136;   // topmost tool window
    static constexpr uint32_t Style = 0x82000000u;  // popup, clip children
    static constexpr int ShowFlags = 0x2000040;
    static constexpr int TooltipDelayMs = 250;
    static constexpr int TooltipHideMs = 30000;

    explicit KvMenuWnd(KvMenu* menu);
    ~KvMenuWnd() override;

    // The native window, owned by the manager's owner.
    bool Create();
    // Places the window beside the anchor (screen coordinates) and shows it;
    // direction is 1 to the right, -1 to the left, and becomes where the
    // menu opened.
    void Show(int left, int top, int right, int bottom, int* direction);
    using KvDrawWnd::Show;

    // The widest item and the common text height.
    KvSize MeasureItems();
    void LayoutItems(const KvSize& size, int windowWidth, bool withScrollArrows);
    // maxWidth and minWidth -1: none.
    KvSize CalcSize(bool withScrollArrows, int maxWidth, int minWidth);
    // The item at the screen point: the scroll item in the arrow bands while
    // scrolling (its id the step), else the item whose scrolled rectangle
    // holds it; null for none.
    KvMenuItem* HitTestItem(const KvPoint& screen);
    void ScrollBy(int delta);
    // context 0 for ordinary moves, 4 after a type-ahead jump.
    void EnsureVisible(KvMenuItem* item, int context);
    void TrackMouse(bool force);
    void ClickAt(const KvPoint& screen);
    // Ends the menus when the focus went somewhere else; window: the window
    // that has it (null: ask the focus service).
    void CheckFocus(const KvWndPtr* window);
    // The item's text and accelerator as drawn: mnemonic ampersands kept in
    // mnemonic mode (unless strip), "&&" and a blank after "&" kept as a
    // visible ampersand.
    void GetItemTexts(int index, KvString* text, KvString* accelerator, bool strip);
    bool CreateChildWindow(int index);
    // Hides the window; whether it was visible.
    bool HideMenuWindow();
    void HideIfOffHotPath();
    void Redraw();

    KvMenu* GetMenu() const { return m_menu; }
    KvMenuManager* GetManager() const;
    int GetScrollOffset() const { return m_scrollOffset; }
    int GetMaxScroll() const { return m_maxScroll; }
    bool IsScrolling() const { return m_scrolling; }
    int GetAccelX() const { return m_accelX; }
    int GetTextHeight() const { return m_textHeight; }
    const KvString& GetTyped() const { return m_typed; }
    KvTooltipWnd& GetTooltip() { return m_tooltip; }
    // The shadow made once for the window's rectangle; null when the image
    // library made none.
    IKvImage* GetDecoration() const { return m_decoration.get(); }

    // --- the items' tooltips -----------------------------------------------------------
    // (the item under the point, -1, -1, 0).
    KvTooltipKey GetKey(const KvPoint& screen) override;
    // The item's tooltip text; false for an item without one.
    bool GetInfo(const KvTooltipKey& key, KvString* text, std::unique_ptr<IKvImage>* image,
                 bool* fetchLater) override;
    // The item's scrolled rectangle on screen.
    KvRect GetAnchorRect(const KvTooltipKey& key, const KvPoint& screen) override;

    // --- window events ---------------------------------------------------------------
    int GetCursor(KvPoint* point) override;
    void OnInitialize() override;
    void OnTerminate() override;
    intptr_t OnTimer(unsigned id) override;
    void OnKillFocus(KvWndPtr* nextFocus) override;
    intptr_t OnActivate(bool active, KvWndPtr* other) override;
    // Alt turns the mnemonics on; Enter, Escape and the keys 33 to 40 go to
    // the manager.
    intptr_t OnKeyDown(int virtualKey, int repeat, int flags) override;
    // Typed letters: mnemonics, or the type-ahead search.
    intptr_t OnChar(int character, int repeat, int flags) override;
    void OnMouseMove(KvPoint* point) override;
    void OnLButtonClick(KvPoint* point) override;
    void OnRButtonClick(KvPoint* point) override;
    void OnLButtonDblClk(KvPoint* point) override;
    intptr_t OnMouseWheel(int delta, KvPoint* point) override;
    bool OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor) override;

private:
    // The vertical placement: top and height of the window.
    void PlaceVertically(const KvRect& anchor, const KvRect& monitor, int fullHeight, int* y, int* height);
    void DrawItem(CGDIBuffer* buffer, int index, int clipTop, int clipBottom);
    bool SearchCharacter(wchar_t c);
    // Mnemonics shown underlined and letters taken as mnemonics.
    static void EnterMnemonicMode(KvMenuManager* manager);
    bool IsRoot() const;
    // The item of this menu the key names; null for none.
    KvMenuItem* ItemOfKey(const KvTooltipKey& key);
    void MakeDecoration(const KvRect& windowRect);

    KvMenu* m_menu;
    int m_borderX = 2;
    int m_checkColumn = 14;
    int m_arrowColumn = 16;
    int m_borderY = 3;
    int m_scrollOffset = 0;
    int m_maxScroll = 0;
    bool m_scrolling = false;
    int m_accelX = 0;
    bool m_showing = false;
    uint32_t m_lastTypeTime = 0;
    KvString m_typed;
    bool m_spaceChose = false;  // the last Space key chose the hot item
    int m_textHeight = 0;
    std::unique_ptr<IKvImage> m_decoration;
    KvTooltipWnd m_tooltip;
};
