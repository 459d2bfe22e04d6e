/*
 * Turns font requests into Pango descriptions, and lays out, measures and paints text on cairo
 * surfaces. Fonts are thin handles: each owns a description and its record, and borrows the
 * manager's Pango context for measuring, so the manager must outlive their use. Measuring and
 * drawing both go through one layout builder, which keeps recently used layouts in a cache. One
 * mutex covers the context and that cache; functions ending in Locked expect the caller to hold it
 * and must not take it again.
 */
#include "platform/image/KvFontManager.h"

#include "platform/image/KvPixels.h"
#include "system/KvSysUtf8.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace kvimage {

namespace {

// The caller owns the result. It sets family, size, weight and style, so the callers below need
// only override what differs; handing it to a CKvFont passes the ownership on.
PangoFontDescription* DefaultDescription()
{
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, KvFontManager::kDefaultFamily);
    pango_font_description_set_absolute_size(description, KvFontManager::kDefaultPixelSize * PANGO_SCALE);
    pango_font_description_set_weight(description, PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(description, PANGO_STYLE_NORMAL);
    return description;
}

// Rounds up so that a partly covered pixel still counts: with 1024 units to a pixel, 1025 gives 2,
// 1024 gives 1 and 0 gives 0. It holds for values from zero up, so callers with a negative offset
// negate it first.
int PixelsUp(int pangoUnits)
{
    return (pangoUnits + PANGO_SCALE - 1) / PANGO_SCALE;
}

// Negative record heights are in points and descriptions are in pixels; these two convert between
// them. 16 pixels are 16 * 72 / 96 = 12 points, stored as -12, and come back as 12 * 96 / 72 = 16.
const double kDotsPerInch = 96.0;
const double kPointsPerInch = 72.0;
// The size at which a face's line height is measured to find the size
// that gives a line of a wanted height.
const int kReferencePixels = 100;
// Sizes a record may ask for, in pixels; a height beyond gives the limit.
const double kMinPixels = 1.0, kMaxPixels = 1000.0;

// An X logical font description ("-foundry-family-weight-...").
bool IsLogicalFontName(const wchar_t* name)
{
    return name[0] == L'-';
}

int HalfAway(double value)
{
    return static_cast<int>(value > 0 ? value + 0.5 : value - 0.5);
}

} // namespace

// Takes ownership of description, which the destructor frees; the caller must not free or reuse
// it.
CKvFont::CKvFont(KvFontManager& manager, PangoFontDescription* description, const KvFontRecord& record)
    : m_manager(manager), m_description(description), m_record(record)
{
}

CKvFont::~CKvFont()
{
    pango_font_description_free(m_description);
}

// An estimate from the face's metrics, rounded to the nearest pixel, unlike measured text, which
// rounds up.
int CKvFont::GetAverageCharWidth()
{
    std::lock_guard<std::mutex> guard(m_manager.Lock());
    PangoFontMetrics* metrics = pango_context_get_metrics(m_manager.Context(), m_description, nullptr);
    const int width = pango_font_metrics_get_approximate_char_width(metrics);
    pango_font_metrics_unref(metrics);
    return static_cast<int>(std::lround(double(width) / PANGO_SCALE));
}

// Pango gives an empty layout one line of the font's height, so measuring an empty string yields
// the line height.
int CKvFont::GetLineHeight()
{
    std::lock_guard<std::mutex> guard(m_manager.Lock());
    return m_manager.MeasureLocked("", m_description, true, KV_TEXT_NO_LIMIT).cy;
}

// Gives the family of the font that Pango really loads, which may differ from the requested one.
// The full length is returned even when the copy is cut: a 10-character name with size 5 stores 4
// characters and a terminator and returns 10. A null buffer just asks for the length; 0 means that
// no font or name was found.
int CKvFont::GetFamilyName(wchar_t* buffer, int size)
{
    std::wstring family;
    {
        std::lock_guard<std::mutex> guard(m_manager.Lock());
        if (PangoFont* font = pango_context_load_font(m_manager.Context(), m_description))
        {
            PangoFontDescription* resolved = pango_font_describe(font);
            if (const char* name = pango_font_description_get_family(resolved))
                family = KvSysFromUtf8(name);
            pango_font_description_free(resolved);
            g_object_unref(font);
        }
    }
    if (buffer && size > 0)
    {
        const size_t n = std::min(family.size(), static_cast<size_t>(size - 1));
        family.copy(buffer, n);
        buffer[n] = L'\0';
    }
    return static_cast<int>(family.size());
}

