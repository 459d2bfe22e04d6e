// The product definition service: names, version, data folder, values of the
// product document by path, the feature, string and URL tables and the skin
// colours. Text results are SysAllocString blocks (core/KvTextConvert.h) that
// the caller frees with SysFreeString.
#pragma once

#include <cstdint>

// Feature numbers of the feature table (0 to PD_FEATURE_COUNT - 1; a few
// numbers in between are no features).
enum PD_FEATURES : int
{
    PD_FEATURE_EXPERIMENTAL = 0,
    PD_FEATURE_TV_TUNER = 1,
    PD_FEATURE_LIBRARY_SERVER = 26,
    PD_FEATURE_LIST_COLUMN_ZERO_IMAGE = 71,
    PD_FEATURE_SMARTLISTS = 144,
    PD_FEATURE_COUNT = 192
};

// Ids of the product string table.
enum PD_STRINGS : int
{
    PD_STRING_MODE_STANDARD = 0,
    PD_STRING_MODE_MINI = 1,
    PD_STRING_MODE_DISPLAY = 2,
    PD_STRING_MODE_SPECTAVUE = 3,
    PD_STRING_MODE_COVER = 4,
    PD_STRING_START = 6,
    PD_STRING_PLAYING_NOW = 7,
    PD_STRING_PODCASTS = 14,
    PD_STRING_MY_COMPUTER = 15,
    PD_STRING_WEB_MEDIA = 16,
    PD_STRING_TOOLTIP_PLAYLISTS = 42,
    PD_STRING_COUNT = 53
};

// Ids of the product URL table that the programs ask for by name.
enum
{
    PD_URL_REDIRECT = 0,
    PD_URL_UPDATE = 1,
    PD_URL_WIKI = 8,
    PD_URL_HELP = 43,
    PD_URL_RELEASE_CHANNELS = 44,
    PD_URL_MUSIC_STORE_WEB_SERVICE = 47,
    PD_URL_COUNT = 50
};

// The slot order is a binary contract between deliverables: never reorder,
// insert or remove operations.
class IProductInfo
{
public:
    virtual ~IProductInfo() {}

    // Loads the product document once per process (again with force).
    // expectedId: null or empty accepts any "/*/Product/ID". errorText, when
    // given, receives a new block (the old one is freed): empty on success,
    // else the message naming the product file. Null paths: "Options.xml" of
    // the default and custom resources.
    virtual bool Load(const wchar_t* expectedId, wchar_t** errorText, bool force, const wchar_t* productPath,
                      const wchar_t* customPath) = 0;                                   // 2
    // Drops the reader and the three tables; the definition is unloaded.
    virtual bool ReleaseResources() = 0;                                                 // 3
    // 0 DisplayName, 1 DisplayNameFull, 2 InternalName, 3 InternalNameWithVersion,
    // 4 InternalNameWithCompany, 5 InternalNameWithCompanyAndVersion; else empty.
    virtual wchar_t* GetName(int kind) = 0;                                             // 4
    virtual wchar_t* GetVersion() = 0;                                                   // 5
    virtual wchar_t* GetBaseVersion() = 0;                                               // 6
    virtual wchar_t* GetAbbreviation() = 0;                                              // 7
    virtual wchar_t* GetProductURL() = 0;                                                // 8
    virtual wchar_t* GetExeName() = 0;                                                   // 9
    virtual wchar_t* GetLauncherExeName() = 0;                                           // 10
    virtual wchar_t* GetApplicationDataPath() = 0;                                       // 11
    virtual wchar_t* GetMimeExtension() = 0;                                             // 12
    virtual wchar_t* GetMimeTypes() = 0;                                                 // 13
    virtual wchar_t* GetProtocolTypes() = 0;                                             // 14
    // StartMenuDir, or DisplayNameFull when that is empty.
    virtual wchar_t* GetStartMenuDir() = 0;                                              // 15
    virtual wchar_t* GetStartMenuVersion() = 0;                                          // 16
    // The system folder (empty here) and LauncherExeName; empty without one.
    virtual wchar_t* GetLauncherPath() = 0;                                              // 17
    virtual wchar_t* GetShellExtensionGUID() = 0;                                        // 18
    virtual wchar_t* GetShellExtensionGUIDx64() = 0;                                     // 19

    // Feature table; false / empty while there is none.
    virtual bool IsFeatureEnabled(int feature) = 0;                                      // 20
    // True when the user's setting was written.
    virtual bool SetFeatureEnabled(int feature, bool enabled) = 0;                       // 21
    // Blocks already held by displayName and key are freed first. True when
    // the number is a feature of the table.
    virtual bool GetFeatureInfo(int feature, wchar_t** displayName, wchar_t** key, bool* userSettable,
                                bool* defaultOn) = 0;                                    // 22
    // Whether a user-interface command is offered (the id's sign is ignored).
    virtual bool IsCommandEnabled(int commandId, int kind) = 0;                          // 23

    // String table: the text of an id or of a name (any case); empty for none.
    virtual wchar_t* GetString(int id, bool translate) = 0;                              // 24
    virtual wchar_t* GetStringByName(const wchar_t* name, bool translate) = 0;           // 25

    // URL table: the address of an id; the redirect address asking for a
    // dependency of the product.
    virtual wchar_t* GetURL(int id) = 0;                                                 // 26
    virtual wchar_t* GetDependencyURL(const wchar_t* name, const wchar_t* version) = 0; // 27

    // Colour (red in the low byte) of a skin colour index 0..84, or -1.
    // element: the skin element for the list and tree rows (null: "List",
    // "Tree").
    virtual int GetColor(int index, const wchar_t* element) = 0;                        // 28

    // Values of the product document by path ("/*/General/DefaultLanguage").
    virtual wchar_t* GetOption(const wchar_t* path, const wchar_t* defaultText, bool removeBlanks,
                               bool noTranslation) = 0;                                  // 29
    virtual int GetOptionInt(const wchar_t* path, int defaultValue) = 0;                // 30
    virtual wchar_t* GetChildElementName(const wchar_t* path, int index) = 0;           // 31
    // The text with its bracketed keywords ("[INSTALL_PATH]") replaced.
    virtual wchar_t* ReplaceKeywords(const wchar_t* text) = 0;                          // 32

    virtual bool HasMainFrameWindow() = 0;                                               // 33
    // The application's main frame window id; 0 when there is none.
    virtual uintptr_t GetMainFrameWindow() = 0;                                          // 34
    virtual bool ActivateMainFrameWindow() = 0;                                          // 35

    // Whether user settings may decide features (true at construction).
    virtual bool GetFeatureSwitch() = 0;                                                 // 36
    virtual bool SetFeatureSwitch(bool on) = 0;                                          // 37

protected:
    IProductInfo() = default;
    IProductInfo(const IProductInfo&) = default;
    IProductInfo& operator=(const IProductInfo&) = default;
};
