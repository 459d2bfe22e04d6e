// The toolkit's font descriptor: the value that names a font (height,
// weight, italic, strikeout, type name, line trim). Controls, report rows and
// menus fill one from a font, adjust it (bold, a share of the height) and
// hand a copy to the image library's font service, which makes the drawing
// font. It knows its defaults from the product definition, with an X core
// font as the last resort, keeps itself as the "Font v5" text of an options
// key and hashes for font caches.
//
// Heights scale with the UI: SetDefaults and Load give scaled heights,
// Save stores the unscaled one, so a save and a load at any scale keep the
// size the user chose.
#pragma once

#include "core/KvString.h"
#include "settings/KvSerializeHelper.h"

#include <cstdint>

class IKvFont;
struct KvFontRecord;

class KvFontDescriptor : public KvSerializeHelper
{
public:
    enum
    {
        kStoredVersion = 5,  // "Font v5"
    };
    // The last resort when the product names no default font.
    static const wchar_t* const kCoreFontName;  // "-b&h-lucida-medium-r-normal-sans-12-120-75-75-p-71-iso10646-1"
    static const int kCoreFontHeight = 20;

    // Version 1.0, then Reset.
    KvFontDescriptor();
    KvFontDescriptor(const KvFontDescriptor&) = default;
    KvFontDescriptor& operator=(const KvFontDescriptor&) = default;
    ~KvFontDescriptor() override = default;

    // Height 0, weight 400, not italic, no strikeout, no type name, trim 0.
    void Reset();
    // The product's "/*/General/DefaultFontName" at minus "DefaultFontSize"
    // (default "9"), weight 400; the X core font at height 20 when the
    // product names none; the height scaled with the UI.
    void SetDefaults();
    // Reads the "Font v5" text of the user options key at keyPath; the
    // stored height is scaled with the UI. On failure the Reset values stay,
    // or the product defaults with useDefaultsOnFailure; false then.
    bool Load(bool useDefaultsOnFailure, const KvString& keyPath);
    // Writes the "Font v5" text with the unscaled height and deletes the
    // values older versions kept ("Font", "Font Version", "Font Height").
    void Save(const KvString& keyPath);

    // Height times percent / 100, rounded half away from zero.
    KvFontDescriptor& ScaleHeight(int percent);
    KvFontDescriptor& ScaleWeight(int percent);
    // A type name and a height other than 0.
    bool IsValid() const;
    // h = h * 65599 + v over height (unless ignoreHeight), weight,
    // strikeout, italic, the lower-cased type name and the trim, from all
    // bits set: names that differ only in case hash alike.
    uint64_t GetHash(bool ignoreHeight) const;

    // The six fields into the font service's record (the name cut to fit).
    void ToRecord(KvFontRecord* record) const;
    // The fields from a font's record; false (nothing changed) when the font
    // is null or gives none.
    bool FromFont(IKvFont* font);
    // A new font of the font service from the fields, owned by the caller;
    // null without the image library.
    IKvFont* CreateFont() const;

    // One property per field under the field names.
    void Serialize(bool loading, KvPropertyMap& map) override;

    // The field order and widths follow the font service's record.
    int32_t Height = 0;
    int32_t Weight = 400;
    bool Italic = false;
    bool Strikeout = false;
    KvString TypeName;
    int32_t IntraLineTrim = 0;
};

// A height times the UI scale (the scaler's size times the system scale;
// 1.0 without the UI service), in single precision, rounded half away from zero.
int ScaleFontHeight(int height);
// A height divided by the same factor.
int UnscaleFontHeight(int height);
// 96.
int GetDefaultPixelsPerInch();
