/*
 * Holds the fields that describe a font and converts them between stored text, a property map, the
 * font service's record and a live font. Heights in memory are scaled ones: SetDefaults and Load
 * scale exactly once, and Save divides a copy by the same factor. Both directions take that factor
 * from UIScale, so they must keep using it together.
 */
#include "ui/controls/KvFontDescriptor.h"

#include "core/KvNumeric.h"
#include "settings/KvOptionsKey.h"
#include "settings/KvPropertyMap.h"
#include "system/IKvImage.h"
#include "system/KvSharedTools.h"
#include "ui/skin/KvSkinSelection.h"
#include "ui/window/KvUI.h"

#include <algorithm>

const wchar_t* const KvFontDescriptor::kCoreFontName =
    L"-b&h-lucida-medium-r-normal-sans-12-120-75-75-p-71-iso10646-1";

namespace {

const double kDescriptorVersion = 1.0;

// The scaler's combined factor; 1.0 without the UI service.
double UIScale()
{
    IKvUI::CScaler* scaler = KvGetUIScaler();
    return scaler ? scaler->GetScale() : 1.0;
}

// Through single precision first, as the stored heights always were.
int RoundScaled(double value)
{
    return KvRoundHalfAway(static_cast<float>(value));
}

KvString StoredValueName()
{
    // Load asks for this name alone, so raising kStoredVersion leaves texts stored under the
    // earlier name unread.
    KvString name;
    name.Format(L"Font v%d", int(KvFontDescriptor::kStoredVersion));
    return name;
}

// Feeds the lowest count bytes of value, low byte first, so the result does not depend on the
// machine's byte order. The unsigned arithmetic simply wraps at 64 bits.
void HashBytes(uint64_t& h, uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        h = h * 65599u + ((value >> (8 * i)) & 0xFFu);
}

}  // namespace

KvFontDescriptor::KvFontDescriptor() : KvSerializeHelper(kDescriptorVersion)
{
    Reset();
}

void KvFontDescriptor::Reset()
{
    Height = 0;
    Weight = 400;
    Italic = false;
    Strikeout = false;
    TypeName.Empty();
    IntraLineTrim = 0;
}

void KvFontDescriptor::SetDefaults()
{
    Reset();
    const KvString name = GetProductOptionText(L"/*/General/DefaultFontName", L"");
    const KvString size = GetProductOptionText(L"/*/General/DefaultFontSize", L"9");
    Height = -size.ToInt();
    Weight = 400;
    TypeName = name;
    // Without a product font name the size option is dropped too, as the core font brings its own
    // positive height.
    if (name.IsEmpty())
    {
        TypeName = kCoreFontName;
        Height = kCoreFontHeight;
        IntraLineTrim = 0;
    }
    // Applies to both branches above: size "9" gives -9, and at a UI scale of 1.5 the -13.5 is
    // rounded away from zero to -14.
    Height = ScaleFontHeight(Height);
}

bool KvFontDescriptor::Load(bool useDefaultsOnFailure, const KvString& keyPath)
{
    Reset();
    KvOptionsKey key(keyPath, false);
    const KvString text = key.ReadString(StoredValueName(), L"", 0, L"", 0);
    if (!text.IsEmpty() && FromText(text))
    {
        Height = ScaleFontHeight(Height);
        return true;
    }
    if (useDefaultsOnFailure)
        SetDefaults();
    return false;
}

void KvFontDescriptor::Save(const KvString& keyPath)
{
    KvOptionsKey key(keyPath, false);
    if (!key.IsOpen())
        return;
    // Load scales what it reads, so the stored height is the unscaled one.
    KvFontDescriptor stored(*this);
    // Only the copy is unscaled, so this descriptor stays usable at its present size. At a scale
    // of 1.5, a height of -14 is stored as -9, which Load turns into -14 again.
    stored.Height = UnscaleFontHeight(Height);
    key.WriteString(StoredValueName(), stored.ToText(), 0, L"", 0);
    key.DeleteValue(L"Font");
    key.DeleteValue(L"Font Version");
    key.DeleteValue(L"Font Height");
}

