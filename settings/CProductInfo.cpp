#include "settings/CProductInfo.h"

#include "settings/CCustomOptionsReader.h"
#include "settings/CProductFeatures.h"
#include "settings/CProductStrings.h"
#include "settings/CProductURLs.h"
#include "system/KvFileSystem.h"
#include "system/KvPath.h"
#include "system/KvSharedTools.h"

#include <initializer_list>
#include <mutex>
#include <unistd.h>

namespace {

std::mutex s_hookLock;
KvProductSkinHooks s_skinHooks = {nullptr, nullptr, nullptr};
KvProductWindowHooks s_windowHooks = {nullptr, nullptr, nullptr};

KvProductSkinHooks GetSkinHooks()
{
    std::lock_guard<std::mutex> guard(s_hookLock);
    return s_skinHooks;
}

KvProductWindowHooks GetWindowHooks()
{
    std::lock_guard<std::mutex> guard(s_hookLock);
    return s_windowHooks;
}

const wchar_t kLoadFailure[] = L"A Tavrin Quillcore component failed to load the product info file:\r\n\r\n%s\r\n\r\n";

// The window message that asks the main frame to come to the front.
const unsigned kActivateMessage = 33768;

} // namespace

void KvSetProductSkinHooks(const KvProductSkinHooks& hooks)
{
    std::lock_guard<std::mutex> guard(s_hookLock);
    s_skinHooks = hooks;
}

void KvSetProductWindowHooks(const KvProductWindowHooks& hooks)
{
    std::lock_guard<std::mutex> guard(s_hookLock);
    s_windowHooks = hooks;
}

CProductInfo::CProductInfo()
    : m_reader(nullptr), m_features(nullptr), m_strings(nullptr), m_urls(nullptr), m_loaded(false),
      m_loading(false), m_featureSwitch(true), m_translateStringTable(true)
{
}

CProductInfo::~CProductInfo()
{
    KvMutexLock lock(m_lock);
    DeleteTables();
    delete m_reader;
    m_reader = nullptr;
}

void CProductInfo::DeleteTables()
{
    // The URL and string tables may ask the feature table while they go.
    delete m_urls;
    m_urls = nullptr;
    delete m_strings;
    m_strings = nullptr;
    delete m_features;
    m_features = nullptr;
}

void CProductInfo::BuildTables()
{
    DeleteTables();
    m_features = new CProductFeatures(this);
    m_strings = new CProductStrings(this);
    m_urls = new CProductURLs(this);
}

wchar_t* CProductInfo::Block(const KvString& text)
{
    return SysAllocString(text);
}

