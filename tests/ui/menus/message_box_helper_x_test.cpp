// The message-box service on a private Xvfb: the remembered answers under
// "Properties\\Confirm" and their layout version, the button ids, captions
// and sets, a box made from a set, and the factory that may stand in for
// the boxes.
#include "PopupTestSupport.h"

#include "settings/KvOptionsKey.h"
#include "system/KvSysUtf8.h"
#include "ui/controls/KvButton.h"
#include "ui/menus/KvMessageBox.h"
#include "ui/menus/KvMessageBoxHelper.h"

using namespace popuptest;

namespace {

// Goes through KvMessageBoxInfo::Text first, so a field of the record can be compared with a plain
// string literal.
std::string Utf8(const wchar_t* text)
{
    return KvSysToUtf8(KvMessageBoxInfo::Text(text));
}

// Takes over the block from GetButtonText: the text is copied out before SysFreeString, so the
// pointer must not be used after this call.
std::string Take(wchar_t* block)
{
    const std::string text = Utf8(block);
    SysFreeString(block);
    return text;
}

// Records what it is asked for; refuses or lets the standard box show.
class Factory : public IKvMessageBoxFactory
{
public:
    // While true, the factory clears *show and ShowMessageBox comes back false without a box, so a
    // test needs no key or click to get past the question.
    bool refuse = true;
    int asked = 0;
    IKvMessageBox* CreateMessageBox(KvMessageBoxInfo*, bool* show) override
    {
        // Counted before the decision, so the number tells whether the helper got as far as
        // asking, whatever the factory then answers.
        ++asked;
        if (refuse)
            *show = false;
        return nullptr;
    }
};

class MessageBoxHelperTest : public PopupXTest
{
protected:
    void SetUp() override
    {
        PopupXTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so this one
        // has to stop by itself.
        if (Stopped())
            return;
        // The remembered answers live in the options, not in the helper. A value left by another
        // test could answer a question here without asking.
        KvOptionsKey(KvMessageBox::ConfirmKey).DeleteAllValues();
        m_helper.SetMessageBoxFactory(&m_factory);
    }

