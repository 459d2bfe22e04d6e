// One drawable element of a skin: a picture of N cells (states) side by side,
// cut by a margin layout or a cell grid, recoloured, and drawn at a ratio.
// The picture is loaded on first use; renderings of a cell at a size are kept
// in a small timed cache so that repeated draws are one copy. Every operation
// runs under the skin manager's lock, so any thread may draw while the UI
// thread loads the skin again.
#pragma once

#include "core/KvArray.h"
#include "core/KvMap.h"
#include "core/KvString.h"
#include "core/KvThread.h"
#include "system/IKvSkinning.h"

class CAUIManager;

class CMegaSkinItems : public IKvSkinningItem
{
public:
    // One rendering of a cell at a size.
    struct CDrawCacheItem
    {
        int cell = 0;
        int width = 0;
        int height = 0;
        IKvImage* image = nullptr; // owned
        double lastUse = 0;        // monotonic milliseconds
        ~CDrawCacheItem() { delete image; }
    };

    enum
    {
        MaxDrawSide = 8192,   // wider or taller rectangles draw nothing
        MaxCacheEntries = 10, // renderings kept per item
    };
    // A rendering not used for this long goes at the next lookup.
    static constexpr double CacheIdleMs = 60000.0;

    // manager: not owned; its lock guards loading and the cache.
    explicit CMegaSkinItems(CAUIManager* manager);
    // For an item set up before its manager is shared: its set-up then takes
    // no lock of the manager.
    void AttachToManager(CAUIManager* manager) { m_manager = manager; }
    ~CMegaSkinItems() override;

    bool DrawNative(const KvNativeTarget& target, const KvRect& rect, int cell) override;
    bool DrawNativeAt(const KvNativeTarget& target, int x, int y, int cell) override;
    bool Draw(IKvImage* target, const KvRect& rect, int cell) override;
    bool DrawAt(IKvImage* target, int x, int y, int cell) override;
    IKvImage* GetImage() override;
    KvSize GetSize() override;
    KvSize GetScaledSize() override;
    int GetNumberImages() override;
    double GetScale() override;
    bool IsLoaded() override;
    bool HasAlpha() override;
    KvPoint GetPosition(int left, int top, int right, int bottom) override;
    wchar_t* GetProperty(const wchar_t* name) override;

    // Reset, then every setting of the entry. bitmap is the picture's path
    // (empty: none); cellCount below 1 counts as 1, a scale not above 0 as 1.
    void Set(const KvString& bitmap, int cellCount, double scale, uint32_t transparentColour, const KvString& columns,
             const KvString& rows, const KvString& cells, const KvString& margins, int drawMode,
             const KvString& colouring);
    // Drops the picture and cache, flags, texts, properties, draw mode and
    // cell size; the name, cell count, scale and colour stay.
    void Reset();
    void SetName(const KvString& name) { m_name = name; }
    const KvString& GetName() const { return m_name; }
    void SetProperty(const wchar_t* name, const wchar_t* value);
    // Drops a loaded picture and its cache; the next use loads it again. An
    // item whose load failed stays failed.
    void UnloadImage();

    // What the entry set (for the thread that loads the skin).
    const KvString& GetBitmapPath() const { return m_bitmap; }
    uint32_t GetTransparentColour() const { return m_transparentColour; }
    int GetDrawMode() const { return m_drawMode; }
    int GetCacheCount() const { return m_cache.GetCount(); }

private:
    CMegaSkinItems(const CMegaSkinItems&) = delete;
    CMegaSkinItems& operator=(const CMegaSkinItems&) = delete;

    // The manager's lock (none without a manager).
    KvMutex* ManagerLock() const;
    // Runs once until Reset or UnloadImage; under the manager's lock.
    void Load();
    void SetUpLayout();
    void DropImage();
    // Nothing to draw for the rectangle and cell (checks and loads).
    bool CanDraw(const KvRect& rect, int cell);
    // The ratio pictures are drawn at: scaled down for smaller displays, never up.
    double GetDrawRatio() const;
    // The cache entry of the cell at the size, rendered when missing; null
    // when it cannot be made. Under the manager's lock.
    CDrawCacheItem* FindInCache(int cell, int width, int height);

    CAUIManager* m_manager;
    IKvImage* m_image = nullptr; // owned
    bool m_loaded = false;
    bool m_loadAttempted = false;
    bool m_hasAlpha = false;
    uint32_t m_transparentColour = KV_IMAGE_DEFAULT_TRANSPARENCY;
    int m_cellCount = 1;
    double m_scale = 1.0;
    KvString m_bitmap;
    KvString m_name;
    KvString m_margins;
    KvString m_columns;
    KvString m_rows;
    KvString m_cells;
    KvString m_colouring;
    int m_drawMode = 0;
    int m_cellWidth = 0;
    int m_cellHeight = 0;
    KvNoCaseStringMap<KvString> m_properties;
    KvOwnedPtrArray<CDrawCacheItem> m_cache;
};
