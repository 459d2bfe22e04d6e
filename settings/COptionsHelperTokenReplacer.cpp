/*
 * Puts folders in place of tokens in stored texts and tokens in place of folders, and copies
 * settings between helpers and between files. The replacer keeps parallel lists of folders and
 * tokens under one lock; expanding calls back into ReplaceToken, which may read another value
 * through the current helper. The helper base builds its copies from single reads and writes, and
 * CopySettingsTree uses them level by level for exports and imports. Helpers hand out text blocks
 * that the caller must free, which TakeBlock and SplitBlock do.
 */
#include "settings/COptionsHelperTokenReplacer.h"

#include "core/KvBuffer.h"
#include "core/KvTextConvert.h"
#include "settings/CSettingsFile.h"
#include "settings/CSettingsFileOptionsHelper.h"
#include "system/KvFileSystem.h"

#include <vector>

// Separates the names a helper lists in one block; SplitBlock cuts at the same character, so the
// two must agree.
const wchar_t KvOptionsListSeparator[2] = {0x0001, 0};

namespace {

// The order matters: at the same place the earlier row wins when collapsing.
struct FolderToken
{
    const wchar_t* name;
    KvString (*folder)();
};

const FolderToken s_folderTokens[] = {
    {L"App Data Path", &KvFileSystem::GetDirectoryAppdata},
    {L"Install Path", &KvFileSystem::GetDirectoryInstall},
    {L"Music Path", &KvFileSystem::GetDirectoryMusic},
    {L"Pictures Path", &KvFileSystem::GetDirectoryPictures},
    {L"Videos Path", &KvFileSystem::GetDirectoryVideo},
    {L"Documents Path", &KvFileSystem::GetDirectoryDocuments},
    {L"Desktop Path", &KvFileSystem::GetDirectoryDesktop},
};

// Takes a text block from a helper and frees it.
KvString TakeBlock(wchar_t* block)
{
    // Copied before the block is freed. A null block gives empty text, and SysFreeString accepts
    // null.
    KvString text(block ? block : L"");
    SysFreeString(block);
    return text;
}

void SplitBlock(wchar_t* block, KvStringArray& out)
{
    out.SplitByChar(block ? block : L"", KvOptionsListSeparator[0]);
    SysFreeString(block);
}

} // namespace

// --- token replacer -----------------------------------------------------------

COptionsHelperTokenReplacer::COptionsHelperTokenReplacer()
    : m_currentHelper(nullptr), m_currentFlags(0), m_depth(0)
{
    Refresh();
}

COptionsHelperTokenReplacer::~COptionsHelperTokenReplacer()
{
}

int COptionsHelperTokenReplacer::Refresh()
{
    // The three lists are matched by index, so they are rebuilt together under the lock; an
    // expansion on another thread never sees them half filled.
    KvMutexLock lock(m_lock);
    m_folders.RemoveAll();
    m_names.RemoveAll();
    m_bracketed.RemoveAll();
    for (const FolderToken& row : s_folderTokens)
    {
        m_folders.Add(row.folder());
        m_names.Add(row.name);
    }
    for (int i = 0; i < m_names.GetCount(); ++i)
        m_bracketed.Add(KvString(L"[") + m_names[i] + L"]");
    return m_names.GetCount();
}

void COptionsHelperTokenReplacer::ReplaceToken(const KvString& name, KvString& replacement, intptr_t /*userValue*/)
{
    if (!(m_currentFlags & KvOptionsNoFolderTokens))
    {
        // Folder names come before values, so a stored value named Music Path cannot hide the
        // folder.
        int row = m_names.Find(name, false, true);
        if (row >= 0 && row < m_folders.GetCount())
        {
            replacement = m_folders[row];
            return;
        }
    }
    if ((m_currentFlags & KvOptionsExpandValues) && m_currentHelper)
    {
        // The nested read finds the depth above 0 and is not expanded again.
        KvString value = TakeBlock(m_currentHelper->ReadString(name, L"", 0, nullptr, 0));
        if (!value.IsEmpty())
            replacement = value;
    }
}

void COptionsHelperTokenReplacer::ExpandTokens(IOptionsHelper* helper, KvString& text, int flags)
{
    if (!helper || text.IsEmpty())
        return;
    // These flags rule out both kinds of token, so nothing is left to do.
    if ((flags & KvOptionsNoFolderTokens) && !(flags & KvOptionsExpandValues))
        return;
    KvMutexLock lock(m_lock);
    // ReplaceToken reads through the helper on this same thread, so the lock must allow re-entry
    // and the depth does the stopping. If A holds [B] and B holds [A], reading A with
    // KvOptionsExpandValues takes B's stored text as it is and goes no deeper.
    if (m_depth != 0)
        return;
    m_depth = 1;
    m_currentHelper = helper;
    m_currentFlags = flags;
    text.ReplaceTokens(L"[", L"]", this, 0, 0);
    m_depth = 0;
}

