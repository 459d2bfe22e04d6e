// Callback tables: registration, matching, the order of handler shapes, the
// handled count, skipped targets and handlers that delete the window.
#include <gtest/gtest.h>

#include "CompositeTestSupport.h"
#include "WindowTestSupport.h"
#include "ui/window/KvCallbackTable.h"

using kvtest::FakeWnd;

namespace {

// A control with its table, as the callback window will hold one.
struct ControlWnd : FakeWnd
{
    // The table is handed the window that owns it, so a dispatch can look at that window's state:
    // with an owner that was not created, no entry runs.
    KvCallbackTable table{this};
    // Points at a flag outside the window, which the destructor sets; a test can then check the
    // deletion without touching the freed window. The flag must outlive the window.
    bool* gone = nullptr;
    ~ControlWnd() override
    {
        if (gone)
            *gone = true;
    }
};

// A dialog whose member functions the control's entries call.
struct DialogWnd : FakeWnd
{
    // One line for each handler call, in call order, so a comparison of the whole vector checks
    // both the order and the number of calls.
    std::vector<std::string> calls;
    void OnOK() { calls.push_back("ok"); }
    void OnParams(KvCallbackParams* p)
    {
        calls.push_back("params code " + std::to_string(p->code) + " value " + std::to_string(p->value) +
                        (p->flag ? " flag" : ""));
    }
    // The sum goes back through the dispatch as the result: arguments 3 and 4 must come out as 7.
    intptr_t OnValues(intptr_t w, intptr_t l)
    {
        calls.push_back("values " + std::to_string(w) + "," + std::to_string(l));
        return w + l;
    }
};

// Fills in just the source and the code. Each dispatch gets a fresh record, so its handled count
// belongs to that dispatch alone.
KvCallbackParams Notification(KvWnd* source, int code)
{
    KvCallbackParams p;
    p.source = source;
    p.code = code;
    return p;
}

TEST(WindowCallbacks, EntriesRunInRegistrationOrderAndCount)
{
    DialogWnd dialog;
    dialog.Create();
    ControlWnd control;
    control.Create(&dialog);
    // The dialog is both the target and the object the handler is bound to. It was created above;
    // otherwise its entries would be skipped.
    control.table.AddClickCallback(&dialog, KvCallbackHandlers::Bind(&dialog, &DialogWnd::OnOK));
    control.table.AddNotificationCallback(&dialog, KV_NOTIFY_HOVER, KvCallbackHandlers::Bind(&dialog, &DialogWnd::OnOK));
    control.table.AddClickCallback(&dialog, KvCallbackHandlers::Bind(&dialog, &DialogWnd::OnParams));
    control.table.AddReportCallback(&dialog, KvCallbackHandlers::Bind(&dialog, &DialogWnd::OnOK));
    // The count covers all entries, whichever notification they wait for: two click, one hover,
    // one report.
    EXPECT_EQ(4, control.table.GetCount());

    KvCallbackParams p = Notification(&control, KV_NOTIFY_CLICK);
    p.value = 5;
    control.table.DispatchCallbacks(&p);
    // The two click entries match; the hover and the report entry neither run nor count.
    EXPECT_EQ(2, p.handled);
    // The text pins the numeric value of KV_NOTIFY_CLICK, 70, as well as the order. No " flag"
    // follows because the record's flag was left unset.
    EXPECT_EQ((std::vector<std::string>{"ok", "params code 70 value 5"}), dialog.calls);

    dialog.calls.clear();
    control.table.FireNotification(KV_NOTIFY_REPORT, true, 9);
    EXPECT_EQ((std::vector<std::string>{"ok"}), dialog.calls);
    dialog.calls.clear();
    control.table.FireNotification(KV_NOTIFY_TAB_CHANGE, false, 2);  // nobody listens
    EXPECT_TRUE(dialog.calls.empty());
}

TEST(WindowCallbacks, FirstHandlerShapeThatIsSetRuns)
{
    DialogWnd dialog;
    dialog.Create();
    // Sets any combination of the three shapes on one handler set. The inner lambdas hold the
    // dialog by reference, which works because the dialog outlives the owner window of each round.
    auto bindAll = [&](bool plain, bool params, bool values) {
        KvCallbackHandlers h;
        if (plain)
            h.plain = [&] { dialog.OnOK(); };
        if (params)
            h.withParams = [&](KvCallbackParams* p) { dialog.OnParams(p); };
        if (values)
            h.withValues = [&](intptr_t w, intptr_t l) { return dialog.OnValues(w, l); };
        return h;
    };
    // Each case drops the shape that won in the case before, so the next one in the order has to
    // run.
    struct Case
    {
        bool plain, params, values;
        const char* expected;
    } cases[] = {
        {true, true, true, "ok"},
        {false, true, true, "params code 0 value 0"},
        {false, false, true, "values 3,4"},
    };
    for (const Case& c : cases)
    {
        // A new owner for each case keeps a single entry in the table; the dialog is shared, so
        // its calls are cleared instead.
        ControlWnd owner;
        owner.Create();
        dialog.calls.clear();
        owner.table.AddMessageCallback(KV_WM_APP_MESSAGE, bindAll(c.plain, c.params, c.values));
        // Starts at a value that no case expects, so the 0 of the first two cases proves that
        // Notify wrote it.
        intptr_t result = -1;
        EXPECT_TRUE(owner.table.Notify(KV_WM_APP_MESSAGE, 3, 4, &result)) << c.expected;
        // Stops the test here when nothing ran, since calls[0] below would read past an empty
        // vector.
        ASSERT_EQ(1u, dialog.calls.size()) << c.expected;
        EXPECT_EQ(c.expected, dialog.calls[0]);
        // A result comes from withValues alone: 3 + 4 = 7 in the last case. The other shapes
        // return nothing, and the result is 0.
        EXPECT_EQ(c.values && !c.params && !c.plain ? 7 : 0, result) << c.expected;
    }
}

TEST(WindowCallbacks, Notify)
{
    ControlWnd owner;
    owner.Create();
    intptr_t result = 1234;
    EXPECT_FALSE(owner.table.Notify(KV_WM_APP_MESSAGE, 1, 2, &result));
    EXPECT_EQ(1234, result);  // no entries: the caller's result stays

    owner.table.AddMessageCallback(0, KvCallbackHandlers());  // message 0 adds nothing
    EXPECT_TRUE(owner.table.IsEmpty());

    KvCallbackHandlers h;
    h.withValues = [](intptr_t w, intptr_t l) { return w * l; };
    owner.table.AddMessageCallback(KV_WM_APP_MESSAGE, h);
    owner.table.AddMessageCallback(KV_WM_APP_MESSAGE, KvCallbackHandlers());  // no handler: counts too
    KvCallbackParams p;
    // Marks the record as a message, matched by its message number, where the other tests dispatch
    // a notification code.
    p.isMessage = 1;
    p.message = KV_WM_APP_MESSAGE;
    p.wParam = 6;
    p.lParam = 7;
    owner.table.DispatchCallbacks(&p);
    // The entry without a handler raises the count to 2 but leaves the 6 * 7 = 42 of the entry
    // before it in place.
    EXPECT_EQ(2, p.handled);
    EXPECT_EQ(42, p.result);

    // Pointer-wide arguments pass unchanged.
    const intptr_t big = intptr_t(1) << 40;
    // 1 << 40 does not fit in 32 bits, so an argument or a result narrowed to int on the way would
    // lose it.
    EXPECT_TRUE(owner.table.Notify(KV_WM_APP_MESSAGE, big, 2, &result));
    EXPECT_EQ(big * 2, result);
    result = 55;
    EXPECT_FALSE(owner.table.Notify(KV_WM_ENABLE, 1, 1, &result));  // entries, but none for it
    // Unlike the empty table above, a table with entries overwrites the result (55 becomes 0) even
    // when none matches. A caller has to go by the return value, not by the result.
    EXPECT_EQ(0, result);
}

TEST(WindowCallbacks, EntriesWhoseTargetIsNotCreatedAreSkipped)
{
    DialogWnd dialog, panel;
    dialog.handle = 3;  // native: ends the ancestor walk, never asked itself
    // The panel gets a parent but no Create: with no handle and no created state, its IsWindow is
    // false.
    panel.SetParent(&dialog);
    ControlWnd control;
    // The control itself sits in the panel that is not created, yet its dispatch below runs: the
    // ancestor check applies to an entry's target, not to the table's owner.
    control.Create(&panel);
    DialogWnd* child = new DialogWnd();
    child->Create(&panel);  // created, but its windowless parent is not
    DialogWnd* later = new DialogWnd();
    later->Create();

    control.table.AddClickCallback(child, KvCallbackHandlers::Bind(child, &DialogWnd::OnOK));
    control.table.AddClickCallback(&panel, KvCallbackHandlers::Bind(&panel, &DialogWnd::OnOK));
    control.table.AddClickCallback(later, KvCallbackHandlers::Bind(later, &DialogWnd::OnOK));
    control.table.AddClickCallback(nullptr, KvCallbackHandlers());  // no target: always runs
    KvCallbackParams p = Notification(&control, KV_NOTIFY_CLICK);
    control.table.DispatchCallbacks(&p);
    // The two are later, which is created and has no parent, and the entry without a target.
    EXPECT_EQ(2, p.handled);
    EXPECT_TRUE(child->calls.empty());
    EXPECT_TRUE(panel.calls.empty());
    EXPECT_EQ(1u, later->calls.size());

    // This one step makes two entries eligible: the panel's own, and the child's, whose ancestors
    // are now all windows.
    panel.Create(&dialog);
    delete later;  // a deleted target is skipped, never called
    p = Notification(&control, KV_NOTIFY_CLICK);
    control.table.DispatchCallbacks(&p);
    // Child, panel and the entry without a target; the entry of the deleted window is still in the
    // table but does not count.
    EXPECT_EQ(3, p.handled);
    EXPECT_EQ(1u, child->calls.size());
    EXPECT_EQ(1u, panel.calls.size());
    delete child;
}

TEST(WindowCallbacks, NothingRunsOnAWindowThatIsNoWindow)
{
    ControlWnd control;  // never created
    int runs = 0;
    KvCallbackHandlers h;
    h.plain = [&] { ++runs; };
    // An entry without a target is not held back by any target's state, so the zero runs below
    // come from the owner's state.
    control.table.AddClickCallback(nullptr, h);
    control.table.FireNotification(KV_NOTIFY_CLICK, false, 0);
    EXPECT_EQ(0, runs);
}

TEST(WindowCallbacks, EntriesAddedByAHandlerRunInTheSameDispatch)
{
    ControlWnd control;
    control.Create();
    std::vector<int> order;
    KvCallbackHandlers second;
    second.plain = [&] { order.push_back(2); };
    KvCallbackHandlers first;
    first.plain = [&] {
        order.push_back(1);
        // The table grows while its own handler runs. A dispatch that fixed its end beforehand
        // would give {1}; the added handler adds nothing itself, so the dispatch still ends.
        control.table.AddClickCallback(nullptr, second);
    };
    control.table.AddClickCallback(nullptr, first);
    KvCallbackParams p = Notification(&control, KV_NOTIFY_CLICK);
    control.table.DispatchCallbacks(&p);
    EXPECT_EQ((std::vector<int>{1, 2}), order);
    EXPECT_EQ(2, p.handled);
}

// A handler closes the dialog that owns the table: the dispatch ends there
// and touches neither the window nor its table (clean under ASan).
TEST(WindowCallbacks, HandlerDeletingTheOwnerEndsTheDispatch)
{
    // One round for each handler shape, because the dispatch has to stop after a deletion
    // whichever shape it has just called.
    for (int shape = 0; shape < 3; ++shape)
    {
        bool gone = false;
        ControlWnd* control = new ControlWnd();
        control->gone = &gone;
        control->Create();
        int later = 0;
        std::string note = "kept alive by the running handler";
        KvCallbackHandlers closing;
        if (shape == 0)
            closing.plain = [control, note] {
                // This destroys the table and the entries in it while the handler is running. The
                // captured note can be read afterwards only if the dispatch keeps the running
                // handler alive outside the table.
                delete control;
                EXPECT_FALSE(note.empty());  // the handler's own captures still live
            };
        else if (shape == 1)
            closing.withParams = [control](KvCallbackParams*) { delete control; };
        else
            closing.withValues = [control](intptr_t, intptr_t) -> intptr_t {
                delete control;
                // Returned after the window is gone, and it must still reach the caller's result.
                return 5;
            };
        KvCallbackHandlers after;
        after.plain = [&] { ++later; };
        control->table.AddMessageCallback(KV_WM_APP_MESSAGE, closing);
        control->table.AddMessageCallback(KV_WM_APP_MESSAGE, after);
        intptr_t result = 0;
        // From here on control may not be used; the checks read the test's own locals. The answer
        // is true because the closing handler did run.
        EXPECT_TRUE(control->table.Notify(KV_WM_APP_MESSAGE, 0, 0, &result)) << shape;
        EXPECT_TRUE(gone) << shape;
        EXPECT_EQ(0, later) << shape;
        EXPECT_EQ(shape == 2 ? 5 : 0, result) << shape;
    }
}

// The callback window carries the table: a control fires through it and a
// dialog's member functions run.
struct DialogHost : kvtest::HostWnd
{
    std::vector<std::string> calls;
    void OnOK() { calls.push_back("ok"); }
    intptr_t OnValues(intptr_t w, intptr_t l)
    {
        calls.push_back("values");
        return w * l;
    }
};

TEST(CallbackWindow, ControlsFireToTheirDialog)
{
    // Declared before the windows and so destroyed after them: the hook table stays installed for
    // as long as they live.
    kvtest::FakeNativeSide native;
    DialogHost dialog;
    dialog.Create();
    kvtest::TestControl button("button");
    button.In(&dialog, KvRect(0, 0, 50, 20));
    button.AddClickCallback(&dialog, KvCallbackHandlers::Bind(&dialog, &DialogHost::OnOK));
    button.AddNotificationCallback(&dialog, KV_NOTIFY_DBLCLK, KvCallbackHandlers::Bind(&dialog, &DialogHost::OnOK));
    button.AddReportCallback(nullptr, KvCallbackHandlers());
    // The report entry has neither a target nor a handler and is counted all the same.
    EXPECT_EQ(3, button.GetCallbackCount());
    button.FireNotification(KV_NOTIFY_CLICK, false, 0);
    button.FireNotification(KV_NOTIFY_HOVER, false, 0);  // nobody listens
    EXPECT_EQ((std::vector<std::string>{"ok"}), dialog.calls);

    // Messages the native window did not handle go to its own entries.
    intptr_t result = 99;
    // The dialog's table is separate from the button's: three entries there leave this one empty,
    // so the result keeps its 99.
    EXPECT_FALSE(dialog.Notify(KV_WM_APP_MESSAGE, 6, 7, &result));
    EXPECT_EQ(99, result);
    dialog.AddMessageCallback(KV_WM_APP_MESSAGE, KvCallbackHandlers::Bind(&dialog, &DialogHost::OnValues));
    EXPECT_TRUE(dialog.Notify(KV_WM_APP_MESSAGE, 6, 7, &result));
    EXPECT_EQ(42, result);

    // A control inside a panel that is not created yet does not reach it.
    kvtest::TestControl panel("panel");
    panel.SetParent(KvWndPtr(&dialog));
    kvtest::TestControl waiting("waiting");
    waiting.Create(KvWndPtr(&panel));
    // The target decides whether an entry runs, not the object its handler calls: the dialog is
    // created, but waiting sits in a panel that is not, so the entry is skipped.
    button.AddClickCallback(&waiting, KvCallbackHandlers::Bind(&dialog, &DialogHost::OnOK));
    KvCallbackParams p;
    p.source = &button;
    p.code = KV_NOTIFY_CLICK;
    button.DispatchCallbacks(&p);
    // The click entry from the start of the test is the one that counts.
    EXPECT_EQ(1, p.handled);
}

// A handler closes the dialog by deleting the control that fires: the
// dispatch ends there, later entries do not run, nothing is touched.
TEST(CallbackWindow, AHandlerDeletingTheSourceEndsTheDispatch)
{
    kvtest::FakeNativeSide native;
    DialogHost dialog;
    dialog.Create();
    bool gone = false;
    auto* button = new kvtest::TestControl("button");
    button->In(&dialog, KvRect(0, 0, 50, 20), true);
    button->gone = &gone;
    int later = 0;
    KvCallbackHandlers closing;
    closing.plain = [&dialog] {
        // The button is the dialog's first and sole control, so index 0 finds it without the
        // handler holding a pointer to it.
        KvWndPtr handle = dialog.GetControl(0);
        dialog.DeleteControl(&handle);
    };
    KvCallbackHandlers after;
    after.plain = [&later] { ++later; };
    button->AddClickCallback(&dialog, closing);
    // Its target, the dialog, stays created throughout, so this entry is not skipped for its
    // target's sake; it is the deletion of the source that keeps it from running.
    button->AddClickCallback(&dialog, after);
    button->FireNotification(KV_NOTIFY_CLICK, false, 0);
    EXPECT_TRUE(gone);
    EXPECT_EQ(0, later);
    EXPECT_EQ(0, dialog.GetControlCount());
}

}  // namespace
