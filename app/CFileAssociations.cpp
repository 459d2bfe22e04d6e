/*
 * Loads the known media types and MIME records from an XML document and answers lookups on them.
 * CFileAssociations holds no data; its lookups go through CFileAssociationTables::GetInstance,
 * which loads the document under one lock on first use and publishes the tables only once they are
 * complete. Loading merges three sources: the document, the registered input plug-ins and the
 * product's own defaults. Three flags under that lock decide whether a caller gets loaded tables
 * or an empty set. Returned references and record pointers lead into the shared tables and last
 * only as long as these do.
 */
#include "app/CFileAssociations.h"

#include "app/CKvToolsApp.h"
#include "core/KvTextConvert.h"
#include "core/KvThread.h"
#include "settings/CProductInfo.h"
#include "settings/KvOptionsKey.h"
#include "system/KvSharedTools.h"
#include "web/KvXMLDocument.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace {

// Keys of groups 1 to 14, in group order.
const wchar_t* const kGroupKeys[FA_GROUP_COUNT] = {
    nullptr,
    L"DescriptionTypes/Audio",
    L"DescriptionTypes/Image",
    L"DescriptionTypes/Video",
    L"DescriptionTypes/Data",
    L"DescriptionTypes/Playlist",
    L"DescriptionTypes/Unknown",
    L"DefaultFileTypes",
    L"DefaultAssocFileTypes",
    L"ZWTypes",
    L"IMGTypes",
    L"DXTypes",
    L"RPTypes",
    L"QTTypes",
    L"OTTypes",
};

// The holder. The lock is never destroyed: a thread that asks during process
// exit must not meet a destroyed mutex.
KvMutex& HolderLock()
{
    static KvMutex* lock = new KvMutex;
    return *lock;
}
// Null until a load has succeeded. This pointer and the two flags below are read and written only
// under HolderLock.
CFileAssociationTables* g_tables = nullptr;
// Set by a failed load so that other threads neither try again nor show the message a second time.
bool g_failed = false;
// Set at process exit so that a late question does not load the tables anew.
bool g_exited = false;
std::once_flag g_exitHandlerOnce;

// Guards g_productHooks only. It is separate from the tables lock because loading reads the hooks
// while the tables lock is held.
std::mutex g_hooksLock;
CFileAssociationTables::ProductHooks g_productHooks = {nullptr, nullptr};
std::atomic<CFileAssociationTables::FatalMessageProc> g_fatalProc{nullptr};

IProductInfo* ToolsProduct()
{
    // Null when there are no tools or they offer no product; both callers test for that.
    IKvTools* tools = KvGetLocalTools();
    CProductInfo* info = tools ? tools->GetProductInfo(true) : nullptr;
    return info;
}

void DefaultFatalMessage(const wchar_t* text, const wchar_t* caption)
{
    ShowMessageBox(text, caption, L"", 0, 0);
}

void RemoveExcludedTypes(KvStringArray& group)
{
    // Empty entries come from lists with doubled or trailing separators, such as "mp3;;ogg;".
    group.RemoveString(L"", false);
    group.RemoveString(L"dat", false);
    group.RemoveString(L"mpp", false);
}

} // namespace

// ---- the tables ----

CFileAssociationTables::CFileAssociationTables() : m_version(L"Unknown") {}

CFileAssociationTables::~CFileAssociationTables() {}

void CFileAssociationTables::SetProductHooks(const ProductHooks& hooks)
{
    std::lock_guard<std::mutex> guard(g_hooksLock);
    g_productHooks = hooks;
}

bool CFileAssociationTables::IsFeatureEnabled(int feature)
{
    // The hooks are copied under the lock and called after it is released, so a hook may call
    // SetProductHooks itself without blocking on a lock its own thread holds.
    ProductHooks hooks;
    {
        std::lock_guard<std::mutex> guard(g_hooksLock);
        hooks = g_productHooks;
    }
    // An installed hook has the final word; the product service is not asked as well. Without hook
    // or product a feature counts as disabled.
    if (hooks.isFeatureEnabled)
        return hooks.isFeatureEnabled(feature);
    IProductInfo* product = ToolsProduct();
    return product && product->IsFeatureEnabled(feature);
}

