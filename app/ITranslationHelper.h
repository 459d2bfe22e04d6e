// The translation service of the tool library, reached through IKvTools.
// Texts returned are SysAllocString blocks that the caller frees with
// SysFreeString. The slot order is a binary contract between deliverables.
#pragma once

#include <cstdint>

class IKvDllString;

class ITranslationHelper
{
public:
    virtual ~ITranslationHelper() {}

    // Translates the text in place.
    virtual void TranslateText(IKvDllString& text) = 0;                    // 2
    // Does nothing.
    virtual void TranslateTextEx(IKvDllString& text, int value) = 0;       // 3
    virtual void Reserved() = 0;                                           // 4
    // Installed language names joined by "|"; *current gets the index of
    // the current one or -1.
    virtual wchar_t* GetLanguages(int* current) = 0;                       // 5
    // The current language, "English" when there is none.
    virtual wchar_t* GetLanguage() = 0;                                    // 6
    // Two-letter code of the current language, empty when it has none.
    virtual wchar_t* GetLanguageCode() = 0;                                // 7
    // The product definition's default language, "English" when none.
    virtual wchar_t* GetDefaultLanguage() = 0;                             // 8
    // The languages folder, ending in '/'.
    virtual wchar_t* GetLanguagesFolder() = 0;                             // 9
    // Raised every time the phrase table is emptied.
    virtual int GetGeneration() = 0;                                       // 10
    virtual void SetLanguage(const wchar_t* name, bool save, bool clear) = 0;        // 11
    virtual void LoadLanguageFolder(const wchar_t* folder, bool clear) = 0;         // 12
    // Creates or updates a language's file through the web translation
    // service; true when a file was written (also after a cancel). Both
    // popups come from the window toolkit: false and nothing while it has
    // not registered them.
    virtual bool BuildTranslation() = 0;                                   // 13
    // Runs the language picker modally; a selection applies at once.
    virtual void ShowLanguagePicker() = 0;                                 // 14
    virtual void SetCollectPhrases(bool collect) = 0;                      // 15
    virtual void MarkWindow(uint32_t window) = 0;                          // 16
    virtual bool GetMetric() = 0;                                          // 17
    virtual void SetMetric(bool metric) = 0;                               // 18
};
