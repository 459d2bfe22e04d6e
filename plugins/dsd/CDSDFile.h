// The DSD file reader. Its conversion context (for PCM output) is declared
// here and defined in CConvertToPCMContext.h.
#pragma once

class CDSDFile
{
public:
    class CConvertToPCMContext;
};