KvString CFileAssociationTables::GetProductOption(const wchar_t* path)
{
    ProductHooks hooks;
    {
        std::lock_guard<std::mutex> guard(g_hooksLock);
        hooks = g_productHooks;
    }
    if (hooks.getOption)
        return hooks.getOption(path);
    IProductInfo* product = ToolsProduct();
    if (!product)
        return KvString();
    // The returned block belongs to this function: its text is copied before the block is
    // released.
    wchar_t* block = product->GetOption(path, L"", false, false);
    KvString text(block ? block : L"");
    SysFreeString(block);
    return text;
}

void CFileAssociationTables::SetFatalMessageProc(FatalMessageProc proc)
{
    g_fatalProc.store(proc);
}

void CFileAssociationTables::ExitHandler()
{
    // Deletes the tables under the lock and marks the exit in the same step, so a thread asking
    // afterwards gets the empty set instead of a deleted pointer.
    KvMutexLock lock(HolderLock());
    delete g_tables;
    g_tables = nullptr;
    g_exited = true;
}

CFileAssociationTables* CFileAssociationTables::GetInstance()
{
    // Answered while the process is ending (after a failed load or at exit).
    static CFileAssociationTables* const empty = new CFileAssociationTables;

    // Registered once, before any load, so the tables are released on every normal exit, including
    // the exit(1) below.
    std::call_once(g_exitHandlerOnce, [] { atexit(&CFileAssociationTables::ExitHandler); });

    KvString fatalText;
    KvString fatalCaption;
    CFileAssociationTables* result = nullptr;
    {
        KvMutexLock lock(HolderLock());
        // Only the first caller gets past this test; others wait at the lock and then see either
        // the tables or the failure flag.
        if (!g_tables && !g_failed && !g_exited)
        {
            CFileAssociationTables* tables = new CFileAssociationTables;
            KvString path = GetResourceFilename(L"FileAssociations.xml", 0);
            KvString version;
            if (tables->Load(path, version))
            {
                // Published only after Load returned true, so no caller sees half-filled tables.
                g_tables = tables;
            }
            else
            {
                delete tables;
                g_failed = true;
                KvString format = Translate(L"Failed to load file associations file.  ");
                format += Translate(L"This is a fatal error, so the program must close.\r\n\r\n");
                format += Translate(L"Please reinstall the latest version of the program to fix this problem.\r\n\r\n");
                format += Translate(L"Path: %s\r\nVersion: %s");
                fatalText.Format(format, path, version);
                fatalCaption = Translate(L"Information");
            }
        }
        // After a failure or during exit there are no tables, and the empty set answers instead of
        // null, so callers need no test.
        result = g_tables ? g_tables : empty;
    }
    // The texts are local, so only the thread whose own load failed comes in here.
    if (!fatalCaption.IsEmpty() || !fatalText.IsEmpty())
    {
        // The message box runs a loop that may ask questions of these
        // tables, so it is shown after the lock has been let go.
        FatalMessageProc proc = g_fatalProc.load();
        (proc ? proc : &DefaultFatalMessage)(fatalText, fatalCaption);
        // exit runs ExitHandler, which takes the tables lock; this too needs the lock to have been
        // released.
        exit(1);
    }
    return result;
}

void CFileAssociationTables::DiscardInstance()
{
    // The flags are reset along with the pointer, so a new load is tried even after a failed one
    // or after ExitHandler has run.
    KvMutexLock lock(HolderLock());
    delete g_tables;
    g_tables = nullptr;
    g_failed = false;
    g_exited = false;
}

bool CFileAssociationTables::IsLockHeldByCurrentThread()
{
    return HolderLock().IsLockedByCurrentThread();
}

