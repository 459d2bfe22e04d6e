// The UI service's members without a display: the scaler's settings and
// rounding, the window pool, the focus service and the hooks that lead to
// them from the window core.
#include "CompositeTestSupport.h"

#include "settings/KvOptionsKey.h"
#include "ui/window/KvFocusKeeper.h"
#include "ui/window/KvMsg.h"
#include "ui/window/KvUIMessageLoop.h"
#include "ui/window/KvUI.h"
#include "ui/window/KvUIHooks.h"
#include "ui/window/KvUIScaler.h"
#include "ui/window/KvWndFunctions.h"
#include "ui/window/KvWndPool.h"
#include "ui/window/KvWndTrace.h"
#include "app/CKvToolsApp.h"
#include "app/KvApp.h"
#include "runtime/KvCommandManager.h"

namespace {

using kvtest::FakeWnd;

// Every test starts with no values under the "Properties" options key, which Store and Stored use
// and where the scaler keeps its two settings. A size left there by one test would otherwise
// change the scale the next one computes with.
class UIServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KvResetDirectOptionsHelpers();
        KvSetOptionsHelperFactory(&KvCreateDirectOptionsHelper);
        KvOptionsKey(L"Properties").DeleteAllValues();
    }
    void TearDown() override
    {
        KvSetOptionsHelperFactory(nullptr);
        KvResetDirectOptionsHelpers();
    }
    static void Store(const wchar_t* name, const wchar_t* text) { KvOptionsKey(L"Properties").WriteString(name, text); }
    // "(none)" is the default passed to ReadString, so a test can tell a value that was never
    // written from one that was.
    static std::wstring Stored(const wchar_t* name)
    {
        return KvOptionsKey(L"Properties").ReadString(name, L"(none)").GetString();
    }
};

TEST_F(UIServiceTest, TheScalerReadsItsSettings)
{
    struct Case
    {
        const wchar_t* size;
        const wchar_t* systemScale;
        double expectedSize;
        double expectedScale;
    };
    // A null column leaves that value out of the store. Sizes are held to 0.5 to 2.0 on reading:
    // "3" becomes 2.0 and "0.1" becomes 0.5. "garbage" ends at the lower limit, not at the default
    // of 1.0. A comma is taken as a decimal mark, and a system scale of 0 or below gives 1.0.
    const Case cases[] = {
        {nullptr, nullptr, 1.0, 1.0}, {L"3", L"1", 2.0, 1.0},     {L"0.1", L"1", 0.5, 1.0},
        {L"1.5", L"1.5", 1.5, 1.5},   {L"1,25", L"2", 1.25, 2.0}, {L"garbage", L"0", 0.5, 1.0},
        {L"2.0", L"-2", 2.0, 1.0},
    };
    for (const Case& c : cases)
    {
        // Each row begins with an empty key, so a null column means an absent value whatever the
        // row before it stored.
        KvOptionsKey(L"Properties").DeleteAllValues();
        if (c.size)
            Store(L"Standard View - Size", c.size);
        if (c.systemScale)
            Store(L"Standard View - System Scale", c.systemScale);
        KvUIScaler scaler;
        EXPECT_DOUBLE_EQ(c.expectedSize, scaler.GetSize()) << (c.size ? c.size : L"-");
        EXPECT_DOUBLE_EQ(c.expectedScale, scaler.GetSystemScale()) << (c.systemScale ? c.systemScale : L"-");
        // The full scale is the product of both settings: the row with 1.5 and 1.5 expects 2.25.
        EXPECT_DOUBLE_EQ(c.expectedSize * c.expectedScale, scaler.GetScale());
    }
}

