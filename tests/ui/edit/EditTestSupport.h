// The edit model under test without an edit window: RecordingModel answers
// the model's window slots and logs what the model asks of them
// (notifications, activation, candidates), and RecordingWindow is a real
// windowless control in a test host that logs the timers, focus and
// notifications the model asks of its window, so that the change step and
// activation can be checked without X.
#pragma once

#include "ui/edit/KvEditCtrlData.h"
#include "ui/edit/KvEditCtrlMarkup.h"
#include "ui/edit/KvEditCtrlMarkupReader.h"
#include "ui/edit/KvSuggestion.h"
#include "ui/window/CompositeTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kvtest {

inline std::string Narrow(const KvString& text)
{
    return std::string(KvUTF8Text(text).GetText());
}

// A windowless control that records what its edit model asks of it.
class RecordingWindow : public KvControlWnd
{
public:
    std::vector<std::string>* log = nullptr;
    bool enabled = true;

    void Note(const std::string& what)
    {
        if (log)
            log->push_back(what);
    }
    void SetTimer(unsigned id, unsigned milliseconds) override
    {
        Note("set timer " + std::to_string(id) + " " + std::to_string(milliseconds));
    }
    void KillTimer(unsigned id) override { Note("kill timer " + std::to_string(id)); }
    void SetFocus() override { Note("focus"); }
    bool IsWindowEnabled(bool) override { return enabled; }
    void FireNotification(int code, bool flag, int value) override
    {
        Note("notify " + std::to_string(code) + " " + std::to_string(flag) + " " + std::to_string(value));
    }
};

class RecordingModel : public KvEditCtrlData
{
public:
    std::vector<std::string> log;
    bool enabled = true;
    RecordingWindow* window = nullptr;  // not owned; none: the model alone
    bool hasCandidates = false;
    KvStringArray candidates;
    KvString separators;
    int driversMade = 0;

    KvControlWnd* GetWindow() override { return window; }
    KvSuggestion* CreateSuggestionDriver() override
    {
        ++driversMade;
        return new KvSuggestion();
    }
    bool IsEnabled() override { return window ? KvEditCtrlData::IsEnabled() : enabled; }
    void OnBeginEdit() override { log.push_back("begin edit"); }
    void NotifyTextChanged() override { log.push_back("changed " + Narrow(lastText)); }
    void NotifyTextChangedDelayed() override { log.push_back("changed later"); }
    void NotifyEditEnded() override { log.push_back("edit ended"); }
    bool GetSuggestionCandidates(KvStringArray& out) override
    {
        if (!hasCandidates)
            return false;
        out = candidates;
        return true;
    }
    KvString GetSuggestionSeparators() override { return separators; }

    int Count(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& line : log)
            n += line.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        return n;
    }
    std::string Joined() const
    {
        std::string all;
        for (const std::string& line : log)
            all += line + "; ";
        return all;
    }

    // The stored text (markup in design view).
    std::string Text() { return Narrow(GetText(false, TextModel)); }
    // One token holding the text as given, the caret and the anchor at the
    // offsets (the caret at both without an anchor), nothing recorded.
    void Put(const wchar_t* text, int caret, int anchor = -2)
    {
        tokens.RemoveAll();
        tokens.Add(CreateTextToken(text));
        lastText = text;
        selection.caret = KvEditCtrlPosition(this, 0, caret);
        selection.anchor = KvEditCtrlPosition(this, 0, anchor == -2 ? caret : anchor);
    }
    int Caret() const { return selection.caret.offset; }
    int Anchor() const { return selection.anchor.offset; }
};

// A recording model whose window is a recording control in a test host,
// laid out at 100 x 20; what the model asks of the window goes to asked.
struct WindowedModel
{
    WindowedModel()
    {
        host.Create();
        window.log = &asked;
        window.Create(KvWndPtr(&host));
        host.AddControl(&window, false);
        window.SetWindowPos(0, 0, 100, 20, 0, nullptr);
        model.window = &window;
    }
    std::string Asked() const
    {
        std::string all;
        for (const std::string& line : asked)
            all += line + "; ";
        return all;
    }

    FakeNativeSide native;
    HostWnd host;
    std::vector<std::string> asked;
    RecordingWindow window;
    RecordingModel model;
};

}  // namespace kvtest
