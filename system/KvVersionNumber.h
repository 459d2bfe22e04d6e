// Version numbers: four 16-bit parts in one 64-bit value (major in bits 48-63,
// minor 32-47, build 16-31, revision 0-15), so that two versions compare as
// plain unsigned numbers, part by part from the major one.
#pragma once

#include "core/KvString.h"

#include <cstdint>

// "%d.%d.%d" of major, minor and build, or "%d.%d.%d.%d" when the revision
// is not 0.
KvString GetVersionNumberText(uint64_t version);

// Parts separated by "." (by "," when the text has no "."). Each part is an
// integer after optional blanks and a sign, in the digits of any script,
// kept to its low 16 bits; missing parts are 0 and parts after the fourth
// are ignored. A null text gives 0.
uint64_t ParseVersionNumber(const wchar_t* text);
