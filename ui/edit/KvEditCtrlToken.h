// The pieces of text an edit model holds. The model keeps its text in one
// text token (a second, empty one only when activation is told to add one);
// undo states keep clones of the tokens.
#pragma once

#include "core/KvArray.h"
#include "core/KvMap.h"
#include "core/KvString.h"

class KvEditCtrlData;
class KvEditCtrlLayout;
class KvEditCtrlTextDrawFormat;
class KvEditCtrlTextDrawPiece;

// The slot order is the class's binary contract: the destructors, class
// name and kind, text, emptiness, length, piece building, two yes/no
// queries and the copy.
class KvEditCtrlToken
{
public:
    explicit KvEditCtrlToken(KvEditCtrlData* model) : owner(model) {}
    virtual ~KvEditCtrlToken() = default;
    KvEditCtrlToken(const KvEditCtrlToken&) = delete;
    KvEditCtrlToken& operator=(const KvEditCtrlToken&) = delete;

    virtual const char* GetClassName() const { return "KvEditCtrlToken"; }
    // Byte for byte, the terminator included: no other letter case matches.
    virtual bool IsKindOf(const char* name) const;
    virtual bool SetText(const KvString& text) = 0;
    virtual KvString GetText() const = 0;
    virtual bool IsEmpty() const { return GetText().IsEmpty(); }
    virtual int GetLength() const { return GetText().GetLength(); }
    // Appends the token's draw pieces (and their formats) to the layout's
    // lists; the character counter runs on over all tokens of a pass.
    virtual bool BuildPieces(KvEditCtrlLayout* layout, KvPointerArray<KvEditCtrlTextDrawPiece>* pieces,
                             KvOwnedPtrArray<KvEditCtrlTextDrawFormat>* formats, int* characterCounter) = 0;
    // False for both token classes of this system.
    virtual bool IsSpecial() const { return false; }
    // True would make caret movement step over the whole token.
    virtual bool IsAtomic() const { return false; }
    virtual KvEditCtrlToken* Clone() const = 0;

    // Word position in the token's text to "misspelled"; filled while the
    // text is painted.
    KvMap<int, int, bool, bool, true> spellCache;
    KvEditCtrlData* owner;  // not owned
};

// A run of text: the only concrete token.
class KvEditCtrlTextToken : public KvEditCtrlToken
{
public:
    explicit KvEditCtrlTextToken(KvEditCtrlData* model, const KvString& tokenText = KvString())
        : KvEditCtrlToken(model), text(tokenText)
    {
    }

    const char* GetClassName() const override { return "KvEditCtrlTextToken"; }
    bool IsKindOf(const char* name) const override;
    bool SetText(const KvString& newText) override
    {
        text = newText;
        return true;
    }
    KvString GetText() const override { return text; }
    bool IsEmpty() const override { return text.IsEmpty(); }
    int GetLength() const override { return text.GetLength(); }
    // One piece per character of the text; in design view one per visible
    // character of the markup, in the formats its elements make, with a
    // last empty piece for the caret at the end. False without a layout.
    bool BuildPieces(KvEditCtrlLayout* layout, KvPointerArray<KvEditCtrlTextDrawPiece>* pieces,
                     KvOwnedPtrArray<KvEditCtrlTextDrawFormat>* formats, int* characterCounter) override;
    // A new token of the same owner holding the same text (the block is shared).
    KvEditCtrlToken* Clone() const override { return new KvEditCtrlTextToken(owner, text); }

    KvString text;
};
