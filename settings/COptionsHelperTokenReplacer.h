// Folder tokens in stored options ("[Music Path]Rock" for the music folder
// followed by Rock), the base of options helpers, and the copies of settings
// to and from other settings files.
//
// Lock order: the replacer's lock is taken before the settings-file lock,
// never the other way round.
#pragma once

#include "core/KvString.h"
#include "core/KvStringArray.h"
#include "core/KvThread.h"
#include "settings/IOptionsHelper.h"

class CSettingsFile;

class COptionsHelperTokenReplacer : public KvString::IKvStringTokenReplaceCallback
{
public:
    // Builds the folder-token table.
    COptionsHelperTokenReplacer();
    ~COptionsHelperTokenReplacer() override;

    // Asks the file-system service for the folders again; the number of tokens.
    int Refresh();

    // Callback of KvString::ReplaceTokens; called with the lock held.
    void ReplaceToken(const KvString& name, KvString& replacement, intptr_t userValue) override;

    // Puts the folders (and, with KvOptionsExpandValues, other values of the
    // helper's key) in place of their tokens.
    void ExpandTokens(IOptionsHelper* helper, KvString& text, int flags);
    // Puts tokens in place of the folders (case-insensitive; the earlier
    // table row wins at the same place).
    void CollapseTokens(IOptionsHelper* helper, KvString& text, int flags);

private:
    COptionsHelperTokenReplacer(const COptionsHelperTokenReplacer&) = delete;
    COptionsHelperTokenReplacer& operator=(const COptionsHelperTokenReplacer&) = delete;

    KvMutex m_lock;
    IOptionsHelper* m_currentHelper;
    int m_currentFlags;
    int m_depth;
    KvStringArray m_folders;
    KvStringArray m_names;
    KvStringArray m_bracketed;
};

// Base of the options helpers: carries the token replacer (may be null, not
// owned) and implements the operations made of other helper operations.
class COptionsHelperBase : public IOptionsHelper
{
public:
    explicit COptionsHelperBase(COptionsHelperTokenReplacer* replacer) : m_replacer(replacer) {}

    COptionsHelperTokenReplacer* GetTokenReplacer() const { return m_replacer; }

    // Copies the plain value (index 0) when overwrite is set or the
    // destination lacks it; with move the source value goes either way.
    // Strings are copied in their stored form, tokens and enciphering kept.
    // False only for a null destination.
    bool CopyValue(const wchar_t* name, IOptionsHelper* destination, bool overwrite, bool move) override;
    // CopyValue for every value name; true also for a null destination.
    bool CopyAllValues(IOptionsHelper* destination, bool overwrite, bool move) override;
    // Replaces texts in every string value; rewrites only values that changed.
    bool ReplaceInValues(const wchar_t* const* finds, const wchar_t* const* replacements, int count,
                         bool caseSensitive) override;

protected:
    COptionsHelperTokenReplacer* m_replacer;
};

// True when the list is null or empty, or holds the name (any case).
bool IsNameInList(const wchar_t* name, const wchar_t* const* list, int count);

// Walks a key tree between the library's settings file and another one.
// merge (export): from (sourcePath, libraryFile) into (targetPath,
// externalFile); at the first level only the listed names are copied (the
// empty name stands for the key's own values). Otherwise (import): the
// target key of the library file is cleared, then filled from the external
// file; the filter is not used.
void CopySettingsTree(COptionsHelperTokenReplacer* replacer, bool merge, const wchar_t* sourcePath,
                      const wchar_t* targetPath, CSettingsFile* libraryFile, CSettingsFile* externalFile,
                      const wchar_t* const* filter, int filterCount);

// Exports keyPath of the library file into the root of the file at
// filePath, or imports that file's root into keyPath. 1 done, 0 when the
// file to import is missing.
int CopySettingsKey(COptionsHelperTokenReplacer* replacer, bool exportKey, const wchar_t* filePath,
                    const wchar_t* keyPath, const wchar_t* const* filter, int filterCount,
                    CSettingsFile* libraryFile);

// Copies "User Settings.ini" and then "Machine Settings.ini" to or from a
// folder. 1 done, 0 when a file to import is missing (a user file imported
// before stays imported).
int CopySettingsFiles(COptionsHelperTokenReplacer* replacer, bool exportFiles, const wchar_t* folder,
                      CSettingsFile* machineFile, CSettingsFile* userFile);
