// CFileInfo: writing the changed blocks back.
#include "plugins/flac/CFileInfo.h"

#include "plugins/flac/CFlacReaderIO.h"

#include "core/KvString.h"
#include "runtime/KvLog.h"
#include "system/KvFileSystem.h"
#include "system/KvFilename.h"

#include <sys/stat.h>
#include <unistd.h>

namespace flacsource {

namespace {

// Paddings outside [kSmallestKeptPadding, kLargestKeptPadding] (but not
// none at all) are reset to the default: too small to take a change, or
// space wasted.
const uint32_t kSmallestKeptPadding = 256;
const uint32_t kLargestKeptPadding = 65536;

// The new file was made for its owner only; as the replacement it takes the
// permission bits of the file it replaces.
void TakePermissions(const KvString& from, const KvString& to)
{
    struct stat st;
    if (::stat(KvUTF8Text(from), &st) == 0)
        ::chmod(KvUTF8Text(to), st.st_mode & 07777);
}

} // namespace

int CFileInfo::Close()
{
    CLogScope scope(KV_LOG_IMPORT, L"CFileInfo::Close");
    if (!m_modified)
        return 1;
    if (!m_readerOpen || !m_chainRead)
        return 0;
    m_chain.sort_padding();
    FLAC::Metadata::Iterator it;
    if (!it.is_valid())
        return 0;
    it.init(m_chain);
    while (it.next())
    {
    }
    bool usePadding = false;
    if (it.get_block_type() == FLAC__METADATA_TYPE_PADDING)
    {
        KvOwnedPtr<FLAC::Metadata::Padding> padding(static_cast<FLAC::Metadata::Padding*>(it.get_block()));
        if (!padding)
            return 0;
        const uint32_t length = padding->get_length();
        if ((length >= 1 && length < kSmallestKeptPadding) || length > kLargestKeptPadding)
            padding->set_length(DefaultPadding);
        else
            usePadding = !m_paddingAdded;
    }
    if (m_chain.check_if_tempfile_needed(usePadding))
        return RewriteThroughNewFile(usePadding);
    if (!m_chain.write(usePadding, m_reader.Get(), m_ioCallbacks))
    {
        scope.Log(L"Writing the blocks in place failed");
        return 0;
    }
    m_modified = false;
    return 1;
}

int CFileInfo::RewriteThroughNewFile(bool usePadding)
{
    CLogScope scope(KV_LOG_IMPORT, L"CFileInfo::Close", false);
    // A link stays a link: the new file replaces the file it names.
    const KvString target = KvFileSystem::ResolveLinks(m_path);
    if (target.IsEmpty())
    {
        scope.Log(L"The link leads to no file");
        return 0;
    }
    // Beside the file, so that the replacement is a rename, and under a name
    // nobody can have made before.
    KvString folder = KvFilename(target).GetFolder();
    if (folder.IsEmpty())
        folder = L"./";
    KvString temp;
    const int fd = KvFileSystem::CreateTemporaryFile(temp, L".flac", L".tmp", folder);
    if (fd < 0)
    {
        scope.Log(L"No new file could be made beside the file");
        return 0;
    }
    ::close(fd);
    KvOwnedPtr<IKvReader> writer(m_owner ? m_owner->OpenReader(temp) : nullptr);
    const bool chainWritten =
        writer && writer->OpenForWriting() &&
        m_chain.write(usePadding, m_reader.Get(), m_ioCallbacks, writer.Get(), ReaderWriteCallbacks());
    bool written = chainWritten;
    if (chainWritten)
    {
        // The new file holds what came before the blocks, the new blocks and
        // every byte after the old ones.
        const int64_t expected = int64_t(m_metadataStart + ChainLength()) + (m_fileSize - int64_t(m_metadataEnd));
        written = writer->GetSize() == expected;
        // The chain now describes the new file, not this one: nothing more
        // may be written through this reader, whatever happens to the new file.
        m_reader->Close();
        m_readerOpen = false;
        m_modified = false;
    }
    if (writer)
        writer->Close();
    writer.Reset();
    if (!written)
    {
        scope.Log(L"Writing the new file failed");
        KvFileSystem::DeleteFile(temp);
        return 0;
    }
    TakePermissions(target, temp);
    return KvFileSystem::SafeReplaceFile(target, temp, 1, true, false) ? 1 : 0;
}

} // namespace flacsource
