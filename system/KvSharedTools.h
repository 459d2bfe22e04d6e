// The per-deliverable loader of the maker's sibling libraries (the tool
// library, image, reader, player, disc and media-framework factory libraries)
// and the forwarders through which code reaches the tool library's services.
// Every forwarder answers nothing (or leaves its text unchanged) while the
// tool library is not loaded.
#pragma once

#include "system/IKvImage.h"
#include "system/IKvPlayer.h"
#include "system/IKvReader.h"
#include "system/IKvTools.h"
#include "system/KvLibrary.h"

#include "core/KvString.h"

struct KvMessageBoxInfo;

// Slots of the module table.
enum
{
    KV_MODULE_TOOLS = 0,
    KV_MODULE_IMAGE = 1,
    KV_MODULE_READER = 2,
    KV_MODULE_PLAYER = 3,
    KV_MODULE_DISC = 4,
    KV_MODULE_WMFACTORY = 5,
    KV_MODULE_COUNT = 6
};

// One row of the module table. The named exports take no argument and return
// int; each is optional (null: nothing to call).
struct KvSharedModuleInfo
{
    const wchar_t* fileName;      // e.g. "libKvTools.so"
    const char* initializeExport; // called right after loading
    const char* releaseExport;    // called before unloading (release or uninitialise)
};

// The row of a slot, null for a slot out of range.
const KvSharedModuleInfo* KvGetSharedModuleInfo(int module);

// Host id of the deliverable's current application (0 when there is none).
// The application base installs the getter; until then the id is 0.
typedef int (*KvCurrentHostIdProc)();
void KvSetCurrentHostIdProc(KvCurrentHostIdProc proc);
int KvGetCurrentHostId();

class CKvSharedToolsHelper
{
public:
    CKvSharedToolsHelper();
    // Leaves loaded libraries alone: at process exit their own static objects
    // may already be gone; ExitInstance unloads them in order (UnloadAll).
    ~CKvSharedToolsHelper();

    // This deliverable's loader.
    static CKvSharedToolsHelper& GetInstance();

    // The loader's recursive lock, held around every load and unload.
    void Lock();
    void Unlock();

    // Loads libKvTools from folder (empty: the install folder), attaches,
    // checks GetKvToolsDLL and registers as a client. True when loaded.
    bool LoadToolsLibrary(const wchar_t* folder);
    // RemoveClient, forget the interface, Detach and close.
    void UnloadToolsLibrary();

    // Loads one of the other libraries of the module table (slot 0 goes to
    // LoadToolsLibrary) and calls its initialise export. True when loaded.
    bool LoadModule(int module, const wchar_t* folder);
    // Calls the release export, Detach and closes (slot 0: UnloadToolsLibrary).
    void UnloadModule(int module);

    // The image, reader and tool libraries, in this order, stopping at the
    // first that fails; true when all three are loaded.
    bool LoadStartupLibraries(const wchar_t* folder);

    // With shutDown and the tool library loaded, first IKvTools::Shutdown for
    // this host; then unloads disc, player, media-framework factory, image,
    // reader and tool libraries, in this order.
    void UnloadAll(bool shutDown);

    bool IsModuleLoaded(int module) const;
    // An export of a loaded module; null when not loaded or missing.
    void* GetModuleProc(int module, const char* name) const;

    KvLibrary* GetToolsLibrary();
    // The kept interface of the tool library, null while it is not loaded.
    IKvTools* GetTools() const;

    // Set inside the tool library itself: its AddClient and RemoveClient calls
    // on libKvTools then pass noCount true.
    void SetSelfFlag(bool self);

private:
    CKvSharedToolsHelper(const CKvSharedToolsHelper&) = delete;
    CKvSharedToolsHelper& operator=(const CKvSharedToolsHelper&) = delete;

    struct Impl;
    Impl* m_impl;
};

