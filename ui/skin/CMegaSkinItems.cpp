/*
 * Turns one skin entry into pixels: Set stores the settings, the first use loads and recolours the
 * picture, and a draw puts one cell of it into a rectangle. Draw passes through CanDraw, which
 * loads, and FindInCache, which supplies the cell rendered at the exact size, and then copies that
 * rendering to the target. DrawNative renders into a temporary buffer and leaves the cache alone.
 * The manager's lock has to be recursive, since methods holding it call others that take it again.
 */
#include "ui/skin/CMegaSkinItems.h"

#include "runtime/KvClock.h"
#include "system/KvSharedTools.h"
#include "ui/skin/CAUIDSP.h"
#include "ui/skin/CAUIManager.h"
#include "ui/skin/KvSkinSupport.h"
#include "ui/window/KvWndFunctions.h"

#include <cstdlib>

namespace {

// A test-mode colour: three rand() values as red, green and blue.
uint32_t RandomSkinColour()
{
    const uint32_t red = uint32_t(rand()) & 0xFF;
    const uint32_t green = uint32_t(rand()) & 0xFF;
    const uint32_t blue = uint32_t(rand()) & 0xFF;
    // Red sits in the lowest byte: red 1, green 2 and blue 3 give 0x030201.
    return red | (green << 8) | (blue << 16);
}

// A rectangle a draw may fill: not empty, at most 8192 pixels a side.
bool IsDrawableRect(const KvRect& rect)
{
    // The sides are computed in 64 bits because extreme edges overflow an int: from -2000000000 to
    // 2000000000 is 4000000000. A side of exactly 8192 still passes.
    return !rect.IsEmpty() && int64_t(rect.right) - rect.left <= CMegaSkinItems::MaxDrawSide &&
           int64_t(rect.bottom) - rect.top <= CMegaSkinItems::MaxDrawSide;
}

} // namespace

CMegaSkinItems::CMegaSkinItems(CAUIManager* manager) : m_manager(manager) {}

CMegaSkinItems::~CMegaSkinItems()
{
    DropImage();
}

KvMutex* CMegaSkinItems::ManagerLock() const
{
    // With a null mutex nothing is locked, which lets an item be filled in before AttachToManager.
    return m_manager ? &m_manager->GetLock() : nullptr;
}

void CMegaSkinItems::Set(const KvString& bitmap, int cellCount, double scale, uint32_t transparentColour,
                         const KvString& columns, const KvString& rows, const KvString& cells,
                         const KvString& margins, int drawMode, const KvString& colouring)
{
    KvMutexLock lock(ManagerLock());
    // Reset also clears the properties, so SetProperty has to be called after Set, not before.
    Reset();
    m_bitmap = bitmap;
    m_cellCount = cellCount < 1 ? 1 : cellCount;
    m_scale = scale > 0 ? scale : 1.0;
    m_transparentColour = transparentColour;
    m_columns = columns;
    m_rows = rows;
    m_cells = cells;
    m_margins = margins;
    m_drawMode = drawMode;
    m_colouring = colouring;
}

void CMegaSkinItems::Reset()
{
    KvMutexLock lock(ManagerLock());
    DropImage();
    // Clearing m_loadAttempted is what gives an item whose load failed another try.
    m_loaded = m_loadAttempted = m_hasAlpha = false;
    m_bitmap.Empty();
    m_margins.Empty();
    m_columns.Empty();
    m_rows.Empty();
    m_cells.Empty();
    m_colouring.Empty();
    m_properties.RemoveAll();
    m_drawMode = 0;
    m_cellWidth = m_cellHeight = 0;
}

void CMegaSkinItems::SetProperty(const wchar_t* name, const wchar_t* value)
{
    if (name && *name)
        m_properties.SetAt(name, KvString(value ? value : L""));
}

void CMegaSkinItems::DropImage()
{
    // The renderings go together with their picture; any left behind would still be drawn after
    // another picture is loaded.
    m_cache.RemoveAll();
    delete m_image;
    m_image = nullptr;
}

void CMegaSkinItems::UnloadImage()
{
    KvMutexLock lock(ManagerLock());
    if (!m_loaded)
        return;
    DropImage();
    m_loaded = m_loadAttempted = false;
}

