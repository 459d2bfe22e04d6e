#include "ui/menus/KvMessageBox.h"

#include "app/CTranslationHelper.h"
#include "settings/KvOptionsKey.h"
#include "system/IKvImage.h"
#include "system/KvSharedTools.h"
#include "ui/controls/KvButton.h"
#include "ui/controls/KvCheckbox.h"
#include "ui/controls/KvImageStatic.h"
#include "ui/controls/KvStatic.h"
#include "ui/edit/KvEditCtrl.h"
#include "ui/report/KvListReportCtrl.h"
#include "ui/skin/KvSmallIconHelper.h"
#include "ui/window/KvCallbackTable.h"

#include <algorithm>
#include <cmath>

const wchar_t* const KvMessageBox::ConfirmKey = L"Properties\\Confirm";

namespace {

const uint32_t kClipChildren = 0x02000000;

// The answer as a text; null counts as empty.
KvString Text(const wchar_t* field)
{
    return KvString(KvMessageBoxInfo::Text(field));
}

}  // namespace

KvMessageBox::KvMessageBox(KvMessageBoxInfo* record) : info(record)
{
    countdownStart.Start();
}

KvMessageBox::~KvMessageBox()
{
    if (IsWindow())
        DestroyWindow();
    for (KvWndPtr* handle : {static_cast<KvWndPtr*>(&checkBox), static_cast<KvWndPtr*>(&textStatic),
                             static_cast<KvWndPtr*>(&iconStatic), static_cast<KvWndPtr*>(&separator),
                             static_cast<KvWndPtr*>(&inputEdit), static_cast<KvWndPtr*>(&choiceList),
                             &m_defaultButton})
        handle->Release();
    buttons.RemoveAll();
}

int KvMessageBox::ChooseIcon(const KvString& caption, int answerCount)
{
    if (answerCount >= 2)
        return IconQuestion;
    if (caption.Find(Translate(L"Warning").GetString()) >= 0)
        return IconWarning;
    if (caption.Find(Translate(L"Error").GetString()) >= 0)
        return IconError;
    return IconInformation;
}

KvString KvMessageBox::GetTitle()
{
    return info ? Text(info->caption) : KvString();
}

int KvMessageBox::Run()
{
    if (!info)
        return 0;
    KvWndDeleteProbe probe(this);
    if (!Create(KvWndPtr(), KvSize(0, 0), false, true) || probe.IsDeleted())
        return 0;
    if (info->bringToFront && IsWindow())
    {
        BringWindowToTop(true);
        SetFocus();
    }
    return RunModal();
}

KvString KvMessageBox::AnswerCaption(int index)
{
    return Translate(KvMessageBoxInfo::Text(info->answers[index]));
}

KvSize KvMessageBox::MeasureText(const KvString& text, bool singleLine)
{
    IKvFontManager* fonts = GetFontManager();
    if (!fonts)
        return KvSize(0, 0);
    return fonts->MeasureText(text.GetString(), GetFont(), singleLine ? KV_TEXT_SINGLE_LINE : 0, TextWrapWidth);
}

int KvMessageBox::GetButtonWidth(int index)
{
    if (info && info->listMode)
        return Scale(75);
    const int measured = info && index >= 0 && index < info->GetAnswerCount()
                             ? MeasureText(AnswerCaption(index), true).cx : 0;
    return std::max(std::min(measured + ButtonTextPad, int(MaxButtonWidth)), Scale(75));
}

