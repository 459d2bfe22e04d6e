// Small conversions the skin module shares: skin colour texts, element keys,
// the UI scale the items draw at, text blocks handed to callers, and the rule
// that keeps a skin's picture names inside the skin folder.
#pragma once

#include "core/KvRect.h"
#include "core/KvString.h"

#include <cstdint>

class IKvImage;
class KvXMLDocument;
struct KvNativeTarget;

// A colour text "RRGGBB" (an optional "0x" prefix, no number sign) as the
// skin colour 0x00BBGGRR; text that is not hexadecimal reads as 0 (black).
uint32_t ParseSkinColour(const wchar_t* text);
// The decimal text the value table keeps for a colour or number.
KvString SkinNumberText(int value);

// section + "::" + name, as the value and item tables key them.
KvString JoinSkinKey(const wchar_t* section, const wchar_t* name);

// The same key for one lookup: paints and hit tests look up by the two
// parts many times over, and a key of ordinary length is joined on the
// stack instead of in a new string.
class KvSkinLookupKey
{
public:
    KvSkinLookupKey(const wchar_t* section, const wchar_t* name);
    KvSkinLookupKey(const KvSkinLookupKey&) = delete;
    KvSkinLookupKey& operator=(const KvSkinLookupKey&) = delete;

    const wchar_t* Get() const { return m_long.IsEmpty() ? m_short : m_long.GetString(); }

private:
    wchar_t m_short[128];
    KvString m_long;
};

// Up to count integers of a comma-separated text (leading blanks and a sign
// allowed); missing ones are 0. Gives how many pieces the text has.
int ParseSkinInts(const wchar_t* text, int* values, int count);

// Rounds half away from zero (2.5 gives 3, -2.5 gives -3).
int RoundSkinValue(double value);

// The UI scaler's total factor (view size times system scale); 1.0 without
// a UI service.
double GetSkinUIScale();

// The picture file of a skin's "Bitmap" name: relative names, with or
// without folder parts ("\" counts as "/"), resolve against folder (which
// ends in "/"). Absolute names, ".." parts, "://" names and pictures that
// a link leads out of the folder (resolved, they lie outside the resolved
// folder) are refused: the answer is then empty, as it is for an empty name.
KvString ResolveSkinPicture(const KvString& folder, const wchar_t* name);

// A copy of text in the tool library's allocator for a caller to free with
// ToolsFree; null when the tool library is not there.
wchar_t* NewSkinTextBlock(const KvString& text);

// The first child element of that name (any case) of a document element; 0
// when there is none.
uint32_t FindSkinChildElement(const KvXMLDocument& document, uint32_t element, const wchar_t* name);

// A new image of the image library at that size (owned by the caller), bound
// to target when one is given; null when it cannot be made.
IKvImage* NewSkinImage(int width, int height, bool alpha, const KvNativeTarget* target = nullptr);
