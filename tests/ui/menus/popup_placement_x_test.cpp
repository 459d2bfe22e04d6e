// Where popups open on a 640 x 480 Xvfb without a window manager (so that
// the X geometry is exactly what the popup asked for): centred on the owner
// or the screen, restored from a remembered placement, re-centred when that
// is unusable; kept on the monitors; and what the window manager is told
// (owner, decorations, size limits), read back with xprop.
#include "PopupTestSupport.h"

#include "system/KvSysUtf8.h"

#include <cstring>

using namespace popuptest;

namespace {

// Opens popups with a chosen type, size, owner and remembered record, then compares what came out
// with exact numbers. The fixture's helpers serve the geometry tests: Record builds the bytes,
// StorePlacement puts them where a popup looks for its placement, and Text makes rectangles
// comparable as strings. The expected numbers rest on the 640 x 480 screen and on nothing else
// moving the windows. The other tests read window manager properties with Xprop or ask the popup
// class directly for styles, pinned sizes and owners.
class PopupPlacementTest : public PopupXTest
{
protected:
    // Stores the bytes as the binary placement value under "Properties".
    static void StorePlacement(const KvString& name, const std::vector<uint8_t>& bytes)
    {
        KvOptionsKey key(L"Properties");
        ASSERT_TRUE(key.WriteBinary(name.GetString(), bytes.data(), int(bytes.size())));
    }
    // Length field and byte count are separate arguments so that a case can break one and keep the
    // other right: Record(r, 44, 48) claims 44 but is 4 bytes too long, while Record(r, 40) has
    // the right byte count and a wrong length field.
    static std::vector<uint8_t> Record(const KvRect& normal, uint32_t length = sizeof(KvWindowPlacement),
                                       size_t size = sizeof(KvWindowPlacement))
    {
        KvWindowPlacement record;
        record.length = length;
        record.showCommand = 1;
        record.normalPosition = normal;
        std::vector<uint8_t> bytes(size, 0);
        // The smaller of the two sizes is copied: a 40-byte value loses the end of the record, and
        // a 48-byte one keeps its last 4 bytes zero. Copying by size alone would read past the
        // record.
        std::memcpy(bytes.data(), &record, std::min(size, sizeof(record)));
        return bytes;
    }
    // Rectangles are compared as text so that a failing check prints all four edges, as in
    // "220,190,420,290".
    static std::string Text(const KvRect& r)
    {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
               std::to_string(r.bottom);
    }
};

// Runs each case through the same steps: make the owner if there is one, store the record if there
// is one, create the popup, wait until it is visible and compare its window rectangle.
TEST_F(PopupPlacementTest, PlacedRectangles)
{
    const KvRect owned(40, 40, 240, 190);
    struct Case
    {
        const char* name;
        int type;
        // Whether a remembered size may be used as well as the position. It matters only with a
        // stored record: with 30,40,330,240 stored and 200 x 100 requested, false gives
        // 30,40,230,140.
        bool restores;
        KvSize size;
        std::vector<uint8_t> stored;  // empty: no remembered placement
        KvRect ownerRect;             // empty: no owner
        bool noIdealSize;             // the content has no ideal size
        KvRect expected;
    };
    // Centred on the screen, 200 x 100 starts at (640 - 200) / 2 = 220 and (480 - 100) / 2 = 190.
    // The owner 40,40,240,190 has its centre at (140, 115), so 100 x 50 starts at (90, 90). Around
    // the small owner, 300 x 200 would be 400,325,700,525, and moving it back by 60 and 45 gives
    // 340,280,640,480. A stored rectangle counts only if its centre is on a monitor and both sides
    // are at least 16: 500 to 800 has its centre at 650, past the edge at 640, so the popup is
    // centred instead.
    const std::vector<Case> cases = {
        {"centred on the screen", 0, true, {200, 100}, {}, {}, false, {220, 190, 420, 290}},
        {"centred on the owner", 0, true, {100, 50}, {}, owned, false, {90, 90, 190, 140}},
        {"size (0, 0) takes the ideal size", 0, true, {0, 0}, {}, {}, false, {312, 232, 328, 248}},
        {"no ideal size gives 320 x 180", 0, true, {0, 0}, {}, {}, true, {160, 150, 480, 330}},
        {"a negative size gives 320 x 180", 0, true, {-5, 90}, {}, {}, false, {160, 150, 480, 330}},
        {"centred overflowing a small owner is kept on the monitor", 0, true, {300, 200}, {},
         {500, 400, 600, 450}, false, {340, 280, 640, 480}},
        {"restored position and size", 1, true, {200, 100}, Record({30, 40, 330, 240}), {}, false, {30, 40, 330, 240}},
        {"type 0 keeps its requested size", 0, true, {200, 100}, Record({30, 40, 330, 240}), {}, false,
         {30, 40, 230, 140}},
        {"no size restored when not asked", 1, false, {200, 100}, Record({30, 40, 330, 240}), {}, false,
         {30, 40, 230, 140}},
        {"restored partly off screen with its centre on it", 1, true, {200, 100}, Record({400, 300, 700, 450}), {},
         false, {400, 300, 700, 450}},
        {"off every monitor", 1, true, {200, 100}, Record({2000, 2000, 2300, 2200}), {}, false, {220, 190, 420, 290}},
        {"centre off the monitor", 1, true, {200, 100}, Record({500, 300, 800, 500}), {}, false, {220, 190, 420, 290}},
        {"15 pixels wide", 1, true, {200, 100}, Record({30, 40, 45, 240}), {}, false, {220, 190, 420, 290}},
        {"15 pixels high", 1, true, {200, 100}, Record({30, 40, 330, 55}), {}, false, {220, 190, 420, 290}},
        {"16 pixels wide is kept", 1, true, {200, 100}, Record({30, 40, 46, 240}), {}, false, {30, 40, 46, 240}},
        {"off every monitor, re-centred on the owner", 1, true, {100, 50}, Record({-900, -900, -600, -700}), owned,
         false, {90, 90, 190, 140}},
        {"a 40-byte value is ignored", 1, true, {200, 100}, Record({30, 40, 330, 240}, 44, 40), {}, false,
         {220, 190, 420, 290}},
        {"a longer value is ignored", 1, true, {200, 100}, Record({30, 40, 330, 240}, 44, 48), {}, false,
         {220, 190, 420, 290}},
        {"a record whose length field is not 44", 1, true, {200, 100}, Record({30, 40, 330, 240}, 40), {}, false,
         {220, 190, 420, 290}},
    };
    int serial = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Declared for every case but made into a window only when the case has an owner
        // rectangle, hence the IsWindow check before it is destroyed.
        OwnerWnd owner;
        if (!c.ownerRect.IsEmpty())
        {
            ASSERT_TRUE(MakeOwner(&owner, c.ownerRect));
        }
        Probe<KvPopupWnd> p;
        // Type, restore flag, placement name and onInit are all set before Create, because the
        // window is already placed when Create returns.
        p.type = c.type;
        p.restores = c.restores;
        if (!c.stored.empty())
        {
            // A new value name for each stored record, so that no case can pick up the record of
            // an earlier one. Cases without a record leave the name as it was.
            p.placement = FromUTF8("Placement test " + std::to_string(++serial));
            StorePlacement(p.placement, c.stored);
        }
        // An ideal size of -1 x -1 stands for content that has none. With a requested size of (0,
        // 0) the popup then falls back to 320 x 180 instead of the 16 x 16 of the case before.
        if (c.noIdealSize)
            p.onInit = [](Probe<KvPopupWnd>* w) { w->SetFixedIdealSize(-1, -1); };
        ASSERT_TRUE(p.Create(c.ownerRect.IsEmpty() ? KvWndPtr() : KvWndPtr(&owner), c.size, false, true));
        // The positioning state must not outlast Create.
        EXPECT_FALSE(p.IsPositioning());
        // Create returning does not yet mean that the window is visible, so messages are pumped
        // until it is, and only then is the rectangle read.
        EXPECT_TRUE(PumpUntil([&] { return p.IsWindowVisible(false, true); }));
        EXPECT_EQ(Text(c.expected), Text(p.GetWindowRect()));
        p.DestroyWindow();
        if (owner.IsWindow())
            owner.DestroyWindow();
    }
}

