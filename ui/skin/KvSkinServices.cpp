/*
 * Registers the functions that make and destroy the skin manager and the small-icon service, along
 * with the lookups through which colours and control sizes follow the skin. Registration only
 * stores function pointers; the services are made later, when the tool library calls them. The
 * size lookups and thread calls ask GetSkinning(false) and accept null, so they can run before a
 * skin manager exists.
 */
#include "ui/skin/KvSkinServices.h"

#include "app/CKvToolsApp.h"
#include "settings/CProductInfo.h"
#include "system/IKvSkinning.h"
#include "system/KvSharedTools.h"
#include "ui/skin/CAUIManager.h"
#include "ui/skin/KvSmallIconHelper.h"
#include "ui/window/KvControlMetrics.h"

namespace {

void* CreateSkinManager()
{
    // The pointer travels as void*, so it must first become the exact type that DestroySkinManager
    // casts back to. Without this cast, a base class at a non-zero offset would give a wrong
    // address there.
    return static_cast<IKvSkinning*>(new CAUIManager());
}

void DestroySkinManager(void* service)
{
    delete static_cast<IKvSkinning*>(service);
}

void* CreateSmallIcons()
{
    return new KvSmallIconHelper();
}

void DestroySmallIcons(void* service)
{
    delete static_cast<KvSmallIconHelper*>(service);
}

bool IsSkinReady(IKvSkinning* skin)
{
    return skin && skin->IsSkinLoaded();
}

int GetSkinColour(IKvSkinning* skin, const wchar_t* element, const wchar_t* name, int defaultColor,
                  bool frameFallback)
{
    // Without a skin manager the caller's default colour stands.
    return skin ? skin->GetValue(element, name, defaultColor, frameFallback, false) : defaultColor;
}

// The size of one cell of a loaded item (the skin's default item standing
// in for a missing one when useDefault is set); false without one.
bool GetLoadedItemSize(const wchar_t* section, const wchar_t* name, KvSize* size, bool useDefault = false)
{
    IKvSkinning* skin = GetSkinning(false);
    IKvSkinningItem* item = skin ? skin->GetItem(section, name, useDefault) : nullptr;
    // On failure size is left untouched, so callers must look at the result before using it.
    if (!item || !item->IsLoaded())
        return false;
    *size = item->GetSize();
    return true;
}

bool SkinElementSize(const wchar_t* section, const wchar_t* element, KvSize* size)
{
    // The layout asks for element "Frame" of section "Window": the item
    // Frame::Window, or the skin's default item.
    return GetLoadedItemSize(element, section, size, true);
}

bool SkinGroupboxBorders(KvRect* borders)
{
    // False means there is no skin manager. With one the answer is true even if border items are
    // missing: no default item stands in, and that side stays 0.
    if (!GetSkinning(false))
        return false;
    KvSize left, top, right, bottom;
    *borders = KvRect();
    // Side borders count by width and the top and bottom by height: a left item of 4 x 20 gives 4.
    if (GetLoadedItemSize(L"Groupbox", L"LeftBorder", &left))
        borders->left = left.cx;
    if (GetLoadedItemSize(L"Groupbox", L"TopBorder", &top))
        borders->top = top.cy;
    if (GetLoadedItemSize(L"Groupbox", L"RightBorder", &right))
        borders->right = right.cx;
    if (GetLoadedItemSize(L"Groupbox", L"BottomBorder", &bottom))
        borders->bottom = bottom.cy;
    return true;
}

} // namespace

void KvInstallSkinControlHooks()
{
    KvControlSkinHooks hooks;
    hooks.getElementSize = &SkinElementSize;
    hooks.getGroupboxBorders = &SkinGroupboxBorders;
    KvSetControlSkinHooks(hooks);
}

void KvInstallSkinServices()
{
    // Starts from the current factories so that the entries not set here are kept.
    KvToolsFactories factories = KvGetToolsFactories();
    factories.skinManager = {&CreateSkinManager, &DestroySkinManager};
    factories.smallIcons = {&CreateSmallIcons, &DestroySmallIcons};
    KvSetToolsFactories(factories);

    // The empty braces leave any hook not set below null.
    KvProductSkinHooks colours = {};
    colours.isReady = &IsSkinReady;
    colours.getColor = &GetSkinColour;
    KvSetProductSkinHooks(colours);

    KvInstallSkinControlHooks();
}

void AttachSkinningThread()
{
    // Registers the thread that makes the call, so attaching and detaching must both run on the
    // thread concerned.
    if (IKvSkinning* skin = GetSkinning(false))
        skin->AttachThread(GetCurrentThreadId());
}

void DetachSkinningThread()
{
    if (IKvSkinning* skin = GetSkinning(false))
        skin->DetachThread(GetCurrentThreadId());
}