TEST_F(UIServiceTest, TheScalerRefusesWhatItCannotStore)
{
    KvUIScaler scaler;
    // Unlike reading, the setter does not clamp. A size just outside 0.5 to 2.0 is refused and the
    // store stays untouched.
    EXPECT_FALSE(scaler.SetSize(2.01));
    EXPECT_FALSE(scaler.SetSize(0.49));
    EXPECT_EQ(L"(none)", Stored(L"Standard View - Size"));
    EXPECT_TRUE(scaler.SetSize(2.0));
    EXPECT_EQ(L"2", Stored(L"Standard View - Size"));
    // The stored text is swapped for another spelling of the same number behind the scaler's back.
    // Had the second SetSize written anything, the text would be "2" again.
    Store(L"Standard View - Size", L"2.0");
    EXPECT_FALSE(scaler.SetSize(2.0));  // the same value writes nothing
    EXPECT_EQ(L"2.0", Stored(L"Standard View - Size"));

    // The setter is stricter than reading: 1.5 is accepted when it comes from the store, but
    // refused here.
    EXPECT_FALSE(scaler.SetSystemScale(1.5));
    EXPECT_FALSE(scaler.SetSystemScale(1.0));  // already
    EXPECT_EQ(L"(none)", Stored(L"Standard View - System Scale"));
    EXPECT_TRUE(scaler.SetSystemScale(2.0));
    EXPECT_EQ(L"2", Stored(L"Standard View - System Scale"));

    // Written with a point under a comma locale too, so it reads back.
    struct CommaClock : CKvSystemClock
    {
        wchar_t GetDecimalMark() override { return L','; }
    } comma;
    // The comma mark stays in force for the rest of the test, so both the write and the read back
    // by a fresh scaler happen under it.
    KvScopedClock scoped(&comma);
    EXPECT_TRUE(scaler.SetSize(1.25));
    EXPECT_EQ(L"1.25", Stored(L"Standard View - Size"));
    EXPECT_DOUBLE_EQ(1.25, KvUIScaler().GetSize());
    EXPECT_FALSE(scaler.IsScalingEnabledBySkin());
}

TEST_F(UIServiceTest, TheScalerRoundsHalfAwayFromZero)
{
    Store(L"Standard View - Size", L"1.5");
    KvUIScaler scaler;
    // 3 times 1.5 is 4.5, which goes to 5; -4.5 goes to -5 and not to -4.
    EXPECT_EQ(5, scaler.ScaleInt(3));
    EXPECT_EQ(-5, scaler.ScaleInt(-3));
    EXPECT_EQ(0, scaler.ScaleInt(0));
    EXPECT_EQ(2, scaler.ScaleInt(1));  // 1.5
    // Toolkit coordinates follow the system scale alone.
    EXPECT_EQ(KvRect(1, 1, 3, 3), scaler.ScaleRect(KvRect(1, 1, 3, 3)));
    ASSERT_TRUE(scaler.SetSystemScale(2.0));
    // Each edge is halved and rounded by itself: 0.5 becomes 1 and 1.5 becomes 2. Sizes are
    // therefore not simply halved: in the next check a width of 4 becomes 3, because -0.5 goes to
    // -1 and 1.5 to 2.
    EXPECT_EQ(KvRect(1, 1, 2, 2), scaler.UnscaleRect(KvRect(1, 1, 3, 3)));
    EXPECT_EQ(KvRect(-1, -1, 2, 2), scaler.UnscaleRect(KvRect(-1, -1, 3, 3)));
    EXPECT_EQ(KvRect(2, 4, 6, 8), scaler.ScaleRect(KvRect(1, 2, 3, 4)));
    EXPECT_EQ(KvPoint(-6, 10), scaler.ScalePoint(KvPoint(-3, 5)));
    EXPECT_EQ(KvPoint(-2, 3), scaler.UnscalePoint(KvPoint(-3, 5)));
    // ScaleInt applies both settings, 3 * 1.5 * 2 = 9, while the points and rectangles above were
    // only doubled.
    EXPECT_EQ(9, scaler.ScaleInt(3));
    EXPECT_EQ(3, KvUIScaler::Round(2.5));
    EXPECT_EQ(-3, KvUIScaler::Round(-2.5));
    // Values beyond the range of int stop at its limits. Converting such a double directly would
    // be undefined behaviour.
    EXPECT_EQ(INT_MAX, KvUIScaler::Round(1e12));
    EXPECT_EQ(INT_MIN, KvUIScaler::Round(-1e12));
}

struct TestApp : KvApp
{
    void SetHost(int host) { SetHostId(host); }
};