void KvMessageBox::OnInitialize()
{
    KvPopupWnd::OnInitialize();
    if (CTranslationHelper* helper = GetTranslationHelper(false))
        static_cast<ITranslationHelper*>(helper)->MarkWindow(uint32_t(GetHandle()));
    if (!info)
        return;
    const int answerCount = info->GetAnswerCount();
    SetWindowText(Text(info->caption));
    ModifyStyle(0, kClipChildren);

    const int margin = Scale(Margin);
    const int icon = Scale(IconSize);
    iconStatic = AddImageStatic(GetSystemIcon(ChooseIcon(Text(info->caption), answerCount)), true, 0);
    if (iconStatic.IsValid())
        iconStatic->SetWindowPos(margin, margin, margin + icon, margin + icon, 0, nullptr);

    IKvFontManager* fonts = GetFontManager();
    SetFont(fonts ? fonts->GetDefaultFont() : nullptr, false, false);
    KvString checkText = Text(info->checkText);
    if (checkText.IsEmpty())
        checkText = Translate(L"Don't show this message again");

    const KvString message = Text(info->text);
    const KvSize textSize = MeasureText(message, false);
    const KvSize checkSize = MeasureText(checkText, true);
    int textTop = 7;
    // One line: centred on the icon.
    if (textSize.cy == checkSize.cy)
        textTop = icon / 2 - checkSize.cy / 2 + 7;

    const bool listMode = info->listMode;
    int buttonsWidth = 0;
    for (int i = 0; i < answerCount; ++i)
    {
        const int w = GetButtonWidth(i);
        if (listMode)
            buttonsWidth = std::max(buttonsWidth, w);
        else
            buttonsWidth += w + (i > 0 ? Scale(ButtonGap) : 0);
    }
    const int width = std::max(buttonsWidth + checkSize.cx + 2 * margin + 40,
                               textSize.cx + 2 * margin + icon + 20);

    const int textLeft = icon + 2 * margin;
    const int textHeight = std::min(int(textSize.cy), int(MaxTextHeight));
    textStatic = AddStatic(message);
    if (textStatic.IsValid())
        textStatic->SetWindowPos(textLeft, textTop, textLeft + textSize.cx, textTop + textHeight, 0, nullptr);
    int rowTop = std::max(icon, textHeight) + 22;

    if (info->inputMode)
    {
        inputEdit = AddEditCtrl(Text(info->inputInitial));
        if (inputEdit.IsValid())
        {
            inputEdit->multiLine = false;
            inputEdit->password = info->inputOption != 0;
            inputEdit->SetText(Text(info->inputInitial), KvEditCtrlData::ChangeNotify, false);
            const int top = std::max(icon, textHeight) + 13;
            const int height = GetChildIdealHeight(inputEdit, width - icon - textLeft) + 4;
            inputEdit->SetWindowPos(textLeft, top, width - icon, top + height, 0, nullptr);
            rowTop = top + height + 10;
        }
    }
    if (listMode)
    {
        choiceList = AddListReportCtrl();
        if (choiceList.IsValid())
        {
            KvStringArray rows;
            int selected = -1;
            const KvString defaultRow = Text(info->defaultAnswer);
            for (int i = 0; i < answerCount; ++i)
            {
                rows.Add(AnswerCaption(i));
                if (selected < 0 && Text(info->answers[i]) == defaultRow)
                    selected = i;
            }
            choiceList->SetStringItems(rows, selected);
            choiceList->AddReportCallback(this, KvCallbackHandlers::Bind(this, &KvMessageBox::OnChoiceActivated));
            const int top = rowTop - 9;
            choiceList->SetWindowPos(textLeft, top, width - icon, top + ChoiceListHeight, 0, nullptr);
            rowTop += ChoiceListHeight + 10;
        }
    }

    separator = AddEmptyStatic();
    if (separator.IsValid())
        separator->SetWindowPos(margin, rowTop - 7, width - margin, rowTop - 2, 0, nullptr);
    checkBox = AddCheckbox(checkText, info->checkInitial);
    if (checkBox.IsValid())
        checkBox->SetWindowPos(margin, rowTop, checkSize.cx + margin + 30, rowTop + 20, 0, nullptr);

    const int controlHeight = GetDefaultControlHeight();
    const KvString defaultAnswer = Text(info->defaultAnswer);
    KvStringArray captions;
    if (listMode)
    {
        captions.Add(Translate(L"OK"));
        captions.Add(Translate(L"Cancel"));
    }
    else
    {
        for (int i = 0; i < answerCount; ++i)
            captions.Add(AnswerCaption(i));
    }
    buttons.RemoveAll();
    for (int i = 0; i < captions.GetCount(); ++i)
    {
        KvTypedWndPtr<KvButton> button = AddButton(captions[i]);
        if (!button.IsValid())
            continue;
        button->SetFont(GetFont(), false, false);
        button->AddClickCallback(this, KvCallbackHandlers::Bind(this, &KvMessageBox::OnButtonClicked));
        buttons.Add(button.Get());
    }
    // From the last to the first at the right end, so that they read in
    // answer order.
    int right = width - margin;
    for (int i = buttons.GetCount() - 1; i >= 0; --i)
    {
        const int w = GetButtonWidth(i);
        buttons.GetAt(i)->SetWindowPos(right - w, rowTop, right, rowTop + controlHeight, 0, nullptr);
        right -= w + Scale(ButtonGap);
    }
    for (int i = 0; i < buttons.GetCount(); ++i)
    {
        const KvString answer = listMode ? buttons.GetAt(i)->GetWindowText() : Text(info->answers[i]);
        // In list mode the default answer is a row: OK answers it.
        if (listMode ? i == 0 : answer == defaultAnswer)
        {
            buttons.GetAt(i)->SetDefaultLook(true);
            m_defaultButton = KvWndPtr(buttons.GetAt(i));
        }
        if (answer == defaultAnswer)
            buttons.GetAt(i)->SetFocus();
    }
    const int height = rowTop + controlHeight + margin;
    if (info->inputMode && inputEdit.IsValid())
        inputEdit->SetFocus();
    // The arrows and Enter choose among the rows.
    else if (listMode && choiceList.IsValid())
        choiceList->SetFocus();

    if (checkBox.IsValid())
    {
        if (KvMessageBoxInfo::Text(info->rememberKey)[0])
        {
            checkBox->SetCheck(info->checkInitial);
            checkBox->ShowWindow(KV_SW_SHOW);
        }
        else
        {
            checkBox->ShowWindow(KV_SW_HIDE);
        }
    }

    KvSize ideal(width, height);
    CalcWindowSize(&ideal, false, false);
    SetFixedIdealSize(ideal.cx, ideal.cy);

    if (info->timeoutMs >= 0)
    {
        countdownStart.Start();
        SetTimer(TimerCountdown, CountdownIntervalMs);
    }
}