bool CProductInfo::Load(const wchar_t* expectedId, wchar_t** errorText, bool force, const wchar_t* productPath,
                        const wchar_t* customPath)
{
    // A second thread waits here until the first load is complete; only a
    // load from inside the running one (same thread) is turned away.
    KvMutexLock lock(m_lock);
    if (m_loading || (m_loaded && !force))
        return true;
    m_loading = true;
    ReleaseResources();
    // A failed load leaves no values of an earlier definition behind.
    for (KvString* text : {&m_displayName, &m_displayNameFull, &m_internalName, &m_internalNameWithVersion,
                           &m_internalNameWithCompany, &m_internalNameWithCompanyAndVersion, &m_version,
                           &m_baseVersion, &m_abbreviation, &m_url, &m_exeName, &m_launcherExeName,
                           &m_applicationDataPath, &m_mimeExtension, &m_mimeTypes, &m_protocolTypes,
                           &m_startMenuDir, &m_startMenuVersion, &m_shellExtensionGUID, &m_shellExtensionGUIDx64})
        text->Empty();

    KvString productFile;
    KvString customFile;
    bool givenProduct = productPath && *productPath;
    bool givenCustom = customPath && *customPath;
    if (givenProduct || givenCustom)
    {
        productFile = productPath;
        customFile = customPath;
        if (!customFile.IsEmpty() && !KvFileSystem::FileExists(customFile))
            customFile.Empty();
    }
    else
    {
        productFile = GetResourceFilename(L"Options.xml", 1);
        customFile = GetResourceFilename(L"Options.xml", 2);
    }

    delete m_reader;
    m_reader = new CCustomOptionsReader;
    m_reader->SetTranslate(m_translateStringTable);
    if (m_reader->Load(productFile, customFile))
    {
        m_internalName = GetOptionString(L"/*/Product/InternalName", L"", false, false);
        bool accepted = !m_internalName.IsEmpty();
        if (accepted && expectedId && *expectedId)
            accepted = GetOptionString(L"/*/Product/ID", L"", false, false) == expectedId;
        if (accepted)
        {
            m_internalNameWithVersion =
                GetOptionString(L"/*/Product/InternalNameWithVersion", m_internalName, false, false);
            m_internalNameWithCompany =
                GetOptionString(L"/*/Product/InternalNameWithCompany", m_internalName, false, false);
            m_internalNameWithCompanyAndVersion = GetOptionString(L"/*/Product/InternalNameWithCompanyAndVersion",
                                                                  m_internalNameWithVersion, false, false);
            m_displayName = GetOptionString(L"/*/Product/DisplayName", m_internalName, false, false);
            m_displayNameFull =
                GetOptionString(L"/*/Product/DisplayNameFull", m_internalNameWithCompanyAndVersion, false, false);
            m_version = GetOptionString(L"/*/Product/Version", L"", false, false);
            m_baseVersion = m_reader->GetVersionText();
            m_abbreviation = GetOptionString(L"/*/Product/Abbreviation", L"", false, false);
            m_url = GetOptionString(L"/*/Product/URL", L"", false, false);
            m_exeName = GetOptionString(L"/*/Product/ExeName", L"", false, false);
            m_launcherExeName = GetOptionString(L"/*/Product/LauncherExeName", L"", false, false);
            m_applicationDataPath = ConvertPathStyle(
                GetOptionString(L"/*/Product/ApplicationDataPath", L"", false, false), KV_PATH_STYLE_BACKSLASH,
                KV_PATH_STYLE_SLASH);
            m_mimeExtension = GetOptionString(L"/*/Product/MimeExtension", L"", false, false);
            if (m_mimeExtension.IsEmpty())
                m_mimeExtension = L".kvmime";
            else if (m_mimeExtension[0] != L'.')
                m_mimeExtension.InsertChar(0, L'.');
            m_mimeTypes = GetOptionString(L"/*/Product/MimeTypes", L"", false, false);
            m_protocolTypes = GetOptionString(L"/*/Product/ProtocolTypes", L"", false, false);
            m_startMenuDir = GetOptionString(L"/*/Product/StartMenuDir", L"", false, false);
            m_startMenuVersion = GetOptionString(L"/*/Product/StartMenuVersion", L"0", false, false);
            m_shellExtensionGUID = GetOptionString(L"/*/Product/ShellExtensionGUID", L"", false, false);
            m_shellExtensionGUIDx64 = GetOptionString(L"/*/Product/ShellExtensionGUIDx64", L"", false, false);
            m_loaded = true;
            // Only a full path may become the per-user data folder; a relative
            // one would follow the working directory.
            if (IsRootedPath(m_applicationDataPath))
                KvFileSystem::SetAppdataPath(m_applicationDataPath);
        }
        else
        {
            m_internalName.Empty();
        }
        BuildTables();
    }

    if (errorText)
    {
        SysFreeString(*errorText);
        KvString message;
        if (!m_loaded)
            message.Format(kLoadFailure, productFile);
        *errorText = Block(message);
    }
    m_loading = false;
    return m_loaded;
}

bool CProductInfo::ReleaseResources()
{
    KvMutexLock lock(m_lock);
    DeleteTables();
    delete m_reader;
    m_reader = nullptr;
    m_loaded = false;
    return true;
}

