/*
 * Writes zip archives with minizip through CZipper and reads, checks or extracts them through
 * CUnzipper. A writer is used in the order Open, AddFile or AddFolder, then Close or Abandon,
 * which both end in Finish; that is where a new archive is renamed from its temporary file to its
 * target. A reader keeps minizip's current entry as shared state: ForEachEntry moves it,
 * PlanCurrentEntry turns its name into path parts, and ReadCurrentEntry inflates it.
 * ExtractCurrentFile and TestAll share those last two steps and the limits in WithinLimits, so a
 * test judges names and sizes as extraction does.
 */
#include "web/KvZip.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include "core/KvFileSave.h"
#include "core/KvWriteAll.h"
#include "runtime/KvDate.h"
#include "system/KvFile.h"
#include "system/KvFileInfo.h"
#include "system/KvFileSystem.h"
#include "system/KvFilename.h"
#include "system/KvPath.h"

namespace {

const int PieceSize = 16384;
// Bit 11 of an entry's flags marks its name as UTF-8. CZipper sets it on each entry, and
// PlanCurrentEntry tests it to choose how the name bytes are decoded.
const uLong Utf8NameFlag = 0x800;
const int EmptyArchiveSize = 22;
// What the test pass allows of an extracted name: one part within every
// file system's name limit, and a whole path that leaves room for the
// destination within the system's path limit.
const size_t MaxNamePartBytes = 255;
const size_t MaxEntryPathBytes = 2048;

KvFilename PlainName(const wchar_t* path)
{
    KvFilename name;
    name.Set(path, 0, KvFilename::ParsePlain);
    return name;
}

// Takes the length from the converted text and not from a terminator, so a zero character inside
// the text does not cut the result.
std::string ToUTF8(const KvString& text)
{
    KvUTF8Text t(text);
    return std::string(t.GetText(), static_cast<size_t>(t.GetLength()));
}

KvString FromUTF8(const std::string& bytes)
{
    KvString s;
    s.SetUTF8(bytes.c_str(), static_cast<int>(bytes.size()));
    return s;
}

// Splits an entry name into its folder and file parts. '\' separates like
// '/', empty and "." parts are dropped; absolute names, a drive name first
// ("C:") and ".." parts are refused.
bool SplitEntryName(const KvString& rawName, std::vector<KvString>& parts)
{
    parts.clear();
    KvString name(rawName);
    name.ReplaceChar(L'\\', L'/');
    if (name.GetAt(0) == L'/')
        return false;
    // The loop runs while start <= length so that the part after the last '/' is visited too, even
    // when it is empty. "a//./b/" yields "a", "", ".", "b" and "", of which "a" and "b" are kept.
    int start = 0;
    int length = name.GetLength();
    while (start <= length)
    {
        int end = name.Find(L'/', start);
        if (end < 0)
            end = length;
        KvString part = name.Mid(start, end - start);
        start = end + 1;
        if (part.IsEmpty() || part == L".")
            continue;
        if (part == L"..")
            return false;
        // Only the first kept part can be a drive, so "C:/x" and "./C:/x" are refused while "a/C:"
        // passes. The test for ".." above applies at any depth.
        if (parts.empty() && part.GetLength() == 2 && part.GetAt(1) == L':')
            return false;
        parts.push_back(part);
    }
    return true;
}

// Compares whole path parts, so both arguments must be real paths without a trailing '/'. With
// root "/data/out", the path "/data/outer" shares all 9 bytes of the prefix but has 'e' at index 9
// and is outside.
bool IsInside(const std::string& root, const std::string& path)
{
    if (path == root)
        return true;
    // The root "/" already ends in the separator, so the general test below would look for a
    // second '/' at index 1 and refuse "/tmp".
    if (root == "/")
        return !path.empty() && path[0] == '/';
    return path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

// Walks (creating where missing) the folders below the real destination
// root; a link is followed only when it stays inside the root. Gives the
// real path of the last folder.
bool EnsureFoldersInside(const std::string& root, const std::vector<KvString>& parts, size_t count,
                         std::string& folder)
{
    // cur is a real path below root at the start of every round. That holds because a link is
    // replaced by its resolved target before the walk goes on. Folders made before a failure stay
    // in place.
    std::string cur = root;
    for (size_t i = 0; i < count; ++i)
    {
        std::string next = (cur == "/" ? std::string() : cur) + "/" + ToUTF8(parts[i]);
        struct stat st;
        // lstat and not stat, so that a link is seen as a link and its target can be checked
        // against root before anything is created behind it.
        if (::lstat(next.c_str(), &st) != 0)
        {
            if (errno != ENOENT)
                return false;
            // Private inside the per-user data folder, like every folder there.
            if (::mkdir(next.c_str(), KvNewFolderMode(next)) != 0 && errno != EEXIST)
                return false;
            // EEXIST from mkdir means something else created the name in the meantime. Looking
            // again decides by what is there now, which may be a folder, a link or a file.
            if (::lstat(next.c_str(), &st) != 0)
                return false;
        }
        if (S_ISLNK(st.st_mode))
        {
            char* real = ::realpath(next.c_str(), nullptr);
            if (!real)
                return false;
            std::string resolved(real);
            free(real);
            if (!IsInside(root, resolved) || ::stat(resolved.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
                return false;
            next = resolved;
        }
        else if (!S_ISDIR(st.st_mode))
            return false;
        cur = next;
    }
    folder = cur;
    return true;
}

// The end record alone (no entries, maybe a comment): what an archive
// without entries consists of. minizip never finds a record at offset 0.
bool IsEmptyArchive(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    unsigned char record[22];
    struct stat st;
    // A record without a comment is 22 bytes, and the comment length is a 16-bit field, so a file
    // of another size range cannot be one. A file that has more than the end record is caught by
    // the last check of this function.
    bool empty = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 22 && st.st_size <= 22 + 65535 &&
                 ::read(fd, record, sizeof record) == static_cast<ssize_t>(sizeof record);
    ::close(fd);
    if (!empty || memcmp(record, "PK\x05\x06", 4) != 0)
        return false;
    // These bytes hold the disk numbers, the entry counts and the size and offset of the
    // directory, all zero when there are no entries.
    for (int i = 4; i < 20; ++i)
        if (record[i] != 0)
            return false;
    // The comment length is little-endian and must account for the rest of the file. Bytes 5 and 0
    // go with a file of 27 bytes; with 30 bytes the result is false.
    return record[20] + 256 * record[21] == st.st_size - 22;
}

} // namespace

// --- writing -----------------------------------------------------------------------

CZipper::CZipper() : m_zip(nullptr), m_appending(false) {}

// Destroying an open writer commits it: the entries added so far become the archive. A caller that
// wants a new archive dropped must call Abandon first.
CZipper::~CZipper()
{
    Close();
}

// An archive still open is finished first, as by Close. Asking to append is only a wish: when the
// target is missing or has at most 22 bytes, a new archive is built and IsAppending answers false.
bool CZipper::Open(const wchar_t* archive, bool append)
{
    Close();
    if (!archive || !*archive)
        return false;
    KvFilename name = PlainName(archive);
    KvString local = name.GetLocalPath();
    bool appending = append && KvFileSystem::FileExists(local) && KvFileSystem::GetFileSize(local) > EmptyArchiveSize;

    // The temporary file goes into the target's own folder because rename works only within one
    // file system. A bare file name has no folder part, hence "./".
    KvString folder = GetPathFolder(local);
    if (!folder.IsEmpty())
        KvFileSystem::CreateDirectory(folder);
    else
        folder = L"./";

    if (appending)
    {
        // minizip writes added entries over the old central directory and puts a new directory
        // after them at zipClose. An appended archive must therefore be closed even after a
        // failure, or its earlier entries cannot be found.
        m_zip = zipOpen64(ToUTF8(local).c_str(), APPEND_STATUS_ADDINZIP);
    }
    else
    {
        // Built beside the target so that the old file stays as it was until
        // the new archive is complete.
        KvString temp;
        int fd = KvFileSystem::CreateTemporaryFile(temp, L".kvzip-", L".tmp", folder);
        if (fd < 0)
            return false;
        ::close(fd);
        // The descriptor only served to claim a unique name; minizip opens the file again by that
        // name. m_tempPath is set only on success, and a non-empty m_tempPath is what tells Finish
        // that there is a file to rename or remove.
        m_zip = zipOpen64(ToUTF8(temp).c_str(), APPEND_STATUS_CREATE);
        if (m_zip)
            m_tempPath = temp;
        else
            ::unlink(ToUTF8(temp).c_str());
    }
    if (!m_zip)
        return false;
    m_path = local;
    m_appending = appending;
    return true;
}

// Writes an entry without data: method 0 stores, and the entry is closed right after it is opened.
// The '/' at the end lets PlanCurrentEntry recognise a folder even without the attribute. fileInfo
// must point to a zip_fileinfo; the void pointer keeps minizip's type out of the header.
bool CZipper::AddFolderEntry(const KvString& name, const void* fileInfo)
{
    KvString entry(name);
    entry.EnsureSingleTrailingChar(L'/');
    int r = zipOpenNewFileInZip4_64(m_zip, ToUTF8(entry).c_str(), static_cast<const zip_fileinfo*>(fileInfo),
                                    nullptr, 0, nullptr, 0, nullptr, 0, 0, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY,
                                    nullptr, 0, 0, Utf8NameFlag, 0);
    if (r != ZIP_OK)
        return false;
    return zipCloseFileInZip(m_zip) == ZIP_OK;
}

// Builds the entry name by cutting the base off the path: "/srv/data/img/a.png" with base
// "/srv/data" gives "img/a.png". Skipping the archive or its temporary file counts as success, so
// AddFolder can walk the folder that holds them. After a failure the archive is still open, and
// the caller decides between Close and Abandon.
bool CZipper::AddFile(const wchar_t* file, const wchar_t* baseFolder, int level)
{
    // minizip leaks its entry header when deflate refuses the level.
    if (!m_zip || !file || !*file || level < -1 || level > 9)
        return false;
    KvString path(file);
    // An archive never swallows itself.
    if (path.CompareNoCase(m_path) == 0 || (!m_tempPath.IsEmpty() && path.CompareNoCase(m_tempPath) == 0))
        return true;

    KvString base(baseFolder ? baseFolder : L"");
    base.EnsureSingleTrailingChar(L'/');
    KvString name;
    if (!base.IsEmpty())
    {
        if (!path.StartsWith(base, true))
            return false;
        name = path.MidFrom(base.GetLength());
        name.ReplaceChar(L'\\', L'/');
    }
    else
    {
        name = GetPathName(path);
    }
    // Names we write must be ones an extractor can take back safely.
    std::vector<KvString> parts;
    // The parts serve only this check; the entry is written under name as built above. A path
    // equal to the base leaves an empty name and fails.
    if (name.IsEmpty() || !SplitEntryName(name, parts) || parts.empty())
        return false;

    int attributes = KvFileSystem::GetFileAttributes(path);
    if (attributes == -1)
        return false;

    zip_fileinfo zi;
    memset(&zi, 0, sizeof zi);
    KvDate date;
    date.SetFromTimeT(static_cast<int64_t>(KvFileInfo::GetFileModifiedTime(PlainName(path))), 0, true, true);
    KvDateFields fields;
    fields.SetFromDate(date);
    if (fields.IsValid())
    {
        zi.tmz_date.tm_sec = static_cast<uInt>(fields.GetSecond());
        zi.tmz_date.tm_min = static_cast<uInt>(fields.GetMinute());
        zi.tmz_date.tm_hour = static_cast<uInt>(fields.GetHour());
        zi.tmz_date.tm_mday = static_cast<uInt>(fields.GetDay());
        // minizip counts months from 0, so March, 3 here, is passed as 2.
        zi.tmz_date.tm_mon = static_cast<uInt>(fields.GetMonth() - 1);
        zi.tmz_date.tm_year = static_cast<uInt>(fields.GetYear());
    }
    else
    {
        // The earliest day a DOS timestamp can hold. tm_mon is still 0 from the memset, which is
        // January.
        zi.tmz_date.tm_mday = 1;
        zi.tmz_date.tm_year = 1980;
    }
    // Zero makes minizip work out the DOS timestamp from tmz_date; another value would be used in
    // its place.
    zi.dosDate = 0;
    zi.internal_fa = 0;
    zi.external_fa = static_cast<uLong>(attributes);

    if (attributes & KvFileSystem::AttributeFolder)
        return AddFolderEntry(name, &zi);

    KvFile in(PlainName(path), KvFile::AccessRead, KvFile::ShareRead, KvFile::OpenExisting);
    if (!in.Open())
        return false;
    int64_t size = in.GetSize();
    // The header's layout is fixed before any data is written, so the choice rests on the size
    // measured now. 0xffffffff itself is reserved in the 32-bit size field as the zip64 marker, so
    // a file of 4294967295 bytes already needs zip64 and one of 4294967294 does not.
    int zip64 = size >= static_cast<int64_t>(0xffffffffLL) ? 1 : 0;
    // Negative window bits ask for raw deflate without a zlib header, as zip entries require.
    // Level -1 is zlib's default.
    if (zipOpenNewFileInZip4_64(m_zip, ToUTF8(name).c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                level, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, 0, Utf8NameFlag,
                                zip64) != ZIP_OK)
        return false;
    std::vector<char> piece(PieceSize);
    bool ok = true;
    for (;;)
    {
        int got = 0;
        if (!in.Read(piece.data(), PieceSize, &got))
        {
            ok = false; // a read error must not pass for the end of the file
            break;
        }
        if (got <= 0)
            break;
        if (zipWriteInFileInZip(m_zip, piece.data(), static_cast<unsigned>(got)) != ZIP_OK)
        {
            ok = false;
            break;
        }
    }
    // The entry is closed after a failed read or write as well. Closing flushes the last
    // compressed bytes and records CRC and sizes, so an error here fails the file too.
    if (zipCloseFileInZip(m_zip) != ZIP_OK)
        ok = false;
    return ok;
}

// Stops at the first path that AddFile refuses; entries added before it stay in the open archive.
bool CZipper::AddFolder(const wchar_t* folder, const wchar_t* baseFolder, bool recursive, int level)
{
    if (!m_zip || !folder)
        return false;
    KvString dir(folder);
    dir.EnsureSingleTrailingChar(L'/');
    if (!KvFileSystem::DirectoryExists(dir))
        return true;
    KvString base(baseFolder ? baseFolder : L"");
    if (base.IsEmpty())
        base = dir;
    KvFileGatherer gatherer(dir, L"", recursive);
    // Folders get entries of their own, so that empty ones are kept too.
    gatherer.SetIncludeFolders(true);
    int count = gatherer.GetCount();
    for (int i = 0; i < count; ++i)
    {
        if (!AddFile(gatherer.GetPath(i), base, level))
            return false;
    }
    return true;
}

// Ends the archive in either mode and resets the object for another Open. keep matters only for a
// new archive, the one case with a temporary file: true renames it to the target, false removes
// it. The result is true only when the archive was both completed and kept.
bool CZipper::Finish(bool keep)
{
    if (!m_zip)
        return true;
    bool ok = zipClose(m_zip, nullptr) == ZIP_OK;
    m_zip = nullptr;
    if (!m_tempPath.IsEmpty())
    {
        std::string temp = ToUTF8(m_tempPath);
        // The mode is set before the rename, so the target name never shows the temporary file's
        // mode. A failed rename clears ok and so leads to the unlink below.
        if (ok && keep)
        {
            ::chmod(temp.c_str(), 0644);
            ok = ::rename(temp.c_str(), ToUTF8(m_path).c_str()) == 0;
        }
        if (!ok || !keep)
            ::unlink(temp.c_str());
    }
    m_tempPath.Empty();
    m_path.Empty();
    m_appending = false;
    return ok && keep;
}

bool CZipper::Close()
{
    if (!m_zip)
        return true;
    return Finish(true);
}

void CZipper::Abandon()
{
    // An appended archive keeps what was written; a new one is dropped.
    Finish(m_appending);
}

// --- reading -----------------------------------------------------------------------

CUnzipper::CUnzipper() : m_unzip(nullptr), m_empty(false) {}

CUnzipper::~CUnzipper()
{
    Close();
}

// Limits outlast Open and Close. Passing 0 brings the default back, even after an earlier call set
// another value.
void CUnzipper::SetLimits(uint64_t totalBytes, uint32_t ratio)
{
    m_totalLimit = totalBytes ? totalBytes : DefaultTotalLimit;
    m_ratioLimit = ratio ? ratio : DefaultRatioLimit;
}

bool CUnzipper::WithinLimits(uint64_t compressedSize, uint64_t uncompressedSize, uint64_t written) const
{
    // The min keeps the subtraction from wrapping when written is already past the limit, as after
    // SetLimits lowers it midway. With a limit of 4 GiB and 3 GiB written, an entry of 2 GiB is
    // refused. For the ratio, at 200 an entry of 10000 compressed bytes may declare up to 2000000.
    if (uncompressedSize > m_totalLimit - std::min(written, m_totalLimit))
        return false;
    // 128 bits: a declared size may be anything.
    return uncompressedSize <= RatioFreeSize ||
           (unsigned __int128)compressedSize * m_ratioLimit >= (unsigned __int128)uncompressedSize;
}

bool CUnzipper::Open(const wchar_t* archive)
{
    Close();
    m_written = 0;
    if (!archive || !*archive)
        return false;
    KvString local = PlainName(archive).GetLocalPath();
    if (!KvFileSystem::FileExists(local))
        return false;
    std::string name = ToUTF8(local);
    m_unzip = unzOpen64(name.c_str());
    // Tried only after minizip has refused the file. m_empty and m_unzip are thus never both set,
    // and an empty archive opens with success but without a handle.
    if (!m_unzip)
        m_empty = IsEmptyArchive(name);
    return m_unzip != nullptr || m_empty;
}

bool CUnzipper::Close()
{
    // Cleared before the handle is tested, because an empty archive has no handle.
    m_empty = false;
    if (!m_unzip)
        return true;
    bool ok = unzClose(m_unzip) == UNZ_OK;
    m_unzip = nullptr;
    return ok;
}

int CUnzipper::GetEntryCount()
{
    if (!m_unzip)
        return 0;
    unz_global_info64 info;
    if (unzGetGlobalInfo64(m_unzip, &info) != UNZ_OK)
        return 0;
    return info.number_entry > static_cast<ZPOS64_T>(INT_MAX) ? INT_MAX : static_cast<int>(info.number_entry);
}

bool CUnzipper::GoToFirstFile()
{
    return m_unzip && unzGoToFirstFile(m_unzip) == UNZ_OK;
}

bool CUnzipper::GoToNextFile()
{
    return m_unzip && unzGoToNextFile(m_unzip) == UNZ_OK;
}

bool CUnzipper::GetCurrentFileInfo(KvZipEntryInfo& info)
{
    memset(&info, 0, sizeof info);
    if (!m_unzip)
        return false;
    unz_file_info64 fi;
    if (unzGetCurrentFileInfo64(m_unzip, &fi, info.name, sizeof info.name, nullptr, 0, info.comment,
                                sizeof info.comment) != UNZ_OK)
    {
        memset(&info, 0, sizeof info);
        return false;
    }
    // A name that does not fit, or one with a zero byte inside, would name
    // another file than the archive means.
    if (fi.size_filename >= sizeof info.name || strlen(info.name) != fi.size_filename)
    {
        memset(&info, 0, sizeof info);
        return false;
    }
    // minizip adds no terminator when the comment fills the buffer, so the last byte is given up
    // for it and 254 bytes of the comment remain.
    if (fi.size_file_comment >= sizeof info.comment)
        info.comment[sizeof info.comment - 1] = 0;
    info.versionMadeBy = static_cast<uint32_t>(fi.version);
    info.versionNeeded = static_cast<uint32_t>(fi.version_needed);
    info.flag = static_cast<uint32_t>(fi.flag);
    info.compressionMethod = static_cast<uint32_t>(fi.compression_method);
    info.dosDate = static_cast<uint32_t>(fi.dosDate);
    info.crc = static_cast<uint32_t>(fi.crc);
    info.compressedSize = static_cast<uint32_t>(fi.compressed_size);
    info.uncompressedSize = static_cast<uint32_t>(fi.uncompressed_size);
    info.internalAttributes = static_cast<uint32_t>(fi.internal_fa);
    info.externalAttributes = static_cast<uint32_t>(fi.external_fa);
    info.isFolder = (fi.external_fa & 0x10) != 0;
    return true;
}

// Shared by extraction and test. parts holds the full name even without paths; both users then cut
// it down to the last part themselves.
struct CUnzipper::EntryPlan
{
    std::vector<KvString> parts; // the cleaned name
    size_t folderCount = 0;      // leading parts that are folders
    bool isFolder = false;
    bool skip = false;           // nothing to make: a folder entry without paths, or the destination itself
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
};

// Fills the sizes before it looks at the name, so that they are there for skipped entries too,
// which TestAll counts. With paths, "docs/a.txt" gives two parts and folderCount 1, while the
// folder entry "docs/" gives one part and folderCount 1.
bool CUnzipper::PlanCurrentEntry(bool keepPaths, EntryPlan& plan)
{
    KvZipEntryInfo info;
    if (!GetCurrentFileInfo(info))
        return false;
    // Asked a second time for the 64-bit sizes, since the fields of KvZipEntryInfo hold 32 bits: 5
    // GiB would appear there as 1 GiB and slip under the limits.
    unz_file_info64 fi;
    if (unzGetCurrentFileInfo64(m_unzip, &fi, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    plan.compressedSize = fi.compressed_size;
    plan.uncompressedSize = fi.uncompressed_size;

    KvString name;
    if (info.flag & Utf8NameFlag)
        name.SetUTF8(info.name);
    else
        name.SetNarrow(info.name);
    // Done before the folder test, so that "docs\" counts as a folder as well.
    name.ReplaceChar(L'\\', L'/');
    plan.isFolder = info.isFolder || name.EndsWith(L"/");

    // The whole name must pass even when only its last part will be used: "../a.txt" fails without
    // paths too.
    if (!SplitEntryName(name, plan.parts))
        return false;
    if (keepPaths)
    {
        // A name such as "./" has no parts and means the destination itself, which is fine for a
        // folder and an error for a file.
        if (plan.parts.empty())
        {
            plan.skip = true;
            return plan.isFolder;
        }
        plan.folderCount = plan.isFolder ? plan.parts.size() : plan.parts.size() - 1;
    }
    else
    {
        if (plan.isFolder)
        {
            plan.skip = true;
            return true;
        }
        if (plan.parts.empty())
            return false;
        plan.folderCount = 0;
    }
    return true;
}

bool CUnzipper::ExtractCurrentFile(const wchar_t* destination, bool keepPaths)
{
    if (!m_unzip || !destination || !*destination)
        return false;
    EntryPlan plan;
    if (!PlanCurrentEntry(keepPaths, plan))
        return false;
    if (plan.skip)
        return true;
    std::vector<KvString>& parts = plan.parts;
    // parts cannot be empty here: without paths, PlanCurrentEntry skips folders and refuses a file
    // without parts.
    if (!keepPaths)
        parts.erase(parts.begin(), parts.end() - 1);

    // The write checks the bytes against the declared size, so checking the
    // declared sizes bounds what is written.
    if (!plan.isFolder && !WithinLimits(plan.compressedSize, plan.uncompressedSize, m_written))
        return false;

    KvString dest(destination);
    dest.EnsureSingleTrailingChar(L'/');
    if (!KvFileSystem::DirectoryExists(dest) && !KvFileSystem::CreateDirectory(dest))
        return false;
    // Comes after the folder is created, since realpath needs an existing path. It resolves links
    // in the destination itself, so that EnsureFoldersInside compares real paths with a real root.
    char* real = ::realpath(ToUTF8(dest).c_str(), nullptr);
    if (!real)
        return false;
    std::string root(real);
    free(real);

    std::string folder;
    if (!EnsureFoldersInside(root, parts, plan.folderCount, folder))
        return false;
    if (plan.isFolder)
        return true;

    std::string target = (folder == "/" ? std::string() : folder) + "/" + ToUTF8(parts.back());
    struct stat st;
    // A folder in the way fails before any data is inflated. A link at this place is not followed:
    // the rename in WriteCurrentEntry replaces the link and leaves the file it points to alone.
    if (::lstat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return false;
    if (!WriteCurrentEntry(FromUTF8(target), plan.uncompressedSize))
        return false;
    // Only completed files count, as a failed one leaves nothing on disk.
    m_written += plan.uncompressedSize;
    return true;
}

bool CUnzipper::ReadCurrentEntry(int fd, uint64_t expectedSize)
{
    if (unzOpenCurrentFile(m_unzip) != UNZ_OK)
        return false;
    bool ok = true;
    uint64_t total = 0;
    std::vector<char> piece(PieceSize);
    for (;;)
    {
        int got = unzReadCurrentFile(m_unzip, piece.data(), PieceSize);
        if (got < 0)
        {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        // Counted before the write below, so the piece that goes past the declared size does not
        // reach fd.
        total += static_cast<uint64_t>(got);
        // More than declared: stop at once, the limits were checked against
        // the declared size.
        if (total > expectedSize || (fd >= 0 && !KvWriteAll(fd, piece.data(), size_t(got))))
        {
            ok = false;
            break;
        }
    }
    // Closing checks the CRC once the whole entry was read.
    if (unzCloseCurrentFile(m_unzip) != UNZ_OK)
        ok = false;
    // Equality also catches data that ends early, for which minizip skips the CRC check on
    // closing.
    return ok && total == expectedSize;
}

// The temporary file lies in the target's folder so that rename can replace an existing target in
// one step; until then the old file keeps its content.
bool CUnzipper::WriteCurrentEntry(const KvString& target, uint64_t expectedSize)
{
    KvString temp;
    int fd = KvFileSystem::CreateTemporaryFile(temp, L".kvunzip-", L".tmp", GetPathFolder(target));
    if (fd < 0)
        return false;
    bool ok = ReadCurrentEntry(fd, expectedSize);
    if (ok)
        ::fchmod(fd, 0644);
    // close can report a write error that was held back, so its result must be known before the
    // rename.
    if (::close(fd) != 0)
        ok = false;
    std::string tempName = ToUTF8(temp);
    if (ok)
        ok = ::rename(tempName.c_str(), ToUTF8(target).c_str()) == 0;
    if (!ok)
        ::unlink(tempName.c_str());
    return ok;
}

template <class Visit>
bool CUnzipper::ForEachEntry(Visit visit)
{
    unz_global_info64 global;
    if (unzGetGlobalInfo64(m_unzip, &global) != UNZ_OK)
        return false;
    // Without entries there is no first one to go to, so success is settled before the move is
    // tried.
    if (global.number_entry == 0)
        return true;
    if (unzGoToFirstFile(m_unzip) != UNZ_OK)
        return false;
    // visit works on the current entry and must not move to another, or the walk would skip or
    // repeat entries.
    for (;;)
    {
        if (!visit())
            return false;
        int r = unzGoToNextFile(m_unzip);
        if (r == UNZ_END_OF_LIST_OF_FILE)
            return true;
        if (r != UNZ_OK)
            return false;
    }
}

// Files extracted before a failure stay. The byte count runs on from earlier extractions since
// Open: with the default limit, extracting 3 GiB twice from one opened archive fails in the second
// run.
bool CUnzipper::ExtractAll(const wchar_t* destination, bool keepPaths)
{
    if ((!m_unzip && !m_empty) || !destination || !*destination)
        return false;
    KvString dest(destination);
    dest.EnsureSingleTrailingChar(L'/');
    if (!KvFileSystem::CreateDirectory(dest))
        return false;
    if (m_empty)
        return true;
    return ForEachEntry([&] { return ExtractCurrentFile(dest, keepPaths); });
}

bool CUnzipper::TestAll(bool keepPaths)
{
    if (!m_unzip)
        return m_empty;
    // The tree extraction would make, by relative path: files and folders.
    std::set<std::string> files, folders;
    // Separate from m_written, so a test uses up nothing of what a later extraction may write.
    uint64_t total = 0;
    return ForEachEntry([&] {
        EntryPlan plan;
        if (!PlanCurrentEntry(keepPaths, plan))
            return false;
        if (!plan.skip)
        {
            std::vector<KvString>& parts = plan.parts;
            if (!keepPaths)
                parts.erase(parts.begin(), parts.end() - 1);
            std::string path;
            for (size_t i = 0; i < parts.size(); ++i)
            {
                const std::string part = ToUTF8(parts[i]);
                path += (i ? "/" : "") + part;
                // Sizes are in UTF-8 bytes, not characters: a part of 128 two-byte letters has 256
                // bytes and fails.
                if (part.size() > MaxNamePartBytes || path.size() > MaxEntryPathBytes)
                    return false;
                if (i < plan.folderCount)
                {
                    // A file entry "a" followed by "a/b" fails here, and the opposite order fails
                    // at the check against folders below. Two files of the same name pass, since
                    // on extraction the later one replaces the earlier.
                    if (files.count(path))
                        return false;
                    folders.insert(path);
                }
            }
            if (!plan.isFolder)
            {
                if (folders.count(path))
                    return false;
                files.insert(path);
            }
        }
        // Folder entries count too: the total only has to bound extraction's.
        if (!WithinLimits(plan.compressedSize, plan.uncompressedSize, total) ||
            !ReadCurrentEntry(-1, plan.uncompressedSize))
            return false;
        total += plan.uncompressedSize;
        return true;
    });
}
