// The window tests on a real X server: a UI service of the test's own on a
// private Xvfb, the hooks installed as the program installs them, and a
// system window that logs its events.
//
//   class LoopTest : public kvtest::UIXTest {};
//   TEST_F(LoopTest, ...)
//   {
//       kvtest::Owned<kvtest::LogWnd> w(MakeWindow(0, KV_WS_CAPTION | KV_WS_VISIBLE, KvRect(0, 0, 80, 60)));
//       ASSERT_TRUE(PumpUntil([&] { return w->Has("paint"); }));
//   }
//
// LogWnd writes what it receives into a log it shares with the test (so the
// test still reads it after the window deleted itself) and can delete itself
// inside any event. PumpUntil keeps the event loop running until a condition
// holds (bounded). Sentinel posts a message and waits for it: every X event
// caused before it has been dispatched by then.
#pragma once

#include "CompositeTestSupport.h"

#include "settings/KvOptionsKey.h"
#include "ui/window/KvMsg.h"
#include "ui/window/KvSystemWnd.h"
#include "ui/window/KvUI.h"
#include "ui/window/KvUIHooks.h"
#include "ui/window/KvWndFunctions.h"
#include "ui/window/KvWndHooks.h"
#include "system/KvProcessInfo.h"
#include "ui/window/KvWndTools.h"
#include "runtime/KvCommandManager.h"
#include "app/KvApp.h"

#include <algorithm>
#include <memory>
#include <sstream>

#include "common/KvXTest.h"

namespace kvtest {

typedef std::vector<std::string> Log;

// A message no test uses otherwise: the sentinel's.
enum { kSentinelCommand = 424242 };

class LogWnd : public KvSystemWnd
{
public:
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::string deleteOn;           // the event in which the window deletes itself
    bool* gone = nullptr;
    bool preTranslateKeys = false;  // PreTranslateMessage takes key presses
    std::vector<KvThreadId> messageThreads;  // the thread of each OnAppMessage
    std::function<void(intptr_t)> onApp;     // runs inside OnAppMessage

    ~LogWnd() override
    {
        if (gone)
            *gone = true;
    }

    bool Has(const std::string& what) const { return std::find(log->begin(), log->end(), what) != log->end(); }
    int Count(const std::string& prefix) const
    {
        return int(std::count_if(log->begin(), log->end(),
                                 [&](const std::string& line) { return line.compare(0, prefix.size(), prefix) == 0; }));
    }
    std::string Joined() const
    {
        std::string all;
        for (const std::string& line : *log)
            all += line + "; ";
        return all;
    }

    // False when the window deleted itself: touch nothing then.
    bool Record(const std::string& what)
    {
        log->push_back(what);
        if (what != deleteOn)
            return true;
        delete this;
        return false;
    }
    static std::string At(const char* what, const KvPoint* p)
    {
        return std::string(what) + " " + std::to_string(p->x) + "," + std::to_string(p->y);
    }

    bool recordModifiers = false;   // key downs note the Shift, Ctrl and Alt held

