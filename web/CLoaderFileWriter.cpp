/*
 * Writes loaded bytes to disk through one descriptor, m_fd, with m_kind choosing between a
 * temporary file beside the destination, the destination newly created, and the destination as it
 * stands. OpenForWrite serves the first two and Open the third; writing, seeking and truncating
 * then share that descriptor. Commit closes it and moves a temporary file into place. Until that
 * succeeds m_temporary holds the path, and Discard, which the destructor also runs, deletes the
 * file there. A failed write or close sets m_failed, which makes Commit return false.
 */
#include "web/CLoaderFileWriter.h"

#include "core/KvWriteAll.h"
#include "runtime/KvClock.h"
#include "system/KvFileSystem.h"
#include "system/KvFilename.h"
#include "web/KvResumeValidator.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const SiblingSuffix = ".part"; // as CreateSibling writes it
const size_t SiblingRandomDigits = 8;

// ".<name>.<8 hex digits>.part", as CreateSibling names them.
bool IsSiblingOf(const char* entry, const std::string& name)
{
    const size_t length = strlen(entry);
    const size_t suffix = strlen(SiblingSuffix);
    // The length test comes first because it keeps the later indexes inside entry. For the name
    // "a.zip" it asks for 1 + 5 + 1 + 8 + 5 = 20 characters, as in ".a.zip.0012abcd.part".
    if (length != 1 + name.size() + 1 + SiblingRandomDigits + suffix || entry[0] != '.' ||
        name.compare(0, name.size(), entry + 1, name.size()) != 0 || entry[1 + name.size()] != '.' ||
        strcmp(entry + length - suffix, SiblingSuffix) != 0)
        return false;
    const char* digits = entry + name.size() + 2;
    for (size_t i = 0; i < SiblingRandomDigits; ++i)
    {
        if (!strchr("0123456789abcdef", digits[i]) || !digits[i])
            return false;
    }
    return true;
}

}  // namespace

// m_forResume is settled here from the kind asked for; UseSibling and RestartFromZero change
// m_kind later but leave it alone.
CLoaderFileWriter::CLoaderFileWriter(const KvString& destination, Kind kind, bool noReplace)
    : m_destination(destination), m_kind(kind), m_noReplace(noReplace), m_forResume(kind != FreshBeside)
{
}

CLoaderFileWriter::~CLoaderFileWriter()
{
    Close();
    Discard();
}

void CLoaderFileWriter::RemoveStaleSiblings(const KvString& destination)
{
    KvFilename name(destination);
    const KvString folder = name.GetFolder();
    const std::string base(KvUTF8Text(name.GetName()).GetText());
    if (base.empty())
        return;
    DIR* dir = opendir(folder.IsEmpty() ? "." : (const char*)KvUTF8Text(folder));
    if (!dir)
        return;
    const int64_t oldest = KvGetClock()->GetTimeT() - StaleSiblingSeconds;
    while (struct dirent* entry = readdir(dir))
    {
        if (!IsSiblingOf(entry->d_name, base))
            continue;
        struct stat st;
        // Without following links a link is not a regular file, so it stays. A sibling still being
        // written has a recent modification time and stays too.
        if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            (int64_t)st.st_mtime < oldest)
            unlinkat(dirfd(dir), entry->d_name, 0);
    }
    closedir(dir);
}

