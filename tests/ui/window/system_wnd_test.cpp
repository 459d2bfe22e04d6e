// System windows as the X server and other clients see them: the window
// manager hints each description gives (read back with xprop and
// XGetWindowProperty), the names, the icon drawn from the default art, the
// cursors, and the states of creation and destruction.
#include "UITestSupport.h"

#include "system/KvProcessInfo.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>

namespace {

using kvtest::Log;
using kvtest::LogWnd;
using kvtest::Owned;

// The tests use two X connections: m_display, which the tested windows are made on, and a second
// one from Connect() that sees only what the server holds. Requests still buffered on m_display
// are invisible to the second, hence the XSync calls before reading back.
class SystemWndTest : public kvtest::UIXTest
{
protected:
    // A property of the window as longs, read by another client.
    std::vector<long> Longs(Display* d, Window w, const char* name, Atom* type = nullptr)
    {
        std::vector<long> values;
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // The length argument counts 32-bit units, so 1 << 20 covers even the icon's 21768 values
        // in one read. Xlib hands format 32 data over as an array of C long, also where long has
        // 64 bits, so the cast is to long and count is the number of longs. Any other format
        // leaves the result empty.
        if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1 << 20, False, AnyPropertyType, &actual,
                               &format, &count, &after, &data) == Success &&
            data && format == 32)
            values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
        // Xlib can allocate a buffer even when the property is empty or its format is not 32, so
        // freeing does not depend on the test above.
        if (data)
            XFree(data);
        // An absent property gives type None (0) and an empty vector, so a caller can tell it from
        // a property that exists but holds nothing.
        if (type)
            *type = actual;
        return values;
    }
    std::vector<std::string> AtomNames(Display* d, Window w, const char* name)
    {
        std::vector<std::string> names;
        // Atom lists are format 32 properties too, so Longs reads them and each value is then
        // turned into its name. An absent property gives an empty list, and Contains then answers
        // false.
        for (long a : Longs(d, w, name))
        {
            char* text = XGetAtomName(d, Atom(a));
            names.push_back(text ? text : "");
            XFree(text);
        }
        return names;
    }
    static bool Contains(const std::vector<std::string>& list, const std::string& item)
    {
        return std::find(list.begin(), list.end(), item) != list.end();
    }
};

