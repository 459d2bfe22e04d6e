// The DSF metadata area: the ID3v2 tag after the sound data that the file
// header points to, read whole and rewritten through a new file.
#include "plugins/dsd/CDSDFile.h"

#include "plugins/dsd/CConvertToPCMContext.h"
#include "plugins/dsd/DSDLayouts.h"

#include "core/KvWriteAll.h"
#include "system/IKvReader.h"
#include "system/KvFileSystem.h"
#include "system/KvReaderIO.h"
#include "system/KvSharedTools.h"

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

const int kCopyPiece = 1 << 16;

} // namespace

int64_t CDSDFile::GetMetadataOffset() const
{
    return int64_t(KvGet64LE(reinterpret_cast<const KvDSFHeader*>(m_dsfHeader)->metadataOffset));
}

bool CDSDFile::HasMetadataArea(int64_t streamSize) const
{
    const int64_t offset = GetMetadataOffset();
    // An offset into the header or the sound data is no metadata area: taken
    // as one, a rewrite would cut the audio off.
    return offset > 0 && offset < streamSize && offset >= m_dataStart + m_dataLength;
}

bool CDSDFile::ReadID3Tag(KvBuffer& buffer)
{
    buffer.Empty();
    if (!HasDSFHeader())
        return false;
    IKvReader& reader = *m_reader;
    const int64_t size = reader.GetSize();
    if (!HasMetadataArea(size))
        return false;
    const int64_t offset = GetMetadataOffset();
    const int64_t position = reader.Tell();
    const bool read = reader.Seek(offset, 0) == offset && KvReadFromStream(buffer, reader, size - offset);
    reader.Seek(position, 0);
    return read;
}

bool CDSDFile::CopyForRewrite(int fd, int64_t from, int64_t count)
{
    IKvReader& reader = *m_reader;
    if (count <= 0)
        return true;
    if (reader.Seek(from, 0) != from)
        return false;
    std::vector<KvByte> piece(size_t(count < kCopyPiece ? count : kCopyPiece));
    while (count > 0)
    {
        const int want = int(count < kCopyPiece ? count : kCopyPiece);
        if (reader.Read(piece.data(), want) != want || !KvWriteAll(fd, piece.data(), size_t(want)))
            return false;
        count -= want;
    }
    return true;
}

bool CDSDFile::WriteID3Tag(const KvBuffer& buffer)
{
    // The new file takes the place of the file of the name: a reader handed
    // in from outside may not be that file.
    if (!HasDSFHeader() || !m_reader.IsOwned())
        return false;
    IKvReader& reader = *m_reader;
    const int64_t size = reader.GetSize();
    if (size < int64_t(sizeof(m_dsfHeader)))
        return false;
    // The bytes kept: everything before the old metadata area, or the whole
    // file when it has none.
    const int64_t kept = HasMetadataArea(size) ? GetMetadataOffset() : size;
    const int64_t total = kept + buffer.GetLength();

    // A link stays a link: the new file replaces the file it names.
    const KvString target = KvFileSystem::ResolveLinks(m_file.GetLocalPath());
    if (target.IsEmpty())
        return false;
    KvString folder = KvFilename(target).GetFolder();
    if (folder.IsEmpty())
        folder = L"./";
    KvString temporary;
    const int fd = KvFileSystem::CreateTemporaryFile(temporary, L".kvdsf-", L".tmp", folder);
    if (fd < 0)
        return false;
    struct stat original;
    if (::stat(KvUTF8Text(target).GetText(), &original) == 0)
        (void)::fchmod(fd, original.st_mode & 07777);

    KvByte header[sizeof(m_dsfHeader)];
    std::memcpy(header, m_dsfHeader, sizeof(header));
    KvDSFHeader* fields = reinterpret_cast<KvDSFHeader*>(header);
    KvPut64LE(fields->fileSize, uint64_t(total));
    KvPut64LE(fields->metadataOffset, buffer.IsEmpty() ? 0 : uint64_t(kept));

    bool ok = KvWriteAll(fd, header, sizeof(header)) &&
              CopyForRewrite(fd, int64_t(sizeof(header)), kept - int64_t(sizeof(header))) &&
              (buffer.IsEmpty() || KvWriteAll(fd, buffer.GetData(), size_t(buffer.GetLength())));
    struct stat written;
    if (ok)
        ok = ::fsync(fd) == 0 && ::fstat(fd, &written) == 0 && int64_t(written.st_size) == total;
    if (::close(fd) != 0)
        ok = false;
    if (!ok)
    {
        KvFileSystem::DeleteFile(temporary);
        return false;
    }
    if (!KvFileSystem::SafeReplaceFile(target, temporary, total, true, false))
        return false;
    std::memcpy(m_dsfHeader, header, sizeof(header));
    return ReopenAfterRewrite();
}

bool CDSDFile::ReopenAfterRewrite()
{
    // The reader still reads the replaced file; the rest of this object's
    // life goes on with the new one.
    IKvReader* reader = CreateLocalReaderDLL(m_file.GetLocalPath());
    if (!reader || !reader->Open())
    {
        delete reader;
        m_reader.Reset();
        return true;
    }
    m_reader.Set(reader);
    reader->Seek(m_dataStart, 0);
    m_pending.Empty();
    m_pendingPosition = 0;
    if (m_context)
        m_context->Restart();
    return true;
}
