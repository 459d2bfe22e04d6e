/*
 * Opens an MP4 file, reads its top-level boxes into a list and checks that the set is usable. The
 * order is Open or Attach, ReadTopLevelAtoms, then Validate, which picks typed references out of
 * the list and has the movie box verify its tracks. The references point into m_atoms, so they are
 * forgotten before the list is emptied. Close hands a modified file to Save, and since Open,
 * Attach and the destructor begin with Close, each of them may write.
 */
#include "mp4/CMP4File.h"

#include "mp4/CAtom.h"
#include "mp4/CFTYPAtom.h"
#include "mp4/CMDATAtom.h"
#include "mp4/CMOOVAtom.h"
#include "mp4/CUUIDAtom.h"
#include "system/IKvReader.h"

namespace {

const wchar_t kFailedToOpen[] = L"Failed to open file";

} // namespace

CMP4File::CMP4File(bool overlapCheck)
    : m_overlapCheck(overlapCheck), m_fileType(nullptr), m_movie(nullptr), m_uitsAtom(nullptr),
      m_itemList(nullptr), m_modified(false), m_validated(false), m_fileSize(0), m_newSTSD(nullptr),
      m_newSTTS(nullptr), m_newSTSC(nullptr), m_newSTSZ(nullptr), m_newSTCO(nullptr), m_newMVHD(nullptr),
      m_newMDHD(nullptr), m_newTKHD(nullptr), m_newMDAT(nullptr), m_chunkStart(0), m_chunkFrames(0), m_nextChunk(1)
{
    FillPropertyNames();
}

CMP4File::~CMP4File()
{
    // First, while the boxes and references still exist, because it may save a modified file.
    Close();
    ForgetReferences();
    ForgetNewFile();
    // The boxes go before the stream their media-data spans refer to.
    m_atoms.RemoveAll();
}

void CMP4File::ForgetReferences()
{
    m_fileType = nullptr;
    m_movie = nullptr;
    m_uitsAtom = nullptr;
    m_itemList = nullptr;
    m_validated = false;
    m_mediaData.RemoveAll();
}

// Replaces the stream, the name and the size but not the box list, which ReadTopLevelAtoms has to
// fill anew.
bool CMP4File::Open(const wchar_t* fileName, bool forWriting)
{
    Close();
    m_fileName = fileName ? fileName : L"";
    m_stream.Open(m_fileName.GetPath(), forWriting);
    m_fileSize = m_stream.GetSize();
    return m_stream.HasReader() && m_stream.GetReader()->IsOpen();
}

bool CMP4File::Attach(IKvReader* reader, const wchar_t* fileName, bool owning)
{
    Close();
    m_fileName = fileName ? fileName : L"";
    m_stream.Attach(reader, owning);
    // The same size an opened file reports, so that the file information
    // is the same either way.
    m_fileSize = m_stream.GetSize();
    return m_stream.HasReader() && m_stream.GetReader()->IsOpen();
}

bool CMP4File::ReadTopLevelAtoms()
{
    if (!m_stream.HasReader() || !m_stream.GetReader()->IsOpen())
    {
        m_errorText = kFailedToOpen;
        return false;
    }
    // The references point into the list: both go, and the scan starts
    // from the beginning again.
    ForgetReferences();
    ForgetNewFile();
    m_atoms.RemoveAll();
    m_stream.Seek(0);
    try
    {
        // Null ends the loop. Top-level boxes have no parent and no enclosing box to limit them,
        // hence UINT64_MAX.
        while (CAtom* atom = CAtom::Read(m_stream, nullptr, UINT64_MAX))
        {
            if (m_atoms.Add(atom) < 0)
            {
                // The list has not taken the box, so it must be freed here; the throw then ends in
                // the last handler as "Unknown error".
                delete atom;
                throw std::bad_alloc();
            }
        }
        return true;
    }
    catch (Exception* e)
    {
        // Exceptions of this type are thrown as pointers, so the handler has to free them; the
        // text is taken before that happens.
        std::unique_ptr<Exception> owned(e);
        // Set even when the answer is true: a cut-off file passes the scan with this text left in
        // place.
        m_errorText = owned->GetMessage();
        // A cut-off file keeps the boxes before the cut; validation decides.
        return m_errorText.CompareNoCase(kMP4ReadPastEOF) == 0;
    }
    catch (...)
    {
        m_errorText = L"Unknown error";
        return false;
    }
}

bool CMP4File::Validate()
{
    ForgetReferences();
    const uint32_t ftyp = KvFourCC("ftyp"), moov = KvFourCC("moov"), mdat = KvFourCC("mdat"),
                   uuid = KvFourCC("uuid");
    for (int i = 0; i < m_atoms.GetCount(); ++i)
    {
        CAtom* atom = m_atoms[i];
        const uint32_t code = atom->GetCode();
        if (code == ftyp)
        {
            if (m_fileType)
            {
                m_errorText = L"Too many FTYP atoms in file";
                return false;
            }
            // A box with this code but of another class leaves the reference null, and is later
            // reported as missing.
            m_fileType = dynamic_cast<CFTYPAtom*>(atom);
        }
        else if (code == moov)
        {
            if (m_movie)
            {
                m_errorText = L"Too many MOOV atoms in file";
                return false;
            }
            m_movie = dynamic_cast<CMOOVAtom*>(atom);
        }
        else if (code == mdat)
        {
            if (CMDATAtom* media = dynamic_cast<CMDATAtom*>(atom))
            {
                if (m_mediaData.Add(media) < 0)
                {
                    m_errorText = L"Unknown error";
                    return false;
                }
            }
        }
        else if (code == uuid)
        {
            CUUIDAtom* box = dynamic_cast<CUUIDAtom*>(atom);
            // Other extended types are passed over, so several of them do not count as too many.
            if (!box || !box->HasExtendedType(kUITSUUID))
                continue;
            if (m_uitsAtom)
            {
                m_errorText = L"Too many UITS payload atoms in file";
                return false;
            }
            m_uitsAtom = box;
        }
    }
    if (!m_fileType)
    {
        m_errorText = L"Missing FTYP Atom";
        return false;
    }
    if (!m_movie)
    {
        m_errorText = L"Missing MOOV Atom";
        return false;
    }
    if (m_mediaData.GetCount() == 0)
    {
        m_errorText = L"Missing MDAT Atom";
        return false;
    }
    // Runs after the whole list was collected, because the movie may come before its media data
    // and the overlap check measures against all of it. The lambda gives true only when Verify
    // returns without throwing.
    m_validated = Guarded(false, [&] {
        m_movie->Verify(&m_mediaData, m_overlapCheck ? 1 : 0);
        return true;
    });
    return m_validated;
}

bool CMP4File::Close()
{
    if (m_modified)
        return Save();
    if (m_stream.HasReader())
        m_stream.Close(false);
    return true;
}

bool CMP4File::GetMediaDataRange(uint64_t& start, uint64_t& end) const
{
    if (m_mediaData.GetCount() == 0)
        return false;
    // Only the first media-data box in file order counts.
    return m_mediaData[0]->GetPayloadRange(start, end);
}

void CMP4File::Print(int detail, int indent, FILE* out)
{
    Guarded(false, [&] {
        for (int i = 0; i < m_atoms.GetCount(); ++i)
            m_atoms[i]->Print(detail, indent, out);
        return true;
    });
}
