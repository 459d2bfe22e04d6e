// Saving: the whole file is laid out anew and written into a new file beside
// it, which must hold every byte laid out and read back as a valid file
// before it takes the file's place. A failed save leaves the file as it was
// and no copy behind. The UITS payload box lives at the top level.
#include "mp4/CMP4File.h"

#include "mp4/CChunkOffsetAtomBase.h"
#include "mp4/CMDATAtom.h"
#include "mp4/CUUIDAtom.h"
#include "system/IKvReader.h"
#include "system/KvFileSystem.h"

#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const wchar_t kNotValidated[] = L"The file did not validate and is not saved";
const wchar_t kChunkPast4GiB[] = L"The new layout puts an stco chunk offset at 4 GiB or beyond";
const wchar_t kNoTemporaryFile[] = L"The new file could not be created";
const wchar_t kIncompleteWrite[] = L"The new file was not written completely";

// The new file: created exclusively beside the file, closed and deleted
// unless it took the file's place.
class CNewFile
{
public:
    CNewFile() : m_fd(-1), m_kept(false) {}
    ~CNewFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_kept && !m_path.IsEmpty())
            KvFileSystem::DeleteFile(m_path);
    }
    CNewFile(const CNewFile&) = delete;
    CNewFile& operator=(const CNewFile&) = delete;

    // In the folder of target, with its permission bits.
    bool Create(const KvString& target)
    {
        KvString folder = KvFilename(target).GetFolder();
        if (folder.IsEmpty())
            folder = L"./";
        m_fd = KvFileSystem::CreateTemporaryFile(m_path, L"TempMp4FileForTagging", L".mp4", folder);
        if (m_fd < 0)
            return false;
        struct stat original;
        if (::stat(KvUTF8Text(target).GetText(), &original) == 0)
            (void)::fchmod(m_fd, original.st_mode & 07777);
        return true;
    }
    // The file of the name is still the one created, and holds size bytes.
    bool Holds(uint64_t size) const
    {
        struct stat made, named;
        return ::fstat(m_fd, &made) == 0 && ::lstat(KvUTF8Text(m_path).GetText(), &named) == 0 &&
               S_ISREG(named.st_mode) && made.st_dev == named.st_dev && made.st_ino == named.st_ino &&
               uint64_t(made.st_size) == size;
    }
    const KvString& GetPath() const { return m_path; }
    void Keep() { m_kept = true; }

private:
    KvString m_path;
    int m_fd;
    bool m_kept;
};

} // namespace

CUUIDAtom* CMP4File::GetUITSAtom(bool create)
{
    if (m_uitsAtom || !create)
        return m_uitsAtom;
    std::unique_ptr<CUUIDAtom> box(new CUUIDAtom(nullptr));
    box->SetExtendedType(kUITSUUID);
    if (m_atoms.Add(box.get()) < 0)
        throw std::bad_alloc();
    m_uitsAtom = box.release();
    return m_uitsAtom;
}

bool CMP4File::MakeOffsetsRelative()
{
    return Guarded(false, [&] {
        for (int i = 0; i < m_atoms.GetCount(); ++i)
            m_atoms[i]->MakeOffsetsRelative();
        return true;
    });
}

bool CMP4File::CalculateSizes()
{
    m_fileSize = 0;
    return Guarded(false, [&] {
        // RecomputeSize gives a box above 2^31 - 2 bytes its 64-bit header.
        for (int i = 0; i < m_atoms.GetCount(); ++i)
            m_fileSize += m_atoms[i]->RecomputeSize();
        return true;
    });
}

bool CMP4File::LayOutAtoms()
{
    return Guarded(false, [&] {
        uint64_t offset = 0;
        for (int i = 0; i < m_atoms.GetCount(); ++i)
        {
            CAtom* atom = m_atoms[i];
            // The payload starts after the header Write gives the box.
            if (CMDATAtom* media = dynamic_cast<CMDATAtom*>(atom))
                media->SetDataOffset(offset + (atom->GetSize() > kMP4LargestShortBox ? 16 : 8));
            offset += atom->GetSize();
        }
        for (int i = 0; i < m_atoms.GetCount(); ++i)
            m_atoms[i]->MakeOffsetsAbsolute();
        return true;
    });
}

