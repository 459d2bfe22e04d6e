// The translation service: the phrase table of the current language, read
// from "Language.txt" in the language's folder under "Languages" of the data
// folder, and the translation of user-interface texts through it.
#pragma once

#include "app/ITranslationHelper.h"

#include "core/KvMap.h"
#include "core/KvString.h"
#include "core/KvStringArray.h"

#include <shared_mutex>

class CTranslationHelper : public ITranslationHelper
{
public:
    // Reads "Metric" and loads the current language.
    CTranslationHelper();
    ~CTranslationHelper() override;

    void TranslateText(IKvDllString& text) override;
    void TranslateTextEx(IKvDllString& text, int value) override;
    void Reserved() override;
    wchar_t* GetLanguages(int* current) override;
    wchar_t* GetLanguage() override;
    wchar_t* GetLanguageCode() override;
    wchar_t* GetDefaultLanguage() override;
    wchar_t* GetLanguagesFolder() override;
    int GetGeneration() override;
    void SetLanguage(const wchar_t* name, bool save, bool clear) override;
    void LoadLanguageFolder(const wchar_t* folder, bool clear) override;
    bool BuildTranslation() override;
    void ShowLanguagePicker() override;
    void SetCollectPhrases(bool collect) override;
    void MarkWindow(uint32_t window) override;
    bool GetMetric() override;
    void SetMetric(bool metric) override;

    // The same work on KvStrings, for code inside this library.
    KvString Translate(const KvString& text);
    KvString GetLanguageName();
    KvString GetLanguagesText(int* current);
    KvString GetLanguagesFolderPath();
    int GetPhraseCount();
    KvStringArray GetCollectedPhrases();

    // Loads phrase pairs from the text of a Language.txt file into the
    // table (for the file loader and tests).
    void LoadFromText(const KvString& text);

    // The 64-bit phrase key: h = h * 65599 + c over the 32-bit characters.
    static uint64_t PhraseKey(const wchar_t* text, int length = -1);
    // The conversions of a text, in order: each '%' with its
    // flags, width, precision, length letters and conversion character; "%%"
    // and a '%' before the end, a space, '(' or ')' count for nothing. All of
    // them are compared, so a translation cannot smuggle in an extra argument.
    static KvStringArray Placeholders(const KvString& text);
    // Whether a translation may stand for the English phrase: no placeholder
    // in the phrase, or the same conversions in the same order.
    static bool PlaceholdersMatch(const KvString& english, const KvString& translation);
    // Removes every "^^...^^" note, markers included; an unclosed "^^" stays.
    static KvString RemoveNotes(const KvString& text);

private:
    CTranslationHelper(const CTranslationHelper&) = delete;
    CTranslationHelper& operator=(const CTranslationHelper&) = delete;

    typedef KvStringHashBase<true> PhraseKeyType;

    // Callers hold the table lock for writing.
    void ClearLocked();
    void LoadFromTextLocked(const KvString& text);
    bool LookupLocked(const KvString& phrase, KvString& translation) const;

    bool m_collectPhrases;
    KvMap<PhraseKeyType, const PhraseKeyType&, KvString, const KvString&> m_table;
    KvStringArray m_collected;
    KvMap<uint32_t, uint32_t, bool, bool> m_markedWindows;
    int m_generation;
    bool m_metric;
    // Worker threads translate while the UI thread may change the language.
    mutable std::shared_mutex m_tableLock;
};