bool CLoaderFileWriter::OpenForWrite()
{
    Close();
    Discard();
    MakeFolder();
    m_failed = false;
    m_error = 0;
    if (m_kind == ExistingFile)
        return false;
    if (m_kind == CreateInPlace)
    {
        // O_EXCL makes this fail when the name is already taken, so m_created is true only for a
        // file this call made.
        m_fd = ::open(KvUTF8Text(m_destination), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        m_created = m_fd >= 0;
        if (m_fd < 0)
            NoteError();
        return m_fd >= 0;
    }
    return CreateSibling();
}

bool CLoaderFileWriter::Open()
{
    if (m_kind != ExistingFile)
        return false;
    Close();
    // The position starts at byte 0, so a caller that appends must Seek to the end first.
    // O_NOFOLLOW turns a link at the destination into ELOOP, which sets m_isLink and is not noted
    // as an error.
    m_fd = ::open(KvUTF8Text(m_destination), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    m_isLink = m_fd < 0 && errno == ELOOP;
    // A missing file is no fault: the load then starts one.
    if (m_fd < 0 && errno != ENOENT && !m_isLink)
        NoteError();
    struct stat st;
    if (m_fd >= 0 && (fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)))
    {
        ::close(m_fd);
        m_fd = -1;
    }
    m_failed = false;
    return m_fd >= 0;
}

void CLoaderFileWriter::Close()
{
    if (m_fd >= 0)
    {
        if (::close(m_fd) != 0)
        {
            m_failed = true;
            NoteError();
        }
        m_fd = -1;
    }
}

int CLoaderFileWriter::Write(const void* buffer, int count)
{
    if (m_fd < 0 || count < 0)
        return -1;
    // Cleared so that a value left by an earlier call is not taken for the cause of this failure.
    errno = 0;
    if (!KvWriteAll(m_fd, buffer, size_t(count)))
    {
        m_failed = true;
        // A write that takes nothing leaves errno alone: the disk is full.
        if (errno == 0)
            errno = ENOSPC;
        NoteError();
        return -1;
    }
    return count;
}

int64_t CLoaderFileWriter::GetSize()
{
    struct stat st;
    if (m_fd < 0 || fstat(m_fd, &st) != 0)
        return -1;
    return st.st_size;
}

int64_t CLoaderFileWriter::GetSizeOrZero()
{
    int64_t size = GetSize();
    return size < 0 ? 0 : size;
}

int64_t CLoaderFileWriter::Tell()
{
    return m_fd < 0 ? -1 : (int64_t)lseek(m_fd, 0, SEEK_CUR);
}

int64_t CLoaderFileWriter::Seek(int64_t offset, int origin)
{
    if (m_fd < 0)
        return -1;
    int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    return (int64_t)lseek(m_fd, (off_t)offset, whence);
}

bool CLoaderFileWriter::SetEndOfFile()
{
    // Cuts at the current position: with 1000 bytes and the position at 400, 400 remain.
    int64_t at = Tell();
    return at >= 0 && ftruncate(m_fd, (off_t)at) == 0;
}

bool CLoaderFileWriter::RestartFromZero()
{
    if (m_kind != ExistingFile)
        return m_fd >= 0 && Seek(0, 0) == 0 && SetEndOfFile();
    Close();
    m_kind = FreshBeside;
    // The destination is the very file being replaced; with noReplace still set, Commit would put
    // the new copy under another name.
    m_noReplace = false;
    return CreateSibling();
}

void CLoaderFileWriter::UseSibling()
{
    if (m_kind == CreateInPlace)
        m_kind = FreshBeside;
}

void CLoaderFileWriter::SetValidator(const KvString& validator)
{
    if (m_kind != FreshBeside)
        KvResumeValidator::Save(m_fd, validator);
}

KvString CLoaderFileWriter::GetValidator() const
{
    return m_kind == ExistingFile ? KvResumeValidator::Load(m_fd) : KvString();
}

bool CLoaderFileWriter::Commit()
{
    // Closing comes first because the system may report a failed write only at close, and m_failed
    // is tested next.
    Close();
    if (m_kind != FreshBeside)
        return !m_failed;
    if (m_failed || m_temporary.IsEmpty())
        return false;
    struct stat st;
    if (lstat(KvUTF8Text(m_temporary), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    for (int tries = 0; tries < 100; ++tries)
    {
        KvUTF8Text from(m_temporary);
        KvUTF8Text to(m_destination);
        int rc;
        if (m_noReplace)
        {
            // link fails with EEXIST when the name is taken, where rename would silently replace
            // the file. The sibling's own name goes only after the link exists, so the bytes
            // always have a name.
            rc = ::link(from, to);
            if (rc == 0)
                ::unlink(from);
        }
        else
            rc = ::rename(from, to);
        if (rc == 0)
        {
            // Emptied so that a later Discard has nothing to delete; a second Commit then returns
            // false.
            m_temporary.Empty();
            return true;
        }
        if (!m_noReplace || errno != EEXIST)
        {
            NoteError();
            return false;
        }
        // The new name can be taken before the next link, hence the loop. GetDestination then
        // gives the name finally used.
        m_destination = KvFileSystem::GetUniqueFilename(m_destination.GetString());
    }
    return false;
}

void CLoaderFileWriter::Discard()
{
    if (!m_temporary.IsEmpty())
    {
        Close();
        ::unlink(KvUTF8Text(m_temporary));
        m_temporary.Empty();
    }
}

void CLoaderFileWriter::MakeFolder()
{
    KvString folder = KvFilename(m_destination).GetFolder();
    if (!folder.IsEmpty() && !KvFileSystem::DirectoryExists(folder))
        KvFileSystem::CreateDirectory(folder);
}

bool CLoaderFileWriter::CreateSibling()
{
    KvFilename name(m_destination);
    for (int tries = 0; tries < 100; ++tries)
    {
        unsigned int random = 0;
        if (getrandom(&random, sizeof(random), 0) != (ssize_t)sizeof(random))
            random = (unsigned int)rand() ^ (unsigned int)tries;
        KvString path;
        // Eight padded digits are what IsSiblingOf looks for: 0x1a2b becomes "00001a2b". Being in
        // the destination's folder lets Commit link or rename without copying.
        path.Format(L"%s.%s.%08x.part", name.GetFolder(), name.GetName(), random);
        m_fd = ::open(KvUTF8Text(path), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (m_fd >= 0)
        {
            m_temporary = path;
            return true;
        }
        // Only a name collision is worth another random number; other errors end the attempt.
        if (errno != EEXIST)
        {
            NoteError();
            return false;
        }
    }
    return false;
}

void CLoaderFileWriter::NoteError()
{
    // The first error stays: after ENOSPC from a write, a failing close does not change it. EIO
    // stands in for a zero errno, since 0 means no error.
    if (m_error == 0)
        m_error = errno != 0 ? errno : EIO;
}
