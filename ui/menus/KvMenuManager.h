// The menu manager: owns one menu tree, shows its root menu as a popup next
// to an anchor rectangle and runs a nested event loop until the menu ends,
// carrying the hot item, the keyboard rules and the timers that open
// sub-menus (2), close stray sub-menus (1) and scroll (3). The chosen item
// comes back by value.
//
//   KvMenuManager manager;
//   KvMenu* root = manager.Init(owner, nullptr);
//   root->AppendItem(1, L"&Copy\tCtrl+C", 0, 0, nullptr);
//   bool cancelled = false;
//   KvMenuInfoEx choice = manager.TrackPopup(x, y, x, y, &cancelled);
//   if (!cancelled && choice.id == 1) ...
//
// A tracking may delete the caller's objects (or the manager itself): a
// caller tests the cancelled flag before touching anything afterwards.
// KvMenuPopupWindow is the reverse case: a window (a drop-down list) shown
// as the only content of a menu, so that it pops up, places itself and
// closes like one. UI thread only.
#pragma once

#include "runtime/KvCmdTarget.h"
#include "runtime/KvDateSpan.h"
#include "ui/menus/KvMenu.h"

#include <memory>

class IKvFont;
class IKvImage;
class IKvSkinningItem;

class IKvMenuCallback
{
public:
    virtual ~IKvMenuCallback() {}
    // The parent item of a menu shown for the first time (the root gives an
    // empty record whose menu is the root); items may still be added.
    virtual void OnMenuOpening(KvMenuInfoEx* info) = 0;
    // A chosen KVMF_STAY_OPEN item; the answer is not read.
    virtual int OnItemCommand(KvMenuItem* item) = 0;
};

// A window a menu hosts as one of its items.
class IKvMenuChildWindow
{
public:
    virtual ~IKvMenuChildWindow() {}
    virtual KvSize GetSize() = 0;
    // The child's window inside the menu window; empty when none was made.
    virtual KvWndPtr Create(const KvWndPtr& menuWindow) = 0;
    // In the menu window's client coordinates.
    virtual bool SetRect(int left, int top, int right, int bottom) = 0;
    virtual int Hide() = 0;
    // While true, the hot item stays and losing the focus closes nothing.
    virtual bool IsHoldingInput() { return false; }
    virtual void SetManager(KvMenuManager* manager) { m_manager = manager; }
    KvMenuManager* GetManager() const { return m_manager; }

protected:
    KvMenuManager* m_manager = nullptr;
};

// The images of the menu windows: a skin item of the loaded skin, or the
// manager's own copy of an image it was given.
class KvMenuImage
{
public:
    KvMenuImage();
    ~KvMenuImage();
    void SetSkinItem(IKvSkinningItem* item) { m_item = item; }
    // A copy of the image (null: none).
    void SetImage(const IKvImage* image);
    bool IsLoaded() const;
    // Cell state over rect of the target.
    bool Draw(IKvImage* target, const KvRect& rect, int state) const;

private:
    IKvSkinningItem* m_item = nullptr;
    std::unique_ptr<IKvImage> m_image;
};

class KvMenuManager : public KvCmdTarget
{
public:
    enum
    {
        TimerCloseOthers = 1,
        TimerOpenSubMenu = 2,
        TimerScroll = 3,
        CloseOthersMs = 500,
        OpenSubMenuMs = 250,
        ScrollMs = 75,
        RightChooseMs = 500,
    };
    // What SetHotItem does beyond the highlight.
    enum
    {
        ActionHighlight = 0,
        ActionOpenOrChoose = 1,
        ActionChoose = 2,
    };

    // Counted among the live managers and made current; the skin's colours,
    // images and the default font.
    KvMenuManager();
    // Sets the running tracking's abort flag, deletes the menus and makes
    // the previous live manager current again.
    ~KvMenuManager() override;

    // Binds the owner and callback; the new root menu.
    KvMenu* Init(const KvWndPtr& owner, IKvMenuCallback* callback);
    KvMenu* CreateMenu(KvMenuItem* parentItem);
    // Shows the root menu at the anchor (a point is a rectangle of no size)
    // and runs the loop until it ends; the chosen item, id -1 for none.
    KvMenuInfoEx TrackPopup(int left, int top, int right, int bottom, bool* cancelled);
    void EndMenu(bool onFocusLoss);
    void SetHotItem(KvMenuItem* item, int action, bool openDelayed, int scrollContext);
    void ChooseItem(KvMenuItem* item);
    // Opens the item's sub-menu and makes its first selectable item hot.
    void OpenSubMenu(KvMenuItem* item);
    void FillMenuInfo(KvMenu* menu, KvMenuInfoEx* info, KvMenuItem* item);
    void KeyDown(int key);
    // Hides the windows of menus off the hot path, except that of kept.
    void CloseOtherMenus(KvMenu* kept);
    bool IsHoldingInput();
    bool IsOnHotPath(const KvMenuItem* item) const;
    bool IsMenuWindow(const KvWndPtr& window) const;
    // -1 takes the skin colour.
    void SetColors(int text, int back, int hotBack, int hotText, int grayedText, int border, int separator,
                   bool drawSeparators, bool drawSubMenuArrows, bool drawScrollArrows, bool textCheckMarks);
    // Null: the font manager's default. Not owned.
    void SetFont(IKvFont* font);
    void SetBackgroundImage(const IKvImage* image);
    void SetItemImages(const IKvImage* normal, const IKvImage* hot, int normalState, int hotState);
    void SetMaxWidthChars(int n) { maxWidthChars = n; }