bool CFileAssociationTables::Load(const KvString& path, KvString& version)
{
    // Set before anything can fail, so that the error message has a version to show when the
    // document cannot be read.
    version = L"Unknown";
    m_version = version;
    for (KvStringArray& group : m_groups)
        group.RemoveAll();
    m_mime.RemoveAll();

    KvXMLDocument document;
    if (path.IsEmpty() || !document.LoadFile(path))
        return false;
    document.ResetPosition();
    if (!document.FindElement(L"ZWFA"))
        return false;
    version = document.GetAttribute(document.GetCurrentElement(), L"version");
    m_version = version;
    // With "0.9" the load fails but version keeps that text for the message; "1.0" passes.
    if (KvString::ParseDouble(version, nullptr, true) < 1.0)
        return false;

    // Starts at group 1: group 0 has no key of its own and is put together further down.
    for (int group = FA_GROUP_AUDIO; group < FA_GROUP_COUNT; ++group)
    {
        KvString elementPath(L"/*/");
        elementPath += kGroupKeys[group];
        m_groups[group].Split(document.GetTopElementData(elementPath), L";");
        // Plug-ins can join only now. Their check needs this group's list from the document, and
        // their descriptions go into the audio group, which was filled earlier in the loop.
        if (group == FA_GROUP_ZW)
            AddInputPlugins();
    }

    // A product list replaces the one from the document; an empty option leaves it as it is.
    KvString defaults = GetProductOption(L"/*/Product/DefaultFileTypes");
    if (!defaults.IsEmpty())
        m_groups[FA_GROUP_DEFAULT_TYPES].Split(defaults, L";");
    // Must follow the product's change to the default types: the associated types start as a copy
    // of that final list and are replaced only when the product names its own.
    m_groups[FA_GROUP_DEFAULT_ASSOC_TYPES].Copy(m_groups[FA_GROUP_DEFAULT_TYPES]);
    KvString assocDefaults = GetProductOption(L"/*/Product/DefaultAssocFileTypes");
    if (!assocDefaults.IsEmpty())
        m_groups[FA_GROUP_DEFAULT_ASSOC_TYPES].Split(assocDefaults, L";");

    // Runs after the last list is in place and before the combined group is built, so that group
    // takes over cleaned lists.
    for (KvStringArray& group : m_groups)
        RemoveExcludedTypes(group);

    m_groups[FA_GROUP_ALL_DESCRIPTIONS].RemoveAll();
    // Joins groups 1 to 6 in order, so the combined list runs from audio to unknown. This relies
    // on the numbering of the enum.
    for (int group = FA_GROUP_AUDIO; group <= FA_GROUP_UNKNOWN; ++group)
        m_groups[FA_GROUP_ALL_DESCRIPTIONS].Append(m_groups[group]);

    document.ResetPosition();
    // The MIME section may be missing: the table then stays empty and the load still succeeds.
    if (document.FindElement(L"/*/MimeAssociations") && document.EnterElement())
    {
        while (document.FindElement())
        {
            KvString mediaGroup = document.GetNodeName();
            // A category without children is not entered, so it must not be left either.
            if (!document.EnterElement())
                continue;
            while (document.FindElement())
            {
                uint32_t element = document.GetCurrentElement();
                CMimeInfo info;
                info.extension = document.GetAttribute(element, L"Name");
                info.mimeList = document.GetData(element);
                info.mediaGroup = mediaGroup;
                // Records keep the order of the document, and both lookups return the first match,
                // so the order decides between duplicates.
                m_mime.Add(info);
            }
            // Goes back up to the category level, where the outer loop looks for the next sibling.
            document.LeaveElement();
        }
    }
    return true;
}