    intptr_t OnKeyDown(int virtualKey, int, int) override
    {
        std::string line = "key down " + std::to_string(virtualKey);
        if (recordModifiers)
        {
            for (const auto& m : {std::make_pair(16, " shift"), std::make_pair(17, " ctrl"), std::make_pair(18, " alt")})
                if (IsKeyDown(m.first))
                    line += m.second;
        }
        Record(line);
        return 0;
    }
    intptr_t OnKeyUp(int virtualKey, int, int) override
    {
        Record("key up " + std::to_string(virtualKey));
        return 0;
    }
    intptr_t OnChar(int character, int, int) override
    {
        Record("char " + std::to_string(character));
        return 0;
    }
    intptr_t OnMouseMoveRaw(KvPoint* p) override
    {
        Record(At("move", p));
        return 0;
    }
    intptr_t OnLButtonDown(KvPoint* p) override
    {
        Record(At("l down", p));
        return 0;
    }
    intptr_t OnLButtonUp(KvPoint* p) override
    {
        Record(At("l up", p));
        return 0;
    }
    intptr_t OnMButtonDown(KvPoint* p) override
    {
        Record(At("m down", p));
        return 0;
    }
    intptr_t OnMButtonUp(KvPoint* p) override
    {
        Record(At("m up", p));
        return 0;
    }
    intptr_t OnMouseHWheel(int delta, KvPoint*) override
    {
        Record("hwheel " + std::to_string(delta));
        return 0;
    }
    intptr_t OnRButtonDown(KvPoint* p) override
    {
        Record(At("r down", p));
        return 0;
    }
    intptr_t OnRButtonUp(KvPoint* p) override
    {
        Record(At("r up", p));
        return 0;
    }
    bool OnContextMenu(KvWndPtr* window, KvPoint* screen) override
    {
        if (window && window->Get() == this)
            Record(At("context menu", screen));
        return true;
    }
    intptr_t OnMouseWheel(int delta, KvPoint*) override
    {
        Record("wheel " + std::to_string(delta));
        return 0;
    }
    void OnPaint(_XDisplay*, KvNativeId, _XGC*, int left, int top, int right, int bottom) override
    {
        Record("paint " + std::to_string(left) + "," + std::to_string(top) + "," + std::to_string(right) + "," +
               std::to_string(bottom));
    }
    intptr_t OnSizeChanged(int, int width, int height) override
    {
        Record("size " + std::to_string(width) + "x" + std::to_string(height));
        return 0;
    }
    void OnClose() override { Record("close"); }
    intptr_t OnAppMessage(intptr_t wParam, intptr_t lParam) override
    {
        messageThreads.push_back(GetCurrentThreadId());
        if (!Record("app " + std::to_string(wParam) + " " + std::to_string(lParam)))
            return 0;
        if (onApp)
            onApp(wParam);
        return 1;
    }
    intptr_t OnMessage(unsigned message, intptr_t wParam, intptr_t lParam) override
    {
        if (message != KV_WM_APP_MESSAGE &&
            !Record("message " + std::to_string(message) + " " + std::to_string(wParam) + " " + std::to_string(lParam)))
            return 0;
        return KvSystemWnd::OnMessage(message, wParam, lParam);
    }
    intptr_t OnTimer(unsigned id) override
    {
        if (id < KV_TIMER_LEAVE_POLL || id > KV_TIMER_CONTROL_LAST)
        {
            Record("timer " + std::to_string(id));
            return 0;
        }
        return KvSystemWnd::OnTimer(id);
    }
    bool PreTranslateMessage(_XEvent* event) override
    {
        if (preTranslateKeys && event && reinterpret_cast<XEvent*>(event)->type == KeyPress)
        {
            Record("pretranslate");
            return true;
        }
        return KvSystemWnd::PreTranslateMessage(event);
    }
    intptr_t OnDestroy() override
    {
        if (!Record("destroy"))
            return 0;
        return KvSystemWnd::OnDestroy();
    }
    void OnTerminate() override
    {
        if (Record("terminate"))
            KvSystemWnd::OnTerminate();
    }
    void OnSetFocus(KvWndPtr*) override { Record("set focus"); }
    intptr_t OnActivate(bool active, KvWndPtr* other) override
    {
        std::string line = active ? "activate 1" : "activate 0";
        if (other && other->IsValid())
            line += " " + Hex(other->GetHandle());
        Record(line);
        return 0;
    }
    static std::string Hex(unsigned long id)
    {
        std::ostringstream s;
        s << "0x" << std::hex << id;
        return s.str();
    }
    void OnKillFocus(KvWndPtr*) override { Record("kill focus"); }
};

// Deletes the window at the end unless it deleted itself; keeps its log.
template <class T>
class Owned
{
public:
    explicit Owned(T* window) : m_window(window), m_log(window ? window->log : nullptr)
    {
        if (m_window)
            m_window->gone = &m_gone;
    }
    ~Owned()
    {
        if (m_window && !m_gone)
            delete m_window;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    T* operator->() const { return m_window; }
    T* get() const { return m_gone ? nullptr : m_window; }
    bool Gone() const { return m_gone; }
    const Log& GetLog() const { return *m_log; }

private:
    T* m_window;
    bool m_gone = false;
    std::shared_ptr<Log> m_log;
};

// A fresh UI service on the test's Xvfb, with the hooks and the direct
// settings files installed; everything is put back in TearDown.
class UIXTest : public XTest
{
protected:
    void SetUp() override
    {
        XTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        KvResetDirectOptionsHelpers();
        KvSetOptionsHelperFactory(&KvCreateDirectOptionsHelper);
        m_ui.reset(new KvUI());
        KvSetUI(m_ui.get());
        KvInstallUIHooks();
        m_display = m_ui->GetDisplay(true);
        ASSERT_NE(nullptr, m_display);
        m_msg.reset(new KvMsg(m_display));
    }

