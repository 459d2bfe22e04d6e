// Helpers of the Last.fm client tests: the simulator's Last.fm state, a
// fixed clock that threads may read, the user settings of a temporary HOME,
// an "xdg-open" on PATH that records the pages opened (and, when asked,
// confirms the authorisation page as the user would), and message boxes
// recorded through the tool library's message-box hook. Boxes need a tool
// library with a message-box service: a copy of the built one with such a
// service, loaded once per test program.
#pragma once

#include "OnlineSimSupport.h"

#include "online/CLastFM.h"
#include "runtime/CMainThreadMessageManager.h"
#include "runtime/KvCommandManager.h"
#include "settings/KvOptionsKey.h"
#include "settings/KvSettingsDefaults.h"
#include "system/KvSharedTools.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace lastfmtest {

using namespace onlinetest;

const char* const ApiKey = "5e1c0b7a9d3f48e2a6c4b09f17d2e358";
const char* const Secret = "00112233445566778899aabbccddeeff";
// A session the simulator knows from the start, for "alice" (a subscriber)
// and "bob" (none).
const char* const AliceKey = "d580d57f32848f5dcf574d1ce18d78b2";
const char* const BobKey = "0a1b2c3d4e5f60718293a4b5c6d7e8f9";

// The "lastfm" section with the users and sessions above; more members
// (artists, stations) go in as JSON text.
inline std::string State(const std::string& more = std::string())
{
    std::string section = std::string("{\"api_key\": \"") + ApiKey + "\", \"secret\": \"" + Secret +
                          "\", \"web_user\": \"alice\", "
                          "\"users\": {\"alice\": {\"subscriber\": 1}, \"bob\": {\"subscriber\": 0}}, "
                          "\"sessions\": {\"" + AliceKey + "\": \"alice\", \"" + BobKey + "\": \"bob\"}";
    if (!more.empty())
        section += ", " + more;
    return "{\"lastfm\": " + section + "}}";
}

// UTF-8 of one code point.
inline void AppendUTF8(std::string& out, uint32_t c)
{
    if (c < 0x80)
        out += (char)c;
    else if (c < 0x800)
        out += {(char)(0xC0 | (c >> 6)), (char)(0x80 | (c & 0x3F))};
    else if (c < 0x10000)
        out += {(char)(0xE0 | (c >> 12)), (char)(0x80 | ((c >> 6) & 0x3F)), (char)(0x80 | (c & 0x3F))};
    else
        out += {(char)(0xF0 | (c >> 18)), (char)(0x80 | ((c >> 12) & 0x3F)), (char)(0x80 | ((c >> 6) & 0x3F)),
                (char)(0x80 | (c & 0x3F))};
}

// The value (UTF-8) of one field of a logged Last.fm request; "(none)"
// when the request had no such field.
inline std::string Value(const std::string& line, const std::string& name)
{
    const size_t values = line.find("\"values\": {");
    if (values == std::string::npos)
        return "(none)";
    const std::string marker = "\"" + name + "\": \"";
    size_t at = line.find(marker, values);
    if (at == std::string::npos)
        return "(none)";
    at += marker.size();
    std::string out;
    uint32_t high = 0;
    while (at < line.size() && line[at] != '"')
    {
        if (line[at] != '\\' || at + 1 >= line.size())
        {
            out += line[at++];
            continue;
        }
        const char kind = line[at + 1];
        if (kind != 'u')
        {
            out += kind;
            at += 2;
            continue;
        }
        const uint32_t unit = (uint32_t)std::stoul(line.substr(at + 2, 4), nullptr, 16);
        at += 6;
        if (unit >= 0xD800 && unit < 0xDC00)
            high = unit;
        else if (unit >= 0xDC00 && unit < 0xE000 && high)
        {
            AppendUTF8(out, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
            high = 0;
        }
        else
            AppendUTF8(out, unit);
    }
    return out;
}

// Waits (up to 20 s) until the condition holds; false when it never did.
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A clock fixed at a second that the test moves; threads may read it.
class FixedClock : public CKvSystemClock
{
public:
    std::atomic<int64_t> now{1700000000};
    int64_t GetTimeT() override { return now.load(); }
    double GetWallClockMs() override { return (double)now.load() * 1000.0; }
};

// One message box as the hook saw it.
struct Box
{
    std::wstring text;
    std::wstring caption;
    std::wstring key;
    int buttons = -1;
    pthread_t thread{};
};

// "xdg-open" of a folder put first on PATH: appends each page to a record
// file and, while confirming, fetches it first (the user confirming on the
// page; the simulator's authorisation page takes the token then).
class Browser
{
public:
    Browser()
    {
        const std::string script =
            "#!/bin/sh\n"
            "if [ -e \"" + m_dir.File("confirm") + "\" ]; then\n"
            "  curl -s -o /dev/null --cacert \"$KV_CA_BUNDLE\" \"$1\"\n"
            "fi\n"
            "printf '%s\\n' \"$1\" >> \"" + m_dir.File("pages") + "\"\n";
        kvtest::WriteFile(m_dir.File("xdg-open"), script);
        chmod(m_dir.File("xdg-open").c_str(), 0755);
        const char* path = getenv("PATH");
        m_oldPath = path ? path : "/usr/bin:/bin";
        setenv("PATH", (m_dir.Path() + ":" + m_oldPath).c_str(), 1);
    }
    ~Browser() { setenv("PATH", m_oldPath.c_str(), 1); }

    void Confirm(bool confirm)
    {
        if (confirm)
            kvtest::WriteFile(m_dir.File("confirm"), "");
        else
            unlink(m_dir.File("confirm").c_str());
    }
    std::vector<std::string> Pages() const
    {
        std::vector<std::string> pages;
        std::istringstream lines(kvtest::ReadFile(m_dir.File("pages")));
        std::string line;
        while (std::getline(lines, line))
            pages.push_back(line);
        return pages;
    }

private:
    TempDir m_dir{"kvlastfm-browser"};
    std::string m_oldPath;
};

// The boxes shown, and what the user does: waits (up to 20 s) until the
// browser has opened as many pages as authorisation boxes were shown.
class Boxes
{
public:
    static Boxes& Get()
    {
        static Boxes boxes;
        return boxes;
    }
    void Reset(const Browser* browser)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_boxes.clear();
        m_browser = browser;
    }
    std::vector<Box> Shown()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_boxes;
    }

    static void Record(KvMessageBoxHelper*, const wchar_t* text, const wchar_t* caption, const wchar_t* key,
                       int buttons, int)
    {
        Boxes& self = Get();
        size_t authorisations = 0;
        const Browser* browser;
        {
            std::lock_guard<std::mutex> hold(self.m_lock);
            self.m_boxes.push_back({text, caption, key, buttons, pthread_self()});
            for (const Box& box : self.m_boxes)
                authorisations += box.text.find(L"Please authorize access") == 0;
            browser = self.m_browser;
        }
        if (browser && std::wstring(text).find(L"Please authorize access") == 0)
            WaitFor([&] { return browser->Pages().size() >= authorisations; });
    }

