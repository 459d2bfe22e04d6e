// Reading the markup of a rich edit field unit by unit. A unit is a tag
// (everything from "<" to the next ">", or to the end of the text), an entity
// ("&quot;", "&amp;", "&lt;", "&gt;", any letter case) or one character. A
// line break is "<br" followed only by spaces and at most one "/" up to its
// ">"; any other tag whose name begins with "br" is an ordinary tag. Reading
// never fails and never moves past the end of the text.
#pragma once

#include "core/KvArray.h"
#include "core/KvString.h"
#include "ui/edit/KvEditCtrlTag.h"

class KvEditCtrlData;

// What one unit is, from its characters alone (no open elements needed):
// where it ends, the character it shows and whether it is a tag.
struct KvEditCtrlUnitScan
{
    enum Kind
    {
        Character = 0,  // a character, an entity, a line break, or (ch 0) nothing shown
        StartTag = 1,
        EndTag = 2,
    };

    int start = 0;
    int end = 0;         // index after the unit
    wchar_t ch = 0;      // the character shown; 0 for a tag or a raw line break in design view
    int kind = Character;
    int nameStart = 0;   // for tags: the element name as written, in the text
    int nameLength = 0;

    bool IsNamed(const wchar_t* text, const wchar_t* name) const;
};

// Scans the unit at position (0 <= position < length). In design view a raw
// CR or LF shows nothing.
void KvEditCtrlScanUnit(const wchar_t* text, int length, int position, bool designView, KvEditCtrlUnitScan* unit);

// The result of reading one unit.
class KvEditCtrlMarkupUnit
{
public:
    enum Kind
    {
        Character = 0,   // or nothing
        StartTag = 1,
        EndTagOpen = 2,  // an end tag whose element was open
        EndTagStray = 3, // an end tag whose element was not open
    };

    // A tag of that name (letter case ignored).
    bool Is(const wchar_t* elementName) const;

    int kind = Character;
    KvEditCtrlTag* tag = nullptr;  // the element read or closed; owned by the reader; none for kinds 0 and 3
    KvString name;                 // the element name as written in the tag
};

// One reading pass over a markup text: a local object of its caller. It owns
// every tag it read: the open ones (innermost last) and those whose end tag
// was read.
class KvEditCtrlMarkupReader
{
public:
    explicit KvEditCtrlMarkupReader(KvEditCtrlData* model);
    // Deletes the open tags, then the closed ones.
    ~KvEditCtrlMarkupReader();
    KvEditCtrlMarkupReader(const KvEditCtrlMarkupReader&) = delete;
    KvEditCtrlMarkupReader& operator=(const KvEditCtrlMarkupReader&) = delete;

    // Reads the unit at *position (below the length) and moves past it;
    // *character receives what it shows (0 for nothing).
    void ReadUnit(const KvString& markup, int* position, wchar_t* character, KvEditCtrlMarkupUnit* unit);
    // Reads from 0 until the first unit that ends beyond offset, so that the
    // open elements are those open there; nothing for a negative offset.
    void ReadUpTo(const KvString& markup, int offset);

    // The innermost open element of that name (letter case ignored); -1 or
    // null when none.
    int FindOpen(const wchar_t* elementName) const;
    KvEditCtrlTag* GetOpen(const wchar_t* elementName) const;
    // Takes the innermost open element of that name off the open list, kept
    // among the closed ones or deleted; false when none is open.
    bool CloseElement(const wchar_t* elementName, bool keep);
    // Deletes every tag of both lists.
    void Clear();

    KvEditCtrlData* owner;                 // its designView decides about raw line breaks; not owned
    KvOwnedPtrArray<KvEditCtrlTag> open;   // innermost last
    KvOwnedPtrArray<KvEditCtrlTag> closed;

private:
    bool DesignView() const;
};
