// The spelling service of the edit control. It finds the affix file, the
// dictionary and the user dictionary of the current language and keeps them
// with the caller's callback; this system has no spelling engine, so the
// loader thread ends at once and every word is accepted.
#pragma once

#include "core/KvString.h"
#include "core/KvThread.h"
#include "system/KvFilename.h"

class ISpellChecker;
class ITranslationHelper;

class ISpellCheckerCallback
{
public:
    // Runs on the main thread.
    virtual void OnSpellCheckerLoaded(ISpellChecker* checker, bool loaded) = 0;

protected:
    ~ISpellCheckerCallback() = default;
};

// The slot order is a binary contract between deliverables.
class ISpellChecker
{
public:
    // Closes first.
    virtual ~ISpellChecker() {}
    // 0 when there is no translation service.
    virtual int OpenForCurrentLanguage(bool wait, ISpellCheckerCallback* callback) = 0;
    // Stores the paths and the callback and starts the loader thread; 1.
    virtual int Open(const wchar_t* affixPath, const wchar_t* dictionaryPath, const wchar_t* userPath, bool wait,
                     ISpellCheckerCallback* callback) = 0;
    // Stops the thread and forgets the paths and the callback; 1.
    virtual int Close() = 0;
    // Every word is accepted; suggestions (may be null) are left as they are.
    virtual bool CheckWord(const wchar_t* word, wchar_t** suggestions, bool add, bool flag) = 0;
};

class CSpellChecker : public ISpellChecker, public KvThread
{
public:
    CSpellChecker();
    ~CSpellChecker() override;

    int OpenForCurrentLanguage(bool wait, ISpellCheckerCallback* callback) override;
    int Open(const wchar_t* affixPath, const wchar_t* dictionaryPath, const wchar_t* userPath, bool wait,
             ISpellCheckerCallback* callback) override;
    int Close() override;
    bool CheckWord(const wchar_t* word, wchar_t** suggestions, bool add, bool flag) override;
    // The loader thread's body: returns 1 at once.
    virtual int LoadBody();

    // The stored paths (empty while closed).
    KvString GetAffixPath();
    KvString GetDictionaryPath();
    KvString GetUserDictionaryPath();
    ISpellCheckerCallback* GetCallback();

    // Where OpenForCurrentLanguage finds the translation service: the tool
    // library's own when null (the default).
    typedef ITranslationHelper* (*TranslationSource)();
    static void SetTranslationSource(TranslationSource source);

protected:
    int Run() override;
    // Message 1 tells the callback, unless the thread is stopping; 1.
    int OnMainThreadMessage(KvWParam message, KvLParam argument) override;

private:
    CSpellChecker(const CSpellChecker&) = delete;
    CSpellChecker& operator=(const CSpellChecker&) = delete;

    KvMutex m_objectLock;
    KvFilename m_affixFile;
    KvFilename m_dictionaryFile;
    KvFilename m_userDictionary;
    bool m_loaded;
    ISpellCheckerCallback* m_callback;
};

// The factory the service locator registers for slot 29.
CSpellChecker* KvCreateSpellChecker();
