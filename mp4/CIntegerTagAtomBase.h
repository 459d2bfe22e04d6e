// The TV season ("tvsn") and episode ("tves") items: a big-endian number,
// written as 32 bits of type 21 like other programs write them; the text is
// its decimal form.
#pragma once

#include "mp4/CTagAtomBase.h"

class CIntegerTagAtomBase : public CTagAtomBase
{
public:
    // A value of 1 to 8 bytes, unsigned, in decimal.
    bool GetText(KvString& text) override;
    // The low 32 bits of the text's number; a text that is no number stores 0.
    bool SetText(const wchar_t* text) override;

protected:
    // The reading, create-empty and copy constructors of the base.
    using CTagAtomBase::CTagAtomBase;
};
