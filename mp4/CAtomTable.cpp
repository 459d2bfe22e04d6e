// The code dispatch table: every box code the library types, and the class
// that reads it. The only file that knows every box class.
#include "mp4/CAtomRegistry.h"

#include "mp4/CFREEAtom.h"
#include "mp4/CFTYPAtom.h"
#include "mp4/CMDATAtom.h"
#include "mp4/CMetaAtom.h"
#include "mp4/CUUIDAtom.h"
#include "mp4/CUdtaAtom.h"

namespace {

const CAtomRow kRows[] = {
    // Top-level and free-space boxes.
    CAtomRow("ftyp", &KvReadAtom<CFTYPAtom>),
    CAtomRow("mdat", &KvReadAtom<CMDATAtom>),
    CAtomRow("free", &KvReadAtom<CFREEAtom>),
    CAtomRow("skip", &KvReadAtom<CFREEAtom>),
    CAtomRow("wide", &KvReadAtom<CFREEAtom>),
    CAtomRow("tapt", &KvReadAtom<CFREEAtom>),
    // User data, metadata and extension boxes.
    CAtomRow("udta", &KvReadAtom<CUdtaAtom>),
    CAtomRow("meta", &KvReadAtom<CMetaAtom>),
    CAtomRow("uuid", &KvReadAtom<CUUIDAtom>),
};

} // namespace

const CAtomRow* CAtomRegistry::GetBuiltInRows(int& count)
{
    count = int(sizeof(kRows) / sizeof(kRows[0]));
    return kRows;
}

CAtomFactory CAtomRegistry::GetRawFactory()
{
    return &KvReadAtom<CFREEAtom>;
}
