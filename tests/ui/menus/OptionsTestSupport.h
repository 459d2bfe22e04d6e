// The options tree tests: a settings page made with the composite's
// AddOptionsReportCtrl in a shown window on the menu tests' Xvfb, a parent
// that records every OnOptionsNotify, a store that records what reaches it,
// a store over the settings file (KvOptionsKey) and a folder chooser that
// answers what the test sets.
#pragma once

#include "MenuTestSupport.h"

#include "../../common/KvMessageBoxRecorder.h"
#include "../../common/KvStringTestSupport.h"
#include "settings/KvOptionsKey.h"
#include "settings/KvSettingsDefaults.h"
#include "ui/menus/KvMenuServices.h"
#include "ui/menus/KvMessageBoxHelper.h"
#include "ui/menus/KvOptionsReportCtrl.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace optionstest {

using kvtest::FromUTF8;
using kvtest::Narrow;

// The page's parent: every notification as "code path".
class PageWnd : public popuptest::OwnerWnd
{
public:
    std::vector<std::string> notes;
    std::function<void(int, const KvString&)> onNotify;

    intptr_t OnOptionsNotify(int code, const KvString& path) override
    {
        notes.push_back(std::to_string(code) + " " + Narrow(path));
        if (onNotify)
            onNotify(code, path);
        return 0;
    }
};

// What reaches the store, as "WriteInt id value", "WriteString id text
// [protected]"; reads answer the maps.
class RecordingStore : public IKvOptionsStore
{
public:
    std::vector<std::string> calls;
    std::map<int, int> ints;
    std::map<int, std::string> strings;

    KvString ReadString(int id, int index, const wchar_t* defaultText, const wchar_t* password) override
    {
        calls.push_back("ReadString " + std::to_string(id) + " " + std::to_string(index) +
                        (password && *password ? " protected" : ""));
        auto it = strings.find(id);
        return it == strings.end() ? KvString(defaultText) : FromUTF8(it->second);
    }
    int ReadInt(int id, int index) override
    {
        calls.push_back("ReadInt " + std::to_string(id) + " " + std::to_string(index));
        auto it = ints.find(id);
        return it == ints.end() ? 0 : it->second;
    }
    bool WriteString(int id, const wchar_t* text, int index, const wchar_t* password) override
    {
        const bool isProtected = password && *password;
        calls.push_back("WriteString " + std::to_string(id) + " " + Narrow(text) + " " + std::to_string(index) +
                        (isProtected ? " protected" : ""));
        if (isProtected)
            passphrases[id] = Narrow(password);
        strings[id] = Narrow(text);
        return true;
    }
    bool WriteInt(int id, int value, int index) override
    {
        calls.push_back("WriteInt " + std::to_string(id) + " " + std::to_string(value) + " " + std::to_string(index));
        ints[id] = value;
        return true;
    }
    std::map<int, std::string> passphrases;
};

// Settings ids as "Setting <id>" values of one options key.
class KeyStore : public IKvOptionsStore
{
public:
    explicit KeyStore(const wchar_t* keyPath) : key(keyPath) {}
    static KvString Name(int id)
    {
        KvString name;
        name.Format(L"Setting %d", id);
        return name;
    }
    KvString ReadString(int id, int index, const wchar_t* defaultText, const wchar_t* password) override
    {
        return key.ReadString(Name(id), defaultText, index, password && *password ? password : nullptr);
    }
    int ReadInt(int id, int index) override { return key.ReadInt(Name(id), 0, index); }
    bool WriteString(int id, const wchar_t* text, int index, const wchar_t* password) override
    {
        return key.WriteString(Name(id), text, index, password && *password ? password : nullptr);
    }
    bool WriteInt(int id, int value, int index) override { return key.WriteInt(Name(id), value, index); }

    KvOptionsKey key;
};

// A folder chooser that records its questions and gives the answer set.
class TestChooser : public KvMessageBoxHelper
{
public:
    std::string answer;
    std::vector<std::string> asked;  // "title|initial|create"

    wchar_t* BrowseForFolder(KvNativeId /*owner*/, const wchar_t* title, const wchar_t* initialFolder,
                             bool allowCreateFolders) override
    {
        asked.push_back(Narrow(title) + "|" + Narrow(initialFolder) + "|" + (allowCreateFolders ? "1" : "0"));
        return SysAllocString(FromUTF8(answer));
    }
};

