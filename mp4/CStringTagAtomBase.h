// The text items: the value is UTF-8 text without a terminator (type 1),
// cut at 255 bytes when set, except in the lyrics item.
#pragma once

#include "mp4/CTagAtomBase.h"

class CStringTagAtomBase : public CTagAtomBase
{
public:
    // The value up to its first zero byte; true when it is not empty.
    bool GetText(KvString& text) override;
    // Stores the text (an empty text gives an empty value); false when it
    // equals the current text without regard to case.
    bool SetText(const wchar_t* text) override;

    // Off only for the lyrics, which may be long.
    bool HasLengthLimit() const { return m_lengthLimit; }

protected:
    CStringTagAtomBase(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count);
    CStringTagAtomBase(uint32_t code, CContainerAtom* parent);
    CStringTagAtomBase(const CStringTagAtomBase& source, CContainerAtom* parent);

private:
    bool m_lengthLimit;
};
