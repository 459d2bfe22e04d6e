// The product definition service of the tool library (see IProductInfo.h).
// Every operation holds the definition's lock, so a thread that asks while
// another loads waits for the complete definition.
#pragma once

#include "core/KvString.h"
#include "core/KvThread.h"
#include "settings/IProductInfo.h"

class CCustomOptionsReader;
class CProductFeatures;
class CProductStrings;
class CProductURLs;
class IKvSkinning;

// What the colour table uses of the skin manager, which lives in a higher
// subsystem: the skin subsystem fills it when it starts. Null members mean
// there is no skin.
struct KvProductSkinHooks
{
    // The skin manager without creating it; when this member is null the
    // tool library's skin manager is asked for.
    IKvSkinning* (*getSkin)();
    bool (*isReady)(IKvSkinning* skin);
    // The colour of name on element, defaultColor when the skin has none;
    // with frameFallback the same name on "Frame" is tried next.
    int (*getColor)(IKvSkinning* skin, const wchar_t* element, const wchar_t* name, int defaultColor,
                    bool frameFallback);
};
void KvSetProductSkinHooks(const KvProductSkinHooks& hooks);

// What the main-frame operations use of the window system (a higher
// subsystem, which fills it when it starts).
struct KvProductWindowHooks
{
    uintptr_t (*getMainFrameWindow)();
    bool (*isWindow)(uintptr_t window);
    intptr_t (*sendMessage)(uintptr_t window, unsigned message, uintptr_t wParam, intptr_t lParam);
};
void KvSetProductWindowHooks(const KvProductWindowHooks& hooks);

class CProductInfo : public IProductInfo
{
public:
    CProductInfo();
    ~CProductInfo() override;

    bool Load(const wchar_t* expectedId, wchar_t** errorText, bool force, const wchar_t* productPath,
              const wchar_t* customPath) override;
    bool ReleaseResources() override;
    wchar_t* GetName(int kind) override;
    wchar_t* GetVersion() override;
    wchar_t* GetBaseVersion() override;
    wchar_t* GetAbbreviation() override;
    wchar_t* GetProductURL() override;
    wchar_t* GetExeName() override;
    wchar_t* GetLauncherExeName() override;
    wchar_t* GetApplicationDataPath() override;
    wchar_t* GetMimeExtension() override;
    wchar_t* GetMimeTypes() override;
    wchar_t* GetProtocolTypes() override;
    wchar_t* GetStartMenuDir() override;
    wchar_t* GetStartMenuVersion() override;
    wchar_t* GetLauncherPath() override;
    wchar_t* GetShellExtensionGUID() override;
    wchar_t* GetShellExtensionGUIDx64() override;
    bool IsFeatureEnabled(int feature) override;
    bool SetFeatureEnabled(int feature, bool enabled) override;
    bool GetFeatureInfo(int feature, wchar_t** displayName, wchar_t** key, bool* userSettable,
                        bool* defaultOn) override;
    bool IsCommandEnabled(int commandId, int kind) override;
    wchar_t* GetString(int id, bool translate) override;
    wchar_t* GetStringByName(const wchar_t* name, bool translate) override;
    wchar_t* GetURL(int id) override;
    wchar_t* GetDependencyURL(const wchar_t* name, const wchar_t* version) override;
    int GetColor(int index, const wchar_t* element) override;
    wchar_t* GetOption(const wchar_t* path, const wchar_t* defaultText, bool removeBlanks,
                       bool noTranslation) override;
    int GetOptionInt(const wchar_t* path, int defaultValue) override;
    wchar_t* GetChildElementName(const wchar_t* path, int index) override;
    wchar_t* ReplaceKeywords(const wchar_t* text) override;
    bool HasMainFrameWindow() override;
    uintptr_t GetMainFrameWindow() override;
    bool ActivateMainFrameWindow() override;
    bool GetFeatureSwitch() override;
    bool SetFeatureSwitch(bool on) override;

    // Whether string-table values are translated by the reader.
    void SetTranslateStringTable(bool on);
    bool IsLoaded();

    // The same answers as KvString, for code inside this library (the tables).
    KvString GetOptionString(const wchar_t* path, const wchar_t* defaultText, bool removeBlanks, bool raw);
    KvString GetNameString(int kind);
    KvString GetVersionString();
    KvString GetTableString(int id, bool translate);

    // Names under which callers know some of the operations above.
    wchar_t* GetOptionValue(const wchar_t* path, const wchar_t* defaultText, bool removeBlanks, bool raw)
    {
        return GetOption(path, defaultText, removeBlanks, raw);
    }
    wchar_t* GetOptionText(const wchar_t* path, const wchar_t* defaultText, bool removeBlanks, bool raw)
    {
        return GetOption(path, defaultText, removeBlanks, raw);
    }
    int GetCustomOptionInt(const wchar_t* path, int defaultValue) { return GetOptionInt(path, defaultValue); }
    wchar_t* GetProductName(int kind) { return GetName(kind); }
    wchar_t* GetProductString(int kind) { return GetName(kind); }
    wchar_t* GetVersionText() { return GetVersion(); }
    bool GetUseFeatureSettings() { return GetFeatureSwitch(); }
    void SetUseFeatureSettings(bool on) { SetFeatureSwitch(on); }
    bool Unload() { return ReleaseResources(); }
    bool IsCommandAvailable(int commandId, int kind) { return IsCommandEnabled(commandId, kind); }
    wchar_t* GetStringByIndex(int id, int translate) { return GetString(id, translate != 0); }
    wchar_t* GetURLByIndex(int id) { return GetURL(id); }
    wchar_t* GetURLByName(const wchar_t* name, const wchar_t* version) { return GetDependencyURL(name, version); }

private:
    CProductInfo(const CProductInfo&) = delete;
    CProductInfo& operator=(const CProductInfo&) = delete;

    void BuildTables();
    void DeleteTables();
    wchar_t* Block(const KvString& text);
    int ColorOf(int index, const wchar_t* element, int depth);

    KvString m_displayName;
    KvString m_displayNameFull;
    KvString m_internalName;
    KvString m_internalNameWithVersion;
    KvString m_internalNameWithCompany;
    KvString m_internalNameWithCompanyAndVersion;
    KvString m_version;
    KvString m_baseVersion;
    KvString m_abbreviation;
    KvString m_url;
    KvString m_exeName;
    KvString m_launcherExeName;
    KvString m_applicationDataPath;
    KvString m_mimeExtension;
    KvString m_mimeTypes;
    KvString m_protocolTypes;
    KvString m_startMenuDir;
    KvString m_startMenuVersion;
    KvString m_shellExtensionGUID;
    KvString m_shellExtensionGUIDx64;

    CCustomOptionsReader* m_reader;
    CProductFeatures* m_features;
    CProductStrings* m_strings;
    CProductURLs* m_urls;

    bool m_loaded;
    bool m_loading;
    bool m_featureSwitch;
    bool m_translateStringTable;

    // Recursive: the tables call back into the definition while it loads.
    KvMutex m_lock;
};