TEST_F(UIServiceTest, ThePoolMapsIdsOfTheCurrentApplication)
{
    KvWndPool pool;
    FakeWnd w;
    // Id 0 stands for no window: it cannot be added, yet removing it still reports success.
    EXPECT_FALSE(pool.Add(0, &w));
    EXPECT_TRUE(pool.Remove(0));
    EXPECT_EQ(nullptr, pool.Find(0, true));
    EXPECT_TRUE(pool.Add(5, &w));
    EXPECT_EQ(&w, pool.Find(5, false));
    FakeWnd replacement;
    // A second Add under the same id replaces the window and does not add an entry, so the count
    // stays 1.
    EXPECT_TRUE(pool.Add(5, &replacement));
    EXPECT_EQ(&replacement, pool.Find(5, true));
    EXPECT_EQ(1, pool.GetCount());
    EXPECT_EQ(nullptr, pool.Find(6, true));

    // A window of another application object is found only with anyApplication.
    static TestApp app;
    app.SetHost(7);
    FakeWnd theirs;
    // The window is created while the host id is 7 and pooled while it is 8. The lookups below
    // show that the id at creation is what counts: it is hidden under 8 and found again under 7.
    theirs.Create();
    app.SetHost(8);
    EXPECT_TRUE(pool.Add(9, &theirs));
    EXPECT_EQ(nullptr, pool.Find(9, false));
    EXPECT_EQ(&theirs, pool.Find(9, true));
    app.SetHost(7);
    EXPECT_EQ(&theirs, pool.Find(9, false));
    app.SetHost(0);
    EXPECT_TRUE(pool.Remove(5));
    // Removing an id that is no longer there succeeds too.
    EXPECT_TRUE(pool.Remove(5));
    EXPECT_EQ(nullptr, pool.Find(5, true));
}

TEST_F(UIServiceTest, MembersAreMadeOnRequest)
{
    KvUI ui;
    // Passing false only asks and creates nothing. These checks have to come before
    // GetMessageLoop(true), which also brings other members into being.
    EXPECT_EQ(nullptr, ui.GetMessageLoop(false));
    EXPECT_EQ(nullptr, ui.GetFocus(false));
    EXPECT_EQ(nullptr, ui.GetWndPool(false));
    EXPECT_EQ(nullptr, ui.GetScaler(false));
    EXPECT_EQ(nullptr, ui.GetDisplay(false));
    EXPECT_EQ(0, ui.CloseDisplay());
    IKvUI::CMessageLoop* loop = ui.GetMessageLoop(true);
    ASSERT_NE(nullptr, loop);
    EXPECT_EQ(loop, ui.GetMessageLoop(false));
    EXPECT_NE(nullptr, ui.GetWndPool(false));  // the loop is built with both
    EXPECT_EQ(KvGetDefaultCmdManager(true), ui.GetCmdManager(false));
    // Without a display the pump ends at once.
    KvMsg msg;
    EXPECT_FALSE(loop->Pump(&msg));
    EXPECT_FALSE(loop->Pump(nullptr));
    EXPECT_FALSE(loop->PreTranslateMessage(nullptr, 0, true));
    EXPECT_FALSE(ui.PostWindowMessage(5, KV_WM_APP_MESSAGE, 1, 2));

    EXPECT_EQ(nullptr, KvGetUI(false));  // no tool library, none installed
    {
        KvScopedUI scoped(&ui);
        EXPECT_EQ(&ui, KvGetUI(false));
    }
    // Once the scope has ended, even a request to create yields null, so the service was reachable
    // only through KvScopedUI.
    EXPECT_EQ(nullptr, KvGetUI(true));
}

class FocusWnd : public FakeWnd
{
public:
    std::vector<std::string>* log = nullptr;
    std::string name;
    bool canActivate = true;
    bool CanActivate() override { return canActivate; }
    void OnSetFocus(KvWndPtr* previous) override
    {
        log->push_back(name + " set, was " + (previous && previous->IsValid() ? Name(*previous) : "none"));
    }
    void OnKillFocus(KvWndPtr* next) override
    {
        log->push_back(name + " kill, now " + (next && next->IsValid() ? Name(*next) : "none"));
    }
    // The cast is unchecked, so only FocusWnd objects may take the focus while these handlers are
    // in use.
    static std::string Name(const KvWndPtr& w) { return static_cast<FocusWnd*>(w.Get())->name; }
};

// Kept at namespace scope so that the trace sink's lambda can reach it without a capture.
std::vector<std::wstring> g_traces;

