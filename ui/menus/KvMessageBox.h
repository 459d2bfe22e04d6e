// The message box: the dialog behind every question, warning and error. A
// popup built from a description record (KvMessageBoxInfo): an icon chosen
// by the caption and the number of answers, the wrapped message, an
// optional one-line input field, an optional check box that remembers the
// answer under "Properties\\Confirm", one button per answer (or in list
// mode the answers as rows of a list with OK and Cancel) and an optional
// countdown after which it answers by itself. Answers are the captions of
// the buttons or the chosen row's text, written back into the record; the
// record is not owned and must outlive the box.
#pragma once

#include "core/KvArray.h"
#include "runtime/KvDateSpan.h"
#include "ui/menus/KvMessageBoxInfo.h"
#include "ui/menus/KvPopupWnd.h"

class KvButton;
class KvCheckbox;
class KvEditCtrl;
class KvImageStatic;
class KvListReportCtrl;
class KvStatic;
struct KvCallbackParams;

class IKvMessageBox
{
public:
    virtual ~IKvMessageBox() {}
    virtual KvMessageBoxInfo* GetMessageBoxInfo() = 0;
    // Shows the box and waits for its answer (in the record's result); 0
    // when the window could not be made, else the modal run's end code.
    virtual int Run() = 0;
};

class KvMessageBox : public KvPopupWnd, public IKvMessageBox
{
public:
    KV_DECLARE_WND_CLASS(KvMessageBox, KvPopupWnd)

    enum
    {
        TimerCountdown = 1,
        CountdownIntervalMs = 250,
        TextWrapWidth = 320,
        MaxTextHeight = 420,
        MaxButtonWidth = 300,
        ButtonTextPad = 16,
        IconSize = 32,
        Margin = 7,
        ButtonGap = 5,
        KeyEscape = 27,
        ChoiceListHeight = 300,
    };
    // The standard icons (GetSystemIcon).
    enum
    {
        IconInformation = 0,
        IconWarning = 1,
        IconError = 2,
        IconQuestion = 3,
    };
    // The caption of the settings key the remembered answers live in.
    static const wchar_t* const ConfirmKey;

    explicit KvMessageBox(KvMessageBoxInfo* info);
    ~KvMessageBox() override;

    // --- IKvMessageBox ----------------------------------------------------------
    KvMessageBoxInfo* GetMessageBoxInfo() override { return info; }
    int Run() override;

    // --- added by the message box ---------------------------------------------------
    // A button's click: its caption is the answer; in list mode OK answers
    // the selected row and Cancel the cancel answer.
    virtual void OnButtonClicked(KvCallbackParams* params);
    // A list row was activated (double click or Enter): its text is the answer.
    virtual void OnChoiceActivated();

    // Ends the box with the answer: input checked, remembered, stored.
    void Answer(const KvString& answer);
    // The width of the button of answer index.
    int GetButtonWidth(int index);
    // Whether Answer has ended the box.
    bool IsAnswered() const { return m_answered; }

    // The icon of a caption for the number of answers: with fewer than two
    // a warning, error or information icon by the translated words in the
    // caption, else the question icon.
    static int ChooseIcon(const KvString& caption, int answerCount);

    // --- overrides ------------------------------------------------------------------
    intptr_t OnDestroy() override;
    void OnClose() override;
    intptr_t OnTimer(unsigned id) override;
    intptr_t OnKeyDown(int virtualKey, int repeat, int flags) override;
    // The button of the default answer (in list mode OK); Escape answers
    // the cancel answer.
    KvWndPtr GetDefaultButton() override { return m_defaultButton; }
    bool OnEscape() override;
    void OnInitialize() override;
    KvString GetTitle() override;

    // --- fields, in declaration order ---------------------------------------------------
    KvTypedWndPtr<KvCheckbox> checkBox;
    KvTypedWndPtr<KvStatic> textStatic;
    KvTypedWndPtr<KvImageStatic> iconStatic;
    KvTypedWndPtr<KvStatic> separator;
    KvTypedWndPtr<KvEditCtrl> inputEdit;
    KvPointerArray<KvButton> buttons;
    KvTypedWndPtr<KvListReportCtrl> choiceList;
    KvTimer countdownStart;
    KvMessageBoxInfo* info;

private:
    // The caption of answer index as its button shows it.
    KvString AnswerCaption(int index);
    // The text of the list's selected row; empty without one.
    KvString GetSelectedChoice();
    // The size of text in the box's font, wrapped at the width (or on one line).
    KvSize MeasureText(const KvString& text, bool singleLine);
    void UpdateCountdown();

    bool m_answered = false;
    KvWndPtr m_defaultButton;  // the button Return presses; not owned
};