TEST_F(SystemWndTest, HintsFollowTheDescription)
{
    Display* other = Connect();
    ASSERT_NE(nullptr, other);
    const uint32_t kCaptioned = KV_WS_CAPTION | KV_WS_MINMAX_BOX;
    struct Case
    {
        const char* what;
        uint32_t exStyle;
        uint32_t style;
        bool undecorated;
        bool skipTaskbar;
        bool overrideRedirect;
        bool tooltipType;
        bool inputSelected;
    };
    // The rows show which inputs decide each column. A window is undecorated without a caption or
    // as a tool window; it skips the taskbar with neither caption nor boxes; it is
    // override-redirect as a tool window or as an uncaptioned transparent one. Only the
    // transparent style stops input selection, with or without a caption.
    const Case cases[] = {
        {"captioned", 0, kCaptioned, false, false, false, false, true},
        {"uncaptioned with boxes", 0, KV_WS_MINMAX_BOX, true, false, false, false, true},
        {"uncaptioned without boxes", 0, 0, true, true, false, false, true},
        {"captioned tool window", KV_WS_EX_TOOLWINDOW, kCaptioned, true, false, true, true, true},
        {"uncaptioned tool window", KV_WS_EX_TOOLWINDOW, 0, true, true, true, true, true},
        {"uncaptioned transparent", KV_WS_EX_TRANSPARENT, 0, true, true, true, false, false},
        {"captioned transparent", KV_WS_EX_TRANSPARENT, kCaptioned, false, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        Owned<LogWnd> w(MakeWindow(c.exStyle, c.style, KvRect(5, 5, 65, 45), L"Hints"));
        const Window id = w->GetHandle();
        ASSERT_NE(0u, id) << c.what;
        XSync(m_display, False);

        EXPECT_NE(std::string::npos, Xprop(id, "WM_PROTOCOLS").find("WM_DELETE_WINDOW")) << c.what;
        // In the Motif hints the first long flags which fields count: 2 selects the decorations
        // field, the third, and 0 there asks for none. Decorated rows only require that this exact
        // pattern is missing, whether or not the property exists.
        const std::string motif = Xprop(id, "_MOTIF_WM_HINTS");
        EXPECT_EQ(c.undecorated, motif.find("= 0x2, 0x0, 0x0, 0x0, 0x0") != std::string::npos)
            << c.what << ": " << motif;
        // xprop prints values but not whether the property carries the right type. By convention
        // this property's type is the atom of the same name, so it is checked separately.
        Atom motifType = 0;
        const std::vector<long> hints = Longs(other, id, "_MOTIF_WM_HINTS", &motifType);
        if (c.undecorated)
        {
            EXPECT_EQ((std::vector<long>{2, 0, 0, 0, 0}), hints) << c.what;
            EXPECT_EQ(XInternAtom(other, "_MOTIF_WM_HINTS", False), motifType) << c.what;
        }
        const std::vector<std::string> state = AtomNames(other, id, "_NET_WM_STATE");
        // Taskbar and pager go together: both states are expected or neither, from the same
        // column.
        EXPECT_EQ(c.skipTaskbar, Contains(state, "_NET_WM_STATE_SKIP_TASKBAR")) << c.what;
        EXPECT_EQ(c.skipTaskbar, Contains(state, "_NET_WM_STATE_SKIP_PAGER")) << c.what;
        const std::vector<std::string> type = AtomNames(other, id, "_NET_WM_WINDOW_TYPE");
        EXPECT_EQ(c.tooltipType, Contains(type, "_NET_WM_WINDOW_TYPE_TOOLTIP")) << c.what;

        XWindowAttributes a;
        ASSERT_TRUE(XGetWindowAttributes(m_display, id, &a)) << c.what;
        EXPECT_EQ(c.overrideRedirect, a.override_redirect != 0) << c.what;
        // your_event_mask holds what the asking client itself selected, so the attributes must be
        // read through m_display; the second connection would see 0 for any window. The comparison
        // is exact, so selecting one more event in the window code means extending this mask.
        const long input = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | EnterWindowMask |
                           LeaveWindowMask | PointerMotionMask | ExposureMask | StructureNotifyMask | FocusChangeMask;
        EXPECT_EQ(c.inputSelected ? input : 0L, a.your_event_mask) << c.what;
        // Override-redirect windows are expected to be transient for the root window and the
        // others to have no such hint, so one column serves both checks.
        Window transientFor = 0;
        const bool transient = XGetTransientForHint(other, id, &transientFor) != 0;
        EXPECT_EQ(c.overrideRedirect, transient) << c.what;
        if (transient)
        {
            EXPECT_EQ(DefaultRootWindow(other), transientFor) << c.what;
        }
        // Save-under whenever the window is undecorated.
        EXPECT_EQ(c.undecorated, a.save_under != 0) << c.what;
    }
}

TEST_F(SystemWndTest, AChildGetsNoHintsAndAnEmptyRectangleOneByOne)
{
    Owned<LogWnd> parent(MakeShownWindow());
    Owned<LogWnd> child(new LogWnd());
    // No rectangle is passed, so the child starts out empty. X refuses a width or height of 0 with
    // BadValue, which is why the server must report 1 x 1 below.
    ASSERT_TRUE(CreateChildWindow(child.get(), KvWndPtr(parent.get()), L"KvChild"));
    Display* other = Connect();
    Window root = 0, xParent = 0, *children = nullptr;
    unsigned count = 0;
    // Only xParent is of interest, but XQueryTree also allocates the list of children, which is
    // null when there are none.
    ASSERT_TRUE(XQueryTree(other, child->GetHandle(), &root, &xParent, &children, &count));
    if (children)
        XFree(children);
    EXPECT_EQ(parent->GetHandle(), xParent);
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(other, child->GetHandle(), &a));
    EXPECT_EQ(1, a.width);
    EXPECT_EQ(1, a.height);
    EXPECT_EQ(std::string::npos, Xprop(child->GetHandle(), "_MOTIF_WM_HINTS").find("0x2"));
    EXPECT_TRUE(child->IsChildWindow());
    EXPECT_FALSE(child->IsTopLevel());
    EXPECT_TRUE(IsSameWindow(child->GetParent(), KvWndPtr(parent.get())));
    EXPECT_EQ(KV_WND_CREATED, child->GetState());
    EXPECT_TRUE(child->IsWindowVisible(false, false));
}

