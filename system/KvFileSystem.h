// Static file-system services: existence, folders, copy, move, delete, safe
// replacement, temporary and unique names, name cleaning, sizes, the known folders.
#pragma once

#include "core/KvString.h"
class KvStringArray;
#include "system/KvFilename.h"

class KvFileSystem
{
public:
    enum
    {
        // MakeValidFilename flag for names that came from outside (store
        // fields, tags, archive entries): "." and ".." parts are refused (the
        // result is empty), and in name form the empty name too; C0 and C1
        // controls and the bidirectional controls U+202A-U+202E and
        // U+2066-U+2069 are dropped.
        ValidOutsideName = 1
    };

    enum
    {
        AttributeReadOnly = 0x01,
        AttributeFolder = 0x10
    };

    static bool FileExists(const wchar_t* path, bool askDriveManager = false);
    static bool FileExists(const KvFilename& name, bool askDriveManager = false);
    static bool DirectoryExists(const wchar_t* path);
    // The path with every link, "." and ".." resolved (realpath); empty
    // when it does not exist.
    static KvString GetRealPath(const wchar_t* path);
    // Makes sure an absolute folder ('/' or "~/") exists, creating missing
    // parents from the top (mode 0777, or 0700 inside ".tavrin": see
    // KvNewFolderMode); with writeTest also proves a file can
    // be created there. False for an empty or relative path.
    static bool CreateDirectory(const wchar_t* path, bool writeTest = false);
    static bool RemoveDirectory(const wchar_t* path);
    // Deletes the files of the folder and, recursively, of its sub-folders,
    // then the folders, except the spared names (compared without case).
    static void DeleteDirectory(const wchar_t* folder, const KvStringArray* spareNames = nullptr,
                                const KvStringArray* spareSet = nullptr);
    // Empties sub-folders and removes them; keeps files whose extension is in
    // keptExtensions or whose name is in keptNames (no case); removes the
    // folder when nothing was kept. False for an empty folder text.
    static bool DeleteDirectoryContents(const wchar_t* folder, const KvStringArray* keptExtensions = nullptr,
                                        const KvStringArray* keptNames = nullptr);
    // Keeps the newest keepCount files (and no more than fit in byteLimit
    // bytes when it is not negative) and deletes the other files.
    static void PruneOldFilesFromDirectory(const wchar_t* folder, int keepCount, int64_t byteLimit = -1);

    // The copy is written beside the target and renamed into place; with
    // failIfExists an existing target is left alone and the answer is false.
    static bool CopyFile(const wchar_t* from, const wchar_t* to, bool failIfExists = false);
    // rename; across file systems a copy and a delete.
    static bool MoveFile(const wchar_t* from, const wchar_t* to);
    static bool DeleteFile(const wchar_t* path);
    // Replaces file by newFile when newFile holds at least minimumSize bytes.
    // The old file is moved aside (and copied to "<file>.bak" first with
    // keepBackup), the new file moved into place and the aside copy deleted;
    // on failure the old file is put back unchanged. A new file on another
    // file system is copied beside the target first. With
    // deleteNewOnFailure the new file is deleted when it did not take the place.
    static bool SafeReplaceFile(const wchar_t* file, const wchar_t* newFile, int64_t minimumSize = 0,
                                bool deleteNewOnFailure = false, bool keepBackup = false);
    // The file a rewrite of path must replace so that a link stays a link:
    // the end of the link chain, folders resolved too; path itself when it
    // is no link; empty when the link leads nowhere.
    static KvString ResolveLinks(const wchar_t* path);
    // Creates the folder of the file when missing and writes the bytes (count > 0).
    static bool WriteDataToFile(const wchar_t* fileName, const void* bytes, int64_t count);

    // From stat: AttributeFolder for a folder, AttributeReadOnly for a file
    // without write permission, 0 for another file, -1 when missing.
    static int GetFileAttributes(const wchar_t* path);
    // Local size by stat; with allowURL a URL's size from a HEAD request.
    // -1 when unknown.
    static int64_t GetFileSize(const KvFilename& name, bool allowURL = false);
    static int64_t GetFileSize(const wchar_t* path, bool allowURL = false);
    // A drive type in the other platform's numbering; always 0 here.
    static int GetDriveType(const wchar_t* path);

    // "%d bytes" below 1024, else KB, MB, GB, TB or PB with at most one decimal.
    static KvString GetSizeText(int64_t bytes);
    // Folder (the private temporary folder when empty) + "/" + name
    // [+ " - " thread id] [+ "." extension]; with unique a name that does not exist.
    static KvString GetTemporaryFilename(const wchar_t* name, const wchar_t* extension, bool withThreadId,
                                         bool unique, const wchar_t* folder = L"");
    // While a file of that name exists, raises the "(n)" number of the name.
    static bool GetUniqueFilename(KvString& path);
    static KvString GetUniqueFilename(const wchar_t* path);
    // Cleans a path (pathForm: '/' separates parts) or a single name:
    // blanks around parts trimmed, control characters and * ? " < > |
    // replaced (removed when replacement is 0), '/' replaced in name form,
    // every part cut to 255 bytes of UTF-8 (between characters, a short
    // extension kept, so the name can be created), and the whole shortened to
    // 248 characters when asked. Flags: ValidOutsideName.
    static KvString MakeValidFilename(const wchar_t* path, bool pathForm = true, wchar_t replacement = L'-',
                                      bool shorten = true, int flags = 0);

    // Creates a new file exclusively (O_CREAT|O_EXCL, mode 0600) named
    // "<prefix>XXXXXX<suffix>" in folder (the private temporary folder when
    // empty). Returns the open descriptor and sets path; -1 on failure.
    static int CreateTemporaryFile(KvString& path, const wchar_t* prefix = L"tmp", const wchar_t* suffix = L"",
                                   const wchar_t* folder = L"");

    // Known folders, each with a trailing '/'. The home folder is HOME, else
    // the password database's home of the user (KvPathUtil::HomeFolder), in
    // its resolved form.
    static KvString GetDirectoryHome();
    static KvString GetDirectoryDesktop();
    static KvString GetDirectoryDocuments();
    static KvString GetDirectoryMusic();
    static KvString GetDirectoryPictures();
    static KvString GetDirectoryVideo();
    // The product definition's data path when set, else "~/.tavrin/Generic/".
    static KvString GetDirectoryAppdata();
    // "~/.tavrin/": settings, caches, locks and logs. CreateDirectory makes
    // it and every folder in it 0700.
    static KvString GetDirectoryUserData();
    // Empty on this platform.
    static KvString GetDirectoryAppdataCommon();
    static KvString GetDirectoryProgramFiles();
    static KvString GetDirectorySystem();
    // QUORVANE_INSTALL_DIR when set, else "/usr/lib/QuorvaneDownloader/".
    static KvString GetDirectoryInstall();
    static KvString GetDirectoryProgram();
    // "Data/" under the data path of the process information block when
    // perUser and set, else under the install folder.
    static KvString GetDirectoryData(bool perUser = true);
    // The private temporary folder (mode 0700, owned by this user).
    static KvString GetDirectoryTemp();

    // The product definition's data path (empty: none); set by the product
    // definition when it loads.
    static void SetAppdataPath(const wchar_t* path);
};
