// A new M4A of one Apple Lossless track, built from encoded frames. The tree
// lives in memory while the frames go straight to the target, back to back
// from its first byte, in chunks of five; the finish fixes the durations and
// the cookie and saves the file, which writes it anew beside the target
// (file type, movie, then the frames copied behind the media-data header)
// and lets that copy take the target's place.
#include "mp4/CMP4File.h"

#include "mp4/CALACDesc.h"
#include "mp4/CDINFAtom.h"
#include "mp4/CDREFAtom.h"
#include "mp4/CDataEntryAtom.h"
#include "mp4/CFTYPAtom.h"
#include "mp4/CHDLRAtom.h"
#include "mp4/CMDATAtom.h"
#include "mp4/CMDHDAtom.h"
#include "mp4/CMDIAAtom.h"
#include "mp4/CMINFAtom.h"
#include "mp4/CMOOVAtom.h"
#include "mp4/CMVHDAtom.h"
#include "mp4/CSMHDAtom.h"
#include "mp4/CSOUNAtomGeneral.h"
#include "mp4/CSTBLAtom.h"
#include "mp4/CSTCOAtom.h"
#include "mp4/CSTSCAtom.h"
#include "mp4/CSTSDAtom.h"
#include "mp4/CSTSZAtom.h"
#include "mp4/CSTTSAtom.h"
#include "mp4/CTKHDAtom.h"
#include "mp4/CTRAKAtom.h"

#include <new>

namespace {

const uint32_t kFramesPerChunk = 5;
const wchar_t kFramesNotWritten[] = L"Not every frame reached the new file";

// A top-level box appended to the file's list (deleted when that fails).
template <class T>
T* AddTopLevel(KvOwnedPtrArray<CAtom, false>& atoms, T* box)
{
    if (atoms.Add(box) < 0)
    {
        delete box;
        throw std::bad_alloc();
    }
    return box;
}

void PutBE32(KvByte* p, uint32_t v)
{
    p[0] = KvByte(v >> 24);
    p[1] = KvByte(v >> 16);
    p[2] = KvByte(v >> 8);
    p[3] = KvByte(v);
}

} // namespace

void CMP4File::ForgetNewFile()
{
    m_newSTSD = nullptr;
    m_newSTTS = nullptr;
    m_newSTSC = nullptr;
    m_newSTSZ = nullptr;
    m_newSTCO = nullptr;
    m_newMVHD = nullptr;
    m_newMDHD = nullptr;
    m_newTKHD = nullptr;
    m_newMDAT = nullptr;
    m_chunkStart = 0;
    m_chunkFrames = 0;
    m_nextChunk = 1;
}

void CMP4File::BuildALACTree(const KvPCMFormatRecord& format)
{
    CFTYPAtom* ftyp = AddTopLevel(m_atoms, new CFTYPAtom(nullptr));
    ftyp->SetMajorBrand(KvFourCC("M4A "));
    CMOOVAtom* moov = AddTopLevel(m_atoms, new CMOOVAtom(nullptr));
    m_fileType = ftyp;
    m_movie = moov;

    CMVHDAtom* mvhd = new CMVHDAtom(moov, 0);
    moov->AddChild(mvhd);
    CTRAKAtom* trak = new CTRAKAtom(moov);
    moov->AddChild(trak);
    CTKHDAtom* tkhd = new CTKHDAtom(trak, 0);
    trak->AddChild(tkhd);
    tkhd->SetTrackId(mvhd->GetNextTrackId());
    mvhd->SetNextTrackId(mvhd->GetNextTrackId() + 1);

    CMDIAAtom* mdia = new CMDIAAtom(trak);
    trak->AddChild(mdia);
    CMDHDAtom* mdhd = new CMDHDAtom(mdia, 0);
    mdia->AddChild(mdhd);
    mdhd->SetTimeScale(format.samplesPerSec);
    mdia->AddChild(new CHDLRAtom(KvFourCC("soun"), mdia));
    CMINFAtom* minf = new CMINFAtom(mdia);
    mdia->AddChild(minf);
    minf->AddChild(new CSMHDAtom(minf));
    CDINFAtom* dinf = new CDINFAtom(minf);
    minf->AddChild(dinf);
    CDREFAtom* dref = new CDREFAtom(dinf, 0);
    dinf->AddChild(dref);
    dref->AddEntry(new CDataEntryAtom(KvFourCC("url "), dref));

    CSTBLAtom* stbl = new CSTBLAtom(minf);
    minf->AddChild(stbl);
    CSTSDAtom* stsd = new CSTSDAtom(stbl, 0);
    stbl->AddChild(stsd);
    // The entry's rate field holds 16 bits; a higher rate is 0 there (the
    // cookie carries it), never the rate cut to its low bits.
    const uint32_t entryRate = format.samplesPerSec <= 0xFFFF ? format.samplesPerSec : 0;
    CSOUNAtomGeneral* entry =
        new CSOUNAtomGeneral(KvFourCC("alac"), stsd, format.channels, format.bitsPerSample, entryRate);
    stsd->AddEntry(entry);
    CALACDesc* cookie = new CALACDesc(entry, 0);
    entry->AddChild(cookie);
    cookie->SetCookie(KvNewALACCookie(uint8_t(format.bitsPerSample), uint8_t(format.channels), format.samplesPerSec));
    CSTTSAtom* stts = new CSTTSAtom(stbl);
    stbl->AddChild(stts);
    CSTSCAtom* stsc = new CSTSCAtom(stbl);
    stbl->AddChild(stsc);
    CSTSZAtom* stsz = new CSTSZAtom(stbl);
    stbl->AddChild(stsz);
    CSTCOAtom* stco = new CSTCOAtom(stbl);
    stbl->AddChild(stco);

    m_newSTSD = stsd;
    m_newSTTS = stts;
    m_newSTSC = stsc;
    m_newSTSZ = stsz;
    m_newSTCO = stco;
    m_newMVHD = mvhd;
    m_newMDHD = mdhd;
    m_newTKHD = tkhd;
}

