// The code dispatch table: every box code the library types, and the class
// that reads it. The only file that knows every box class.
#include "mp4/CAtomRegistry.h"

#include "mp4/CALACDesc.h"
#include "mp4/CCO64Atom.h"
#include "mp4/CDINFAtom.h"
#include "mp4/CDREFAtom.h"
#include "mp4/CDataEntryAtom.h"
#include "mp4/CEDTSAtom.h"
#include "mp4/CELSTAtom.h"
#include "mp4/CESDSAtom.h"
#include "mp4/CFREEAtom.h"
#include "mp4/CFTYPAtom.h"
#include "mp4/CHDLRAtom.h"
#include "mp4/CHMHDAtom.h"
#include "mp4/CIODSAtom.h"
#include "mp4/CMDATAtom.h"
#include "mp4/CMDHDAtom.h"
#include "mp4/CMDIAAtom.h"
#include "mp4/CMINFAtom.h"
#include "mp4/CMOOVAtom.h"
#include "mp4/CMVHDAtom.h"
#include "mp4/CMetaAtom.h"
#include "mp4/CNMHDAtom.h"
#include "mp4/CRTPAtom.h"
#include "mp4/CSMHDAtom.h"
#include "mp4/CSOUNAtomGeneral.h"
#include "mp4/CSTBLAtom.h"
#include "mp4/CSTCOAtom.h"
#include "mp4/CSTSCAtom.h"
#include "mp4/CSTSDAtom.h"
#include "mp4/CSTSSAtom.h"
#include "mp4/CSTSZAtom.h"
#include "mp4/CSTTSAtom.h"
#include "mp4/CSWOTAtom.h"
#include "mp4/CSampleEntryAtom.h"
#include "mp4/CTKHDAtom.h"
#include "mp4/CTRAKAtom.h"
#include "mp4/CTREFAtom.h"
#include "mp4/CTrackReferenceTypeAtom.h"
#include "mp4/CUUIDAtom.h"
#include "mp4/CUdtaAtom.h"
#include "mp4/CVIDEAtom.h"
#include "mp4/CVMHDAtom.h"

namespace {

const CAtomRow kRows[] = {
    // Top-level and free-space boxes.
    CAtomRow("ftyp", &KvReadAtom<CFTYPAtom>),
    CAtomRow("mdat", &KvReadAtom<CMDATAtom>),
    CAtomRow("free", &KvReadAtom<CFREEAtom>),
    CAtomRow("skip", &KvReadAtom<CFREEAtom>),
    CAtomRow("wide", &KvReadAtom<CFREEAtom>),
    CAtomRow("tapt", &KvReadAtom<CFREEAtom>),
    // The movie, its tracks and their media.
    CAtomRow("moov", &KvReadAtom<CMOOVAtom>),
    CAtomRow("mvhd", &KvReadAtom<CMVHDAtom>),
    CAtomRow("trak", &KvReadAtom<CTRAKAtom>),
    CAtomRow("tkhd", &KvReadAtom<CTKHDAtom>),
    CAtomRow("mdia", &KvReadAtom<CMDIAAtom>),
    CAtomRow("mdhd", &KvReadAtom<CMDHDAtom>),
    CAtomRow("hdlr", &KvReadAtom<CHDLRAtom>),
    CAtomRow("minf", &KvReadAtom<CMINFAtom>),
    CAtomRow("smhd", &KvReadAtom<CSMHDAtom>),
    CAtomRow("vmhd", &KvReadAtom<CVMHDAtom>),
    CAtomRow("hmhd", &KvReadAtom<CHMHDAtom>),
    CAtomRow("nmhd", &KvReadAtom<CNMHDAtom>),
    // Data references, edit lists and track references.
    CAtomRow("dinf", &KvReadAtom<CDINFAtom>),
    CAtomRow("dref", &KvReadAtom<CDREFAtom>),
    CAtomRow("url ", &KvReadAtom<CDataEntryAtom>),
    CAtomRow("urn ", &KvReadAtom<CDataEntryAtom>),
    CAtomRow("edts", &KvReadAtom<CEDTSAtom>),
    CAtomRow("elst", &KvReadAtom<CELSTAtom>),
    CAtomRow("tref", &KvReadAtom<CTREFAtom>),
    CAtomRow("hint", &KvReadAtom<CTrackReferenceTypeAtom>),
    CAtomRow("sync", &KvReadAtom<CTrackReferenceTypeAtom>),
    CAtomRow("mpod", &KvReadAtom<CTrackReferenceTypeAtom>),
    // User data, metadata and extension boxes.
    CAtomRow("udta", &KvReadAtom<CUdtaAtom>),
    CAtomRow("meta", &KvReadAtom<CMetaAtom>),
    CAtomRow("uuid", &KvReadAtom<CUUIDAtom>),
    // Sample tables and chunk offsets.
    CAtomRow("stbl", &KvReadAtom<CSTBLAtom>),
    CAtomRow("stsd", &KvReadAtom<CSTSDAtom>),
    CAtomRow("stts", &KvReadAtom<CSTTSAtom>),
    CAtomRow("stsc", &KvReadAtom<CSTSCAtom>),
    CAtomRow("stsz", &KvReadAtom<CSTSZAtom>),
    CAtomRow("stss", &KvReadAtom<CSTSSAtom>),
    CAtomRow("stco", &KvReadAtom<CSTCOAtom>),
    CAtomRow("co64", &KvReadAtom<CCO64Atom>),
    // Sample entries, typed wherever they occur; "alac" only as the entry
    // under "stsd" and as the cookie inside that entry.
    CAtomRow("mp4a", &KvReadAtom<CSOUNAtomGeneral>),
    CAtomRow("soun", &KvReadAtom<CSOUNAtomGeneral>),
    CAtomRow("alac", "stsd", &KvReadAtom<CSOUNAtomGeneral>),
    CAtomRow("raw ", &KvReadAtom<CSWOTAtom>),
    CAtomRow("sowt", &KvReadAtom<CSWOTAtom>),
    CAtomRow("twos", &KvReadAtom<CSWOTAtom>),
    CAtomRow("ulaw", &KvReadAtom<CSWOTAtom>),
    CAtomRow("QDM2", &KvReadAtom<CSWOTAtom>),
    CAtomRow("mp4v", &KvReadAtom<CVIDEAtom>),
    CAtomRow("avc1", &KvReadAtom<CVIDEAtom>),
    CAtomRow("jpeg", &KvReadAtom<CVIDEAtom>),
    CAtomRow("rle ", &KvReadAtom<CVIDEAtom>),
    CAtomRow("vide", &KvReadAtom<CVIDEAtom>),
    CAtomRow("cvid", &KvReadAtom<CVIDEAtom>),
    CAtomRow("civd", &KvReadAtom<CVIDEAtom>),
    CAtomRow("SVQ1", &KvReadAtom<CVIDEAtom>),
    CAtomRow("SVQ3", &KvReadAtom<CVIDEAtom>),
    CAtomRow("mp4s", &KvReadAtom<CSampleEntryAtom>),
    CAtomRow("rtp ", &KvReadAtom<CRTPAtom>),
    // Decoder configurations.
    CAtomRow("esds", &KvReadAtom<CESDSAtom>),
    CAtomRow("alac", "alac", &KvReadAtom<CALACDesc>),
    CAtomRow("iods", &KvReadAtom<CIODSAtom>),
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
