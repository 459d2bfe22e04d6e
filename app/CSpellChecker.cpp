/*
 * Finds the affix, dictionary and user dictionary paths for the interface language and runs a
 * loader thread whose body returns at once. OpenForCurrentLanguage asks the translation service
 * for folder and language and hands the chosen paths to Open, which closes whatever was open
 * before it starts the thread. Paths, callback and loaded flag are shared under m_objectLock, and
 * the code here stops or waits for the thread only while it does not hold that lock. Message 1 on
 * the main thread reaches the stored callback.
 */
#include "app/CSpellChecker.h"

#include "app/CKvToolsApp.h"
#include "app/CTranslationHelper.h"
#include "core/KvTextConvert.h"
#include "system/KvFileSystem.h"

#include <atomic>

namespace {

std::atomic<CSpellChecker::TranslationSource> g_translationSource{nullptr};

ITranslationHelper* ToolsTranslation()
{
    IKvTools* tools = KvGetLocalTools();
    CTranslationHelper* helper = tools ? tools->GetTranslationHelper(true) : nullptr;
    return helper;
}

// Takes over the block and frees it once the text is built; null gives an empty string, and
// SysFreeString accepts null.
KvString TakeBlock(wchar_t* block)
{
    KvString text(block ? block : L"");
    SysFreeString(block);
    return text;
}

KvString JoinPath(const KvString& folder, const wchar_t* part1, const wchar_t* part2)
{
    KvString path = folder;
    path.AppendPathComponent(part1);
    path += part2;
    return path;
}

} // namespace

CSpellChecker* KvCreateSpellChecker()
{
    return new CSpellChecker;
}

CSpellChecker::CSpellChecker() : KvThread(false, true), m_loaded(false), m_callback(nullptr) {}

CSpellChecker::~CSpellChecker()
{
    // The thread has to end while this class's fields and its Run still exist; the KvThread base
    // is destroyed only after them.
    Close();
}

void CSpellChecker::SetTranslationSource(TranslationSource source)
{
    g_translationSource.store(source);
}

int CSpellChecker::OpenForCurrentLanguage(bool wait, ISpellCheckerCallback* callback)
{
    // Loaded once, so the test and the call use the same pointer even if SetTranslationSource runs
    // in between.
    TranslationSource source = g_translationSource.load();
    ITranslationHelper* translation = source ? source() : ToolsTranslation();
    // Returning here leaves an earlier opening in force, because Close is reached only through
    // Open below.
    if (!translation)
        return 0;
    const KvString folder = TakeBlock(translation->GetLanguagesFolder());
    const KvString language = TakeBlock(translation->GetLanguage());

    KvString affix = JoinPath(folder, language, L"Dictionary.aff");
    KvString dictionary = JoinPath(folder, language, L"Dictionary.dic");
    // The files switch to English as a pair: if French has its .aff but no .dic, both paths become
    // the English ones, which are not checked.
    if (!KvFileSystem::FileExists(affix.GetString(), true) || !KvFileSystem::FileExists(dictionary.GetString(), true))
    {
        affix = JoinPath(folder, L"English", L"Dictionary.aff");
        dictionary = JoinPath(folder, L"English", L"Dictionary.dic");
    }
    const KvString user = JoinPath(KvFileSystem::GetDirectoryAppdata(), L"Languages", L"Dictionary.user");
    return Open(affix, dictionary, user, wait, callback);
}

int CSpellChecker::Open(const wchar_t* affixPath, const wchar_t* dictionaryPath, const wchar_t* userPath, bool wait,
                        ISpellCheckerCallback* callback)
{
    Close();
    {
        KvMutexLock lock(m_objectLock);
        m_affixFile.Set(affixPath ? affixPath : L"", 0, KvFilename::ParsePlain);
        m_dictionaryFile.Set(dictionaryPath ? dictionaryPath : L"", 0, KvFilename::ParsePlain);
        m_userDictionary.Set(userPath ? userPath : L"", 0, KvFilename::ParsePlain);
        m_callback = callback;
        // Paths and callback are stored before the thread starts, so it cannot meet values of an
        // earlier opening.
        Start(-1, false);
    }
    if (wait)
        WaitForExit();
    return 1;
}

int CSpellChecker::Close()
{
    // The thread is stopped before the object lock is taken, so a body that
    // takes the lock can always finish.
    Stop(-1);
    KvMutexLock lock(m_objectLock);
    m_affixFile = L"";
    m_dictionaryFile = L"";
    m_userDictionary = L"";
    m_callback = nullptr;
    m_loaded = false;
    return 1;
}

bool CSpellChecker::CheckWord(const wchar_t* /*word*/, wchar_t** /*suggestions*/, bool /*add*/, bool /*flag*/)
{
    return true;
}

int CSpellChecker::LoadBody()
{
    return 1;
}

int CSpellChecker::Run()
{
    return LoadBody();
}

int CSpellChecker::OnMainThreadMessage(KvWParam message, KvLParam /*argument*/)
{
    if (message != 1)
        return 1;
    ISpellCheckerCallback* callback = nullptr;
    bool loaded = false;
    {
        // Callback and flag are copied under the lock and used after its release, so the callback
        // runs without m_objectLock held.
        KvMutexLock lock(m_objectLock);
        if (GetStopFlag())
            return 1;
        callback = m_callback;
        loaded = m_loaded;
    }
    if (callback)
        callback->OnSpellCheckerLoaded(this, loaded);
    return 1;
}

KvString CSpellChecker::GetAffixPath()
{
    KvMutexLock lock(m_objectLock);
    return m_affixFile.GetPath();
}

KvString CSpellChecker::GetDictionaryPath()
{
    KvMutexLock lock(m_objectLock);
    return m_dictionaryFile.GetPath();
}

KvString CSpellChecker::GetUserDictionaryPath()
{
    KvMutexLock lock(m_objectLock);
    return m_userDictionary.GetPath();
}

ISpellCheckerCallback* CSpellChecker::GetCallback()
{
    KvMutexLock lock(m_objectLock);
    return m_callback;
}