bool CMP4File::CreateALACFile(const wchar_t* fileName, const KvPCMFormatRecord& format)
{
    // Pending changes belong to the file that is open, not to the new one.
    Close();
    ForgetReferences();
    ForgetNewFile();
    m_atoms.RemoveAll();
    if (!Guarded(false, [&] {
            BuildALACTree(format);
            return true;
        }))
        return false;
    if (!Open(fileName, true) || !m_stream.IsWriting())
        return false;
    return Guarded(false, [&] {
        CMDATAtom* mdat = AddTopLevel(m_atoms, new CMDATAtom(m_stream, nullptr));
        if (m_mediaData.Add(mdat) < 0)
            throw std::bad_alloc();
        m_newMDAT = mdat;
        m_chunkStart = m_stream.GetPosition();
        // The tree is consistent by construction: the save may write it.
        m_validated = true;
        return true;
    });
}

void CMP4File::CloseChunk()
{
    if (m_chunkFrames == 0)
        return;
    m_newSTSC->AddRun(m_nextChunk, m_chunkFrames, 1);
    m_newSTCO->AddOffset(m_chunkStart, m_newMDAT);
    ++m_nextChunk;
    m_chunkStart = m_stream.GetPosition();
    m_chunkFrames = 0;
}

void CMP4File::AddSample(const void* bytes, uint32_t count, uint32_t duration)
{
    if (!bytes || count == 0 || !m_newMDAT)
        return;
    Guarded(false, [&] {
        m_stream.WriteBytes(bytes, count);
        m_newMDAT->GrowLastSpan(count);
        m_newSTTS->AddSample(duration);
        m_newSTSZ->AddSamples(count, 1);
        m_newTKHD->SetDuration(m_newTKHD->GetDuration() + duration);
        if (++m_chunkFrames == kFramesPerChunk)
            CloseChunk();
        return true;
    });
}

void CMP4File::SetNewFileDurations()
{
    const uint64_t duration = m_newSTTS->GetDuration();
    if (duration == 0)
        return;
    const uint32_t timeScale = m_newMDHD->GetTimeScale();
    // Compared exactly: a whole-second comparison would keep a movie shorter
    // than a second at duration 0, in a time scale the track header's
    // duration (counted in samples) is not in.
    const unsigned __int128 track = (unsigned __int128)duration * m_newMVHD->GetTimeScale();
    const unsigned __int128 movie = (unsigned __int128)m_newMVHD->GetDuration() * timeScale;
    if (track > movie)
    {
        m_newMVHD->SetDuration(duration);
        m_newMVHD->SetTimeScale(timeScale);
    }
    m_newMDHD->SetDuration(duration);
}

bool CMP4File::FinishALACFile(const CALACCookie& cookie, uint64_t totalBytes)
{
    if (!m_newMDAT)
        return false;
    const bool finished = Guarded(false, [&] {
        CloseChunk();
        SetNewFileDurations();
        const uint64_t duration = m_newSTTS->GetDuration();
        double rate = 0.0;
        if (duration != 0)
            rate = double(totalBytes) * 8.0 * double(m_newMDHD->GetTimeScale()) / double(duration);
        const uint32_t bitRate = rate < 4294967295.0 ? uint32_t(rate) : UINT32_MAX;
        CALACCookie stored = cookie;
        PutBE32(stored.averageBitrate, bitRate);
        m_newSTSD->SetALACCookie(stored);
        return true;
    });
    ForgetNewFile();
    if (!finished)
        return false;
    // A frame the bufferer could not deliver would be missing from the copy.
    if (!m_stream.FinishWrites())
    {
        m_errorText = kFramesNotWritten;
        return false;
    }
    return Save();
}
