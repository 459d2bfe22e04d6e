// The one-byte items (type 21): the flags "cpil", "pgap" and "pcst" (0 or
// 1), the rating "rtng" (0, 1, 2 or 4) and the media kind "stik" (0-255).
#pragma once

#include "mp4/CTagAtomBase.h"

class CByteTagAtomBase : public CTagAtomBase
{
public:
    // Byte 0 in decimal; a flag only reads 0 or 1.
    bool GetText(KvString& text) override;
    // The low 8 bits of the text's number, as the item keeps them: a flag
    // stores 1 for any other value than 0, a rating 4 for any other than 0,
    // 1 and 2. A text that is no number stores 0.
    bool SetText(const wchar_t* text) override;

protected:
    // The reading, create-empty and copy constructors of the base.
    using CTagAtomBase::CTagAtomBase;

private:
    bool IsFlag() const;
};