// Hands back the record the font was made with, so a positive (line) height or a height of 0 stays
// as it was given and is not turned into the size chosen.
bool CKvFont::GetRecord(KvFontRecord* record)
{
    if (!record)
        return false;
    *record = m_record;
    return true;
}

KvFontManager::KvFontManager()
{
    // A font map and context of our own: no desktop setting reaches them.
    m_fontMap = pango_cairo_font_map_new();
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(m_fontMap), 96.0);
    m_context = pango_font_map_create_context(m_fontMap);
    cairo_font_options_t* options = cairo_font_options_create();
    // Unhinted metrics, together with unrounded glyph positions below, keep advances fractional.
    // Text extents are therefore seldom whole pixels, which is why sizes are rounded up later.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(m_context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(m_context, FALSE);
    PangoFontDescription* description = DefaultDescription();
    m_defaultFont = new CKvFont(*this, description, RecordOf(description));
}

KvFontManager::~KvFontManager()
{
    DropCachedLayouts();
    delete m_defaultFont;
    g_object_unref(m_context);
    g_object_unref(m_fontMap);
}

// The manager keeps and deletes this one shared object, whereas the other two font getters make a
// new object on each call.
IKvFont* KvFontManager::GetDefaultFont()
{
    return m_defaultFont;
}

