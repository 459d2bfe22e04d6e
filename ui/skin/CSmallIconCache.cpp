/*
 * Keeps all icons in one strip image plus a map from name to cell, and fills both on first use.
 * Lookups, drawing and AddIcon pass through EnsureLoaded, which reads two descriptions; their
 * entries come back through AddIcon, which picks a cell, has MakeRoom enlarge the strip and
 * stretches the picture in. Cell i starts at x = i * m_iconWidth wherever it is used, so the width
 * must not change while a strip exists.
 */
#include "ui/skin/CSmallIconCache.h"

#include "system/IKvImage.h"
#include "system/KvSharedTools.h"
#include "ui/skin/KvSkinSupport.h"
#include "ui/window/KvWndFunctions.h"
#include "web/KvXMLDocument.h"

CSmallIconCache::CSmallIconCache() {}

CSmallIconCache::~CSmallIconCache()
{
    delete m_strip;
}

void CSmallIconCache::EnsureLoaded()
{
    if (m_loaded)
        return;
    // Set first: the loading adds its icons through AddIcon.
    m_loaded = true;
    Load();
}

void CSmallIconCache::Load()
{
    m_iconWidth = IconSide;
    m_iconHeight = IconSide;
    ScaleValue(m_iconWidth);
    ScaleValue(m_iconHeight);
    // If no picture comes back, AddIcon answers 0 for each entry and no name gets a cell.
    IKvImage* picture = LoadImage(L"image:SmallIcons");
    // With replace off, the first entry of a repeated name wins; in the second description the
    // last one wins, as each overwrites the same cell.
    ReadDescription(GetResourceFilename(L"Images.xml", 1), picture, false);
    ReadDescription(GetResourceFilename(L"Images.xml", 2), picture, true);
    delete picture;
}

void CSmallIconCache::ReadDescription(const KvString& path, IKvImage* picture, bool replace)
{
    KvXMLDocument document;
    if (path.IsEmpty() || !document.LoadFile(path))
        return;
    const uint32_t root = document.GetRootElement();
    if (!root || document.GetTagName(root).CompareNoCase(L"Images") != 0)
        return;
    for (uint32_t entry = document.Node(root).firstChild; entry; entry = document.Node(entry).next)
    {
        AddIcon(document.GetTagName(entry), picture, false, L"", document.GetData(entry).ToInt(), replace);
    }
}

bool CSmallIconCache::MakeRoom(int index)
{
    if (index < m_capacity && m_strip)
        return true;
    // One step of growth is enough, because index is at most m_count and that never exceeds
    // m_capacity. The 64-bit product cannot overflow before it is compared with the limit.
    const int64_t capacity = int64_t(m_capacity) + GrowCells;
    if (index >= capacity || capacity * m_iconWidth > KV_IMAGE_MAX_SIDE)
        return false;
    // Made before the old strip is touched, so a failure leaves the present icons and capacity as
    // they were.
    IKvImage* strip = NewSkinImage(int(capacity * m_iconWidth), m_iconHeight, true);
    if (!strip)
        return false;
    if (m_strip)
    {
        // DrawIcon leaves the strip in blend mode, but the old cells must be carried over
        // unchanged.
        m_strip->SetDrawMode(KV_IMAGE_DRAW_COPY);
        m_strip->CopyTo(strip, 0, 0, nullptr);
        // Pointers handed out earlier by GetIconStrip end here.
        delete m_strip;
    }
    m_strip = strip;
    m_capacity = int(capacity);
    return true;
}

int CSmallIconCache::AddIcon(const wchar_t* name, IKvImage* image, bool clear, const wchar_t* path, int subIndex,
                             bool replace)
{
    // A path takes precedence over an image, and clear over both.
    EnsureLoaded();
    const bool hasPath = path && *path;
    if (!clear && !image && !hasPath)
        return 0;
    KvRect source;
    if (image && !hasPath && !clear)
    {
        if (!image->IsReady() || subIndex < -1)
            return -1;
        if (subIndex >= 0)
        {
            // Square cells of the image's height; the cell must lie inside.
            const int64_t side = image->GetHeight();
            // For an image 64 wide and 16 high, subIndex 3 ends at 64 and fits, while 4 would end
            // at 80 and is refused.
            if ((int64_t(subIndex) + 1) * side > image->GetWidth())
                return -1;
            source = KvRect(int(subIndex * side), 0, int((subIndex + 1) * side), int(side));
        }
        else
        {
            source = image->GetRect();
        }
    }

    const KvString key(name ? name : L"");
    int index = m_count;
    // An icon without a name always takes a new cell, reachable only by the returned index.
    const int* known = key.IsEmpty() ? nullptr : m_names.Find(key);
    if (known)
    {
        if (!replace)
            return -1;
        index = *known;
    }
    if (!MakeRoom(index))
        return -1;
    // Count and name change only once there is room, so no name can point past the strip.
    if (!known)
    {
        ++m_count;
        if (!key.IsEmpty())
            m_names.SetAt(key, index);
    }

    const KvRect cell(index * m_iconWidth, 0, index * m_iconWidth + m_iconWidth, m_iconHeight);
    m_strip->Clear(&cell);
    if (clear)
        return index;
    if (hasPath)
    {
        // A file that does not load still keeps its cell, left empty.
        if (IKvImage* loaded = LoadImageFile(path))
        {
            loaded->StretchTo(m_strip, cell, nullptr);
            delete loaded;
        }
        return index;
    }
    image->StretchTo(m_strip, cell, &source);
    return index;
}

IKvImage* CSmallIconCache::GetIconStrip()
{
    EnsureLoaded();
    return m_strip;
}

int CSmallIconCache::GetIconIndex(const wchar_t* name)
{
    EnsureLoaded();
    const int* index = name ? m_names.Find(name) : nullptr;
    return index ? *index : -1;
}

bool CSmallIconCache::DrawIcon(int index, IKvImage* context, const KvRect& rect, int alpha)
{
    EnsureLoaded();
    if (!context || rect.IsEmpty() || !m_strip || index < 0 || index >= m_count)
        return false;
    const KvRect cell(index * m_iconWidth, 0, index * m_iconWidth + m_iconWidth, m_iconHeight);
    m_strip->SetDrawMode(KV_IMAGE_DRAW_BLEND);
    m_strip->SetOpacity(alpha);
    m_strip->StretchTo(context, rect, &cell);
    // Opacity belongs to the shared strip, so it is set back for later users of it.
    m_strip->SetOpacity(255);
    return true;
}

void CSmallIconCache::ReloadIcons()
{
    // Icons added by callers are dropped too, and indices obtained earlier may no longer fit.
    m_names.RemoveAll();
    delete m_strip;
    m_strip = nullptr;
    m_count = 0;
    m_capacity = 0;
    m_loaded = true;
    Load();
}