TEST_F(UIServiceTest, FocusMovesWithItsHandlers)
{
    KvUI ui;
    KvScopedUI scoped(&ui);
    KvInstallUIHooks();
    std::vector<std::string> log;
    FocusWnd a, b, locked;
    for (auto* w : {&a, &b, &locked})
    {
        w->log = &log;
        w->Create();
    }
    a.name = "a";
    b.name = "b";
    locked.name = "locked";
    locked.canActivate = false;
    g_traces.clear();
    KvWndTraceSink previousSink = KvSetWndTraceSink([](const wchar_t* line) { g_traces.push_back(line); });

    a.SetFocus();  // through the core's hook
    EXPECT_EQ((std::vector<std::string>{"a set, was none"}), log);
    EXPECT_EQ(&a, GetFocusWindow(false).Get());
    EXPECT_TRUE(a.HasFocus(false, false));
    ASSERT_EQ(1u, g_traces.size());
    wchar_t expected[64];
    swprintf(expected, 64, L"Setting focus: %p\r\n", static_cast<void*>(&a));
    EXPECT_EQ(std::wstring(expected), g_traces[0]);

    log.clear();
    a.SetFocus();  // the focus window again: no handler
    EXPECT_TRUE(log.empty());
    locked.SetFocus();  // cannot be activated
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(&a, GetFocusWindow(false).Get());

    b.SetFocus();
    // The old window's handler runs before the new one's, and each is told about the other window.
    EXPECT_EQ((std::vector<std::string>{"a kill, now b", "b set, was a"}), log);
    {
        // The keeper gives the focus back when it ends.
        KvFocusKeeper keeper(&a);
        EXPECT_EQ(&a, GetFocusWindow(false).Get());
    }
    EXPECT_EQ(&b, GetFocusWindow(false).Get());

    // A focus window that is being destroyed is no focus any more.
    b.Destroy();
    EXPECT_FALSE(GetFocusWindow(false).IsValid());
    EXPECT_FALSE(b.HasFocus(false, false));
    // The sink and hooks were installed for the whole program while the service is local to this
    // test, so they are put back before it goes away.
    KvSetWndTraceSink(previousSink);
    KvSetWndHooks(KvWndHooks());
    KvSetCmdManagerSource(nullptr);
    KvSetGraphicsHooks(KvGraphicsHooks());
}

TEST_F(UIServiceTest, TheFocusedControlLiesInsideTheWindow)
{
    KvUI ui;
    KvScopedUI scoped(&ui);
    IKvUI::CFocus* focus = ui.GetFocus(true);
    kvtest::HostWnd host;
    host.Create();
    auto* control = new kvtest::TestControl("c");
    control->In(&host, KvRect(0, 0, 10, 10), true);
    kvtest::HostWnd elsewhere;
    elsewhere.Create();

    focus->SetFocus(KvWndPtr(control));
    EXPECT_EQ(control, focus->GetFocusedControl(KvWndPtr(&host)));
    EXPECT_EQ(nullptr, focus->GetFocusedControl(KvWndPtr(control)));  // not the window itself
    EXPECT_EQ(nullptr, focus->GetFocusedControl(KvWndPtr(&elsewhere)));
    // The second argument decides whether a focus inside the window counts. With the focus on the
    // control, the host has it when true is passed and lacks it when false is passed.
    EXPECT_TRUE(focus->IsFocus(KvWndPtr(&host), true, false));
    EXPECT_FALSE(focus->IsFocus(KvWndPtr(&host), false, false));
    EXPECT_TRUE(focus->IsFocus(KvWndPtr(control), false, false));
    EXPECT_FALSE(focus->IsFocus(KvWndPtr(&elsewhere), true, false));

    focus->SetFocus(KvWndPtr(&host));
    EXPECT_EQ(nullptr, focus->GetFocusedControl(KvWndPtr(&host)));
    EXPECT_FALSE(focus->GetNativeFocus().IsValid());  // no display
    EXPECT_FALSE(focus->SyncWithNativeFocus());
    host.Destroy();
}

TEST_F(UIServiceTest, TheToolLibraryReleasesTheServiceAfterTheTimersInIt)
{
    // The main-thread messages keep their timers in the UI service's command
    // table: released after the service, they would make a second one on
    // their way out, which nothing ever frees.
    static int made = 0;
    // Both counters are static so that the factory lambdas can change them without captures.
    static int destroyed = 0;
    const KvToolsFactories before = KvGetToolsFactories();
    KvToolsFactories counted = before;
    counted.ui = {[]() -> void* {
                      ++made;
                      return KvCreateUIService();
                  },
                  [](void* service) {
                      ++destroyed;
                      KvDestroyUIService(service);
                  }};
    KvSetToolsFactories(counted);
    KvInstallUIHooks();
    {
        // The block ends the application while the counting factories are still installed, so its
        // service is destroyed through them. Both members are requested first, because the order
        // of their release is what is being tested.
        CKvToolsApp app;
        ASSERT_NE(nullptr, app.GetUI(true));
        ASSERT_NE(nullptr, app.GetMainThreadMessageManager(true));
    }
    KvSetToolsFactories(before);
    // A count of 2 would mean that a second service was made during shutdown.
    EXPECT_EQ(1, made);
    EXPECT_EQ(1, destroyed);
}

}  // namespace
