// The description of one message box: filled by the caller, shown by the
// tool library's message-box service (ShowMessageBox (info, allowFactory) of
// system/KvSharedTools.h) and answered into the same record. Its texts are
// SysAllocString blocks, so that the record can cross library boundaries; a
// null text counts as empty. The record owns its texts and frees them.
#pragma once

#include "core/KvTextConvert.h"

#include <cstdint>
#include <initializer_list>

struct KvMessageBoxInfo
{
    enum { MaxAnswers = 256 };

    KvMessageBoxInfo() = default;
    ~KvMessageBoxInfo()
    {
        for (wchar_t** field : {&text, &caption, &rememberKey, &rememberAnswer, &checkText, &defaultAnswer,
                                &cancelAnswer, &inputInitial, &timeoutAnswer, &result, &inputResult})
            FreeWideTextHolder(field);
        for (wchar_t*& answer : answers)
            FreeWideTextHolder(&answer);
    }
    KvMessageBoxInfo(const KvMessageBoxInfo&) = delete;
    KvMessageBoxInfo& operator=(const KvMessageBoxInfo&) = delete;

    // Replaces one of the record's texts by a copy of value (null: none).
    static void SetText(wchar_t*& field, const wchar_t* value)
    {
        FreeWideTextHolder(&field);
        field = value ? SysAllocString(value) : nullptr;
    }
    // The text of a field, "" for none.
    static const wchar_t* Text(const wchar_t* field) { return field ? field : L""; }

    // The stored answers; answerCount is clamped, as the record may come
    // from another library.
    int GetAnswerCount() const
    {
        return answerCount < 0 ? 0 : (answerCount > MaxAnswers ? int(MaxAnswers) : int(answerCount));
    }
    // Appends an answer caption; false when MaxAnswers are stored.
    bool AddAnswer(const wchar_t* answer)
    {
        const int count = GetAnswerCount();
        if (count >= MaxAnswers)
            return false;
        SetText(answers[count], answer);
        answerCount = count + 1;
        return true;
    }

    wchar_t* text = nullptr;           // the message
    wchar_t* caption = nullptr;        // the window title; it also chooses the icon
    bool bringToFront = false;         // raise and focus the box when it opens
    wchar_t* rememberKey = nullptr;    // settings name the answer is remembered under; none: no check box
    wchar_t* rememberAnswer = nullptr; // when set, only this answer is remembered
    wchar_t* checkText = nullptr;      // the check box caption; none: "Don't show this message again"
    uint8_t checkInitial = 0;          // initial state of the check box
    bool listMode = false;             // the answers as a list with OK and Cancel
    int32_t answerCount = 0;           // at most MaxAnswers
    wchar_t* answers[MaxAnswers] = {}; // the answer captions, in button order
    wchar_t* defaultAnswer = nullptr;  // the answer whose button has the focus
    wchar_t* cancelAnswer = nullptr;   // the answer of Escape and of closing the window
    bool inputMode = false;            // show a one-line input field
    wchar_t* inputInitial = nullptr;   // its initial text
    bool allowEmptyInput = true;       // an empty input is accepted
    uint8_t inputOption = 0;           // passed to the input field's edit control
    int32_t timeoutMs = -1;            // countdown length; negative: no countdown
    wchar_t* timeoutAnswer = nullptr;  // the answer when the countdown runs out
    wchar_t* result = nullptr;         // the chosen answer (set by the box)
    wchar_t* inputResult = nullptr;    // the input field's text when the box was answered
};
