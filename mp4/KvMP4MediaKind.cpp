#include "mp4/KvMP4MediaKind.h"

#include "mp4/CMOOVAtom.h"
#include "mp4/CMP4File.h"

int KvGetMP4MediaKind(const wchar_t* path)
{
    // Without the overlap check: the question is only what the file holds.
    CMP4File file(false);
    if (!file.Open(path ? path : L"", false) || !file.ReadTopLevelAtoms() || !file.Validate())
        return 0;
    return file.GetMovie()->GetMediaKind();
}
