#include "ui/skin/CAUIManager.h"

#include "core/KvStringGlobals.h"
#include "system/IKvImage.h"
#include "system/KvFileSystem.h"
#include "system/KvSharedTools.h"
#include "ui/skin/CAUIDSP.h"
#include "ui/skin/CMegaSkinItems.h"
#include "ui/skin/KvSkinSelection.h"
#include "ui/skin/KvSkinSupport.h"

#include <cstdlib>
#include <cwchar>

namespace {

const wchar_t* const kFrame = L"Frame";
const uint32_t kTransparentColour = 0xFF00FF;

// "TextColor", "BackColor": the last five characters are "Color" (exact case).
// These run for every value a paint asks for: no strings are made.
bool IsColourKey(const wchar_t* key)
{
    const size_t length = key ? wcslen(key) : 0;
    return length >= 5 && wcscmp(key + length - 5, L"Color") == 0;
}

bool IsTheFontKey(const wchar_t* key)
{
    return key && wcscmp(key, L"Font") == 0;
}

} // namespace

CAUIManager::CAUIManager() : m_parser(this), m_defaultItem(new CMegaSkinItems(nullptr))
{
    // The manager is made under the tool library's service lock; set up before
    // it joins the manager, the default item takes no lock of ours here, so
    // that lock is never ordered after the service lock.
    m_defaultItem->Set(KvString(), 1, 1.0, KV_IMAGE_NO_TRANSPARENCY, KvString(), KvString(), KvString(), KvString(),
                       0, KvString());
    m_defaultItem->AttachToManager(this);
}

CAUIManager::~CAUIManager()
{
    UnloadSkin();
    delete m_defaultItem;
}

// --- loading ---------------------------------------------------------------------------------

bool CAUIManager::LoadValidSkin(const KvString& path)
{
    return IsValidSkin(KV_SKIN_VIEW_STANDARD, path) && LoadSkinFolder(path);
}

bool CAUIManager::LoadSkin()
{
    // The user's choice as it is stored: GetSkinPath alone would put the
    // default in place of a broken choice without a word, and the user would
    // never learn why the skin changed. Without a choice, the default.
    KvString chosen = GetStoredSkinPath(KV_SKIN_VIEW_STANDARD);
    if (chosen.IsEmpty())
        chosen = GetSkinPath(KV_SKIN_VIEW_STANDARD, false, true);
    if (LoadValidSkin(chosen))
        return true;

    KvString text;
    text.Format(Translate(L"Failed to load skin '%s'. Reverting to default skin."),
                GetSkinDisplayName(KV_SKIN_VIEW_STANDARD, chosen));
    ShowMessageBox(text, Translate(L"Information"), L"", 0, 0);

    SetSkinPath(KV_SKIN_VIEW_STANDARD, GetDefaultSkinPath(KV_SKIN_VIEW_STANDARD));
    if (LoadValidSkin(GetSkinPath(KV_SKIN_VIEW_STANDARD, false, true)))
        return true;

    text.Format(Translate(L"Failed to load default skin. Unable to continue.\r\n\r\nPlease reinstall %s"),
                GetProductOptionText(L"/*/Product/DisplayName", L""));
    ShowMessageBox(text, Translate(L"Information"), L"", 0, 0);
    return false;
}

bool CAUIManager::LoadSkinFolder(const wchar_t* path)
{
    KvString folder(path ? path : L"");
    folder.EnsureSingleTrailingChar(L'/');
    // No folder is no skin (not a "main.xml" wherever the process runs).
    if (folder.IsEmpty() || !KvFileSystem::FileExists(folder + L"main.xml"))
        return false;
    KvMutexLock lock(m_lock);
    m_parser.UnloadImages();
    // A failed parse has reset the parser: the old skin is gone as well.
    if (!m_parser.Load(folder))
    {
        m_skinLoaded.store(false);
        return false;
    }
    m_skinLoaded.store(true);
    return true;
}

void CAUIManager::UnloadSkin()
{
    KvMutexLock lock(m_lock);
    m_parser.Clear();
    delete m_colouring;
    m_colouring = nullptr;
    m_skinLoaded.store(false);
}

void CAUIManager::FlushImageCaches()
{
    KvMutexLock lock(m_lock);
    m_parser.UnloadImages();
    m_defaultItem->UnloadImage();
}

// --- windows and threads ---------------------------------------------------------------------

int CAUIManager::SkinWindow(unsigned long /*window*/)
{
    // Windows are drawn by the toolkit itself here; nothing to register.
    KvMutexLock lock(m_lock);
    return 0;
}

int CAUIManager::RedrawWindow(unsigned long /*window*/, int /*flags*/)
{
    return 1;
}

int CAUIManager::SetWindowFlag(unsigned long window, bool /*flag*/)
{
    RedrawWindow(window, 0);
    return 1;
}

void CAUIManager::ReleaseWindow(unsigned long /*window*/) {}

void CAUIManager::AttachThread(KvThreadId /*thread*/)
{
    // The lock is taken and given back, so the thread meets a manager that
    // no other thread is loading.
    KvMutexLock lock(m_lock);
}

int CAUIManager::DetachThread(KvThreadId /*thread*/)
{
    KvMutexLock lock(m_lock);
    return 0;
}

// --- items -----------------------------------------------------------------------------------

IKvSkinningItem* CAUIManager::GetItem(const wchar_t* section, const wchar_t* name, bool useDefault)
{
    const KvSkinLookupKey key(section, name);
    return GetItemByName(key.Get(), useDefault);
}

IKvSkinningItem* CAUIManager::GetItemByName(const wchar_t* element, bool useDefault)
{
    if (CMegaSkinItems* item = m_parser.FindItem(element))
        return item;
    return useDefault ? m_defaultItem : nullptr;
}