void KvMessageBox::UpdateCountdown()
{
    const int remaining = int((double(info->timeoutMs) - countdownStart.GetElapsed()) / 1000.0);
    if (remaining <= 0)
    {
        Answer(Text(info->timeoutAnswer));
        return;
    }
    KvString suffix;
    suffix.Format(Translate(L"  (will close in %d seconds)").GetString(), remaining);
    SetWindowText(Text(info->caption) + suffix);
}

intptr_t KvMessageBox::OnTimer(unsigned id)
{
    if (id != TimerCountdown || !info)
        return KvPopupWnd::OnTimer(id);
    UpdateCountdown();
    return 0;
}

KvString KvMessageBox::GetSelectedChoice()
{
    KvString text;
    if (!choiceList.IsValid())
        return text;
    if (KvReportCtrlItem* row = choiceList->GetSelectedItem(false))
        row->GetText(text, 0);
    return text;
}

void KvMessageBox::OnButtonClicked(KvCallbackParams* params)
{
    KvWnd* source = params ? params->source : nullptr;
    if (info && info->listMode)
    {
        // Cancel takes back the choice as Escape does; OK answers the row.
        const bool cancel = buttons.GetCount() > 1 && source == buttons.GetAt(1);
        Answer(cancel ? Text(info->cancelAnswer) : GetSelectedChoice());
        return;
    }
    KvString answer;
    if (source && source->IsKindOf("KvButton"))
        answer = source->GetWindowText();
    Answer(answer);
}

void KvMessageBox::OnChoiceActivated()
{
    Answer(GetSelectedChoice());
}

bool KvMessageBox::OnEscape()
{
    if (info)
        Answer(Text(info->cancelAnswer));
    return true;
}

intptr_t KvMessageBox::OnKeyDown(int virtualKey, int repeat, int flags)
{
    if (virtualKey == KeyEscape && info)
    {
        Answer(Text(info->cancelAnswer));
        // The box is gone: the key has nowhere to go.
        if (m_answered)
            return 0;
    }
    return KvPopupWnd::OnKeyDown(virtualKey, repeat, flags);
}

void KvMessageBox::OnClose()
{
    if (info)
    {
        Answer(Text(info->cancelAnswer));
        // Ended with 1: a second end with -1 would overwrite it.
        if (m_answered)
            return;
    }
    KvPopupWnd::OnClose();
}

void KvMessageBox::Answer(const KvString& answer)
{
    if (!info || m_answered)
        return;
    const KvString cancel = Text(info->cancelAnswer);
    if (info->inputMode)
    {
        const KvString input = inputEdit.IsValid() ? inputEdit->GetWindowText() : KvString();
        if (answer != cancel && input.IsEmpty() && !info->allowEmptyInput)
        {
            KvMessageBoxInfo notice;
            KvMessageBoxInfo::SetText(notice.text, Translate(L"Please enter a non-empty string."));
            KvMessageBoxInfo::SetText(notice.caption, Translate(L"Information"));
            notice.AddAnswer(Translate(L"OK"));
            KvMessageBoxInfo::SetText(notice.defaultAnswer, Translate(L"OK"));
            KvMessageBoxInfo::SetText(notice.cancelAnswer, Translate(L"OK"));
            ShowMessageBox(&notice, true);
            return;
        }
        KvMessageBoxInfo::SetText(info->inputResult, input);
    }
    const KvString key = Text(info->rememberKey);
    const KvString only = Text(info->rememberAnswer);
    if (!key.IsEmpty() && (only.IsEmpty() || only == answer))
    {
        KvOptionsKey confirm(ConfirmKey);
        const bool checked = checkBox.IsValid() && checkBox->GetCheck() != 0;
        confirm.WriteInt(key.GetString(), checked ? 1 : 0);
        confirm.WriteString((key + L" (Last Value)").GetString(), answer.GetString());
    }
    KvMessageBoxInfo::SetText(info->result, answer);
    m_answered = true;
    KillTimer(TimerCountdown);
    EndDialog(1, false);
}

intptr_t KvMessageBox::OnDestroy()
{
    // The buttons belong to the window as controls; only the list goes.
    buttons.RemoveAll();
    return KvPopupWnd::OnDestroy();
}