TEST_F(SystemWndTest, NamesAreUTF8AndTheIconComesFromTheLogo)
{
    // Order matters: GetImageApp must run while the variable names the library's folder, and the
    // switch to the art folder must come before MakeWindow, since the icon is expected on the new
    // window without a further call.
    setenv("QUORVANE_INSTALL_DIR", KV_IMAGE_LIB_DIR, 1);
    ASSERT_NE(nullptr, GetImageApp());
    // The library is loaded; the install folder now serves the default art.
    setenv("QUORVANE_INSTALL_DIR", KV_ART_DIR, 1);
    // The title mixes characters of two, three and four UTF-8 bytes: the first two special ones
    // exist in Latin-1, the last two do not.
    const KvString title(L"Gr\u00fc\u00dfe \u2713 \U0001D11E");
    // The literal is split before the "e" because a hex escape swallows every hex digit after it;
    // joined, \x9f and e would form one escape.
    const std::string utf8 = "Gr\xc3\xbc\xc3\x9f" "e \xe2\x9c\x93 \xf0\x9d\x84\x9e";
    Owned<LogWnd> w(MakeWindow(0, KV_WS_CAPTION, KvRect(0, 0, 0, 0), title));
    const Window id = w->GetHandle();
    Display* other = Connect();
    XSync(m_display, False);

    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(other, id, &a));
    EXPECT_EQ(1, a.width);  // 0 x 0 is made 1 x 1
    EXPECT_EQ(1, a.height);

    for (const char* name : {"_NET_WM_NAME", "_NET_WM_ICON_NAME"})
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        ASSERT_EQ(Success, XGetWindowProperty(other, id, XInternAtom(other, name, False), 0, 1024, False,
                                              AnyPropertyType, &type, &format, &count, &after, &data));
        ASSERT_NE(nullptr, data) << name;
        EXPECT_EQ(XInternAtom(other, "UTF8_STRING", False), type) << name;
        // These are format 8 properties, so count is in bytes. Building the string from count also
        // proves that no terminating zero was stored as part of the name.
        EXPECT_EQ(utf8, std::string(reinterpret_cast<char*>(data), count)) << name;
        XFree(data);
    }
    char* latin1 = nullptr;
    ASSERT_TRUE(XFetchName(other, id, &latin1));
    // The old WM_NAME is Latin-1: what fits is kept as one byte, and each character outside it
    // becomes a single question mark, also the one that takes four bytes in UTF-8.
    EXPECT_EQ(std::string("Gr\xfc\xdf" "e ? ?"), latin1);
    XFree(latin1);
    EXPECT_EQ(title, w->GetWindowText());
    XClassHint hint;
    ASSERT_TRUE(XGetClassHint(other, id, &hint));
    EXPECT_STREQ(program_invocation_short_name, hint.res_class);
    XFree(hint.res_name);
    XFree(hint.res_class);

    Atom type = 0;
    const std::vector<long> icon = Longs(other, id, "_NET_WM_ICON", &type);
    EXPECT_EQ(XA_CARDINAL, type);
    // The property is a run of images, each with width, height and then its pixels row by row. The
    // index steps over them: 16 x 16 takes 2 + 256 values, so the 32 x 32 image starts at 258.
    size_t at = 0;
    for (int side : {16, 32, 64, 128})
    {
        ASSERT_LT(at + 2, icon.size()) << side;
        EXPECT_EQ(side, icon[at]);
        EXPECT_EQ(side, icon[at + 1]);
        const long* px = &icon[at + 2];
        // Each pixel is a 32-bit ARGB value in a long; the cast drops whatever the upper half of a
        // 64-bit long holds.
        auto pixel = [&](int x, int y) { return uint32_t(px[size_t(y) * side + x]); };
        // The corners lie outside the rounded square; the arrow's shaft is
        // white; the square around it is opaque blue to teal.
        EXPECT_EQ(0u, pixel(0, 0) >> 24) << side;
        // Sample points scale with the size: for 16 this is (8, 4), for 128 it is (64, 38).
        EXPECT_EQ(0xFFFFFFFFu, pixel(side / 2, side * 3 / 10)) << side;
        const uint32_t background = pixel(side / 5, side / 2);
        EXPECT_EQ(0xFFu, background >> 24) << side;
        // Blue sits in the lowest byte and red in bits 16 to 23, so this asks for more blue than
        // red without fixing the shade.
        EXPECT_GT(background & 0xFF, (background >> 16) & 0xFF) << side;
        at += 2 + size_t(side) * side;
    }
    // 258 + 1026 + 4098 + 16386 = 21768 values: nothing may follow the fourth image.
    EXPECT_EQ(icon.size(), at);
}