KvFontDescriptor& KvFontDescriptor::ScaleHeight(int percent)
{
    // Works in double, so the product cannot overflow an int, and the sign is kept: -15 at 50
    // percent is -7.5 and becomes -8. Returning the object lets calls be chained.
    Height = KvRoundHalfAway(double(Height) * percent / 100.0);
    return *this;
}

KvFontDescriptor& KvFontDescriptor::ScaleWeight(int percent)
{
    Weight = KvRoundHalfAway(double(Weight) * percent / 100.0);
    return *this;
}

bool KvFontDescriptor::IsValid() const
{
    return !TypeName.IsEmpty() && Height != 0;
}

uint64_t KvFontDescriptor::GetHash(bool ignoreHeight) const
{
    uint64_t h = ~uint64_t(0);
    if (!ignoreHeight)
        HashBytes(h, uint32_t(Height), 4);
    HashBytes(h, uint32_t(Weight), 4);
    HashBytes(h, Strikeout ? 1 : 0, 1);
    HashBytes(h, Italic ? 1 : 0, 1);
    // Lower-cases a copy, since TypeName itself must keep its spelling for the font service and
    // the stored text.
    KvString lower(TypeName);
    lower.MakeLower();
    // Each character enters as one whole value, not byte by byte as the numbers do.
    for (int i = 0; i < lower.GetLength(); ++i)
        h = h * 65599u + uint32_t(lower[i]);
    HashBytes(h, uint32_t(IntraLineTrim), 4);
    return h;
}

void KvFontDescriptor::ToRecord(KvFontRecord* record) const
{
    if (!record)
        return;
    *record = KvFontRecord();
    record->height = Height;
    record->weight = Weight;
    record->italic = Italic;
    record->strikeout = Strikeout;
    // Keeps the last slot free for the terminator. The copy below writes none itself and relies on
    // the record having been reset above.
    const int length = std::min(TypeName.GetLength(), KV_FONT_NAME_MAX - 1);
    std::copy(static_cast<const wchar_t*>(TypeName), static_cast<const wchar_t*>(TypeName) + length,
              record->typeName);
    record->intraLineTrim = IntraLineTrim;
}

bool KvFontDescriptor::FromFont(IKvFont* font)
{
    KvFontRecord record;
    if (!font || !font->GetRecord(&record))
        return false;
    // Forces an end on a name that fills the whole array, so the assignment to TypeName cannot
    // read past it.
    record.typeName[KV_FONT_NAME_MAX - 1] = L'\0';
    Height = record.height;
    Weight = record.weight;
    Italic = record.italic;
    Strikeout = record.strikeout;
    TypeName = record.typeName;
    IntraLineTrim = record.intraLineTrim;
    return true;
}

IKvFont* KvFontDescriptor::CreateFont() const
{
    IKvFontManager* fonts = GetFontManager();
    if (!fonts)
        return nullptr;
    KvFontRecord record;
    ToRecord(&record);
    return fonts->CreateFontFromRecord(&record);
}

void KvFontDescriptor::Serialize(bool loading, KvPropertyMap& map)
{
    // The map works on int while the fields are int32_t, hence the locals. They start from the
    // fields, so a property the map does not write leaves its field as it was.
    int height = Height, weight = Weight, trim = IntraLineTrim;
    map.ExchangeInt(loading, L"Height", &height);
    map.ExchangeInt(loading, L"Weight", &weight);
    map.ExchangeBool(loading, L"Italic", &Italic);
    map.ExchangeBool(loading, L"Strikeout", &Strikeout);
    map.ExchangeString(loading, L"TypeName", &TypeName);
    map.ExchangeInt(loading, L"IntraLineTrim", &trim);
    Height = height;
    Weight = weight;
    IntraLineTrim = trim;
}

int ScaleFontHeight(int height)
{
    return RoundScaled(double(height) * UIScale());
}

int UnscaleFontHeight(int height)
{
    const double scale = UIScale();
    // A scale of zero or less cannot be divided by; the height is then returned unchanged.
    return scale > 0 ? RoundScaled(double(height) / scale) : height;
}

int GetDefaultPixelsPerInch()
{
    return 96;
}