void CFileAssociationTables::AddInputPlugins()
{
    KvStringArray names;
    {
        KvOptionsKey key(L"Plugins\\Input", true);
        key.GetSubKeyNames(names);
    }
    KvStringArray& engine = m_groups[FA_GROUP_ZW];
    for (int i = 0; i < names.GetCount(); ++i)
    {
        const KvString& name = names[i];
        // An extension the document already lists keeps the document's description and gets no
        // second one.
        if (engine.Find(name, false, true) != -1)
            continue;
        KvOptionsKey plugin(KvString(L"Plugins\\Input\\") + name, true);
        // A missing "IVersion" reads as -1 and is skipped like any other version than 4.
        if (plugin.ReadInt(L"IVersion", -1) != 4)
            continue;
        if (name.CompareNoCase(L"MPP") == 0 || name.CompareNoCase(L"AUDIOTEST") == 0)
            continue;
        KvString lower(name);
        lower.MakeLower();
        // A subkey "OPUS" adds "OPUS (opus)" to the audio descriptions and "opus" to the engine's
        // extensions. Both are needed: the first makes the type appear, the second makes
        // GetPlayableDescriptions keep it.
        m_groups[FA_GROUP_AUDIO].Add(KvString::MakeFormatted(L"%s (%s)", name, lower));
        engine.Add(lower);
    }
}

// ---- the front ----

CFileAssociations::CFileAssociations(const wchar_t* /*unused*/) {}

CFileAssociations::~CFileAssociations() {}

int CFileAssociations::FindInGroup(int group, const wchar_t* text, bool whole) const
{
    if (group < 0 || group >= FA_GROUP_COUNT)
        return -1;
    return CFileAssociationTables::GetInstance()->GetGroup(group).Find(text, false, whole);
}

int CFileAssociations::FindAnyInGroup(int group, const KvStringArray& texts, bool whole) const
{
    for (int i = 0; i < texts.GetCount(); ++i)
    {
        // The first text with a match decides. The index returned is a position in the group, not
        // in texts.
        int found = FindInGroup(group, texts[i], whole);
        if (found != -1)
            return found;
    }
    return -1;
}

bool CFileAssociations::GetGroup(int group, KvStringArray& out, bool featureTest) const
{
    out.RemoveAll();
    if (group < 0 || group >= FA_GROUP_COUNT)
        return true;
    if (featureTest)
    {
        // Stays -1 for groups that depend on no product feature; these are always copied.
        int feature = -1;
        switch (group)
        {
        case FA_GROUP_IMAGE:
        case FA_GROUP_IMG:
            feature = 18; // MediaModeImages
            break;
        case FA_GROUP_VIDEO:
            feature = 19; // MediaModeVideo
            break;
        case FA_GROUP_DATA:
            feature = 20; // MediaModeData
            break;
        case FA_GROUP_OT:
            feature = 2; // Podcasts
            break;
        default:
            break;
        }
        if (feature != -1 && !CFileAssociationTables::IsFeatureEnabled(feature))
            return true;
    }
    out.Copy(CFileAssociationTables::GetInstance()->GetGroup(group));
    return true;
}

bool CFileAssociations::GetAllDescriptions(KvStringArray& out) const
{
    out.Copy(CFileAssociationTables::GetInstance()->GetGroup(FA_GROUP_ALL_DESCRIPTIONS));
    return true;
}

bool CFileAssociations::GetPlayableDescriptions(KvStringArray& out) const
{
    // Begins with all descriptions and strikes out those with no extension in any of the engine
    // groups 9 to 14.
    GetAllDescriptions(out);
    // Runs backwards so that RemoveAt does not shift entries still to be visited.
    for (int i = out.GetCount() - 1; i >= 0; --i)
    {
        KvStringArray extensions;
        GetDescriptionExtensions(out[i], extensions);
        bool playable = false;
        for (int group = FA_GROUP_ZW; group <= FA_GROUP_OT && !playable; ++group)
            playable = FindAnyInGroup(group, extensions, true) != -1;
        if (!playable)
            out.RemoveAt(i);
    }
    return true;
}

bool CFileAssociations::GetPlayableExtensions(KvStringArray& out) const
{
    KvStringArray descriptions;
    GetPlayableDescriptions(descriptions);
    return CollectExtensions(descriptions, out, true);
}