// Calls the placement rule on its own, without a window. The centre decides: if it is on a monitor
// the rectangle is only shifted inside, otherwise it is centred with its size kept.
TEST_F(PopupPlacementTest, KeepOnMonitorsMovesInsideOrCentres)
{
    struct Case
    {
        KvRect in;
        KvRect out;
    };
    // 580,440,680,500 has its centre at (630, 470), still on the monitor, so it moves 40 left and
    // 20 up. 700,100,800,200 has its centre at x = 750, so its 100 x 100 is centred at (270, 190).
    const Case cases[] = {
        {{10, 10, 110, 60}, {10, 10, 110, 60}},          // inside: unchanged
        {{580, 20, 680, 70}, {540, 20, 640, 70}},        // centre on the monitor: moved in
        {{-40, -10, 40, 30}, {0, 0, 80, 40}},            // centre (0, 10) is on it
        {{580, 440, 680, 500}, {540, 420, 640, 480}},
        {{700, 100, 800, 200}, {270, 190, 370, 290}},    // centre off every monitor: centred
        {{-100, -100, -20, -40}, {280, 210, 360, 270}},
        {{0, 0, 800, 100}, {0, 0, 800, 100}},            // wider than the monitor keeps its left edge
        {{640, 0, 700, 10}, {290, 235, 350, 245}},       // centre (670, 5): the right edge is outside
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Text(c.in));
        EXPECT_EQ(Text(c.out), Text(KvPopupWnd::KeepOnMonitors(c.in)));
    }
}