void CMegaSkinItems::Load()
{
    KvMutexLock lock(ManagerLock());
    if (m_loadAttempted)
        return;
    // Marked before the attempt, so a missing or unreadable file is tried once and not again on
    // every draw.
    m_loadAttempted = true;
    if (!m_bitmap.IsEmpty())
    {
        DropImage();
        m_image = CreateImage();
    }
    if (!m_image)
        return;
    if (!m_image->LoadFile(m_bitmap, m_transparentColour))
    {
        DropImage();
        return;
    }
    // The division drops the remainder: a picture 100 pixels wide with 3 cells has cells of 33,
    // and the last column belongs to none.
    m_cellWidth = m_image->GetWidth() / m_cellCount;
    m_cellHeight = m_image->GetHeight();
    SetUpLayout();
    if (m_manager)
    {
        // The entry's own colouring works on the picture first and the global one on its result;
        // the reverse order could give other colours.
        if (IKvSkinningDSP* named = m_manager->GetParser().FindColouring(m_colouring))
            named->ApplyToImage(m_image);
        m_manager->GetColoring()->ApplyToImage(m_image);
    }
    m_image->Finish(KV_IMAGE_FINISH_ALPHA);
    // Read after both colourings and Finish, so it describes the picture as it will be drawn.
    m_hasAlpha = m_image->HasAlpha();
    m_loaded = true;
}

void CMegaSkinItems::SetUpLayout()
{
    bool laidOut = false;
    if (!m_columns.IsEmpty() || !m_rows.IsEmpty())
    {
        // Either grid text is enough to choose the grid; the margins and the draw mode are then
        // not used.
        laidOut = m_image->SetCellGrid(m_cellWidth, m_cellHeight, m_columns, m_rows, m_cells);
    }
    else
    {
        int margins[4];
        ParseSkinInts(m_margins, margins, 4);
        laidOut = m_image->SetMargins(m_cellWidth, m_cellHeight, margins[0], margins[1], margins[2], margins[3],
                                      m_drawMode);
    }
    // A layout the picture cannot take still cuts the cells: each one
    // stretches whole.
    if (!laidOut)
        m_image->SetMargins(m_cellWidth, m_cellHeight, 0, 0, 0, 0, 0);
}

IKvImage* CMegaSkinItems::GetImage()
{
    KvMutexLock lock(ManagerLock());
    Load();
    // The picture stays the item's own: Reset, UnloadImage and the destructor delete it, and the
    // lock no longer protects the pointer once this returns.
    return m_loaded ? m_image : nullptr;
}

bool CMegaSkinItems::IsLoaded()
{
    KvMutexLock lock(ManagerLock());
    Load();
    return m_loaded;
}

KvSize CMegaSkinItems::GetSize()
{
    KvMutexLock lock(ManagerLock());
    Load();
    return m_loaded ? KvSize(m_cellWidth, m_cellHeight) : KvSize(0, 0);
}

KvSize CMegaSkinItems::GetScaledSize()
{
    KvMutexLock lock(ManagerLock());
    const KvSize size = GetSize();
    // A cell 30 wide from a skin entry of scale 1.5 is 20 wide at a display scale of 1 and 40 at
    // 2.
    const double factor = GetSkinUIScale() / m_scale;
    return KvSize(RoundSkinValue(size.cx * factor), RoundSkinValue(size.cy * factor));
}

double CMegaSkinItems::GetDrawRatio() const
{
    const double scale = GetSkinUIScale();
    // An entry of scale 2 on a display of scale 1 gives 0.5. The other way round gives 1.0,
    // although GetScaledSize then doubles the size.
    return m_scale > scale ? scale / m_scale : 1.0;
}

int CMegaSkinItems::GetNumberImages()
{
    KvMutexLock lock(ManagerLock());
    return m_cellCount;
}

double CMegaSkinItems::GetScale()
{
    KvMutexLock lock(ManagerLock());
    return m_scale;
}

bool CMegaSkinItems::HasAlpha()
{
    KvMutexLock lock(ManagerLock());
    // Answers from the last load and starts none, so it is false before the first one; UnloadImage
    // leaves the value as it was.
    return m_hasAlpha;
}

KvPoint CMegaSkinItems::GetPosition(int left, int top, int right, int bottom)
{
    const double scale = GetSkinUIScale();
    // The manager works in unscaled skin units, so the bounds are divided first, 100 becoming 50
    // at scale 2, and the resulting point is scaled afterwards.
    const KvRect bounds(RoundSkinValue(left / scale), RoundSkinValue(top / scale), RoundSkinValue(right / scale),
                        RoundSkinValue(bottom / scale));
    KvPoint point;
    if (m_manager)
        point = m_manager->GetPosition(m_name, nullptr, bounds, GetSize());
    ScaleValue(point.x);
    ScaleValue(point.y);
    return point;
}

