/*
 * Carries out file operations on wide paths, converted to UTF-8 for the system calls, and reports
 * failure through false, -1 or an empty string. CopyFile and SafeReplaceFile put a finished file
 * in place by link or rename, working from a copy in the target's folder where needed, while
 * WriteDataToFile writes straight into its file. The name services look for free names without
 * reserving them, except CreateTemporaryFile, which creates its file. Known folders are mostly
 * built from the home or install folder, and the application data path they share is guarded by a
 * mutex.
 */
#include "system/KvFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/KvFileSave.h"
#include "core/KvThread.h"
#include "core/KvWriteAll.h"
#include "system/IKvReader.h"
#include "system/KvPathUtil.h"
#include "system/KvProcessInfo.h"
#include "system/KvSharedTools.h"
#include "system/KvSysLog.h"

typedef KvPathUtil U;

static std::string N(const std::wstring& path)
{
    return U::ToUTF8(path);
}

// --- existence and folders -------------------------------------------------------

bool KvFileSystem::FileExists(const wchar_t* path, bool askDriveManager)
{
    // The drive manager answers from the same status call on this platform.
    (void)askDriveManager;
    return U::IsFile(U::W(path));
}

bool KvFileSystem::FileExists(const KvFilename& name, bool askDriveManager)
{
    return FileExists(name.GetLocalPath(), askDriveManager);
}

bool KvFileSystem::DirectoryExists(const wchar_t* path)
{
    std::wstring p = U::ExpandHome(U::W(path));
    if (p.empty())
        return false;
    return U::IsFolder(U::OneTrailing(p, L'/'));
}

