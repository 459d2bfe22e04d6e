// The small-icon service of the tool library (GetSmallIconHelper) and the
// loaders of the skin's named icon sets and system icons.
#pragma once

#include "core/KvRect.h"

class CSmallIconCache;
class IKvImage;

// The slot order is a binary contract between deliverables.
class IKvSmallIconHelper
{
public:
    virtual ~IKvSmallIconHelper() {}                                                     // 0, 1
    // Cell index stretched over (left, top, right, bottom) of context at the
    // opacity (0 to 255); false for no context, an empty rectangle or an
    // index that is not an icon.
    virtual bool DrawIcon(int index, IKvImage* context, int left, int top, int right, int bottom,
                          int alpha) = 0;                                                // 2
    // The strip of every icon (owned by the service).
    virtual IKvImage* GetIconStrip() = 0;                                                // 3
    // The cell of a name; -1 when unknown.
    virtual int GetIconIndex(const wchar_t* name) = 0;                                   // 4
    // Adds or replaces one icon (see CSmallIconCache::AddIcon); its cell, -1
    // when refused.
    virtual int AddIcon(const wchar_t* name, IKvImage* image, bool clear, const wchar_t* path, int subIndex,
                        bool replace) = 0;                                               // 5
    virtual void ReloadIcons() = 0;                                                      // 6

protected:
    IKvSmallIconHelper() = default;
};

class KvSmallIconHelper : public IKvSmallIconHelper
{
public:
    KvSmallIconHelper();
    ~KvSmallIconHelper() override;

    bool DrawIcon(int index, IKvImage* context, int left, int top, int right, int bottom, int alpha) override;
    IKvImage* GetIconStrip() override;
    int GetIconIndex(const wchar_t* name) override;
    int AddIcon(const wchar_t* name, IKvImage* image, bool clear, const wchar_t* path, int subIndex,
                bool replace) override;
    void ReloadIcons() override;

    // The cache, made on first use.
    CSmallIconCache& GetCache();

private:
    KvSmallIconHelper(const KvSmallIconHelper&) = delete;
    KvSmallIconHelper& operator=(const KvSmallIconHelper&) = delete;

    CSmallIconCache* m_cache = nullptr; // owned
};

// Named icon sets of the skin art, cut to their cell size.
enum
{
    KV_ICON_SET_SMALL_ICONS = 0,
    KV_ICON_SET_SMALL_ICONS_INACTIVE = 1,
    KV_ICON_SET_OPTIONS_TREE = 11,
    KV_ICON_SET_SYSTEM_ICONS = 22,
};

// A new image of icon set id (owned by the caller), or null for an unknown
// id or art that is not there. cellSize receives the set's cell size when it
// has one; otherwise it keeps what the caller put there.
IKvImage* LoadIconSet(int id, KvSize* cellSize);
// A new 48 x 48 image of system icon index (0 information, 1 warning,
// 2 error, 3 question); null for any other index or missing art.
IKvImage* GetSystemIcon(int index);
