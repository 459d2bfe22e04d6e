/*
 * Turns skin text into colours, numbers and lookup keys, resolves picture names within a skin
 * folder, and makes the images and text blocks the skin code hands on. The functions keep no state
 * between calls and can be used in any order. One pair must stay in step: KvSkinLookupKey writes
 * short keys itself and leaves long ones to JoinSkinKey, so both must produce the same text.
 */
#include "ui/skin/KvSkinSupport.h"

#include "app/CKvToolsApp.h"
#include "core/KvStringArray.h"
#include "system/IKvImage.h"
#include "system/KvFileSystem.h"
#include "system/KvSharedTools.h"
#include "ui/window/KvUI.h"
#include "web/KvXMLDocument.h"

#include <cmath>
#include <cstring>
#include <cwchar>

uint32_t ParseSkinColour(const wchar_t* text)
{
    // Swaps red and blue, from RRGGBB text to the 0x00BBGGRR order of a COLORREF: "FF8000" becomes
    // 0x0080FF. Bits above the low 24 are dropped.
    const uint32_t rgb = KvString::HexToUInt(text) & 0xFFFFFFu;
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

KvString SkinNumberText(int value)
{
    return KvStringFromInt(value);
}

KvString JoinSkinKey(const wchar_t* section, const wchar_t* name)
{
    KvString key(section ? section : L"");
    key += L"::";
    key += name ? name : L"";
    return key;
}

KvSkinLookupKey::KvSkinLookupKey(const wchar_t* section, const wchar_t* name)
{
    const size_t sectionLength = section ? wcslen(section) : 0;
    const size_t nameLength = name ? wcslen(name) : 0;
    // The 3 covers the two colons and the closing zero: "Window" and "Frame" need 6 + 5 + 3 = 14
    // characters. Keys that fit stay in the object's own array.
    if (sectionLength + nameLength + 3 > sizeof(m_short) / sizeof(m_short[0]))
    {
        m_long = JoinSkinKey(section, name);
        return;
    }
    wmemcpy(m_short, section ? section : L"", sectionLength);
    wmemcpy(m_short + sectionLength, L"::", 2);
    wmemcpy(m_short + sectionLength + 2, name ? name : L"", nameLength);
    m_short[sectionLength + 2 + nameLength] = L'\0';
}

int ParseSkinInts(const wchar_t* text, int* values, int count)
{
    for (int i = 0; i < count; ++i)
        values[i] = 0;
    if (!text || !*text)
        return 0;
    KvStringArray pieces;
    pieces.Split(text, L",");
    for (int i = 0; i < count && i < pieces.GetCount(); ++i)
        values[i] = pieces[i].ToInt();
    // This is the number of pieces in the text, not of values stored: "1,2,3" with count 2 fills
    // two values and returns 3. Values without a piece stay 0.
    return pieces.GetCount();
}

int RoundSkinValue(double value)
{
    // Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    const double rounded = value > 0 ? value + 0.5 : value - 0.5;
    // The limits are tested before the cast, because converting a double outside the range of int
    // is undefined.
    if (rounded >= 2147483647.0)
        return 2147483647;
    if (rounded <= -2147483648.0)
        return -2147483647 - 1;
    return int(rounded);
}

double GetSkinUIScale()
{
    IKvUI::CScaler* scaler = KvGetUIScaler();
    return scaler ? scaler->GetScale() : 1.0;
}

KvString ResolveSkinPicture(const KvString& folder, const wchar_t* name)
{
    if (!name || !*name)
        return KvString();
    KvString relative(name);
    relative.ReplaceChar(L'\\', L'/');
    if (relative[0] == L'/' || relative.Find(L"://") >= 0)
        return KvString();
    KvStringArray parts;
    parts.Split(relative, L"/");
    for (int i = 0; i < parts.GetCount(); ++i)
    {
        // Only a whole part ".." is refused; a name such as "a..b.png" passes.
        if (parts[i] == L"..")
            return KvString();
    }
    // Joined without a separator, so folder must already end in one.
    const KvString path = folder + relative;
    // A link may lead anywhere: resolved, the picture must still lie inside
    // the resolved skin folder. A missing picture stays as named (its item
    // simply does not load).
    const KvString real = KvFileSystem::GetRealPath(path);
    if (real.IsEmpty())
        return path;
    KvString inside = KvFileSystem::GetRealPath(folder);
    if (inside.IsEmpty())
        return KvString();
    // The closing slash keeps out siblings that share a prefix: "/skins/Blue2/a.png" does not lie
    // inside "/skins/Blue/".
    inside.EnsureSingleTrailingChar(L'/');
    if (real.GetLength() <= inside.GetLength() || real.Left(inside.GetLength()) != inside)
        return KvString();
    return path;
}

wchar_t* NewSkinTextBlock(const KvString& text)
{
    IKvTools* tools = KvGetLocalTools();
    if (!tools)
        return nullptr;
    const int length = text.GetLength();
    // Counts the closing zero, in 64 bits, because Alloc takes an int.
    const int64_t bytes = (int64_t(length) + 1) * int64_t(sizeof(wchar_t));
    if (bytes > 0x7FFFFFFF)
        return nullptr;
    wchar_t* block = static_cast<wchar_t*>(tools->Alloc(int(bytes)));
    if (!block)
        return nullptr;
    std::memcpy(block, text.GetString(), size_t(length) * sizeof(wchar_t));
    block[length] = 0;
    return block;
}

uint32_t FindSkinChildElement(const KvXMLDocument& document, uint32_t element, const wchar_t* name)
{
    for (uint32_t child = document.Node(element).firstChild; child; child = document.Node(child).next)
    {
        if (document.GetTagName(child).CompareNoCase(name) == 0)
            return child;
    }
    // 0 also ends the sibling list, so it can never be a match.
    return 0;
}

IKvImage* NewSkinImage(int width, int height, bool alpha, const KvNativeTarget* target)
{
    IKvImage* image = CreateImage();
    const KvNativeTarget none;
    const KvNativeTarget& to = target ? *target : none;
    // An image whose Create fails is deleted here, so the caller receives either a created image,
    // which it then owns, or null.
    if (image && !image->Create(width, height, to.display, to.drawable, to.gc, alpha))
    {
        delete image;
        image = nullptr;
    }
    return image;
}