TEST_F(SystemWndTest, CursorIdsGiveTheirShapes)
{
    int base = 0, error = 0;
    Display* other = Connect();
    if (!XFixesQueryExtension(other, &base, &error))
        GTEST_SKIP() << "the server has no XFIXES";
    EXPECT_EQ(2, KvSystemWnd::GetCursorShape(KV_CURSOR_ARROW));
    EXPECT_EQ(120, KvSystemWnd::GetCursorShape(KV_CURSOR_SIZE_NWSE));
    EXPECT_EQ(120, KvSystemWnd::GetCursorShape(KV_CURSOR_SIZE_NESW));
    EXPECT_EQ(108, KvSystemWnd::GetCursorShape(KV_CURSOR_SIZE_WE));
    EXPECT_EQ(116, KvSystemWnd::GetCursorShape(KV_CURSOR_SIZE_NS));
    EXPECT_EQ(60, KvSystemWnd::GetCursorShape(KV_CURSOR_HAND));
    // -1 means that the id has no shape; ofShape answers a negative shape by removing the
    // reference window's cursor, so it shows the inherited one.
    EXPECT_EQ(-1, KvSystemWnd::GetCursorShape(1));

    Owned<LogWnd> w(MakeShownWindow(KvRect(0, 0, 200, 200)));
    // Cursors are made when first shown, then kept.
    EXPECT_EQ(0u, w->GetXCursor(KvSystemWnd::CursorHand));
    const Window reference = kvtest::CreateTestWindow(other, 100, 100);
    XMoveWindow(other, reference, 300, 300);
    XSync(other, False);
    // The image the server shows with the pointer at (x, y).
    auto shown = [&](int x, int y) {
        // The first sync makes the server carry out the warp, the second any cursor change still
        // buffered on m_display. Without them the image could be that of the previous position or
        // cursor.
        XWarpPointer(other, None, DefaultRootWindow(other), 0, 0, 0, 0, x, y);
        XSync(other, False);
        XSync(m_display, False);
        XFixesCursorImage* image = XFixesGetCursorImage(other);
        std::vector<unsigned long> pixels;
        if (image)
        {
            // Size and hot spot go in front of the pixels, so two cursors are equal only if these
            // match as well. An empty result means that the server gave no image.
            pixels.push_back(image->width);
            pixels.push_back(image->height);
            pixels.push_back(image->xhot);
            pixels.push_back(image->yhot);
            pixels.insert(pixels.end(), image->pixels, image->pixels + size_t(image->width) * image->height);
            XFree(image);
        }
        return pixels;
    };
    auto ofShape = [&](int shape) {
        if (shape < 0)
        {
            XUndefineCursor(other, reference);
        }
        else
        {
            Cursor c = XCreateFontCursor(other, unsigned(shape));
            XDefineCursor(other, reference, c);
            // The server keeps a cursor alive while a window uses it, so the id can be freed right
            // after it is defined.
            XFreeCursor(other, c);
        }
        return shown(350, 350);
    };
    for (int id : {int(KV_CURSOR_ARROW), int(KV_CURSOR_SIZE_NWSE), int(KV_CURSOR_SIZE_WE), int(KV_CURSOR_SIZE_NS),
                   int(KV_CURSOR_HAND), 7})
    {
        w->SetCursorById(id);
        // Cursor ids of two clients cannot be compared, so the images are. The tested window
        // covers (50, 50) and the reference window (350, 350), and the pointer moves between them.
        const std::vector<unsigned long> got = shown(50, 50);
        ASSERT_FALSE(got.empty()) << id;
        EXPECT_EQ(ofShape(KvSystemWnd::GetCursorShape(id)), got) << id;
    }
    // The hand is the pointing hand, not the four-way arrow.
    const unsigned long hand = w->GetXCursor(KvSystemWnd::CursorHand);
    EXPECT_NE(0u, hand);
    w->SetCursorById(KV_CURSOR_HAND);
    // Setting the hand again must give the same id as before: the cursor made in the loop is
    // reused.
    EXPECT_EQ(hand, w->GetXCursor(KvSystemWnd::CursorHand));
    EXPECT_NE(ofShape(52), shown(50, 50));
}

