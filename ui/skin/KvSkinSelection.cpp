/*
 * Finds the skin folder of a view, checks what lies in it and names it for display. GetSkinPath
 * ties the steps together: it reads the stored path, drops it when IsValidSkin refuses it, and can
 * then build the product's default and store that. Value names and default folders come from the
 * product definition through GetProductOptionText, while LoadSkinRoot opens "main.xml" for both
 * validation and display name. Nothing is cached here, so settings and files are read again
 * whenever they are needed.
 */
#include "ui/skin/KvSkinSelection.h"

#include "core/KvStringArray.h"
#include "core/KvTextConvert.h"
#include "settings/CProductInfo.h"
#include "settings/KvOptionsKey.h"
#include "system/KvFileSystem.h"
#include "system/KvSharedTools.h"
#include "ui/skin/KvSkinSupport.h"
#include "web/KvXMLDocument.h"

#include <cmath>

namespace {

const wchar_t* const kSlimSkin = L"skin:\\Slim\\";
const wchar_t* const kSettingsKey = L"Properties";

// Used for both writing and reading the setting, so a path stored without the slash still comes
// back with it. Null counts as empty text.
KvString WithTrailingSlash(const wchar_t* path)
{
    KvString text(path ? path : L"");
    text.EnsureSingleTrailingChar(L'/');
    return text;
}

// The folder's "main.xml" with the view's root element; 0 when it does not
// load or its root differs.
uint32_t LoadSkinRoot(KvXMLDocument& document, int view, const KvString& folder)
{
    const KvString rootName = GetSkinRootName(view);
    if (folder.IsEmpty() || rootName.IsEmpty() || !document.LoadFile(folder + L"main.xml"))
        return 0;
    const uint32_t root = document.GetRootElement();
    // The root name depends on the view, so a skin made for one view does not load for the other.
    if (!root || document.GetTagName(root).CompareNoCase(rootName) != 0)
        return 0;
    document.ResetPosition();
    document.FindElement(nullptr);
    return root;
}

} // namespace

KvString GetProductOptionText(const wchar_t* path, const wchar_t* defaultText)
{
    IProductInfo* info = GetProductInfo(false);
    if (!info)
        return KvString(defaultText);
    wchar_t* block = info->GetOption(path, defaultText, false, false);
    KvString text(block ? block : defaultText);
    // The block is a system string owned by this function, so it is freed once copied;
    // SysFreeString accepts null.
    SysFreeString(block);
    return text;
}

KvString GetSkinValueName(int view)
{
    if (view == KV_SKIN_VIEW_STANDARD)
        return GetProductOptionText(L"/*/General/MegaSkinKey", L"Standard View Skin");
    if (view == KV_SKIN_VIEW_MINI)
        return GetProductOptionText(L"/*/General/MiniSkinKey", L"Mini View Skin");
    // The empty name is what tells SetSkinPath and GetStoredSkinPath that the view has no setting,
    // and they then leave the settings alone.
    return KvString();
}

void SetSkinPath(int view, const wchar_t* path)
{
    const KvString name = GetSkinValueName(view);
    if (name.IsEmpty())
        return;
    KvOptionsKey key(kSettingsKey);
    key.WriteString(name, WithTrailingSlash(path));
}

KvString GetSkinRootName(int view)
{
    if (view == KV_SKIN_VIEW_STANDARD)
        return KvString(L"ZWMS");
    if (view == KV_SKIN_VIEW_MINI)
        return KvString(L"ZWS");
    return KvString();
}

KvString GetSkinsFolder(int view)
{
    if (view != KV_SKIN_VIEW_STANDARD && view != KV_SKIN_VIEW_MINI)
        return KvString();
    KvString folder = KvFileSystem::GetDirectoryInstall();
    folder.AppendPathComponent(L"Skins");
    folder.AppendPathComponent(view == KV_SKIN_VIEW_STANDARD ? L"Standard View" : L"Mini View");
    return folder;
}

