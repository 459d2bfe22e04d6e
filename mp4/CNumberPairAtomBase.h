// The track-number ("trkn") and disc-number ("disk") items: 2 zero bytes,
// the number and the total (16 bits each), and for the track number 2 more
// zero bytes; type 0. The text is the number, or number "/" total.
#pragma once

#include "mp4/CTagAtomBase.h"

class CNumberPairAtomBase : public CTagAtomBase
{
public:
    // A value too short for the number reads as 1, for the total as 1; a
    // total of 0 or above 254 is left out; a number of 0 is no value.
    bool GetText(KvString& text) override;
    // "n/t", or "n" keeping the current total. False when the text names
    // the current value or its number, or the number is 0 or less.
    bool SetText(const wchar_t* text) override;

protected:
    // The reading, create-empty and copy constructors of the base.
    using CTagAtomBase::CTagAtomBase;

private:
    // 8 bytes for the track number, 6 for the disc number.
    uint32_t GetValueBytes() const;
};
