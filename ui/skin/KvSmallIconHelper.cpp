/*
 * Serves the small-icon interface by handing each call to one icon cache, which is built when a
 * call first needs it.
 */
#include "ui/skin/KvSmallIconHelper.h"

#include "ui/skin/CSmallIconCache.h"

KvSmallIconHelper::KvSmallIconHelper() {}

KvSmallIconHelper::~KvSmallIconHelper()
{
    // Still null when no call ever needed the cache; deleting null does nothing.
    delete m_cache;
}

CSmallIconCache& KvSmallIconHelper::GetCache()
{
    // The forwarding methods all come through here, so even a name lookup builds the cache.
    if (!m_cache)
        m_cache = new CSmallIconCache();
    return *m_cache;
}

bool KvSmallIconHelper::DrawIcon(int index, IKvImage* context, int left, int top, int right, int bottom, int alpha)
{
    return GetCache().DrawIcon(index, context, KvRect(left, top, right, bottom), alpha);
}

IKvImage* KvSmallIconHelper::GetIconStrip()
{
    return GetCache().GetIconStrip();
}

int KvSmallIconHelper::GetIconIndex(const wchar_t* name)
{
    return GetCache().GetIconIndex(name);
}

int KvSmallIconHelper::AddIcon(const wchar_t* name, IKvImage* image, bool clear, const wchar_t* path, int subIndex,
                               bool replace)
{
    return GetCache().AddIcon(name, image, clear, path, subIndex, replace);
}

void KvSmallIconHelper::ReloadIcons()
{
    GetCache().ReloadIcons();
}