TEST_F(SystemWndTest, CreationAndDestructionPassTheStates)
{
    Owned<LogWnd> w(MakeWindow(0, KV_WS_CAPTION, KvRect(0, 0, 40, 40)));
    EXPECT_EQ(KV_WND_CREATED, w->GetState());
    EXPECT_TRUE(w->IsTopLevel());
    EXPECT_FALSE(w->IsWindowVisible(false, false));
    EXPECT_EQ(w.get(), m_ui->GetWndPool(true)->Find(w->GetHandle(), false));
    EXPECT_EQ(w.get(), reinterpret_cast<LogWnd*>(w->HandleMessage(KV_WM_GET_WINDOW_OBJECT, 0, 0)));
    // A second creation of the same window is refused.
    SystemWindowParams again;
    again.window = w.get();
    EXPECT_FALSE(CreateSystemWindow(again));

    // The id is kept because the pool and the server are asked about it after the window has gone.
    const KvNativeId id = w->GetHandle();
    EXPECT_TRUE(w->DestroyWindow());
    EXPECT_EQ((Log{"terminate"}), *w->log);
    EXPECT_EQ(KV_WND_DESTROYED, w->GetState());
    EXPECT_EQ(nullptr, m_ui->GetWndPool(true)->Find(id, true));
    XWindowAttributes a;
    XSync(m_display, False);
    // Asking about a destroyed window raises BadWindow. This needs an error handler that returns,
    // as Xlib's default one ends the process; the call then gives 0.
    EXPECT_FALSE(XGetWindowAttributes(m_display, id, &a));
    // Once only.
    EXPECT_FALSE(w->DestroyWindow());
    EXPECT_EQ(1, w->Count("terminate"));

    // A window deleted without being destroyed takes its X window along.
    LogWnd* dropped = MakeWindow(0, KV_WS_CAPTION, KvRect(0, 0, 40, 40));
    const KvNativeId droppedId = dropped->GetHandle();
    delete dropped;
    XSync(m_display, False);
    EXPECT_FALSE(XGetWindowAttributes(m_display, droppedId, &a));
    EXPECT_EQ(nullptr, m_ui->GetWndPool(true)->Find(droppedId, true));
}

TEST_F(SystemWndTest, TheClipboardChainPassesChangesOn)
{
    Owned<LogWnd> w(MakeWindow(0, KV_WS_CAPTION, KvRect(0, 0, 40, 40)));
    Owned<LogWnd> next(MakeWindow(0, KV_WS_CAPTION, KvRect(0, 0, 40, 40)));
    Owned<LogWnd> after(MakeWindow(0, KV_WS_CAPTION, KvRect(0, 0, 40, 40)));
    Owned<LogWnd> gone(MakeWindow(0, KV_WS_CAPTION, KvRect(0, 0, 40, 40)));
    w->SetNextClipboardViewer(KvWndPtr(next.get()));
    next->log->clear();
    KvWndPtr removed(gone.get());
    KvWndPtr following(after.get());
    // The removed viewer is not w's next one, so w keeps its link and forwards the change, with
    // the ids of the removed and the following window.
    w->OnChangeClipboardChain(&removed, &following);
    EXPECT_EQ((Log{"message 781 " + std::to_string(gone->GetHandle()) + " " + std::to_string(after->GetHandle())}),
              *next->log);
    // The removed viewer is the next one: it is replaced, nothing is sent.
    next->log->clear();
    KvWndPtr nextHandle(next.get());
    w->OnChangeClipboardChain(&nextHandle, &following);
    EXPECT_TRUE(next->log->empty());
    // The link now skips the removed window, so the chain stays whole.
    EXPECT_EQ(after.get(), w->GetNextClipboardViewer().Get());
}

}  // namespace