class OptionsXTest : public menutest::MenuXTest
{
protected:
    void SetUp() override
    {
        MenuXTest::SetUp();
        if (Stopped())
            return;
        KvInstallMenuServices();
        // Before the control is made: its timers start on the clock it will read.
        if (WantsManualClock())
            UseManualClock();
        // The skin art of the rows' images: ten flat cells.
        std::vector<uint32_t> cells;
        for (int i = 0; i < 10; ++i)
            cells.push_back(0xFF000000u | CellColour(i));
        const std::string art = ctltest::SharedInstall() + "/Default Art/English/";
        std::filesystem::create_directories(art);
        if (!std::filesystem::exists(art + "OptionsTree.png"))
        {
            ASSERT_TRUE(ctltest::WriteCells(art + "OptionsTree.png", 16, 16, cells));
        }
        ASSERT_TRUE(MakeOwner(&page, KvRect(100, 100, 600, 560)));
        control = page.AddOptionsReportCtrl();
        ASSERT_TRUE(control.IsValid()) << "the menus module registers no maker of the options tree";
        control->SetWindowPos(10, 10, 490, 450, 0, nullptr);
        control->SetOptionsStore(&store);
        control->SetMessageBoxHelper(&chooser);
    }
    void TearDown() override
    {
        boxes.Uninstall();
        if (page.IsWindow())
            page.DestroyWindow();
        KvRegisterControlMaker(KV_CONTROL_OPTIONS_REPORT, nullptr);
        MenuXTest::TearDown();
    }
    bool NeedsXdotool() const override { return needsXdotool; }
    virtual bool WantsManualClock() const { return false; }

  public:
    // The colour (0xRRGGBB) of a cell of the test art.
    static uint32_t CellColour(int cell) { return uint32_t(0x18 * cell) << 16 | 0x4080u; }

  protected:

    KvOptionsReportCtrl& C() { return *control.Get(); }

    // The rows rebuilt, laid out and painted.
    void Show()
    {
        C().FinishSetup(KvStringArray(), KvStringArray(), true);
        Settle(3);
    }
    // Lets the loop run for a while (paints, the events of xdotool).
    // Until the events before it (xdotool's among them) and those their
    // handling caused are dispatched: two rounds of posted steps, which
    // need no clock (the test's own may stand still).
    void Settle(int rounds = 2)
    {
        XSync(m_display, False);
        for (int i = 0; i < rounds; ++i)
            Then([] {});
        StartSteps();
        PumpUntil([&] { return StepsDone(); });
    }

    std::string Text(const wchar_t* path) { return RowText(C().FindRow(path)); }
    std::string RowText(KvReportCtrlItem* row) { return row ? Narrow(C().GetItemTextString(row, 0)) : "<no row>"; }
    int Image(const wchar_t* path)
    {
        KvReportCtrlItem* row = C().FindRow(path);
        return row ? row->GetImage() : -100;
    }
    bool Has(const wchar_t* path, uint32_t flag)
    {
        KvReportCtrlItem* row = C().FindRow(path);
        return row && row->HasFlag(flag);
    }

    // The rectangles of a row on the screen: 0 text, 1 image.
    KvRect OnScreen(KvReportCtrlItem* row, int which)
    {
        C().KvReportCtrlLayout::RecalcLayout(false);
        KvRect image, text;
        EXPECT_TRUE(row && row->GetRects(&C(), nullptr, nullptr, &image, &text, nullptr, nullptr));
        KvRect r = which == 0 ? text : image;
        C().ClientToScreen(&r);
        return r;
    }
    static KvPoint Middle(const KvRect& r) { return KvPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
    // A click of the row's text, dx right of its middle; the clock moves on
    // far enough that no click makes a double click with the one before.
    void ClickText(KvReportCtrlItem* row, int dx = 0)
    {
        KvPoint p = Middle(OnScreen(row, 0));
        p.x += dx;
        ClickAt(p);
        Settle();
    }
    void Later(int ms) { clock.Advance(ms); }

    // The entries of the open menu (the current manager's root menu).
    static KvMenu* OpenMenu()
    {
        KvMenuManager* m = GetMenuGlobalState().currentManager;
        return m ? m->GetRootMenu() : nullptr;
    }
    static KvMenuItem* Entry(int index)
    {
        KvMenu* menu = OpenMenu();
        return menu && index < menu->GetItems().GetCount() ? menu->GetItems()[index] : nullptr;
    }

    bool needsXdotool = true;
    PageWnd page;
    KvTypedWndPtr<KvOptionsReportCtrl> control;
    RecordingStore store;
    TestChooser chooser;
    kvtest::MessageBoxRecorder boxes;
};

}  // namespace optionstest