bool CFileAssociations::GetDescriptionExtensions(const wchar_t* description, KvStringArray& out)
{
    KvString entry(description ? description : L"");
    KvString list = entry;
    // For "WAV Audio (wav,wave)" the opening is found at 9 and the bracket closes at 19, so
    // Mid(11, 8) gives "wav,wave", which is split into two extensions. An entry without a complete
    // bracket is itself taken as the list.
    int open = entry.Find(L" (");
    if (open != -1)
    {
        int close = entry.Find(L')', open + 2);
        if (close != -1)
            list = entry.Mid(open + 2, close - open - 2);
    }
    list.ReplaceChar(L',', L';');
    out.Split(list, L";");
    return true;
}

bool CFileAssociations::CollectExtensions(const KvStringArray& descriptions, KvStringArray& out, bool clear)
{
    if (clear)
        out.RemoveAll();
    KvStringArray extensions;
    for (int i = 0; i < descriptions.GetCount(); ++i)
    {
        GetDescriptionExtensions(descriptions[i], extensions);
        for (int j = 0; j < extensions.GetCount(); ++j)
        {
            // Checks against out itself, so with clear unset the entries already there are not
            // added twice either.
            if (!out.Contains(extensions[j], false))
                out.Add(extensions[j]);
        }
    }
    return true;
}

const CMimeInfo* CFileAssociations::FindMimeInfoByType(const wchar_t* mimeType) const
{
    const KvArray<CMimeInfo>& table = CFileAssociationTables::GetInstance()->GetMimeTable();
    KvStringArray pieces;
    for (int i = 0; i < table.GetCount(); ++i)
    {
        pieces.Split(table[i].mimeList, L";");
        // Whole entries are compared, so "audio/mp" does not find "audio/mpeg".
        if (pieces.Find(mimeType, false, true) != -1)
            return &table[i];
    }
    return nullptr;
}

const CMimeInfo* CFileAssociations::FindMimeInfoByExtension(const wchar_t* extension) const
{
    const wchar_t* wanted = extension ? extension : L"";
    // Skips one leading dot, so ".mp3" and "mp3" find the same record. Null is treated as an empty
    // extension.
    if (*wanted == L'.')
        ++wanted;
    const KvArray<CMimeInfo>& table = CFileAssociationTables::GetInstance()->GetMimeTable();
    for (int i = 0; i < table.GetCount(); ++i)
    {
        if (table[i].extension.CompareNoCase(wanted) == 0)
            return &table[i];
    }
    return nullptr;
}

KvString CFileAssociations::GetMediaGroup(const wchar_t* extension) const
{
    const CMimeInfo* info = FindMimeInfoByExtension(extension);
    return info ? info->mediaGroup : KvString(L"Unknown");
}

bool CFileAssociations::GetMimeTypes(const wchar_t* extension, KvStringArray& out, bool wildcard) const
{
    const wchar_t* wanted = extension ? extension : L"";
    if (*wanted == L'.')
        ++wanted;
    out.RemoveAll();
    if (const CMimeInfo* info = FindMimeInfoByExtension(wanted))
        out.Split(info->mimeList, L";");
    if (wildcard)
    {
        for (int i = 0; i < out.GetCount(); ++i)
        {
            KvString entry = out[i];
            int slash = entry.Find(L'/');
            if (slash == -1)
                entry += L"/*";
            else
                entry = entry.Left(slash + 1) + L"*";
            out[i] = entry;
        }
    }
    return out.GetCount() > 0;
}

KvString CFileAssociations::GetMimeType(const wchar_t* extension, const wchar_t* defaultText, bool wildcard) const
{
    KvStringArray types;
    // The first type listed in the record is the preferred one. The default text is returned as
    // given, even when wildcard is set.
    if (GetMimeTypes(extension, types, wildcard))
        return types[0];
    return KvString(defaultText ? defaultText : L"");
}

bool CFileAssociations::IsTextFileExtension(const wchar_t* extension)
{
    KvString text(extension ? extension : L"");
    // These two may stand anywhere in the text, while "nfo" must be the whole of it.
    if (text.FindTextNoCase(L"xml") != -1 || text.FindTextNoCase(L"txt") != -1)
        return true;
    return text.CompareNoCase(L"nfo") == 0;
}

bool CFileAssociations::IsExtensionAssociated(const wchar_t* /*extension*/)
{
    return false;
}