bool CProductInfo::IsLoaded()
{
    KvMutexLock lock(m_lock);
    return m_loaded;
}

KvString CProductInfo::GetNameString(int kind)
{
    KvMutexLock lock(m_lock);
    switch (kind)
    {
    case 0:
        return m_displayName;
    case 1:
        return m_displayNameFull;
    case 2:
        return m_internalName;
    case 3:
        return m_internalNameWithVersion;
    case 4:
        return m_internalNameWithCompany;
    case 5:
        return m_internalNameWithCompanyAndVersion;
    default:
        return KvString();
    }
}

KvString CProductInfo::GetVersionString()
{
    KvMutexLock lock(m_lock);
    return m_version;
}

#define KV_PRODUCT_TEXT(method, field)                                                                           \
    wchar_t* CProductInfo::method()                                                                              \
    {                                                                                                            \
        KvMutexLock lock(m_lock);                                                                                \
        return Block(field);                                                                                     \
    }

KV_PRODUCT_TEXT(GetBaseVersion, m_baseVersion)
KV_PRODUCT_TEXT(GetAbbreviation, m_abbreviation)
KV_PRODUCT_TEXT(GetProductURL, m_url)
KV_PRODUCT_TEXT(GetExeName, m_exeName)
KV_PRODUCT_TEXT(GetLauncherExeName, m_launcherExeName)
KV_PRODUCT_TEXT(GetApplicationDataPath, m_applicationDataPath)
KV_PRODUCT_TEXT(GetMimeExtension, m_mimeExtension)
KV_PRODUCT_TEXT(GetMimeTypes, m_mimeTypes)
KV_PRODUCT_TEXT(GetProtocolTypes, m_protocolTypes)
KV_PRODUCT_TEXT(GetStartMenuVersion, m_startMenuVersion)
KV_PRODUCT_TEXT(GetShellExtensionGUID, m_shellExtensionGUID)
KV_PRODUCT_TEXT(GetShellExtensionGUIDx64, m_shellExtensionGUIDx64)

#undef KV_PRODUCT_TEXT

wchar_t* CProductInfo::GetName(int kind)
{
    return Block(GetNameString(kind));
}

wchar_t* CProductInfo::GetVersion()
{
    return Block(GetVersionString());
}

wchar_t* CProductInfo::GetStartMenuDir()
{
    KvMutexLock lock(m_lock);
    return Block(m_startMenuDir.IsEmpty() ? m_displayNameFull : m_startMenuDir);
}

wchar_t* CProductInfo::GetLauncherPath()
{
    KvMutexLock lock(m_lock);
    if (m_launcherExeName.IsEmpty())
        return Block(KvString());
    return Block(KvFileSystem::GetDirectorySystem() + m_launcherExeName);
}

bool CProductInfo::IsFeatureEnabled(int feature)
{
    KvMutexLock lock(m_lock);
    return m_features ? m_features->IsEnabled(feature) : false;
}

bool CProductInfo::SetFeatureEnabled(int feature, bool enabled)
{
    KvMutexLock lock(m_lock);
    return m_features ? m_features->SetEnabled(feature, enabled) : false;
}

bool CProductInfo::GetFeatureInfo(int feature, wchar_t** displayName, wchar_t** key, bool* userSettable,
                                  bool* defaultOn)
{
    KvMutexLock lock(m_lock);
    KvString name;
    KvString keyText;
    bool settable = false;
    bool on = false;
    bool known = m_features ? m_features->GetFeatureInfo(feature, name, keyText, settable, on) : false;
    if (displayName)
    {
        SysFreeString(*displayName);
        *displayName = Block(name);
    }
    if (key)
    {
        SysFreeString(*key);
        *key = Block(keyText);
    }
    if (userSettable)
        *userSettable = settable;
    if (defaultOn)
        *defaultOn = on;
    return known;
}