void COptionsHelperTokenReplacer::CollapseTokens(IOptionsHelper* helper, KvString& text, int flags)
{
    if (!helper || text.IsEmpty() || (flags & KvOptionsNoFolderTokens))
        return;
    KvMutexLock lock(m_lock);
    int count = m_folders.GetCount() < m_bracketed.GetCount() ? m_folders.GetCount() : m_bracketed.GetCount();
    std::vector<const wchar_t*> finds;
    std::vector<const wchar_t*> replacements;
    for (int i = 0; i < count; ++i)
    {
        // An empty folder would match everywhere.
        if (m_folders[i].IsEmpty())
            continue;
        // Only pointers into the member lists are gathered, so the lock has to last until
        // ReplaceMany returns. Both vectors grow together, which keeps each folder beside its own
        // token when an empty one is left out.
        finds.push_back(m_folders[i]);
        replacements.push_back(m_bracketed[i]);
    }
    if (!finds.empty())
        text.ReplaceMany(finds.data(), replacements.data(), (int)finds.size(), false);
}

// --- helper base --------------------------------------------------------------

bool COptionsHelperBase::CopyValue(const wchar_t* name, IOptionsHelper* destination, bool overwrite, bool move)
{
    if (!destination)
        return false;
    // Without overwrite, a value of any type at the destination is enough to keep it.
    if (overwrite || destination->GetValueType(name) == KvOptionsTypeMissing)
    {
        switch (GetValueType(name))
        {
        case KvOptionsTypeInteger:
            destination->WriteInt(name, ReadInt(name, 0, 0, 0), 0, 0);
            break;
        case KvOptionsTypeBinary:
        {
            KvBuffer bytes;
            KvDllBuffer adapter(bytes);
            // A failed read writes nothing, so an empty value does not replace what the
            // destination holds.
            if (ReadBinary(name, &adapter, 0, 0))
                destination->WriteBinary(name, bytes.GetData(), adapter.GetSize(), 0, 0);
            break;
        }
        case KvOptionsTypeString:
        {
            // The stored form as it is: expanding and collapsing folders again
            // could change an enciphered value, which nothing marks as such.
            KvString text = TakeBlock(ReadString(name, L"", 0, L"", KvOptionsNoFolderTokens));
            destination->WriteString(name, text, 0, L"", KvOptionsNoFolderTokens);
            break;
        }
        default:
            break;
        }
    }
    if (move)
        DeleteValue(name);
    return true;
}

bool COptionsHelperBase::CopyAllValues(IOptionsHelper* destination, bool overwrite, bool move)
{
    KvStringArray names;
    SplitBlock(GetValueNames(KvOptionsListSeparator), names);
    // The names were listed in full beforehand, so values removed by a move do not disturb the
    // loop.
    for (int i = 0; i < names.GetCount(); ++i)
        CopyValue(names[i], destination, overwrite, move);
    return true;
}

bool COptionsHelperBase::ReplaceInValues(const wchar_t* const* finds, const wchar_t* const* replacements, int count,
                                         bool caseSensitive)
{
    if (!finds || !replacements || count < 1)
        return true;
    // One empty search text cancels the whole call before any value is touched; the answer is
    // still true.
    for (int i = 0; i < count; ++i)
        if (!finds[i] || !finds[i][0])
            return true;
    KvStringArray names;
    SplitBlock(GetValueNames(KvOptionsListSeparator), names);
    for (int i = 0; i < names.GetCount(); ++i)
    {
        if (GetValueType(names[i]) != KvOptionsTypeString)
            continue;
        // KvOptionsNoFolderTokens is not passed here, unlike in CopyValue, so the search is not
        // held to the stored form with its tokens.
        KvString text = TakeBlock(ReadString(names[i], L"", 0, L"", 0));
        if (text.ReplaceMany(finds, replacements, count, caseSensitive) > 0)
            WriteString(names[i], text, 0, L"", 0);
    }
    return true;
}

// --- settings copies ------------------------------------------------------------

bool IsNameInList(const wchar_t* name, const wchar_t* const* list, int count)
{
    // No list means no limit. CopySettingsTree relies on it when it passes null for the deeper
    // levels.
    if (!list || count < 1)
        return true;
    KvString text(name ? name : L"");
    for (int i = 0; i < count; ++i)
        if (list[i] && text.CompareNoCase(list[i]) == 0)
            return true;
    return false;
}