bool KvFileSystem::CreateDirectory(const wchar_t* path, bool writeTest)
{
    std::wstring p = U::ExpandHome(U::W(path));
    if (p.empty() || p[0] != L'/')
        return false;
    std::string n = N(p);
    // Each prefix that ends before a '/' or at the end of the text is made in turn: "/a/b" gives
    // "/a" at i = 2 and "/a/b" at i = 4. Starting at 1 skips the root slash.
    for (size_t i = 1; i <= n.size(); ++i)
    {
        if (i != n.size() && n[i] != '/')
            continue;
        std::string part = n.substr(0, i);
        // EEXIST covers parents that are already there and ones another process makes meanwhile.
        // It is also the answer for a plain file of that name, which the stat after the loop
        // catches.
        if (::mkdir(part.c_str(), KvNewFolderMode(part)) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st;
    if (::stat(n.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if (writeTest)
    {
        // Permission bits do not prove that a write works, for instance on a read-only mount, so a
        // real file is made and removed again.
        std::wstring probe;
        int fd = U::CreateExclusive(p, L".write-test-", L"", 0600, probe);
        if (fd < 0)
            return false;
        ::close(fd);
        ::unlink(N(probe).c_str());
    }
    return true;
}

bool KvFileSystem::RemoveDirectory(const wchar_t* path)
{
    std::wstring p = U::W(path);
    return !p.empty() && ::rmdir(N(p).c_str()) == 0;
}

void KvFileSystem::PruneOldFilesFromDirectory(const wchar_t* folder, int keepCount, int64_t byteLimit)
{
    std::wstring f = U::W(folder);
    if (f.empty())
        return;
    f = U::OneTrailing(f, L'/');
    std::vector<U::DirEntry> entries;
    if (!U::ListFolder(f, entries))
        return;
    struct Item
    {
        std::wstring path;
        struct timespec mtime;
        int64_t size;
    };
    std::vector<Item> files;
    for (const auto& e : entries)
    {
        if (e.folder)
            continue;
        struct stat st;
        std::wstring full = f + e.name;
        // lstat keeps a link from being judged by its target's date and size; the unlink below
        // likewise removes the link itself.
        if (::lstat(N(full).c_str(), &st) != 0)
            continue;
        files.push_back(Item{full, st.st_mtim, static_cast<int64_t>(st.st_size)});
    }
    // Newest first, down to nanoseconds; equal times fall back to the path, so the choice of files
    // does not depend on the listing order.
    std::sort(files.begin(), files.end(), [](const Item& a, const Item& b) {
        if (a.mtime.tv_sec != b.mtime.tv_sec)
            return a.mtime.tv_sec > b.mtime.tv_sec;
        if (a.mtime.tv_nsec != b.mtime.tv_nsec)
            return a.mtime.tv_nsec > b.mtime.tv_nsec;
        return a.path < b.path;
    });
    // The newest files are kept while they fit; from the first that does not,
    // it and every older one go, so no newer file goes while an older stays.
    int64_t total = 0;
    bool keeping = true;
    for (size_t i = 0; i < files.size(); ++i)
    {
        keeping = keeping && static_cast<int64_t>(i) < keepCount;
        if (keeping && byteLimit >= 0)
        {
            // With a limit of 100 and sizes 60, 50 and 10 from the newest on, 60 is kept, 50
            // exceeds the 40 left, and the 10 goes too. total never passes byteLimit, so the
            // subtraction cannot overflow where a sum could.
            if (files[i].size > byteLimit - total)
                keeping = false;
            else
                total += files[i].size;
        }
        if (!keeping)
            ::unlink(N(files[i].path).c_str());
    }
}

// --- copy, move, delete, replace ---------------------------------------------------------

bool KvFileSystem::CopyFile(const wchar_t* from, const wchar_t* to, bool failIfExists)
{
    std::wstring f = U::W(from), t = U::W(to);
    if (f.empty() || t.empty())
        return false;
    if (failIfExists && U::Exists(t))
        return false;
    // The staged copy lies in the target's folder, since link and rename work only within one file
    // system.
    std::wstring staged = U::CopyBeside(f, t);
    if (staged.empty())
        return false;
    int rc;
    if (failIfExists)
    {
        // link() refuses an existing name, so a target made meanwhile stays.
        rc = ::link(N(staged).c_str(), N(t).c_str());
        ::unlink(N(staged).c_str());
    }
    else
    {
        // rename swaps out an existing target in one step, so another process sees the old file or
        // the whole new one.
        rc = ::rename(N(staged).c_str(), N(t).c_str());
        if (rc != 0)
            ::unlink(N(staged).c_str());
    }
    return rc == 0;
}

bool KvFileSystem::MoveFile(const wchar_t* from, const wchar_t* to)
{
    return U::Move(U::W(from), U::W(to));
}

bool KvFileSystem::DeleteFile(const wchar_t* path)
{
    std::wstring p = U::W(path);
    return !p.empty() && ::unlink(N(p).c_str()) == 0;
}

static bool SameFileSystem(const std::wstring& file, const std::wstring& targetFolder)
{
    struct stat a, b;
    std::wstring folder = targetFolder.empty() ? L"." : targetFolder;
    if (!U::Stat(file, a) || !U::Stat(folder, b))
        return true; // let rename report the real failure
    return a.st_dev == b.st_dev;
}

bool KvFileSystem::SafeReplaceFile(const wchar_t* file, const wchar_t* newFile, int64_t minimumSize,
                                   bool deleteNewOnFailure, bool keepBackup)
{
    static const wchar_t* const fn = L"KvFileSystem::SafeReplaceFile";
    std::wstring target = U::W(file), fresh = U::W(newFile);
    auto fail = [&]() {
        if (deleteNewOnFailure && !fresh.empty())
            ::unlink(N(fresh).c_str());
        return false;
    };
    if (target.empty() || fresh.empty())
        return fail();
    struct stat st;
    // The size check keeps a truncated file from replacing a good one; a minimum of 0 lets an
    // empty file through.
    if (!U::Stat(fresh, st) || !S_ISREG(st.st_mode) || static_cast<int64_t>(st.st_size) < minimumSize)
        return fail();

    // A new file on another file system is first copied beside the target,
    // so that every later step is a rename that cannot half-happen.
    std::wstring source = fresh;
    bool staged = false;
    if (!SameFileSystem(fresh, U::Folder(target)))
    {
        source = U::CopyBeside(fresh, target);
        if (source.empty())
        {
            KvSysLog(fn, L"Error copying new file beside %ls", target.c_str());
            return fail();
        }
        staged = true;
    }
    // Without staging, source is the caller's own file, which only fail may delete, and only on
    // request.
    auto dropStaged = [&]() {
        if (staged)
            ::unlink(N(source).c_str());
    };

    if (U::IsFolder(target))
    {
        dropStaged();
        return fail(); // a folder is never replaced by a file
    }
    if (!U::Exists(target))
    {
        if (::rename(N(source).c_str(), N(target).c_str()) != 0)
        {
            KvSysLog(fn, L"Error moving new file into place of original name");
            dropStaged();
            return fail();
        }
        // The rename used up the staged copy, so the caller's file still exists and is removed to
        // complete the move.
        if (staged)
            ::unlink(N(fresh).c_str());
        return true;
    }

    if (keepBackup)
    {
        // The backup is made while the original still has its name, so a failure here leaves it
        // untouched. GetUniqueFilename reserves nothing, so CopyFile is told to fail if the name
        // has been taken since.
        KvString backup = U::K(target + L".bak");
        GetUniqueFilename(backup);
        if (!CopyFile(U::K(target), backup, true))
        {
            KvSysLog(fn, L"Error copying original file to its backup");
            dropStaged();
            return fail();
        }
    }

    KvString aside = U::K(target + L".old");
    GetUniqueFilename(aside);
    std::string targetN = N(target), asideN = N(U::W(aside));
    if (::rename(targetN.c_str(), asideN.c_str()) != 0)
    {
        KvSysLog(fn, L"Error renaming original file");
        dropStaged();
        return fail();
    }
    // The old content survives under the aside name until this rename succeeds, which lets a
    // failure be undone by renaming it back.
    if (::rename(N(source).c_str(), targetN.c_str()) != 0)
    {
        ::rename(asideN.c_str(), targetN.c_str());
        KvSysLog(fn, L"Error moving new file into place of original name");
        dropStaged();
        return fail();
    }
    ::unlink(asideN.c_str());
    if (staged)
        ::unlink(N(fresh).c_str());
    return true;
}

KvString KvFileSystem::ResolveLinks(const wchar_t* path)
{
    const std::wstring p = U::W(path);
    struct stat st;
    // lstat looks at the link itself. A missing file comes back unchanged, so a first write can
    // create it, while a dangling link gets an empty string from GetRealPath.
    if (p.empty() || ::lstat(N(p).c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return U::K(p);
    return GetRealPath(path);
}

bool KvFileSystem::WriteDataToFile(const wchar_t* fileName, const void* bytes, int64_t count)
{
    KvFilename name(fileName);
    if (!CreateDirectory(name.GetFolder(), false))
        return false;
    int fd = ::open(N(U::W(name.GetLocalPath())).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = count > 0 && bytes != nullptr && KvWriteAll(fd, bytes, static_cast<size_t>(count));
    // close can report a write error that the system held back until now, so its result counts
    // too.
    if (::close(fd) != 0)
        ok = false;
    return ok;
}

// --- status ----------------------------------------------------------------------------

int KvFileSystem::GetFileAttributes(const wchar_t* path)
{
    struct stat st;
    if (!U::Stat(U::W(path), st))
        return -1;
    if (S_ISDIR(st.st_mode))
        return AttributeFolder;
    // One write bit of any class is enough: 0644 & 0222 is 0200 and gives 0, while 0444 gives
    // AttributeReadOnly. The bits do not tell whether this process may write.
    return (st.st_mode & 0222) == 0 ? AttributeReadOnly : 0;
}

int64_t KvFileSystem::GetFileSize(const KvFilename& name, bool allowURL)
{
    if (name.IsEmpty())
        return -1;
    if (name.IsURL() && !name.GetPath().StartsWith(L"file://", true))
    {
        if (!allowURL)
            return -1;
        IKvReader* reader = CreateGenericReaderDLL(name.GetPath());
        if (!reader)
            return -1;
        // Set before Open, so that the request asks for the headers and not the content.
        reader->SetProperty(L"HTTPREQUEST_TYPE", L"HEAD");
        int64_t size = -1;
        if (reader->Open())
        {
            size = reader->GetSize();
            reader->Close();
        }
        delete reader;
        return size < 0 ? -1 : size;
    }
    struct stat st;
    if (!U::Stat(U::W(name.GetLocalPath()), st) || S_ISDIR(st.st_mode))
        return -1;
    return static_cast<int64_t>(st.st_size);
}

int64_t KvFileSystem::GetFileSize(const wchar_t* path, bool allowURL)
{
    return GetFileSize(KvFilename(path), allowURL);
}

int KvFileSystem::GetDriveType(const wchar_t* path)
{
    (void)path;
    return 0;
}

// --- names -----------------------------------------------------------------------------

KvString KvFileSystem::GetSizeText(int64_t bytes)
{
    return U::K(U::SizeText(bytes));
}

KvString KvFileSystem::GetTemporaryFilename(const wchar_t* name, const wchar_t* extension, bool withThreadId,
                                            bool unique, const wchar_t* folder)
{
    std::wstring f = U::W(folder);
    if (f.empty())
        f = U::PrivateTempFolder();
    if (f.empty())
        return KvString(); // no private folder: no name rather than a shared one
    // Name "cover", extension "jpg" and thread 12 in "/t" give "/t/cover - 12.jpg"; the dot is
    // added here, so the extension comes without one.
    std::wstring out = U::OneTrailing(f, L'/') + U::W(name);
    if (withThreadId)
        out += L" - " + std::to_wstring(static_cast<unsigned long long>(GetCurrentThreadId()));
    std::wstring ext = U::W(extension);
    if (!ext.empty())
        out += L"." + ext;
    KvString result = U::K(out);
    if (unique)
        GetUniqueFilename(result);
    return result;
}

// path changes only when a free name is found; an empty or unused one stays as it is, with true.
// Each round numbers the previous result, so the number climbs until a name is free or the
// attempts run out.
bool KvFileSystem::GetUniqueFilename(KvString& path)
{
    std::wstring p = U::W(path);
    if (p.empty() || !U::Exists(p))
        return true;
    for (int attempt = 0; attempt < 1000000; ++attempt)
    {
        p = U::NextNumbered(p);
        if (!U::Exists(p))
        {
            path = U::K(p);
            return true;
        }
    }
    return false;
}

KvString KvFileSystem::GetUniqueFilename(const wchar_t* path)
{
    KvString p(path ? path : L"");
    GetUniqueFilename(p);
    return p;
}

KvString KvFileSystem::MakeValidFilename(const wchar_t* path, bool pathForm, wchar_t replacement, bool shorten,
                                         int flags)
{
    return U::K(U::MakeValid(U::W(path), pathForm, replacement, shorten, flags));
}

int KvFileSystem::CreateTemporaryFile(KvString& path, const wchar_t* prefix, const wchar_t* suffix,
                                      const wchar_t* folder)
{
    std::wstring f = U::W(folder);
    if (f.empty())
        f = U::PrivateTempFolder();
    if (f.empty())
        return -1;
    std::wstring made;
    // The name parts must not lead out of the folder.
    std::wstring pre = U::MakeValid(U::W(prefix), false, L'_', false, 0);
    std::wstring suf = U::MakeValid(U::W(suffix), false, L'_', false, 0);
    // The caller owns the open descriptor and the file, and has to close the one and delete the
    // other.
    int fd = U::CreateExclusive(f, pre, suf, 0600, made);
    if (fd >= 0)
        path = U::K(made);
    return fd;
}

// --- known folders ---------------------------------------------------------------------

static std::mutex s_folderLock;
static std::wstring s_appdataPath;

void KvFileSystem::SetAppdataPath(const wchar_t* path)
{
    std::lock_guard<std::mutex> guard(s_folderLock);
    s_appdataPath = U::W(path);
}

KvString KvFileSystem::GetRealPath(const wchar_t* path)
{
    if (!path || !*path)
        return KvString();
    char resolved[PATH_MAX];
    if (!::realpath(N(path).c_str(), resolved))
        return KvString();
    return U::K(U::FromUTF8(resolved));
}

KvString KvFileSystem::GetDirectoryHome()
{
    std::wstring home = U::HomeFolder() + L'/';
    char resolved[PATH_MAX];
    // realpath drops the trailing slash, so it is put back. If the home folder cannot be resolved,
    // the unresolved form is returned.
    if (::realpath(N(home).c_str(), resolved))
    {
        std::wstring r = U::OneTrailing(U::FromUTF8(resolved), L'/');
        if (!r.empty() && r != home)
            home = r;
    }
    return U::K(home);
}

// This and the other media folders are the home folder plus a fixed name; whether the folder
// exists is not checked, and nothing is created.
KvString KvFileSystem::GetDirectoryDesktop()
{
    return GetDirectoryHome() + L"Desktop/";
}

KvString KvFileSystem::GetDirectoryDocuments()
{
    return GetDirectoryHome() + L"Documents/";
}

KvString KvFileSystem::GetDirectoryMusic()
{
    return GetDirectoryHome() + L"Music/";
}

KvString KvFileSystem::GetDirectoryPictures()
{
    return GetDirectoryHome() + L"Images/";
}

KvString KvFileSystem::GetDirectoryVideo()
{
    return GetDirectoryHome() + L"Video/";
}

KvString KvFileSystem::GetDirectoryUserData()
{
    return GetDirectoryHome() + L".tavrin/";
}

KvString KvFileSystem::GetDirectoryAppdata()
{
    std::wstring own;
    {
        // The path is copied so that the lock is held only briefly, and a SetAppdataPath from
        // another thread cannot change the text in use.
        std::lock_guard<std::mutex> guard(s_folderLock);
        own = s_appdataPath;
    }
    if (!own.empty())
        return U::K(U::OneTrailing(own, L'/'));
    return GetDirectoryUserData() + L"Generic/";
}

KvString KvFileSystem::GetDirectoryAppdataCommon()
{
    // Callers have to test for the empty result, since appending a name to it would give a
    // relative path.
    KvSysLog(L"KvFileSystem::GetDirectoryAppdataCommon", L"no common data folder on this platform");
    return KvString();
}

KvString KvFileSystem::GetDirectoryProgramFiles()
{
    KvSysLog(L"KvFileSystem::GetDirectoryProgramFiles", L"no program files folder on this platform");
    return KvString();
}

KvString KvFileSystem::GetDirectorySystem()
{
    return KvString();
}

KvString KvFileSystem::GetDirectoryInstall()
{
    // The variable is read at every call, and an empty value counts as unset.
    const char* env = getenv("QUORVANE_INSTALL_DIR");
    if (env && env[0])
        return U::K(U::OneTrailing(U::FromUTF8(env), L'/'));
    return KvString(L"/usr/lib/QuorvaneDownloader/");
}

KvString KvFileSystem::GetDirectoryProgram()
{
    return GetDirectoryInstall();
}

KvString KvFileSystem::GetDirectoryData(bool perUser)
{
    // The install folder serves when perUser is false, when there is no instance, or when its data
    // path is empty.
    CProcessInfo* info = perUser ? CProcessInfo::GetInstance(false) : nullptr;
    if (info)
    {
        KvString base = info->GetDataPath();
        if (!base.IsEmpty())
            return U::K(U::OneTrailing(U::W(base), L'/') + L"Data/");
    }
    return GetDirectoryInstall() + L"Data/";
}

KvString KvFileSystem::GetDirectoryTemp()
{
    // Empty when no private folder could be had; GetTemporaryFilename and CreateTemporaryFile
    // refuse in that case.
    return U::K(U::PrivateTempFolder());
}
