// The font service over Pango: one private font map and context at 96 dots
// an inch with hinting off, the default face DejaVu Sans at a fixed 12
// pixels, scaled fonts, fonts from a KvFontRecord, text measuring. Pango
// objects are shared, so every call holds the service's lock.
#pragma once

#include "platform/image/KvTextRuns.h"
#include "system/IKvImage.h"

#include <cairo.h>
#include <pango/pango.h>

#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

namespace kvimage {

class KvFontManager;

class CKvFont : public IKvFont
{
public:
    // Takes the description; the record is what GetRecord answers.
    CKvFont(KvFontManager& manager, PangoFontDescription* description, const KvFontRecord& record);
    ~CKvFont() override;

    int GetAverageCharWidth() override;
    int GetLineHeight() override;
    int GetFamilyName(wchar_t* buffer, int size) override;
    bool GetRecord(KvFontRecord* record) override;

    const PangoFontDescription* Description() const { return m_description; }

private:
    CKvFont(const CKvFont&) = delete;
    CKvFont& operator=(const CKvFont&) = delete;

    KvFontManager& m_manager;
    PangoFontDescription* m_description;
    KvFontRecord m_record;
};

class KvFontManager : public IKvFontManager
{
public:
    // The default face and its size in pixels.
    static constexpr const char* kDefaultFamily = "DejaVu Sans";
    static constexpr int kDefaultPixelSize = 12;

    KvFontManager();
    ~KvFontManager();

    IKvFont* GetDefaultFont() override;
    IKvFont* GetScaledFont(int sizePercent, int weightPercent, bool italic) override;
    KvSize MeasureText(const wchar_t* text, IKvFont* font, int flags, int maxWidth) override;
    IKvFont* CreateFontFromRecord(const KvFontRecord* record) override;

    // Used by the fonts, under Lock().
    std::mutex& Lock() { return m_lock; }
    PangoContext* Context() const { return m_context; }
    // The laid-out size in whole pixels (rounded up), lock held.
    KvSize MeasureLocked(const char* utf8, const PangoFontDescription* description, bool singleLine,
                         int maxWidth);

    // Draws text into surface as IKvImage::DrawText describes: clip is the
    // image's clip rectangle, rgb an image colour 0x00RRGGBB, opacity 0 to
    // 255; *rect becomes the bounds of the laid-out text.
    void DrawText(cairo_surface_t* surface, const KvRect& clip, const wchar_t* text, KvRect* rect, uint32_t rgb,
                  int opacity, IKvFont* font, int flags);

private:
    // The default font's record for a description: its size in points,
    // weight, slant and family.
    static KvFontRecord RecordOf(const PangoFontDescription* description);

    KvFontManager(const KvFontManager&) = delete;
    KvFontManager& operator=(const KvFontManager&) = delete;

    const PangoFontDescription* DescriptionOf(IKvFont* font) const;
    // A new layout of the text (owned by the caller), lock held: wrapped
    // within maxWidth unless single line, the colour runs and the underline
    // set, lines aligned by alignment within maxWidth.
    // A single line cut with an ellipsis at ellipsisWidth pixels when that
    // is above 0. Every setting of the layout is made here: a layout handed
    // out may be the kept one, and is not changed by its caller.
    PangoLayout* NewLayoutLocked(const TextWithRuns& text, const PangoFontDescription* description,
                                 bool singleLine, int maxWidth, bool underline, PangoAlignment alignment,
                                 int ellipsisWidth = 0);

    // Laid-out texts without colour runs, kept for the next paint of the
    // same text: a layout's shaping is most of a text draw, and controls
    // draw the same captions at every paint. The least recently used go
    // beyond kLayoutCacheSize.
    static constexpr size_t kLayoutCacheSize = 256;
    struct CachedLayout
    {
        PangoFontDescription* description = nullptr; // a copy
        PangoLayout* layout = nullptr;               // one reference held
        std::list<std::string>::iterator use;
    };
    void DropCachedLayouts();

    std::mutex m_lock;
    std::unordered_map<std::string, CachedLayout> m_layouts;
    std::list<std::string> m_layoutUse; // keys, most recent first
    PangoFontMap* m_fontMap = nullptr;
    PangoContext* m_context = nullptr;
    CKvFont* m_defaultFont = nullptr;
};

} // namespace kvimage