    void TearDown() override
    {
        m_msg.reset();
        KvSetCmdManagerSource(nullptr);
        KvSetGraphicsHooks(KvGraphicsHooks());
        KvSetWndHooks(KvWndHooks());
        KvSetUI(nullptr);
        m_ui.reset();
        KvSetOptionsHelperFactory(nullptr);
        KvResetDirectOptionsHelpers();
        XTest::TearDown();
    }

    bool Stopped() const { return IsSkipped() || HasFatalFailure(); }

    // The creation description of a test window.
    static SystemWindowParams Params(KvSystemWnd* w, uint32_t exStyle, uint32_t style, const KvRect& r,
                                     const KvString& title = KvString(), const KvWndPtr& parent = KvWndPtr())
    {
        SystemWindowParams params;
        params.window = w;
        params.exStyle = exStyle;
        params.className = L"KvTestWindow";
        params.title = title;
        params.style = style;
        params.left = r.left;
        params.top = r.top;
        params.right = r.right;
        params.bottom = r.bottom;
        params.parent = parent;
        return params;
    }

    // A logging system window of the description (owned by the caller).
    LogWnd* MakeWindow(uint32_t exStyle, uint32_t style, const KvRect& r, const KvString& title = KvString(),
                       const KvWndPtr& parent = KvWndPtr())
    {
        LogWnd* w = new LogWnd();
        EXPECT_TRUE(CreateSystemWindow(Params(w, exStyle, style, r, title, parent)));
        return w;
    }

    // A shown, captioned top-level window whose first paint has come.
    LogWnd* MakeShownWindow(const KvRect& r = KvRect(20, 20, 220, 170))
    {
        LogWnd* w = MakeWindow(0, KV_WS_CAPTION | KV_WS_MINMAX_BOX | KV_WS_VISIBLE, r, L"Test");
        EXPECT_TRUE(PumpUntil([&] { return w->Count("paint") > 0; })) << w->Joined();
        return w;
    }

    // Keeps the loop running until the condition holds; false after the time-out.
    bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 10000)
    {
        KvPumpUntil(done, timeoutMs);
        return done();
    }

    // Posts a sentinel to the window and pumps until it arrived.
    bool Sentinel(LogWnd* w)
    {
        static int serial = 0;
        const int n = ++serial;
        const std::string line = "app " + std::to_string(kSentinelCommand + n) + " 0";
        if (!w->PostMessage(KV_WM_APP_MESSAGE, kSentinelCommand + n, 0))
            return false;
        std::shared_ptr<Log> log = w->log;
        return PumpUntil([&] { return std::find(log->begin(), log->end(), line) != log->end(); });
    }

    // The pointer over the window and the input focus in it (toolkit and X).
    void Focus(LogWnd* w)
    {
        XSetInputFocus(m_display, w->GetHandle(), RevertToParent, CurrentTime);
        w->SetFocus();
        XSync(m_display, False);
    }

    // xdotool with the arguments; its exit status.
    static int Xdotool(const std::vector<std::string>& args) { return kvtest::Xdotool(args); }
    static bool HaveXdotool() { return RunQuiet({"xdotool", "version"}) == 0; }

    // Runs the program while the event loop keeps running (as a program's
    // loop runs beside xclip or xdotool); its exit status, -1 when it did not
    // start or end within the time-out (it is killed then).
    static int RunPumping(const std::vector<std::string>& args, const std::string& outFile = std::string(),
                          int timeoutMs = 20000)
    {
        const pid_t pid = Spawn(args, OutTo(outFile, true));
        if (pid < 0)
            return -1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        int status = 0;
        pid_t ended = 0;
        while ((ended = waitpid(pid, &status, WNOHANG)) == 0)
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                return -1;
            }
            KvPumpUntil([] { return false; }, 5);
        }
        return ended == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static int XdotoolPumping(const std::vector<std::string>& args)
    {
        std::vector<std::string> all{"xdotool"};
        all.insert(all.end(), args.begin(), args.end());
        return RunPumping(all);
    }

    static std::string Hex(unsigned long id) { return LogWnd::Hex(id); }

    // xprop's output for one property of the window.
    std::string Xprop(unsigned long id, const std::string& property)
    {
        TempDir dir("kvxprop");
        RunQuiet({"xprop", "-id", Hex(id), property}, dir.File("out"));
        return ReadFile(dir.File("out"));
    }

    std::unique_ptr<KvUI> m_ui;
    Display* m_display = nullptr;
    std::unique_ptr<KvMsg> m_msg;
};

}  // namespace kvtest