bool CMP4File::WriteAtoms(CGeneralReader& stream)
{
    m_errorText.Empty();
    return Guarded(false, [&] {
        for (int i = 0; i < m_atoms.GetCount(); ++i)
            m_atoms[i]->Write(stream);
        return true;
    });
}

void CMP4File::RestoreLayout(const KvNumberArray<unsigned long long>& dataOffsets, bool offsetsAbsolute)
{
    try
    {
        if (offsetsAbsolute)
        {
            for (int i = 0; i < m_atoms.GetCount(); ++i)
                m_atoms[i]->MakeOffsetsRelative();
        }
        int next = 0;
        for (int i = 0; i < m_atoms.GetCount(); ++i)
        {
            if (CMDATAtom* media = dynamic_cast<CMDATAtom*>(m_atoms[i]))
                media->SetDataOffset(dataOffsets[next++]);
        }
        for (int i = 0; i < m_atoms.GetCount(); ++i)
            m_atoms[i]->MakeOffsetsAbsolute();
    }
    catch (Exception* e)
    {
        std::unique_ptr<Exception> owned(e);
    }
}

bool CMP4File::Save()
{
    if (m_fileName.GetPath().IsEmpty() || !m_stream.HasReader() || !m_stream.GetReader()->IsOpen())
        return false;
    // The chunk offsets of a tree that did not validate are tied to nothing:
    // laid out anew they would no longer point at their samples.
    if (!m_validated)
    {
        m_errorText = kNotValidated;
        return false;
    }
    try
    {
        return SaveThroughCopy();
    }
    catch (Exception* e)
    {
        std::unique_ptr<Exception> owned(e);
        m_errorText = owned->GetMessage();
    }
    catch (...)
    {
        m_errorText = L"Unknown error";
    }
    m_modified = false;
    return false;
}

bool CMP4File::SaveThroughCopy()
{
    // Where the media data lies in the file on disk, for a layout that is
    // not written: the tree then goes on describing that file.
    KvNumberArray<unsigned long long> dataOffsets;
    for (int i = 0; i < m_atoms.GetCount(); ++i)
    {
        if (CMDATAtom* media = dynamic_cast<CMDATAtom*>(m_atoms[i]))
        {
            if (dataOffsets.Add(media->GetDataOffset()) < 0)
                throw std::bad_alloc();
        }
    }
    const uint64_t oldSize = m_fileSize;
    auto giveUp = [&](bool offsetsAbsolute) {
        RestoreLayout(dataOffsets, offsetsAbsolute);
        m_fileSize = oldSize;
        return false;
    };

    if (!MakeOffsetsRelative())
        return false;
    if (!CalculateSizes())
        return giveUp(false);
    if (!LayOutAtoms())
        return giveUp(false);
    uint64_t wrapped = 0;
    for (int i = 0; i < m_atoms.GetCount(); ++i)
        wrapped += KvCountOverflowingChunkOffsets(m_atoms[i]);
    if (wrapped != 0)
    {
        m_errorText = kChunkPast4GiB;
        return giveUp(true);
    }

    // A link stays a link: the copy replaces the file it names.
    const KvString target = KvFileSystem::ResolveLinks(m_fileName.GetLocalPath());
    CNewFile copy;
    if (target.IsEmpty() || !copy.Create(target))
    {
        m_errorText = kNoTemporaryFile;
        return giveUp(true);
    }
    {
        CGeneralReader out;
        if (!out.Open(copy.GetPath(), true))
        {
            m_errorText = kNoTemporaryFile;
            return giveUp(true);
        }
        const bool written = WriteAtoms(out);
        out.Close(true);
        if (!written || !out.GetWriteResult() || !copy.Holds(m_fileSize))
        {
            if (written)
                m_errorText = kIncompleteWrite;
            return giveUp(true);
        }
    }
    // Written completely: a later Close does not try again, whatever follows.
    m_modified = false;
    {
        CMP4File readBack(false);
        if (!readBack.Open(copy.GetPath()) || !readBack.ReadTopLevelAtoms() || !readBack.GetErrorText().IsEmpty() ||
            !readBack.Validate())
        {
            m_errorText = readBack.GetErrorText();
            if (m_errorText.IsEmpty())
                m_errorText = kIncompleteWrite;
            return giveUp(true);
        }
        m_stream.Close(true);
        readBack.Close();
    }
    if (!KvFileSystem::SafeReplaceFile(target, copy.GetPath(), 1, true, false))
        return false;
    copy.Keep();
    return true;
}