bool CAUIManager::HasItem(const wchar_t* section, const wchar_t* name)
{
    IKvSkinningItem* item = GetItem(section, name, false);
    return item && item->IsLoaded();
}

// --- values ----------------------------------------------------------------------------------

int CAUIManager::Colour(int value)
{
    if (uint32_t(value) == kTransparentColour || value == -1)
        return value;
    return int(GetColoring()->ColorOne(uint32_t(value), false));
}

bool CAUIManager::FindSkinValue(const wchar_t* element, const wchar_t* key, int& value)
{
    KvString text;
    if (!m_parser.FindValue(element, key, text))
        return false;
    if (KvStringGlobals::CompareNoCase(key ? key : L"", L"Font") == 0)
    {
        // Only a handle of the parser's own table is a font; anything else a
        // skin file wrote there reads as the default font.
        const int handle = int(text.HexToUInt());
        value = m_parser.GetFont(handle) ? handle : KV_SKIN_DEFAULT_FONT;
    }
    else
    {
        value = text.ToInt();
    }
    return true;
}

int CAUIManager::GetValue(const wchar_t* element, const wchar_t* key, int defaultValue, bool frameFallback,
                          bool colourDefault)
{
    const bool colourKey = IsColourKey(key);
    if (colourKey && m_randomColors.load())
    {
        const int red = rand() & 0xFF;
        const int green = rand() & 0xFF;
        const int blue = rand() & 0xFF;
        return red | (green << 8) | (blue << 16);
    }
    int value = 0;
    if (FindSkinValue(element, key, value))
        return colourKey ? Colour(value) : value;
    if (IsTheFontKey(key))
        return KV_SKIN_DEFAULT_FONT;
    if (colourKey && frameFallback && KvStringGlobals::CompareNoCase(element ? element : L"", kFrame) != 0)
        return GetValue(kFrame, key, defaultValue, false, colourDefault);
    return colourKey && colourDefault ? Colour(defaultValue) : defaultValue;
}

KvRect CAUIManager::GetRect(const wchar_t* element, const wchar_t* key, int left, int top, int right, int bottom,
                            bool sideFallback)
{
    KvString text;
    if (m_parser.FindValue(element, key, text))
    {
        int sides[4];
        if (ParseSkinInts(text, sides, 4) == 4)
            return KvRect(sides[0], sides[1], sides[2], sides[3]);
        return KvRect(left, top, right, bottom);
    }
    if (!sideFallback)
        return KvRect(left, top, right, bottom);
    KvString base(key ? key : L"");
    if (base.EndsWith(L"s"))
        base.DeleteFromEnd(1);
    return KvRect(GetValue(element, base + L"Left", left, true, true), GetValue(element, base + L"Top", top, true, true),
                  GetValue(element, base + L"Right", right, true, true),
                  GetValue(element, base + L"Bottom", bottom, true, true));
}

KvPoint CAUIManager::GetPosition(const wchar_t* section, const wchar_t* name, const KvRect& bounds,
                                 const KvSize& size)
{
    const KvString element = name && *name ? JoinSkinKey(section, name) : KvString(section ? section : L"");
    const int alignment = GetValue(element, L"Alignment", -1, true, true);
    const int offsetX = GetValue(element, L"OffsetX", 0, true, true);
    const int offsetY = GetValue(element, L"OffsetY", 0, true, true);
    int64_t x;
    switch (alignment)
    {
    case 1: // centred
        x = int64_t(offsetX) + (int64_t(bounds.left) + bounds.right) / 2 - size.cx / 2;
        break;
    case 2: // right
        x = int64_t(offsetX) + bounds.right - size.cx;
        break;
    default:
        x = int64_t(offsetX) + bounds.left;
        break;
    }
    const int64_t y = int64_t(offsetY) + bounds.top;
    auto clamp = [](int64_t v) { return int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v); };
    return KvPoint(clamp(x), clamp(y));
}

wchar_t* CAUIManager::GetSkinFolder()
{
    return NewSkinTextBlock(m_parser.GetSkinFolder());
}

wchar_t* CAUIManager::GetSkinText1()
{
    return NewSkinTextBlock(m_parser.GetSkinName());
}

wchar_t* CAUIManager::GetSkinText2()
{
    return NewSkinTextBlock(m_parser.GetStyle());
}

IKvFont* CAUIManager::GetFont(int handle)
{
    if (handle == KV_SKIN_DEFAULT_FONT)
    {
        IKvFontManager* fonts = GetFontManager();
        return fonts ? fonts->GetDefaultFont() : nullptr;
    }
    return m_parser.GetFont(handle);
}

// --- colouring and options -------------------------------------------------------------------

CAUIDSP* CAUIManager::GetGlobalColouring()
{
    {
        KvMutexLock lock(m_lock);
        if (m_colouring)
            return m_colouring;
    }
    // Made outside the lock: reading its settings takes the tool library's
    // service lock, which is held while a service (this manager too) is made,
    // so holding ours here would order the two locks both ways.
    CAUIDSP* made = new CAUIDSP(true);
    KvMutexLock lock(m_lock);
    if (m_colouring)
        delete made;
    else
        m_colouring = made;
    return m_colouring;
}

IKvSkinningDSP* CAUIManager::GetColoring()
{
    return GetGlobalColouring();
}

bool CAUIManager::GetOption(const wchar_t* name, bool defaultValue)
{
    const bool* value = name ? m_options.Find(name) : nullptr;
    return value ? *value : defaultValue;
}

void CAUIManager::SetOption(const wchar_t* name, bool value)
{
    if (name)
        m_options.SetAt(name, value);
}