    KvMessageBoxHelper m_helper;
    Factory m_factory;
};

TEST_F(MessageBoxHelperTest, RememberedAnswersAreUsedOnlyWhileTheyAreStillAnswers)
{
    // The first row stores 1 and "Yes", and set 4 holds Yes and No, so "Yes" comes back and the
    // factory is not asked. The second row stores the same, but set 1 holds OK and Cancel. "Yes"
    // is no answer there, so the factory is asked, refuses, and the cancel answer "Cancel" is left
    // as the result.
    const struct
    {
        const char* name;
        int version;        // 0: no "Version" value
        int remembered;
        const wchar_t* last;
        int type;           // the question's button set
        const wchar_t* key;
        bool asks;
        const char* result;
    } cases[] = {
        {"a remembered Yes answers Yes", 2, 1, L"Yes", 4, L"Overwrite", false, "Yes"},
        {"a remembered Yes with the answers Ok and Cancel is ignored", 2, 1, L"Yes", 1, L"Overwrite", true, "Cancel"},
        {"an answer given without the check box asks again", 2, 0, L"Yes", 4, L"Overwrite", true, "No"},
        {"a key of version 1 loses its values first", 1, 1, L"Yes", 4, L"Overwrite", true, "No"},
        {"a key without a version loses its values first", 0, 1, L"Yes", 4, L"Overwrite", true, "No"},
        {"no key: always asked", 2, 1, L"Yes", 4, L"", true, "No"},
        {"answers compare exactly", 2, 1, L"yes", 4, L"Overwrite", true, "No"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            KvOptionsKey confirm(KvMessageBox::ConfirmKey);
            confirm.DeleteAllValues();
            if (c.version)
                confirm.WriteInt(L"Version", c.version);
            confirm.WriteInt(L"Overwrite", c.remembered);
            confirm.WriteString(L"Overwrite (Last Value)", c.last);
            // Belongs to no question asked here. It shows whether the whole key was emptied or
            // just the values of the one question.
            confirm.WriteInt(L"Other Question", 1);
        }
        m_factory.asked = 0;
        KvMessageBoxInfo info;
        KvMessageBoxInfo::SetText(info.text, L"Overwrite the file?");
        KvMessageBoxInfo::SetText(info.rememberKey, c.key);
        // No default answer is set. The cancel id is 7 (No) for set 4 and 2 (Cancel) for set 1,
        // which is why the rows that ask expect "No" or "Cancel" after the refusal.
        m_helper.SetButtons(&info, c.type, -1, c.type == 4 ? 7 : 2);
        // The factory refuses: a box that would show answers false.
        EXPECT_EQ(!c.asks, m_helper.ShowMessageBox(&info, true));
        EXPECT_EQ(c.asks ? 1 : 0, m_factory.asked);
        EXPECT_EQ(c.result, Utf8(info.result));
        KvOptionsKey confirm(KvMessageBox::ConfirmKey);
        if (*c.key)
        {
            // Holds for the rows that began with version 1 or with none too: emptying the old key
            // also brings it to version 2, so the next question does not empty it again.
            EXPECT_EQ(2, confirm.ReadInt(L"Version", -1));
            // Only a key of another layout loses what it held.
            EXPECT_EQ(c.version == 2 ? 1 : -1, confirm.ReadInt(L"Other Question", -1));
        }
    }
}

TEST_F(MessageBoxHelperTest, ButtonIdsCaptionsAndSets)
{
    // Captions match by exact case, so "OK" gives 1 while "ok" gives -1. The known ids are also
    // turned back into captions, which keeps the two directions in step.
    const struct
    {
        const wchar_t* text;
        int id;
    } ids[] = {{L"OK", 1}, {L"Cancel", 2}, {L"Retry", 4}, {L"Ignore", 5}, {L"Yes", 6},
               {L"No", 7}, {L"ok", -1}, {L"yes", -1}, {L"", -1}, {L"Maybe", -1}};
    for (const auto& row : ids)
    {
        SCOPED_TRACE(Utf8(row.text));
        EXPECT_EQ(row.id, m_helper.GetButtonId(row.text));
        if (row.id > 0)
        {
            EXPECT_EQ(Utf8(row.text), Take(m_helper.GetButtonText(row.id)));
        }
    }
    EXPECT_EQ(-1, m_helper.GetButtonId(nullptr));
    // 3 is the gap between Cancel (2) and Retry (4), and 8 lies just past No (7).
    for (int unknown : {0, 3, 8, -1})
        EXPECT_EQ("", Take(m_helper.GetButtonText(unknown))) << unknown;

    // The order within a set counts, as the answers are compared as a sequence. Types outside 0 to
    // 5 add no answers.
    const struct
    {
        int type;
        std::vector<std::string> answers;
    } sets[] = {
        {0, {"OK"}},
        {1, {"OK", "Cancel"}},
        {2, {"Cancel", "Retry", "Ignore"}},
        {3, {"Yes", "No", "Cancel"}},
        {4, {"Yes", "No"}},
        {5, {"Retry", "Cancel"}},
        {6, {}},
        {-1, {}},
    };
    for (const auto& set : sets)
    {
        SCOPED_TRACE(set.type);
        KvMessageBoxInfo info;
        // With -1 for both ids the default and cancel answers stay null, which is checked below
        // for each set.
        m_helper.SetButtons(&info, set.type, -1, -1);
        std::vector<std::string> answers;
        for (int i = 0; i < info.GetAnswerCount(); ++i)
            answers.push_back(Utf8(info.answers[i]));
        EXPECT_EQ(set.answers, answers);
        EXPECT_EQ(nullptr, info.defaultAnswer);
        EXPECT_EQ(nullptr, info.cancelAnswer);
    }
    // Appended after what is there, never past 256 answers.
    KvMessageBoxInfo full;
    for (int i = 0; i < 255; ++i)
        full.AddAnswer(L"x");
    // One slot is free, so of Yes, No and Cancel just Yes goes in, at index 255. The cancel answer
    // is still set to "Cancel", though that caption found no place in the list.
    m_helper.SetButtons(&full, 3, 6, 2);
    EXPECT_EQ(256, full.GetAnswerCount());
    EXPECT_EQ("Yes", Utf8(full.answers[255]));
    EXPECT_EQ("Yes", Utf8(full.defaultAnswer));
    EXPECT_EQ("Cancel", Utf8(full.cancelAnswer));
    // A null record is accepted: SetButtons has nothing to fill, and ShowMessageBox returns false.
    m_helper.SetButtons(nullptr, 3, 6, 2);
    EXPECT_FALSE(m_helper.ShowMessageBox(nullptr, true));
}

TEST_F(MessageBoxHelperTest, ASetOfYesNoCancelFocusesYesAndEscapeAnswersCancel)
{
    if (!HaveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    m_factory.refuse = false;
    KvMessageBoxInfo info;
    KvMessageBoxInfo::SetText(info.text, L"Save the changes?");
    KvMessageBoxInfo::SetText(info.caption, L"Options");
    m_helper.SetButtons(&info, 3, 6, 2);
    bool showing = false;
    std::string focused;
    // Queued before ShowMessageBox, because that call blocks until the box is answered. The steps
    // have to run while it is waiting.
    Later(30, [&] {
        KvWndPtr focus;
        PumpUntil([&] {
            focus = GetFocusWindow(false);
            // Escape is sent once a visible button has the focus. A key sent earlier could arrive
            // before the box is ready to take it.
            return focus.IsValid() && focus->IsKindOf("KvButton") && focus->IsWindowVisible(true, true);
        });
        // Read while the box is open and checked after the call, when the same question has to
        // answer false.
        showing = m_helper.IsShowingMessageBox();
        focused = focus.IsValid() ? KvSysToUtf8(focus->GetWindowText().GetString()) : "";
        EXPECT_EQ(0, XdotoolPumping({"key", "Escape"}));
    });
    EXPECT_TRUE(m_helper.ShowMessageBox(&info, true));
    EXPECT_EQ(1, m_factory.asked);
    EXPECT_TRUE(showing);
    EXPECT_FALSE(m_helper.IsShowingMessageBox());
    EXPECT_EQ("Yes", focused);
    EXPECT_EQ("Cancel", Utf8(info.result));
    // Without allowFactory the factory is not asked.
    m_factory.asked = 0;
    // Were the factory asked in spite of the false argument, it would refuse and the call would
    // return false without a box.
    m_factory.refuse = true;
    KvMessageBoxInfo again;
    // Set 0 holds OK alone, and id 1 makes it both the default and the cancel answer, so Return on
    // the focused button gives "OK".
    m_helper.SetButtons(&again, 0, 1, 1);
    Later(30, [&] {
        PumpUntil([&] { return m_helper.IsShowingMessageBox() && GetFocusWindow(false).IsValid(); });
        EXPECT_EQ(0, XdotoolPumping({"key", "Return"}));
    });
    EXPECT_TRUE(m_helper.ShowMessageBox(&again, false));
    EXPECT_EQ(0, m_factory.asked);
    EXPECT_EQ("OK", Utf8(again.result));
}

}  // namespace