// Percentages are relative to the default font and must lie in 1..1000, otherwise the result is
// null. A weight of 175 gives 400 * 175 / 100 = 700; 10 would give 40 and is raised to 100.
IKvFont* KvFontManager::GetScaledFont(int sizePercent, int weightPercent, bool italic)
{
    if (sizePercent < 1 || sizePercent > 1000 || weightPercent < 1 || weightPercent > 1000)
        return nullptr;
    PangoFontDescription* description = DefaultDescription();
    pango_font_description_set_absolute_size(
        description, std::max(1.0, kDefaultPixelSize * PANGO_SCALE * sizePercent / 100.0));
    // Pango weights run from 100 to 1000; the normal one is 400.
    const int weight = std::min(1000, std::max(100, PANGO_WEIGHT_NORMAL * weightPercent / 100));
    pango_font_description_set_weight(description, static_cast<PangoWeight>(weight));
    pango_font_description_set_style(description, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return new CKvFont(*this, description, RecordOf(description));
}

// Expects a description with an absolute size and a family set, as DefaultDescription makes it.
// Rounding to whole points can lose a little: 15 pixels are 11.25 points and are recorded as -11.
KvFontRecord KvFontManager::RecordOf(const PangoFontDescription* description)
{
    KvFontRecord record;
    const double pixels = double(pango_font_description_get_size(description)) / PANGO_SCALE;
    record.height = -HalfAway(pixels * kPointsPerInch / kDotsPerInch);
    record.weight = pango_font_description_get_weight(description);
    record.italic = pango_font_description_get_style(description) != PANGO_STYLE_NORMAL;
    const std::wstring family = KvSysFromUtf8(pango_font_description_get_family(description));
    family.copy(record.typeName, std::min(family.size(), size_t(KV_FONT_NAME_MAX - 1)));
    return record;
}

// The sign of the height picks its meaning: negative is a size in points, positive the wanted
// height of a line in pixels, and 0 keeps the default size. An empty or X logical name keeps the
// default family, and a weight of 0 means normal.
IKvFont* KvFontManager::CreateFontFromRecord(const KvFontRecord* record)
{
    if (!record)
        return nullptr;
    KvFontRecord kept = *record;
    // A name that fills the whole array would have no end, and the conversion below would read
    // past it.
    kept.typeName[KV_FONT_NAME_MAX - 1] = L'\0';
    PangoFontDescription* description = DefaultDescription();
    if (kept.typeName[0] && !IsLogicalFontName(kept.typeName))
        pango_font_description_set_family(description, KvSysToUtf8(kept.typeName).c_str());
    const int weight = kept.weight == 0 ? PANGO_WEIGHT_NORMAL : std::min(1000, std::max(100, int(kept.weight)));
    pango_font_description_set_weight(description, static_cast<PangoWeight>(weight));
    pango_font_description_set_style(description, kept.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    double pixels = kDefaultPixelSize;
    if (kept.height < 0)
    {
        // Converting to double before negating keeps the lowest integer from overflowing.
        pixels = -double(kept.height) * kDotsPerInch / kPointsPerInch;
    }
    else if (kept.height > 0)
    {
        // The face's line at a reference size, scaled to the wanted line.
        pango_font_description_set_absolute_size(description, kReferencePixels * PANGO_SCALE);
        std::lock_guard<std::mutex> guard(m_lock);
        // Family, weight and style must be set by now, as the line height depends on them. If the
        // line is 125 pixels high at size 100, a wanted height of 25 gives size 25 * 100 / 125 =
        // 20. A measured 0 leaves the default size.
        const int line = MeasureLocked("", description, true, KV_TEXT_NO_LIMIT).cy;
        if (line > 0)
            pixels = double(kept.height) * kReferencePixels / line;
    }
    pixels = std::min(kMaxPixels, std::max(kMinPixels, pixels));
    pango_font_description_set_absolute_size(description, pixels * PANGO_SCALE);
    return new CKvFont(*this, description, kept);
}

// A null font, or one that is not a CKvFont, falls back to the default font. The result still
// belongs to the font, which has to live until the caller is done with it.
const PangoFontDescription* KvFontManager::DescriptionOf(IKvFont* font) const
{
    CKvFont* own = dynamic_cast<CKvFont*>(font);
    return (own ? own : m_defaultFont)->Description();
}

// Each entry owns one layout reference and one description copy. The use list goes too, since
// entries hold iterators into it. No lock is taken here.
void KvFontManager::DropCachedLayouts()
{
    for (auto& entry : m_layouts)
    {
        g_object_unref(entry.second.layout);
        pango_font_description_free(entry.second.description);
    }
    m_layouts.clear();
    m_layoutUse.clear();
}

// Returns a reference that the caller must release. The layout may be shared with the cache, so
// callers only read or draw it; changing it would alter later hits. Widths are in pixels, and an
// ellipsisWidth of 0 means no ellipsis.
PangoLayout* KvFontManager::NewLayoutLocked(const TextWithRuns& text, const PangoFontDescription* description,
                                            bool singleLine, int maxWidth, bool underline, PangoAlignment alignment,
                                            int ellipsisWidth)
{
    // Everything the layout depends on; the description is compared in full
    // on a hit (its hash only narrows the search).
    std::string key;
    // Coloured runs are not part of the key, so text with runs is built afresh each time.
    const bool cacheable = text.runs.empty();
    if (cacheable)
    {
        key = text.utf8;
        // The separator keeps the text apart from the numbers: without it, text "a" with hash 12
        // and text "a1" with hash 2 would both begin "a12".
        key += '\0';
        key += std::to_string(pango_font_description_hash(description)) + ' ' + std::to_string(singleLine) + ' ' +
               std::to_string(maxWidth) + ' ' + std::to_string(underline) + ' ' + std::to_string(text.underlineStart) +
               ' ' + std::to_string(text.underlineEnd) + ' ' + std::to_string(int(alignment)) + ' ' +
               std::to_string(ellipsisWidth);
        auto found = m_layouts.find(key);
        if (found != m_layouts.end() && pango_font_description_equal(found->second.description, description))
        {
            // Splicing moves the key to the front, marking it as most recently used, and leaves
            // the stored iterator valid.
            m_layoutUse.splice(m_layoutUse.begin(), m_layoutUse, found->second.use);
            return static_cast<PangoLayout*>(g_object_ref(found->second.layout));
        }
    }
    PangoLayout* layout = pango_layout_new(m_context);
    pango_layout_set_font_description(layout, description);
    pango_layout_set_text(layout, text.utf8.c_str(), int(text.utf8.size()));
    // The last test keeps the product below within an int: with 1024 units to a pixel, the widest
    // width is 2097151. Beyond that the layout has no width and does not wrap, which DrawText
    // checks for when it aligns.
    if (!singleLine && maxWidth > 0 && maxWidth < KV_TEXT_NO_LIMIT && maxWidth <= INT32_MAX / PANGO_SCALE)
    {
        pango_layout_set_width(layout, maxWidth * PANGO_SCALE);
        // A word longer than the width breaks inside: text never runs past
        // its width (a long path in a tooltip, say).
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_alignment(layout, alignment);
    }
    if (ellipsisWidth > 0)
    {
        pango_layout_set_width(layout, ellipsisWidth * PANGO_SCALE);
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    }
    if (!text.runs.empty() || underline || text.underlineEnd > text.underlineStart)
    {
        PangoAttrList* attributes = pango_attr_list_new();
        auto add = [&](PangoAttribute* attribute, size_t start, size_t end) {
            // Pango counts these positions in bytes of the UTF-8 text, not in characters. The list
            // takes over the attribute on insertion.
            attribute->start_index = guint(start);
            attribute->end_index = guint(end);
            pango_attr_list_insert(attributes, attribute);
        };
        // Widens 8 bits to Pango's 16 over the full range: 0xFF * 257 = 65535 and 0x80 * 257 =
        // 0x8080.
        auto channel = [](uint32_t rgb, int shift) { return guint16((rgb >> shift & 0xFF) * 257); };
        for (const TextRun& run : text.runs)
        {
            if (run.hasForeground)
                add(pango_attr_foreground_new(channel(run.foreground, 16), channel(run.foreground, 8),
                                              channel(run.foreground, 0)),
                    run.start, run.end);
            if (run.hasBackground)
                add(pango_attr_background_new(channel(run.background, 16), channel(run.background, 8),
                                              channel(run.background, 0)),
                    run.start, run.end);
        }
        if (underline)
            add(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), 0, text.utf8.size());
        else if (text.underlineEnd > text.underlineStart)
            add(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), text.underlineStart, text.underlineEnd);
        pango_layout_set_attributes(layout, attributes);
        pango_attr_list_unref(attributes);
    }
    if (cacheable)
    {
        // The key can still be present here only when its description differed above. Removing
        // that entry before the size check means that a replacement does not push out another
        // layout.
        auto found = m_layouts.find(key);
        if (found != m_layouts.end())
        {
            // Another description of the same hash: the new one takes the place.
            g_object_unref(found->second.layout);
            pango_font_description_free(found->second.description);
            m_layoutUse.erase(found->second.use);
            m_layouts.erase(found);
        }
        if (m_layouts.size() >= kLayoutCacheSize)
        {
            // The back of the list is the least recently used key. It is popped last because the
            // lookup needs it.
            auto oldest = m_layouts.find(m_layoutUse.back());
            g_object_unref(oldest->second.layout);
            pango_font_description_free(oldest->second.description);
            m_layouts.erase(oldest);
            m_layoutUse.pop_back();
        }
        m_layoutUse.push_front(key);
        CachedLayout& entry = m_layouts[key];
        // The cache needs its own copy: the caller's description may be freed with its font, or
        // changed right after measuring, as CreateFontFromRecord does with the size.
        entry.description = pango_font_description_copy(description);
        entry.layout = static_cast<PangoLayout*>(g_object_ref(layout));
        entry.use = m_layoutUse.begin();
    }
    return layout;
}