bool CProductInfo::IsCommandEnabled(int commandId, int kind)
{
    KvMutexLock lock(m_lock);
    if (!m_features)
        return CProductFeatures::IsCommandEnabledWithoutTable(commandId, kind);
    return m_features->IsCommandEnabled(commandId, kind);
}

KvString CProductInfo::GetTableString(int id, bool translate)
{
    KvMutexLock lock(m_lock);
    return m_strings ? m_strings->GetString(id, translate) : KvString();
}

wchar_t* CProductInfo::GetString(int id, bool translate)
{
    return Block(GetTableString(id, translate));
}

wchar_t* CProductInfo::GetStringByName(const wchar_t* name, bool translate)
{
    KvMutexLock lock(m_lock);
    return Block(m_strings ? m_strings->GetStringByName(name, translate) : KvString());
}

wchar_t* CProductInfo::GetURL(int id)
{
    KvMutexLock lock(m_lock);
    return Block(m_urls ? m_urls->GetURL(id) : KvString());
}

wchar_t* CProductInfo::GetDependencyURL(const wchar_t* name, const wchar_t* version)
{
    KvMutexLock lock(m_lock);
    return Block(m_urls ? m_urls->GetDependencyURL(name, version) : KvString());
}

KvString CProductInfo::GetOptionString(const wchar_t* path, const wchar_t* defaultText, bool removeBlanks, bool raw)
{
    KvMutexLock lock(m_lock);
    if (!m_reader)
        return KvString();
    return m_reader->GetString(path, defaultText, removeBlanks, raw);
}

wchar_t* CProductInfo::GetOption(const wchar_t* path, const wchar_t* defaultText, bool removeBlanks,
                                 bool noTranslation)
{
    return Block(GetOptionString(path, defaultText, removeBlanks, noTranslation));
}

int CProductInfo::GetOptionInt(const wchar_t* path, int defaultValue)
{
    KvMutexLock lock(m_lock);
    return m_reader ? m_reader->GetInt(path, defaultValue) : 0;
}

wchar_t* CProductInfo::GetChildElementName(const wchar_t* path, int index)
{
    KvMutexLock lock(m_lock);
    return Block(m_reader ? m_reader->GetChildName(path, index) : KvString());
}

wchar_t* CProductInfo::ReplaceKeywords(const wchar_t* text)
{
    KvMutexLock lock(m_lock);
    KvString result(text);
    if (m_reader)
        m_reader->ReplaceTokens(result);
    return Block(result);
}

void CProductInfo::SetTranslateStringTable(bool on)
{
    KvMutexLock lock(m_lock);
    m_translateStringTable = on;
    if (m_reader)
        m_reader->SetTranslate(on);
}

bool CProductInfo::GetFeatureSwitch()
{
    KvMutexLock lock(m_lock);
    return m_featureSwitch;
}

bool CProductInfo::SetFeatureSwitch(bool on)
{
    KvMutexLock lock(m_lock);
    m_featureSwitch = on;
    return on;
}

uintptr_t CProductInfo::GetMainFrameWindow()
{
    KvProductWindowHooks hooks = GetWindowHooks();
    return hooks.getMainFrameWindow ? hooks.getMainFrameWindow() : 0;
}

bool CProductInfo::HasMainFrameWindow()
{
    return GetMainFrameWindow() != 0;
}

bool CProductInfo::ActivateMainFrameWindow()
{
    KvProductWindowHooks hooks = GetWindowHooks();
    uintptr_t window = GetMainFrameWindow();
    if (!window || !hooks.isWindow || !hooks.sendMessage || !hooks.isWindow(window))
        return false;
    intptr_t result = hooks.sendMessage(window, kActivateMessage, 20007, 1);
    // Give the window time to come to the front before the caller goes on.
    usleep(1000 * 1000);
    return result != 0;
}

// ---------------------------------------------------------------------------
// Skin colours