    KvMenu* GetRootMenu() const { return menus.GetCount() ? menus[0] : nullptr; }
    KvOwnedPtrArray<KvMenu>& GetMenus() { return menus; }
    KvMenuItem* GetHotItem() const { return hotItem; }
    bool IsDone() const { return done; }
    int GetLevel() const { return level; }
    IKvMenuCallback* GetCallback() const { return callback; }
    const KvWndPtr& GetOwner() const { return owner; }
    IKvFont* GetFont() const { return font; }
    // The bold form of the font, for headings (made on first use, owned).
    IKvFont* GetBoldFont();
    const KvMenuImage& GetBackImage() const { return backImage; }
    const KvMenuImage& GetItemImage() const { return itemImage; }
    const KvMenuImage& GetHotItemImage() const { return hotItemImage; }

    // --- settings callers change between Init and TrackPopup -----------------------
    int maxWidthChars = -1;
    bool mnemonicMode = false;
    bool selectFirstOnOpen = false;
    bool forwardHorizontalKeys = false;
    bool noMargins = false;
    bool fixedPlacement = false;
    int clickGraceMs = -1;
    int itemTag = -1;
    bool busy = false;
    bool clearing = false;
    int textColor, backColor, hotBackColor, hotTextColor, grayedTextColor, borderColor, separatorColor;
    bool drawSeparators = true;
    bool drawSubMenuArrows = true;
    bool textCheckMarks = false;
    int itemImageState = 0;
    int hotItemImageState = 1;
    int minItemHeight = 0;
    int itemSpacing = 2;
    KvRect textMargins;
    bool drawScrollArrows = true;

protected:
    void OnTimer(unsigned id) override;

private:
    void KillTimers();
    void DeleteMenus();
    void Step(int delta, bool wrap);
    void PostKeyToOwner(int key);

    KvOwnedPtrArray<KvMenu> menus;
    bool* abortLink = nullptr;
    bool done = false;
    KvMenuItem* hotItem = nullptr;
    KvMenuItem* pendingOpen = nullptr;
    KvMenuItem* scrollItem = nullptr;
    KvMenuInfoEx result;
    int level = 0;
    bool focusCloseArmed = true;
    KvTimer openTimer;
    IKvMenuCallback* callback = nullptr;
    KvWndPtr owner;
    KvMenuImage backImage;
    KvMenuImage itemImage;
    KvMenuImage hotItemImage;
    IKvFont* font = nullptr;
    std::unique_ptr<IKvFont> boldFont;
};

// A window shown as the only content of a menu (a drop-down list): it pops
// up beside an anchor, places itself and closes like a menu.
class KvMenuPopupWindow : public IKvMenuChildWindow
{
public:
    KvMenuPopupWindow();
    // Deletes a manager left from a cancelled tracking.
    ~KvMenuPopupWindow() override;

    // Runs a fresh manager whose root menu holds only this window. False
    // with the cancelled flag set when the tracking was cancelled or the
    // owner went away (the manager then stays until the next tracking);
    // else true, after OnClosed.
    bool TrackPopup(const KvWndPtr& ownerWindow, int value, int left, int top, int right, int bottom,
                    int clickGraceMs, bool* cancelled);
    // Ends a running tracking; false when none runs.
    bool EndMenu();

    // --- the menu's child window ------------------------------------------------------
    KvSize GetSize() override { return GetIdealSize(); }
    KvWndPtr Create(const KvWndPtr& menuWindow) override;
    bool SetRect(int left, int top, int right, int bottom) override;
    int Hide() override;

    // --- what the subclass supplies ---------------------------------------------------
    virtual KvWndPtr CreateWindow(const KvWndPtr& parent) = 0;
    virtual KvSize GetIdealSize() = 0;
    // The first placement.
    virtual void OnShown() {}
    // The menu closes while notifyHiding is set (the choice is taken).
    virtual void OnHiding() {}
    // The window goes: the subclass destroys it.
    virtual void OnClosed() {}

    int GetValue() const { return value; }
    const KvRect& GetRect() const { return rect; }
    const KvWndPtr& GetWindow() const { return window; }
    KvMenuManager* GetOwnedManager() const { return ownedManager; }

protected:
    KvMenuManager* ownedManager = nullptr;
    KvRect rect;
    int value = -1;
    bool notifyHiding = true;
    KvWndPtr window;
};