KvSize KvFontManager::MeasureLocked(const char* utf8, const PangoFontDescription* description, bool singleLine,
                                    int maxWidth)
{
    TextWithRuns text;
    text.utf8 = utf8;
    PangoLayout* layout = NewLayoutLocked(text, description, singleLine, maxWidth, false, PANGO_ALIGN_LEFT);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    return KvSize(PixelsUp(logical.width), PixelsUp(logical.height));
}

// Only the plain text is passed on, without the runs: they carry just colours, which do not affect
// the size, and so the layout can be cached.
KvSize KvFontManager::MeasureText(const wchar_t* text, IKvFont* font, int flags, int maxWidth)
{
    const bool singleLine = (flags & KV_TEXT_SINGLE_LINE) != 0;
    const TextWithRuns parsed = ParseTextRuns(text ? text : L"", (flags & KV_TEXT_MARKUP) != 0, singleLine);
    const PangoFontDescription* description = DescriptionOf(font);
    std::lock_guard<std::mutex> guard(m_lock);
    return MeasureLocked(parsed.utf8.c_str(), description, singleLine, maxWidth);
}

// On entry rect is the box to align in and must not be null; on return it is the rectangle the
// text takes up. It is filled in even when nothing is painted, such as with a null surface or zero
// opacity.
void KvFontManager::DrawText(cairo_surface_t* surface, const KvRect& clip, const wchar_t* text, KvRect* rect,
                             uint32_t rgb, int opacity, IKvFont* font, int flags)
{
    const KvRect box = *rect;
    const bool singleLine = (flags & KV_TEXT_SINGLE_LINE) != 0;
    const TextWithRuns parsed =
        (flags & KV_TEXT_MNEMONIC)
            ? ParseTextRunsWithMnemonic(text ? text : L"", (flags & KV_TEXT_MARKUP) != 0, singleLine)
            : ParseTextRuns(text ? text : L"", (flags & KV_TEXT_MARKUP) != 0, singleLine);
    const PangoAlignment alignment = (flags & KV_TEXT_CENTER)  ? PANGO_ALIGN_CENTER
                                     : (flags & KV_TEXT_RIGHT) ? PANGO_ALIGN_RIGHT
                                                               : PANGO_ALIGN_LEFT;
    const PangoFontDescription* description = DescriptionOf(font);
    std::lock_guard<std::mutex> guard(m_lock);
    // A wrapped layout aligns its lines within the width itself; one line
    // is placed here, so that text wider than the box still starts where
    // its alignment says.
    const int wrapWidth = singleLine ? KV_TEXT_NO_LIMIT : std::max(1, box.Width());
    const bool ellipsis =
        singleLine && (flags & KV_TEXT_END_ELLIPSIS) && box.Width() > 0 && box.Width() <= INT32_MAX / PANGO_SCALE;
    PangoLayout* layout = NewLayoutLocked(parsed, description, singleLine, wrapWidth,
                                          (flags & KV_TEXT_UNDERLINE) != 0, alignment, ellipsis ? box.Width() : 0);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    const int width = PixelsUp(logical.width);
    const int height = PixelsUp(logical.height);
    // May be negative: a text of 130 in a box of 100 leaves -30, so centred text starts 15 pixels
    // left of the box and sticks out equally on both sides. 64 bits keep the sums from
    // overflowing.
    const int64_t room = int64_t(box.Width()) - width;
    int64_t x = box.left;
    if (singleLine || pango_layout_get_width(layout) < 0)
    {
        if (flags & KV_TEXT_CENTER)
            x += room / 2;
        else if (flags & KV_TEXT_RIGHT)
            x += room;
    }
    const int64_t vertical = int64_t(box.Height()) - height;
    int64_t y = box.top;
    if (flags & KV_TEXT_VCENTER)
        y += vertical / 2;
    else if (flags & KV_TEXT_BOTTOM)
        y += vertical;
    // The logical rectangle of aligned lines starts where the leftmost does.
    const int64_t left = x + (logical.x >= 0 ? logical.x / PANGO_SCALE : -PixelsUp(-logical.x));
    // As for left, negative offsets round away from zero so that the rectangle covers the whole
    // text: -1500 units give -2, where a plain division would give -1.
    const int64_t top = y + (logical.y >= 0 ? logical.y / PANGO_SCALE : -PixelsUp(-logical.y));
    *rect = SafeRect(left, top, left + width, top + height);

    KvRect area;
    if (surface && opacity > 0 && area.Intersect(box, clip) && !parsed.utf8.empty())
    {
        cairo_t* cr = cairo_create(surface);
        cairo_rectangle(cr, area.left, area.top, area.Width(), area.Height());
        cairo_clip(cr);
        // Translucent text is first painted solid into a group and then blended once. Otherwise
        // run backgrounds, underlines and overlapping glyphs would show through one another.
        if (opacity < 255)
            cairo_push_group(cr);
        // This colours the text that has no foreground run of its own.
        cairo_set_source_rgb(cr, (rgb >> 16 & 0xFF) / 255.0, (rgb >> 8 & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
        // The start is x, y and not left, top: Pango adds the layout's own line offsets when it
        // draws, so they would count twice.
        cairo_move_to(cr, double(x), double(y));
        pango_cairo_show_layout(cr, layout);
        if (opacity < 255)
        {
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, opacity / 255.0);
        }
        cairo_destroy(cr);
    }
    g_object_unref(layout);
}

} // namespace kvimage