// Checks what type and top-level flag tell the window manager: owner, functions and decorations,
// window type and size limits.
TEST_F(PopupPlacementTest, WindowManagerHintsFollowTheStyle)
{
    OwnerWnd owner;
    ASSERT_TRUE(MakeOwner(&owner, KvRect(40, 40, 240, 190)));
    struct Case
    {
        const char* name;
        int type;
        bool topLevel;
        // Example: 0x24 is 32 + 4, close and move, and 0x1a is 16 + 8 + 2, menu, title and border.
        // Being top-level adds minimise to both: 0x24 + 8 = 0x2c and 0x1a + 32 = 0x3a. The leading
        // 0x3 says that both the functions and the decorations field are in use.
        std::string motif;     // _MOTIF_WM_HINTS: flags, functions, decorations
        bool resizable;        // no maximum size
        int pinned;            // 0 none, 1 the width pinned, 2 the height
    };
    // Functions: 2 resize, 4 move, 8 minimise, 16 maximise, 32 close;
    // decorations: 2 border, 4 resize handles, 8 title, 16 menu, 32
    // minimise, 64 maximise.
    const Case cases[] = {
        {"fixed, owned", 0, false, "0x3, 0x24, 0x1a", false, 0},
        {"free, owned", 1, false, "0x3, 0x36, 0x5e", true, 0},
        {"width fixed", 2, false, "0x3, 0x36, 0x5e", false, 1},
        {"height fixed", 3, false, "0x3, 0x36, 0x5e", false, 2},
        {"borderless", 4, false, "0x3, 0x30, 0x0", true, 0},
        {"fixed, top-level", 0, true, "0x3, 0x2c, 0x3a", false, 0},
        {"free, top-level", 1, true, "0x3, 0x3e, 0x7e", true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Probe<KvPopupWnd> p;
        p.type = c.type;
        // The owner is passed for the top-level cases too, so they show that the flag wins: such a
        // popup is transient for nothing and has no parent.
        ASSERT_TRUE(p.Create(KvWndPtr(&owner), KvSize(200, 100), c.topLevel, true));
        const std::string transient = Xprop(p.GetHandle(), "WM_TRANSIENT_FOR");
        if (c.topLevel)
        {
            EXPECT_EQ(std::string::npos, transient.find("window id")) << transient;
            EXPECT_FALSE(p.GetParent().IsValid());
        }
        else
        {
            EXPECT_NE(std::string::npos, transient.find(Hex(owner.GetHandle()))) << transient;
            EXPECT_TRUE(IsSameWindow(p.GetParent(), KvWndPtr(&owner)));
        }
        const std::string motif = Xprop(p.GetHandle(), "_MOTIF_WM_HINTS");
        // The text around the three values anchors the match, so a longer number starting with the
        // same digits cannot pass. The two trailing zeros are the input mode and the status.
        EXPECT_NE(std::string::npos, motif.find("= " + c.motif + ", 0x0, 0x0")) << motif;
        EXPECT_NE(std::string::npos, Xprop(p.GetHandle(), "_NET_WM_WINDOW_TYPE")
                                         .find(c.topLevel ? "_NET_WM_WINDOW_TYPE_NORMAL" : "_NET_WM_WINDOW_TYPE_DIALOG"));
        const std::string normal = Xprop(p.GetHandle(), "WM_NORMAL_HINTS");
        // xprop prints this line only when the maximum size flag is set in the hints, so its
        // absence means that no upper limit was given.
        const bool hasMax = normal.find("program specified maximum size") != std::string::npos;
        EXPECT_EQ(!c.resizable, hasMax) << normal;
        if (c.type == 0)
        {
            EXPECT_NE(std::string::npos, normal.find("minimum size: 200 by 100")) << normal;
            EXPECT_NE(std::string::npos, normal.find("maximum size: 200 by 100")) << normal;
        }
        // Only one axis is held. The other gets the widest limits, 1 to 32767, because the size
        // hint always carries a width and a height together.
        if (c.pinned == 1)
        {
            EXPECT_NE(std::string::npos, normal.find("minimum size: 200 by 1")) << normal;
            EXPECT_NE(std::string::npos, normal.find("maximum size: 200 by 32767")) << normal;
        }
        if (c.pinned == 2)
        {
            EXPECT_NE(std::string::npos, normal.find("minimum size: 1 by 100")) << normal;
            EXPECT_NE(std::string::npos, normal.find("maximum size: 32767 by 100")) << normal;
        }
        // The popup moving itself changes the pinned size with it.
        if (c.pinned)
        {
            KvRect r = p.GetWindowRect();
            // SetWindowPos takes the right and bottom edges, not a width and a height, so this
            // asks for 260 x 140. Limits left at the old 200 or 100 would contradict the new size.
            ASSERT_TRUE(p.SetWindowPos(r.left, r.top, r.left + 260, r.top + 140, 0, nullptr));
            const std::string moved = Xprop(p.GetHandle(), "WM_NORMAL_HINTS");
            EXPECT_NE(std::string::npos, moved.find(c.pinned == 1 ? "maximum size: 260 by" : "by 140")) << moved;
        }
        p.DestroyWindow();
    }
}

// The class name names the window class, KvControlsWnd, while IsKindOf follows the whole chain of
// bases and also knows KvPopupWnd itself.
TEST_F(PopupPlacementTest, IdentityTitleAndStyle)
{
    Probe<KvPopupWnd> p;
    p.title = L"Settings";
    ASSERT_TRUE(p.Create(KvWndPtr(), KvSize(160, 90), false, true));
    EXPECT_STREQ("KvControlsWnd", p.GetClassName());
    for (const char* kind : {"KvPopupWnd", "KvControlsWnd", "KvDrawWnd", "KvSystemWnd", "KvWnd"})
        EXPECT_TRUE(p.IsKindOf(kind)) << kind;
    EXPECT_FALSE(p.IsKindOf("KvOkCancelPopupWnd"));
    // The X class hint holds the program's name, the title the popup's.
    EXPECT_EQ("Settings", KvSysToUtf8(p.GetWindowText().GetString()));
    // Type 0 after initialisation: thin border, no sizing frame.
    EXPECT_EQ(0x82C80000u, p.GetStyle());
    p.title = L"Changed";
    // The window text changes through this call; the test assigns the title first and then asks
    // for the update.
    p.UpdateTitle();
    EXPECT_EQ("Changed", KvSysToUtf8(p.GetWindowText().GetString()));
    p.DestroyWindow();

    struct Case
    {
        int type;
        uint32_t style;
    };
    for (const Case& c : {Case{1, 0x82CD0000u}, Case{4, 0x82490000u}})
    {
        Probe<KvPopupWnd> q;
        q.type = c.type;
        // The last argument is false, so the popup is created without being placed and shown. Its
        // style must follow the type even then.
        ASSERT_TRUE(q.Create(KvWndPtr(), KvSize(160, 90), false, false));
        EXPECT_EQ(c.style, q.GetStyle()) << c.type;
        q.DestroyWindow();
    }
}

// Type 2 holds the width and type 3 the height, both in the limits used while sizing and in the
// edges that count as pinned.
TEST_F(PopupPlacementTest, PinnedSizesAndSizingCursors)
{
    Probe<KvPopupWnd> p;
    p.type = 2;
    ASSERT_TRUE(p.Create(KvWndPtr(), KvSize(220, 130), false, true));
    KvMinMaxInfo info;
    // A value that no popup here has, so that the height limit coming back as 5000 proves the free
    // axis was left alone.
    info.maxTrackSize = KvPoint(5000, 5000);
    p.OnGetMinMaxInfo(&info);
    EXPECT_EQ(220, info.minTrackSize.x);
    EXPECT_EQ(220, info.maxTrackSize.x);
    EXPECT_EQ(5000, info.maxTrackSize.y);
    // The type is changed on the living window: the limits are worked out from it at each call,
    // with the window's current size of 220 x 130.
    p.type = 3;
    // Starts from zeros again. The 220 left by the first call would otherwise still stand in the
    // width limits and spoil the check for 0 below.
    info = KvMinMaxInfo();
    p.OnGetMinMaxInfo(&info);
    EXPECT_EQ(130, info.minTrackSize.y);
    EXPECT_EQ(130, info.maxTrackSize.y);
    EXPECT_EQ(0, info.minTrackSize.x);
    p.DestroyWindow();

    // Left, right, top, top-left, top-right, bottom, bottom-left, bottom-right.
    const int hits[] = {10, 11, 12, 13, 14, 15, 16, 17};
    // One string per type, one character per hit code. Type 2 pins left, right and all four
    // corners, since a corner also changes the width, but not top and bottom. For type 3 the
    // string is "--xxxxxx": only left and right stay free. Type 0 has no entry here although its
    // size is fixed.
    const std::string pinnedByType[] = {"--------", "--------", "xx-xx-xx", "--xxxxxx", "--------"};
    for (int type = 0; type < 5; ++type)
    {
        std::string pinned;
        for (int hit : hits)
            pinned += KvPopupWnd::IsPinnedEdge(type, hit) ? 'x' : '-';
        EXPECT_EQ(pinnedByType[type], pinned) << type;
        EXPECT_FALSE(KvPopupWnd::IsPinnedEdge(type, 1));  // the client area
    }
}

// Goes down the order of precedence one step at a time: a given window, the window of the focus,
// the main window, nothing.
TEST_F(PopupPlacementTest, OwnerResolution)
{
    OwnerWnd main, focused;
    ASSERT_TRUE(MakeOwner(&main, KvRect(10, 10, 200, 120)));
    ASSERT_TRUE(MakeOwner(&focused, KvRect(250, 10, 450, 120)));
    KvTypedWndPtr<KvButton> control = focused.AddButton(L"Inside");
    ASSERT_TRUE(control.IsValid());
    control->SetWindowPos(4, 4, 90, 27, 0, nullptr);
    CProcessInfo* info = CProcessInfo::GetInstance(true);
    ASSERT_NE(nullptr, info);
    info->SetMainWindow(main.GetHandle());

    // A given owner is taken; a control given stands for its window.
    EXPECT_EQ(&focused, KvPopupWnd::ResolveOwner(KvWndPtr(&focused)).Get());
    EXPECT_EQ(&focused, KvPopupWnd::ResolveOwner(control).Get());
    // None given: the top-level window of the focus, else the main window.
    control->SetFocus();
    EXPECT_EQ(&focused, KvPopupWnd::ResolveOwner(KvWndPtr()).Get());
    // The focus outranks the main window, so it has to be cleared before the main window can be
    // the answer.
    KvGetUIFocus()->SetFocus(KvWndPtr());
    EXPECT_EQ(&main, KvPopupWnd::ResolveOwner(KvWndPtr()).Get());
    // With neither focus nor main window the result is an invalid pointer. It also keeps the
    // process information from holding the handle of a window that is destroyed at the end of the
    // test.
    info->SetMainWindow(0);
    EXPECT_FALSE(KvPopupWnd::ResolveOwner(KvWndPtr()).IsValid());

    // A popup made without an owner while the control has the focus is
    // transient for the control's window.
    control->SetFocus();
    Probe<KvPopupWnd> p;
    ASSERT_TRUE(p.Create(KvWndPtr(), KvSize(120, 60), false, true));
    EXPECT_NE(std::string::npos, Xprop(p.GetHandle(), "WM_TRANSIENT_FOR").find(Hex(focused.GetHandle())));
    p.DestroyWindow();
    focused.DestroyWindow();
    main.DestroyWindow();
}

}  // namespace