namespace {

int Channel(int colour, int shift)
{
    return (colour >> shift) & 0xFF;
}

int Blend(int a, int b, int weight)
{
    int result = 0;
    for (int shift = 0; shift <= 16; shift += 8)
    {
        int ca = Channel(a, shift);
        int cb = Channel(b, shift);
        int c = ca + (cb - ca) * weight / 256;
        if (c < 0)
            c = 0;
        if (c > 255)
            c = 255;
        result |= c << shift;
    }
    return result;
}

} // namespace

int CProductInfo::GetColor(int index, const wchar_t* element)
{
    return ColorOf(index, element, 0);
}

int CProductInfo::ColorOf(int index, const wchar_t* element, int depth)
{
    if (index < 0 || index > 84 || depth > 16)
        return -1;

    KvProductSkinHooks hooks = GetSkinHooks();
    IKvSkinning* skin = nullptr;
    if (hooks.isReady && hooks.getColor)
    {
        skin = hooks.getSkin ? hooks.getSkin() : GetSkinning(false);
        if (skin && !hooks.isReady(skin))
            skin = nullptr;
    }

    const wchar_t* S = element ? element : L"List";
    const wchar_t* T = element ? element : L"Tree";
    // Skin lookups; -1 when the skin has no such colour.
    auto look = [&](const wchar_t* on, const wchar_t* name, bool frame, int def = -1) {
        return hooks.getColor(skin, on, name, def, frame);
    };
    auto look2 = [&](const wchar_t* on, const wchar_t* first, const wchar_t* second, bool frame) {
        int c = look(on, first, frame);
        return c != -1 ? c : look(on, second, frame);
    };
    auto sys = [](int n) { return GetSystemColor(n); };
    // Another index, with the caller's element or none.
    auto colour = [&](int n) { return ColorOf(n, nullptr, depth + 1); };
    auto colourOwn = [&](int n) { return ColorOf(n, element, depth + 1); };
    // A skin colour, else the fallback.
    auto orElse = [](int c, int fallback) { return c != -1 ? c : fallback; };

    int c = -1;
    bool haveSkin = skin != nullptr;
    switch (index)
    {
    case 0: c = haveSkin ? look(L"Frame", L"TextColor", true) : sys(8); break;
    case 1: c = haveSkin ? look(L"Frame", L"Face3DColor", true) : sys(15); break;
    case 2: c = haveSkin ? look(L"Frame", L"Hilight3DColor", true) : sys(20); break;
    case 3: c = haveSkin ? look(L"Frame", L"Shadow3DColor", true) : sys(16); break;
    case 4: c = haveSkin ? look(L"Frame::DialogBack", L"BackColor", true) : sys(15); break;
    case 5: c = haveSkin ? look(S, L"BackColor", true) : sys(5); break;
    case 6:
        c = haveSkin ? orElse(look(S, L"GridlineBackColor", false), Blend(look(S, L"BackColor", true), colour(1), 63))
                     : sys(5);
        break;
    case 7: c = haveSkin ? look(S, L"SelectedBackColor", true) : sys(13); break;
    case 8: c = haveSkin ? orElse(look(S, L"HotBackColor", false), colourOwn(5)) : sys(5); break;
    case 9:
        c = haveSkin ? orElse(look(S, L"OverBackColor", false), Blend(colourOwn(5), colourOwn(7), 25)) : sys(5);
        break;
    case 10:
        c = haveSkin ? orElse(look(S, L"DisabledBackColor", false), Blend(colourOwn(5), colourOwn(1), 127))
                     : sys(15);
        break;
    case 11: c = haveSkin ? look(S, L"TextColor", true) : sys(8); break;
    case 12: c = haveSkin ? look(S, L"SelectedTextColor", true) : sys(14); break;
    case 13: c = haveSkin ? look2(S, L"HotTextColor", L"CurrentColor", true) : sys(14); break;
    case 14: c = haveSkin ? orElse(look(S, L"HotSelectedTextColor", false), colourOwn(12)) : sys(14); break;
    case 15: c = haveSkin ? orElse(look(S, L"OverTextColor", false), colourOwn(11)) : sys(8); break;
    case 16:
        c = haveSkin ? orElse(look(S, L"DisabledTextColor", false), Blend(colourOwn(11), colourOwn(10), 63))
                     : sys(8);
        break;
    case 17: c = haveSkin ? orElse(look(S, L"GridlineColor", true), colour(1)) : sys(15); break;
    case 18: c = haveSkin ? orElse(look(L"List::HeaderBar", L"TextColor", true), colour(1)) : colour(1); break;
    case 19: c = haveSkin ? look(T, L"TextColor", true) : sys(8); break;
    case 20: c = haveSkin ? orElse(look(T, L"OverTextColor", false), colour(19)) : colour(19); break;
    case 21: c = haveSkin ? look(T, L"SelectedTextColor", true) : sys(14); break;
    case 22: c = haveSkin ? look(T, L"BackColor", true) : sys(5); break;
    case 23: c = haveSkin ? look(T, L"OverBackColor", true) : sys(5); break;
    case 24: c = haveSkin ? look(T, L"SelectedBackColor", true) : sys(13); break;
    case 25: c = haveSkin ? look(T, L"GridlineColor", true) : sys(8); break;
    case 26: c = haveSkin ? look(T, L"PlusColor", true, 0) : colour(19); break;
    case 27: c = haveSkin ? look(L"Frame::Edit", L"TextColor", true) : sys(8); break;
    case 28: c = haveSkin ? look(L"Frame::Edit", L"DisabledTextColor", true) : Blend(sys(8), sys(5), 127); break;
    case 29: c = sys(14); break;
    case 30: c = haveSkin ? look(L"Frame::Edit", L"BackColor", true) : sys(5); break;
    case 31: c = haveSkin ? look(L"Frame::Edit", L"DisabledBackColor", true) : sys(5); break;
    case 32: c = haveSkin ? look(L"Frame::Edit", L"DisabledBackColor", true) : sys(15); break;
    case 33: c = sys(13); break;
    case 34: c = haveSkin ? look(L"Frame::TextBox", L"TextColor", true) : sys(18); break;
    case 35: c = haveSkin ? look(L"Frame::TextBox", L"DisabledTextColor", true) : sys(18); break;
    case 36: c = haveSkin ? orElse(look(L"ActionWindow", L"ActiveTextColor", false), colour(34)) : sys(18); break;
    case 37: c = haveSkin ? orElse(look(L"Frame::TextBox", L"ErrorTextColor", false), 0x0000FF) : sys(18); break;
    case 38: c = haveSkin ? look(L"Frame::ComboBox", L"TextColor", true) : sys(18); break;
    case 39: c = haveSkin ? look(L"Frame::ComboBox", L"DisabledTextColor", true) : sys(18); break;
    case 40: c = haveSkin ? look2(L"Frame::ComboBox", L"OverTextColor", L"TextColor", true) : sys(18); break;
    case 41: c = haveSkin ? look2(L"Frame::ComboBox", L"OpenTextColor", L"TextColor", true) : sys(18); break;
    case 42: c = haveSkin ? look(L"Frame::ComboBox", L"DisabledBackColor", true) : sys(5); break;
    case 43: c = haveSkin ? look(L"Frame::ComboBox", L"BackColor", true) : sys(5); break;
    case 44: c = haveSkin ? look(L"ActionWindow", L"TextColor", true) : sys(18); break;
    case 45:
        c = haveSkin ? orElse(look(L"ActionWindow", L"DisabledTextColor", true), Blend(colour(47), colour(44), 127))
                     : sys(18);
        break;
    case 46: c = haveSkin ? look(L"ActionWindow", L"ActiveTextColor", true) : sys(18); break;
    case 47: c = haveSkin ? look(L"ActionWindow", L"BackColor", true) : sys(15); break;
    default:
    {
        // Rows 48 to 84: one skin colour, else another index (or a blend),
        // the same with or without a skin.
        struct Row
        {
            const wchar_t* element;
            const wchar_t* name;
            const wchar_t* second;
            bool frame;
            int fallback;
        };
        static const Row rows[] = {
            {L"ActionWindow", L"ListTextColor", nullptr, true, 44},
            {L"ActionWindow", L"ListBackColor", nullptr, true, 47},
            {L"ActionWindow", L"LocationTextColor", nullptr, true, 44},
            {L"ActionWindow", L"LocationBackColor", nullptr, true, 47},
            {L"ActionWindow", L"EditTextColor", nullptr, false, 27},
            {L"ActionWindow", L"EditBackColor", nullptr, false, 30},
            {L"ViewHeader", L"TextColor", nullptr, false, 11},
            {L"ViewHeader", L"HotTextColor", nullptr, false, 13},
            {L"ViewHeader", L"HeaderTextColor", nullptr, false, 54},
            {L"ViewHeader", L"HeaderHotTextColor", nullptr, false, 55},
            {L"ViewHeader", L"ActiveTabTextColor", nullptr, false, 54},
            {L"ViewHeader", L"BackgroundColor", nullptr, false, 5},
            {L"ViewHeader", L"HeaderBackgroundColor", nullptr, false, 6},
            {L"ViewHeader", L"InactiveHeaderBackgroundColor", nullptr, false, -1}, // 61: a blend
            {L"MainFrame::Splitter", L"Face3DColor", nullptr, false, 1},
            {L"MainFrame::Splitter", L"Hilight3DColor", nullptr, false, 2},
            {L"MainFrame::Splitter", L"Shadow3DColor", nullptr, false, 3},
            {L"Menu", L"TextColor", nullptr, false, 0},
            {L"Menu", L"SelectedTextColor", nullptr, false, 1},
            {L"Menu", L"BackColor", nullptr, false, 1},
            {L"Menu", L"SelectedBackColor", nullptr, false, 0},
            {L"Menu", L"DisabledColor", nullptr, false, 3},
            {L"Menu", L"BorderColor", nullptr, false, 2},
            {L"Menu", L"SeparatorColor", nullptr, false, 70},
            {L"Frame::OptionsList", L"TextColor", nullptr, false, 0},
            {L"Frame::OptionsList", L"SelectTextColor", nullptr, false, 72},
            {L"Frame::OptionsList", L"HilightTextColor", nullptr, false, 72},
            {L"Frame::OptionsList", L"BackColor", nullptr, false, 3},
            {L"Frame::OptionsList", L"SelectBackColor", L"ShadowColor", false, 1},
            {L"Frame::OptionsList", L"HilightBackColor", L"HilightColor", false, 2},
            {L"Frame::OptionsList", L"DisabledBackColor", nullptr, false, 10},
            {L"Playerbar::Search", L"TextColor", nullptr, false, 27},
            {L"Playerbar::Search", L"SelectedTextColor", nullptr, false, 29},
            {L"Playerbar::Search", L"BackColor", nullptr, false, 30},
            {L"Playerbar::Search", L"SelectedBackColor", nullptr, false, 33},
            {L"DialogHeader", L"BackColor", nullptr, false, 30},
            {L"DialogHeader", L"TextColor", nullptr, false, 27},
        };
        static_assert(sizeof(rows) / sizeof(rows[0]) == 85 - 48, "rows 48 to 84");
        const Row& row = rows[index - 48];
        if (haveSkin)
            c = row.second ? look2(row.element, row.name, row.second, row.frame)
                           : look(row.element, row.name, row.frame);
        if (c == -1)
            c = row.fallback >= 0 ? colour(row.fallback) : Blend(colour(60), colour(54), 127);
        break;
    }
    }
    return c == -1 ? -1 : (c & 0xFFFFFF);
}