namespace {

KvString SubPath(const wchar_t* path, const KvString& name)
{
    KvString sub(path ? path : L"");
    // Puts one backslash between the parts and none in front at the root: an empty path with Skins
    // gives "Skins\", and that with Dark gives "Skins\Dark\".
    if (!sub.IsEmpty() && !sub.EndsWith(L"\\"))
        sub += L"\\";
    sub += name;
    sub += L"\\";
    return sub;
}

} // namespace

void CopySettingsTree(COptionsHelperTokenReplacer* replacer, bool merge, const wchar_t* sourcePath,
                      const wchar_t* targetPath, CSettingsFile* libraryFile, CSettingsFile* externalFile,
                      const wchar_t* const* filter, int filterCount)
{
    if (!libraryFile || !externalFile)
        return;
    CSettingsFileOptionsHelper source(replacer, sourcePath, merge ? libraryFile : externalFile);
    CSettingsFileOptionsHelper target(replacer, targetPath, merge ? externalFile : libraryFile);
    KvStringArray subKeys;
    if (merge)
    {
        // An export removes nothing from the target: values of the same name are overwritten and
        // others stay.
        if (IsNameInList(L"", filter, filterCount))
            source.CopyAllValues(&target, true, false);
        SplitBlock(source.GetSubKeyNames(KvOptionsListSeparator), subKeys);
        for (int i = 0; i < subKeys.GetCount(); ++i)
        {
            if (!IsNameInList(subKeys[i], filter, filterCount))
                continue;
            // The filter is spent at the first level; a chosen key is copied with everything below
            // it.
            CopySettingsTree(replacer, true, SubPath(sourcePath, subKeys[i]), SubPath(targetPath, subKeys[i]),
                             libraryFile, externalFile, nullptr, 0);
        }
        return;
    }
    // Import replaces instead of merging: without this, values and keys absent from the external
    // file would survive in the library.
    target.DeleteAllValues();
    target.DeleteAllSubKeys();
    source.CopyAllValues(&target, true, false);
    SplitBlock(source.GetSubKeyNames(KvOptionsListSeparator), subKeys);
    for (int i = 0; i < subKeys.GetCount(); ++i)
        CopySettingsTree(replacer, false, SubPath(sourcePath, subKeys[i]), SubPath(targetPath, subKeys[i]),
                         libraryFile, externalFile, nullptr, 0);
}

int CopySettingsKey(COptionsHelperTokenReplacer* replacer, bool exportKey, const wchar_t* filePath,
                    const wchar_t* keyPath, const wchar_t* const* filter, int filterCount, CSettingsFile* libraryFile)
{
    if (!filePath || !filePath[0])
        return 0;
    if (!exportKey && !KvFileSystem::FileExists(filePath))
        return 0;
    // The braces matter: with parentheses this line would declare a function.
    CSettingsFile external{KvFilename(filePath)};
    // Automatic saving stays off until the whole tree is copied, so the file is not saved for
    // single values on the way.
    external.SetAutoSave(false);
    if (exportKey)
        CopySettingsTree(replacer, true, keyPath, L"", libraryFile, &external, filter, filterCount);
    else
        CopySettingsTree(replacer, false, L"", keyPath, libraryFile, &external, filter, filterCount);
    external.SetAutoSave(true);
    return 1;
}

int CopySettingsFiles(COptionsHelperTokenReplacer* replacer, bool exportFiles, const wchar_t* folder,
                      CSettingsFile* machineFile, CSettingsFile* userFile)
{
    static const wchar_t* const names[2] = {L"User Settings.ini", L"Machine Settings.ini"};
    // Same order as names, since one index picks both.
    CSettingsFile* files[2] = {userFile, machineFile};
    if (!folder || !folder[0])
        return 0;
    KvString base(folder);
    // With the trailing slash cut and one put back, "out" and "out/" both lead to "out/User
    // Settings.ini".
    base.TrimRightChar(L'/');
    base += L"/";
    for (int i = 0; i < 2; ++i)
    {
        KvString path = base + names[i];
        if (!exportFiles && !KvFileSystem::FileExists(path.GetString()))
            return 0;
        CSettingsFile external{KvFilename(path)};
        external.SetAutoSave(false);
        CopySettingsTree(replacer, exportFiles, L"", L"", files[i], &external, nullptr, 0);
        external.SetAutoSave(true);
    }
    return 1;
}