// Scoped holder of the loader's lock.
class CKvSharedToolsLock
{
public:
    explicit CKvSharedToolsLock(CKvSharedToolsHelper& helper) : m_helper(helper) { m_helper.Lock(); }
    ~CKvSharedToolsLock() { m_helper.Unlock(); }

private:
    CKvSharedToolsLock(const CKvSharedToolsLock&) = delete;
    CKvSharedToolsLock& operator=(const CKvSharedToolsLock&) = delete;
    CKvSharedToolsHelper& m_helper;
};

// The tool library's interface of this module's loader; with load set the
// library is loaded first when needed (null when that fails).
IKvTools* GetTools(bool load = false);

// Service forwarders: the library-owned service, null while the tool library
// is not loaded.
CStringHelper* GetStringHelper(bool create = true);
GlobalLockManager* GetGlobalLockManager(bool create = true);
CTranslationHelper* GetTranslationHelper(bool create = true);
IKvSkinning* GetSkinning(bool create = true);
CProductInfo* GetProductInfo(bool create = true);
CLogManager* GetLogManager(bool create = true);
KvMessageBoxHelper* GetMessageBoxHelper(bool create = true);
KvSmallIconHelper* GetSmallIconHelper(bool create = true);
CAudioInputPluginOwner* GetAudioInputPluginOwner(bool create = true);
CFileTypeSettingsArray* GetFileTypeSettingsArray(bool create = true);
CMainThreadMessageManager* GetMainThreadMessageManager(bool create = true);
CDateTimeHelper* GetDateTimeHelper(bool create = true);
CComObjectLoader* GetComObjectLoader(bool create = true);
CFileSystemManager* GetFileSystemManager(bool create = true);
KvUI* GetUI(bool create = true);
CSystemPowerManager* GetSystemPowerManager(bool create = true);

// Factory forwarders: load the tool library first; null when that fails.
// The caller owns the result.
CSettingsFileOptionsHelper* CreateSettingsFileOptionsHelper(const wchar_t* keyPath, bool machine);
CSettingsFileOptionsHelper* CreateOptionsHelperReserved(int a, int b);
CZLib* CreateZLib();
CSpellChecker* CreateSpellChecker();
void* ToolsAlloc(int size);
// Frees a block from ToolsAlloc; null is ignored.
void ToolsFree(void* block);

// Reader factories of libKvReader (loaded when needed): a new reader owned by
// the caller, null when the library or the export is missing.
IKvReader* CreateGenericReaderDLL(const wchar_t* path);
IKvReader* CreateBufferedInternetReaderDLL(const wchar_t* path, int flags);
IKvReader* CreateLocalReaderDLL(const wchar_t* path);
IKvReader* CreateBufferedReaderDLL(IKvReader* inner);

// The image library (loaded when needed through the module table); each
// accessor answers null (or false) when it cannot be loaded. Objects made
// here belong to the caller and are deleted through their virtual destructor.
IKvImageApp* GetImageApp();
// A new empty image.
IKvImage* CreateImage();
// A new image with the pixels of a picture file (PNG, JPEG, GIF, BMP); pixels
// of the transparent colour (a skin colour 0x00BBGGRR) become transparent.
IKvImage* LoadImageFile(const wchar_t* path, uint32_t transparentColour = KV_IMAGE_DEFAULT_TRANSPARENCY);
// As LoadImageFile; a name "image:Name" is looked up in the art folders
// (GetResourceFilename kind 3), any other name is a path.
IKvImage* LoadImage(const wchar_t* name, uint32_t transparentColour = KV_IMAGE_DEFAULT_TRANSPARENCY);
// The library's text and font service (owned by the library).
IKvFontManager* GetFontManager();
// Whether the image library recognises path as a file it can open.
bool IsImageLibraryFile(const wchar_t* path);

// The player library (loaded when needed through the module table); each
// accessor answers null when it cannot be loaded or answers another interface
// version. Encoders and analyzers belong to the caller, who deletes them.
IKvPlayerApp* GetPlayerApp();
IKvPlayerEncoder* CreatePlayerEncoder();
IKvPlayerTagAnalyzer* CreatePlayerTagAnalyzer();