KvString GetDefaultSkinPath(int view)
{
    KvString folder = GetSkinsFolder(view);
    if (view == KV_SKIN_VIEW_STANDARD)
    {
        folder += GetProductOptionText(L"/*/General/MegaSkin", L"");
    }
    else if (view == KV_SKIN_VIEW_MINI)
    {
        const KvString mini = GetProductOptionText(L"/*/General/MiniSkin", L"");
        // "Slim", in any letter case, stands for a fixed skin path and not a folder below the
        // skins folder. Returning here also keeps the "/" off its closing backslash.
        if (mini.CompareNoCase(L"Slim") == 0)
            return KvString(kSlimSkin);
        folder += mini;
    }
    folder.EnsureSingleTrailingChar(L'/');
    return folder;
}

KvString GetStoredSkinPath(int view)
{
    const KvString name = GetSkinValueName(view);
    if (name.IsEmpty())
        return KvString();
    KvOptionsKey key(kSettingsKey);
    return WithTrailingSlash(key.ReadString(name, L""));
}

KvString GetSkinPath(int view, bool ignoreSettings, bool useDefault)
{
    KvString path;
    if (!ignoreSettings)
    {
        path = GetStoredSkinPath(view);
        // A mini view path never passes this check, so for that view the result is the default, or
        // empty without useDefault.
        if (!IsValidSkin(view, path))
            path.Empty();
    }
    if (path.IsEmpty() && useDefault)
    {
        path = GetDefaultSkinPath(view);
        // The default is stored and returned without being checked. With ignoreSettings also set,
        // it overwrites a stored path that was never read.
        SetSkinPath(view, path);
    }
    return path;
}

bool IsValidSkin(int view, const wchar_t* path)
{
    // Refuses the other views before any file is opened.
    if (view != KV_SKIN_VIEW_STANDARD)
        return false;
    KvXMLDocument document;
    const uint32_t root = LoadSkinRoot(document, view, WithTrailingSlash(path));
    if (!root)
        return false;
    // The test on this value is a negated "<=", so a NaN, for which every comparison is false,
    // also counts as a wrong version. A version of 3.02 is 0.02 away and is refused.
    const double version = KvString::ParseDouble(document.GetAttribute(root, L"version"));
    // "Within 0.01" includes 2.99 and 3.01, which binary fractions put a hair outside.
    if (!(std::fabs(version - 3.0) <= 0.01 + 1e-9))
        return false;
    const KvString style = document.GetAttribute(root, L"style");
    KvStringArray styles;
    styles.Split(GetProductOptionText(L"/*/General/MegaSkinStyles", L""), L";");
    bool known = false;
    for (int i = 0; i < styles.GetCount() && !known; ++i)
        known = styles[i] == style;
    // The element must be a direct child of the root; one nested deeper does not count.
    return known && FindSkinChildElement(document, root, L"MAINFRAME") != 0;
}

KvString GetSkinDisplayName(int view, const wchar_t* path)
{
    // Compared before the slash is added, because the constant ends in a backslash.
    if (KvString(path ? path : L"") == kSlimSkin)
        return KvString(L"Slim");
    const KvString folder = WithTrailingSlash(path);
    KvXMLDocument document;
    if (const uint32_t root = LoadSkinRoot(document, view, folder))
    {
        const uint32_t skin = FindSkinChildElement(document, root, L"Skin");
        // A file that loads but has no "Skin" element gives an empty name; the folder name is used
        // only when LoadSkinRoot fails.
        return skin ? document.GetAttribute(skin, L"Name") : KvString();
    }
    // "Skins/Mini View/Blue/" is trimmed to "Skins/Mini View/Blue" and gives "Blue". Without any
    // slash left, the whole text is the name.
    KvString last(folder);
    last.TrimRightChar(L'/');
    const int slash = last.ReverseFind(L'/');
    return slash >= 0 ? last.MidFrom(slash + 1) : last;
}
