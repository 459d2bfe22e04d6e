// The small icons: 16 x 16 pictures (times the UI scale) addressed by name,
// side by side in one strip image, one cell each, so that drawing an icon is
// one partial copy. The names and cells come from "Images.xml" of the
// default resources (root "Images", each child's tag a name and its text a
// cell of the art picture "SmallIcons"), then of the custom resources, whose
// entries replace known icons in their cells.
#pragma once

#include "core/KvMap.h"
#include "core/KvRect.h"
#include "core/KvString.h"

class IKvImage;

class CSmallIconCache
{
public:
    enum
    {
        IconSide = 16,   // before scaling
        GrowCells = 16,  // the strip grows by this many cells
    };

    CSmallIconCache();
    ~CSmallIconCache();

    // The strip (owned by the cache), loading the icons on first use; null
    // when no image could be made.
    IKvImage* GetIconStrip();
    int GetIconIndex(const wchar_t* name);
    // One icon from a whole image (subIndex -1), from cell subIndex of an
    // image whose cells are squares of its height, from a picture file, or
    // (clear) an empty cell. A known name keeps its cell with replace and is
    // refused (-1) without. Nothing to add answers 0; a subIndex whose cell
    // lies outside the image is refused.
    int AddIcon(const wchar_t* name, IKvImage* image, bool clear, const wchar_t* path, int subIndex, bool replace);
    // Cell index stretched over rect of context at the opacity; false for no
    // context, an empty rect or an index that is not a cell.
    bool DrawIcon(int index, IKvImage* context, const KvRect& rect, int alpha);
    // Forgets every icon and loads them again (a skin change).
    void ReloadIcons();
    KvSize GetIconSize()
    {
        EnsureLoaded();
        return KvSize(m_iconWidth, m_iconHeight);
    }
    int GetCount() const { return m_count; }
    // Cells the strip has room for.
    int GetCapacity() const { return m_capacity; }

private:
    CSmallIconCache(const CSmallIconCache&) = delete;
    CSmallIconCache& operator=(const CSmallIconCache&) = delete;

    void EnsureLoaded();
    void Load();
    // Adds the entries of one "Images.xml" over the cells of the picture.
    void ReadDescription(const KvString& path, IKvImage* picture, bool replace);
    // Room for cell index; false when the strip cannot grow.
    bool MakeRoom(int index);

    IKvImage* m_strip = nullptr; // owned
    int m_iconWidth = IconSide;
    int m_iconHeight = IconSide;
    KvNoCaseStringMap<int> m_names;
    int m_count = 0;
    int m_capacity = 0;
    bool m_loaded = false;
};