wchar_t* CMegaSkinItems::GetProperty(const wchar_t* name)
{
    const KvString* value = name ? m_properties.Find(name) : nullptr;
    return NewSkinTextBlock(value ? *value : KvString());
}

bool CMegaSkinItems::CanDraw(const KvRect& rect, int cell)
{
    // Tested before Load, so a rectangle that is refused does not cause a file to be read.
    if (!IsDrawableRect(rect))
        return false;
    Load();
    return m_loaded && cell >= 0 && cell < m_cellCount;
}

bool CMegaSkinItems::Draw(IKvImage* target, const KvRect& rect, int cell)
{
    if (!target || !IsDrawableRect(rect))
        return false;
    // Test mode comes before loading and the cell check, so even an item without a usable picture
    // shows where it would be drawn.
    if (m_manager && m_manager->GetRandomColors())
    {
        target->FillRect(rect, RandomSkinColour(), 255);
        return true;
    }
    // Any thread may draw while another loads or flushes the skin.
    KvMutexLock lock(ManagerLock());
    if (!CanDraw(rect, cell))
        return false;
    // The entry belongs to the cache and may be deleted by the next lookup or unload, so it is
    // copied while the lock is held.
    CDrawCacheItem* entry = FindInCache(cell, rect.Width(), rect.Height());
    return entry && entry->image->CopyTo(target, rect.left, rect.top, nullptr);
}

bool CMegaSkinItems::DrawAt(IKvImage* target, int x, int y, int cell)
{
    // This loads the picture; after a failed load the size is 0 by 0, and Draw refuses the empty
    // rectangle.
    const KvSize size = GetScaledSize();
    return Draw(target, KvRect(x, y, x + size.cx, y + size.cy), cell);
}

bool CMegaSkinItems::DrawNative(const KvNativeTarget& target, const KvRect& rect, int cell)
{
    if (!target.display || (m_manager && m_manager->GetRandomColors()))
        return false;
    KvMutexLock lock(ManagerLock());
    if (!CanDraw(rect, cell))
        return false;
    IKvImage* buffer = NewSkinImage(rect.Width(), rect.Height(), false, &target);
    if (!buffer)
        return false;
    // The cell is rendered at the buffer's origin and moved to its place by PaintTo, which is
    // skipped when rendering fails.
    const bool drawn =
        m_image->DrawCell(buffer, KvRect(0, 0, rect.Width(), rect.Height()), cell, GetDrawRatio()) &&
        buffer->PaintTo(target.display, target.drawable, target.gc, rect.left, rect.top, nullptr);
    delete buffer;
    return drawn;
}

bool CMegaSkinItems::DrawNativeAt(const KvNativeTarget& target, int x, int y, int cell)
{
    const KvSize size = GetScaledSize();
    return DrawNative(target, KvRect(x, y, x + size.cx, y + size.cy), cell);
}

CMegaSkinItems::CDrawCacheItem* CMegaSkinItems::FindInCache(int cell, int width, int height)
{
    const double now = KvGetClock()->GetMonotonicMs();
    CDrawCacheItem* found = nullptr;
    // The walk goes on after a hit so that each lookup also clears out idle entries; going
    // backwards keeps the remaining indexes valid.
    for (int i = m_cache.GetCount() - 1; i >= 0; --i)
    {
        CDrawCacheItem* entry = m_cache[i];
        // The match is tested before the age, so an entry idle for 70 seconds is revived when
        // asked for, while others idle that long are dropped.
        if (!found && entry->cell == cell && entry->width == width && entry->height == height)
        {
            entry->lastUse = now;
            found = entry;
        }
        else if (now - entry->lastUse > CacheIdleMs)
        {
            m_cache.RemoveAt(i);
        }
    }
    if (found || !m_image)
        return found;

    IKvImage* rendering = NewSkinImage(width, height, true);
    if (!rendering)
        return nullptr;
    // A failed rendering is not cached, so the next draw tries again.
    if (!m_image->DrawCell(rendering, KvRect(0, 0, width, height), cell, GetDrawRatio()))
    {
        delete rendering;
        return nullptr;
    }
    CDrawCacheItem* entry = new CDrawCacheItem();
    entry->cell = cell;
    entry->width = width;
    entry->height = height;
    entry->image = rendering;
    entry->lastUse = now;
    m_cache.Add(entry);
    // Entries stand in the order they were rendered, not used: the eleventh pushes out the first
    // made, even if that was drawn a moment ago. The new one is last and stays valid for the
    // return.
    while (m_cache.GetCount() > MaxCacheEntries)
        m_cache.RemoveAt(0);
    return entry;
}
