// The text token's piece builder: one draw piece per shown character. Plain
// text shows every character in the default format; markup in design view
// shows its visible characters in formats made from the elements open
// around them (bold, italic, underline, font size and colour), links, list
// items, fields with their labels, and hides hidden fields.
#include "ui/edit/KvEditCtrlToken.h"

#include "system/KvSharedTools.h"
#include "ui/edit/KvEditCtrlData.h"
#include "ui/edit/KvEditCtrlLayout.h"
#include "ui/edit/KvEditCtrlMarkupReader.h"

namespace {

enum
{
    kBoldWeight = 175,    // percent of the normal weight
    kLabelSize = 75,      // percent of the normal size
    kListIndent = 3,      // spaces before a list item's "*"
    kLabelSpacesBefore = 3,
};

// A colour attribute as RRGGBB hexadecimal (an optional "0x"; anything else
// reads as black), as the 0x00BBGGRR value the drawing takes.
int ColourOf(const KvString& text)
{
    const uint32_t rgb = text.HexToUInt();
    return int(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

// The format the open elements make: the innermost "font" size and colour,
// bold, italic and underline.
KvEditCtrlTextDrawFormat* FormatOfOpenElements(KvEditCtrlLayout* layout, const KvEditCtrlMarkupReader& reader)
{
    int size = 100;
    int colour = -1;
    for (int i = 0; i < reader.open.GetCount(); ++i)
    {
        const KvEditCtrlTag* tag = reader.open[i];
        if (!tag->IsNamed(L"font"))
            continue;
        const KvString sizeText = tag->GetAttribute(L"size");
        if (!sizeText.IsEmpty())
            size = sizeText.ToInt();
        const KvString colourText = tag->GetAttribute(L"color");
        if (!colourText.IsEmpty())
            colour = ColourOf(colourText);
    }
    const bool bold = reader.FindOpen(L"b") >= 0;
    const bool italic = reader.FindOpen(L"i") >= 0;
    const bool underline = reader.FindOpen(L"u") >= 0;
    IKvFontManager* fonts = GetFontManager();
    IKvFont* font = fonts ? fonts->GetScaledFont(size, bold ? kBoldWeight : 100, italic) : nullptr;
    return layout->AddFormat(font, colour, underline ? KvEditCtrlTextDrawFormat::Underline : 0);
}

}  // namespace

bool KvEditCtrlTextToken::BuildPieces(KvEditCtrlLayout* layout, KvPointerArray<KvEditCtrlTextDrawPiece>* pieces,
                                      KvOwnedPtrArray<KvEditCtrlTextDrawFormat>* /*formats*/, int* counter)
{
    if (!layout || !pieces || !counter)
        return false;
    const int length = text.GetLength();
    pieces->Reserve(pieces->GetCount() + (length > 0 ? length : 1));
    if (!owner->designView)
    {
        for (int i = 0; i < length; ++i)
            layout->AddPiece(pieces, text[i], this, i, (*counter)++, 0, nullptr);
        return true;
    }

    IKvFontManager* fonts = GetFontManager();
    KvEditCtrlTextDrawFormat* label =
        layout->AddFormat(fonts ? fonts->GetScaledFont(kLabelSize, 100, true) : nullptr, -1, 0);
    KvEditCtrlTextDrawFormat* current = nullptr;
    uint32_t flags = 0;
    KvEditCtrlMarkupReader reader(owner);
    KvEditCtrlMarkupUnit unit;
    wchar_t character = 0;
    int position = 0;
    while (position < length)
    {
        const int u = position;
        reader.ReadUnit(text, &position, &character, &unit);
        if (unit.kind == KvEditCtrlMarkupUnit::StartTag && unit.Is(L"f"))
        {
            if (unit.tag->GetAttribute(L"hidden").ToInt() != 0)
            {
                // Nothing of a hidden field shows, its end tag included.
                while (position < length)
                {
                    reader.ReadUnit(text, &position, &character, &unit);
                    if (unit.kind == KvEditCtrlMarkupUnit::EndTagOpen && unit.Is(L"f"))
                        break;
                }
                continue;
            }
            if (unit.tag->GetAttribute(L"name") == L"Website")
                flags |= KvEditCtrlTextDrawPiece::CtrlLink;
        }
        else if ((unit.kind == KvEditCtrlMarkupUnit::EndTagOpen || unit.kind == KvEditCtrlMarkupUnit::EndTagStray) &&
                 unit.Is(L"f"))
        {
            layout->AddPiece(pieces, 0, this, u, u, flags, label);
            if (owner->showFieldLabels && unit.kind == KvEditCtrlMarkupUnit::EndTagOpen)
            {
                KvString name = unit.tag->GetAttribute(L"type");
                if (name.IsEmpty())
                    name = unit.tag->GetAttribute(L"name");
                name.MakeLower();
                auto addLabel = [&](wchar_t c, uint32_t extra) {
                    if (KvEditCtrlTextDrawPiece* piece = layout->AddPiece(pieces, c, this, -1, -1, flags | extra, label))
                        piece->labelPos = unit.tag->sourcePos;
                };
                for (int i = 0; i < kLabelSpacesBefore; ++i)
                    addLabel(L' ', 0);
                for (int i = 0; i < name.GetLength(); ++i)
                    addLabel(name[i], KvEditCtrlTextDrawPiece::Link);
                addLabel(L' ', 0);
            }
            flags &= ~uint32_t(KvEditCtrlTextDrawPiece::CtrlLink);
        }
        else if (unit.kind == KvEditCtrlMarkupUnit::StartTag && unit.Is(L"li"))
        {
            for (int i = 0; i < kListIndent; ++i)
                layout->AddPiece(pieces, L' ', this, u, u, flags, current);
            layout->AddPiece(pieces, L'*', this, u, u, flags, current);
        }
        else if (unit.kind == KvEditCtrlMarkupUnit::EndTagOpen && unit.Is(L"li"))
        {
            layout->AddPiece(pieces, L'\n', this, u, u, flags, current);
        }
        else if (unit.kind != KvEditCtrlMarkupUnit::Character &&
                 (unit.Is(L"font") || unit.Is(L"b") || unit.Is(L"i") || unit.Is(L"u")))
        {
            current = FormatOfOpenElements(layout, reader);
        }
        else if (unit.kind == KvEditCtrlMarkupUnit::StartTag && unit.Is(L"a"))
        {
            flags |= KvEditCtrlTextDrawPiece::Link;
        }
        else if (unit.kind != KvEditCtrlMarkupUnit::Character && unit.kind != KvEditCtrlMarkupUnit::StartTag &&
                 unit.Is(L"a"))
        {
            flags &= ~uint32_t(KvEditCtrlTextDrawPiece::Link);
        }
        else if (character != 0)
        {
            layout->AddPiece(pieces, character, this, u, u, flags, current);
            ++*counter;
        }
    }
    layout->AddPiece(pieces, 0, this, length, length, flags, label);
    return true;
}