// Seams through which the forwarders call the services' own operations; the
// subsystems that own those services fill them when they start (a null member
// means the operation is not there, and the forwarder does nothing).
struct KvToolsServiceHooks
{
    // Replaces text by its translation; false when there is none.
    bool (*translateText)(CTranslationHelper* helper, KvString& text);
    void (*translateTextEx)(CTranslationHelper* helper, KvString& text, int value);
    void (*showMessageBox)(KvMessageBoxHelper* helper, const wchar_t* text, const wchar_t* caption,
                           const wchar_t* rememberKey, int buttons, int flags);
    int (*showMessageBoxEx)(KvMessageBoxHelper* helper, const wchar_t* text, const wchar_t* caption, int type,
                            int answer1, int answer2, const wchar_t* rememberKey, int option1, int option2,
                            int option3, int option4);
    // The service's ShowMessageBox (info, allowFactory): the box a record
    // describes, answered into info->result; false when nothing was shown.
    bool (*showMessageBoxInfo)(KvMessageBoxHelper* helper, KvMessageBoxInfo* info, bool allowFactory);
    // The product definition's load operation.
    bool (*loadProductDefinition)(CProductInfo* info, const wchar_t* productId, KvString& scratch, bool force,
                                  int a, int b);
    // Whether the definition is loaded (an object that exists may hold none
    // after a failed load); null: an existing object counts as loaded.
    bool (*isProductDefinitionLoaded)(CProductInfo* info);
    // IProductInfo::GetColor.
    int (*getProductColor)(CProductInfo* info, int index, const wchar_t* section);
    // The user's language folder name for resources ("English" when empty).
    KvString (*getResourceLanguage)();
};
KvToolsServiceHooks KvGetToolsServiceHooks();
void KvSetToolsServiceHooks(const KvToolsServiceHooks& hooks);

// The translation of a UI text; the text itself when it is empty, the tool
// library is not loaded or there is no translation.
KvString Translate(const wchar_t* text);
void TranslateInPlace(KvString& text);
void TranslateEx(KvString& text, int value);

// A message box through the tool library's message-box service; nothing
// happens while the service is not there.
void ShowMessageBox(const wchar_t* text, const wchar_t* caption, const wchar_t* rememberKey = L"", int buttons = 0,
                    int flags = 0);
// The chosen answer (type 4: Yes/No, answers 6 and 7); 0 when no box could be shown.
int ShowMessageBoxEx(const wchar_t* text, const wchar_t* caption, int type, int answer1, int answer2,
                     const wchar_t* rememberKey, int option1, int option2, int option3, int option4);
// The box a description record asks for (ui/menus/KvMessageBoxInfo.h),
// waited for; the answer lands in info->result. False when no box could be
// shown: a null record, no service, or the service refused.
bool ShowMessageBox(KvMessageBoxInfo* info, bool allowFactory);

// Loads the product definition through the tool library (loaded when
// needed) and starts its services with initializeFlags. True at once when
// the definition exists and force is false. On failure, with exitOnFailure
// the process writes the reason to the standard error stream and ends with
// exit code 1; without it the result is false.
bool LoadProductInfo(const wchar_t* productId, int unused, bool exitOnFailure, bool force, int a, int b,
                     int initializeFlags);

// Colour of the product definition's colour table; -1 when the tool library
// or the product definition is missing.
int GetSkinColor(int index, const wchar_t* section = nullptr);

// Path of the first existing resource file of that name ("image:" names also
// try the picture extensions): kind 0 custom then default resources, 1 default
// only, 2 custom only, 3 custom then default art; each folder in the user's
// language subfolder, then "English". Empty when none is found or the name
// would leave its folder.
KvString GetResourceFilename(const wchar_t* name, int kind);

// The emulated system colour: 0xFF0000 for 13, 0xFFFFFF for 14, else 0.
int GetSystemColor(int index);