private:
    std::mutex m_lock;
    std::vector<Box> m_boxes;
    const Browser* m_browser = nullptr;
};

#ifdef KV_BOX_TOOLS_DIR
// For the programs the build gives the copy of the tool library with a
// message-box service: loads it once; the message-box hook then records
// every box. False when it does not load.
inline bool LoadToolsWithMessageBoxes()
{
    static const bool loaded = [] {
        KvToolsServiceHooks hooks = KvGetToolsServiceHooks();
        hooks.showMessageBox = &Boxes::Record;
        KvSetToolsServiceHooks(hooks);
        return CKvSharedToolsHelper::GetInstance().LoadToolsLibrary(Text(KV_BOX_TOOLS_DIR));
    }();
    return loaded && GetMessageBoxHelper(true) != nullptr;
}
#endif

// The session values as stored in "Properties" of the user settings.
struct Saved
{
    std::wstring key; // deciphered with the session passphrase
    std::wstring user;
    int subscriber = -1;
};

inline Saved ReadSaved()
{
    KvOptionsKey key(L"Properties");
    Saved saved;
    saved.key = W(key.ReadString(L"Last.fm - Session Key", L"", 0, KvGetPassphrase(KvPassphraseServiceSession)));
    saved.user = W(key.ReadString(L"Last.fm - Username", L""));
    saved.subscriber = key.ReadInt(L"Last.fm - Subscriber", -1);
    return saved;
}

// A client test: the user settings of the temporary HOME, the Last.fm
// settings pointed at the simulator, and a main-thread message manager on
// the test's thread.
class LastFMFixture : public OnlineSimFixture
{
protected:
    void SetUp() override
    {
        OnlineSimFixture::SetUp();
        KvResetDirectOptionsHelpers();
        KvSetOptionsHelperFactory(&KvCreateDirectOptionsHelper);
        s_timers = &m_timers;
        KvSetCmdManagerSource(&Timers);
        m_messages.reset(new CMainThreadMessageManager());
        Boxes::Get().Reset(nullptr);
    }
    void TearDown() override
    {
        Boxes::Get().Reset(nullptr);
        m_browser.reset();
        m_messages.reset();
        KvSetCmdManagerSource(nullptr);
        s_timers = nullptr;
        KvSetOptionsHelperFactory(nullptr);
        KvResetDirectOptionsHelpers();
        OnlineSimFixture::TearDown();
    }

    bool StartLastFM(const std::string& state)
    {
        if (!StartSim(state))
            return false;
        PointLastFMAt(m_sim.Base());
        return true;
    }
    // StartLastFM with a browser (m_browser) that confirms as asked, and
    // message boxes that wait for it.
    bool StartAuthorising(const std::string& state, bool confirm)
    {
        m_browser.reset(new Browser);
        m_browser->Confirm(confirm);
        Boxes::Get().Reset(m_browser.get());
        return StartLastFM(state);
    }
    static void PointLastFMAt(const std::string& base)
    {
        SetSetting(KvOnlineLastFMServiceURL, base);
        SetSetting(KvOnlineLastFMSiteURL, base);
        SetSetting(KvOnlineLastFMSecret, Secret);
    }

    // Delivers what threads posted to the main thread.
    void Pump() { m_messages->FlushMessages(nullptr); }
    // Pumps until the condition holds (up to 20 s).
    bool PumpUntil(const std::function<bool()>& condition)
    {
        return WaitFor([&] {
            Pump();
            return condition();
        });
    }

    std::string SettingsText() const { return ReadFile(m_home.Path() + "/.tavrin/Generic/Settings/User Settings.ini"); }

    // The Last.fm requests of one method in the simulator's log.
    std::vector<std::string> Calls(const std::string& method) const
    {
        return m_sim.Requests("lastfm", "\"lfm_method\": \"" + method + "\"");
    }

    std::unique_ptr<Browser> m_browser;

private:
    static KvCmdManager* Timers(bool) { return s_timers; }
    static inline KvCmdManager* s_timers = nullptr;
    KvCmdManager m_timers;
    std::unique_ptr<CMainThreadMessageManager> m_messages;
};

} // namespace lastfmtest
