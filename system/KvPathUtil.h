// Private text and file helpers of the file services, over standard strings.
// The public headers (KvPath.h, KvFilename.h, KvFileSystem.h) wrap these.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <sys/types.h>

#include "core/KvString.h"

class KvPathUtil
{
public:
    // Bridges to the system's text type; a null text is empty.
    static std::wstring W(const wchar_t* text) { return text ? std::wstring(text) : std::wstring(); }
    static std::wstring W(const KvString& text) { return std::wstring(text.GetString(), text.GetLength()); }
    static KvString K(const std::wstring& text) { return KvString(text.c_str(), static_cast<int>(text.size())); }

    // UTF-8 at the file-system boundary: 4 bytes above U+FFFF; invalid input
    // and lone surrogates become U+FFFD.
    static std::string ToUTF8(const std::wstring& text);
    static std::wstring FromUTF8(const std::string& bytes);

    static bool HasScheme(const std::wstring& path) { return path.find(L"://") != std::wstring::npos; }

    // Up to and including the last '/'; empty without one.
    static std::wstring Folder(const std::wstring& path);
    // After the last '/'.
    static std::wstring Name(const std::wstring& path);
    // Extension of the name without the dot; for a URL the query and fragment
    // are not part of the name. A leading dot does not start an extension.
    static std::wstring Extension(const std::wstring& path);
    // Folder plus the name without its dot and extension.
    static std::wstring WithoutExtension(const std::wstring& path);
    // Ends in exactly one ch afterwards (an empty text stays empty).
    static std::wstring OneTrailing(const std::wstring& text, wchar_t ch);
    // ASCII-only case folding for comparisons of names and extensions.
    static bool EqualNoCase(const std::wstring& a, const std::wstring& b);

    // "~/..." becomes HomeFolder() + "/..."; anything else is returned as it is.
    static std::wstring ExpandHome(const std::wstring& path);
    // The user's home folder without trailing "/" (so "/" is the empty text):
    // HOME when it is set and not empty, else the home folder of the password
    // database's entry for the effective user. Data, settings and lock files
    // all follow it.
    static std::wstring HomeFolder();

    // Cleaned file name or path; flags as KvFileSystem::MakeValidFilename.
    static std::wstring MakeValid(const std::wstring& path, bool pathForm, wchar_t replacement, bool shorten,
                                  int flags);
    static std::wstring SizeText(int64_t bytes);
    // The next "(n)" form of a path: "a.txt" -> "a (1).txt", "a (1).txt" -> "a (2).txt".
    static std::wstring NextNumbered(const std::wstring& path);

    // stat of a wide path; false when it fails.
    static bool Stat(const std::wstring& path, struct stat& st);
    static bool Exists(const std::wstring& path);
    static bool IsFolder(const std::wstring& path);
    static bool IsFile(const std::wstring& path);

    // Opens a new file exclusively (O_CREAT|O_EXCL, mode) with a fresh name
    // "<folder><prefix>XXXXXX<suffix>"; returns the descriptor and its path,
    // -1 on failure.
    static int CreateExclusive(const std::wstring& folder, const std::wstring& prefix,
                               const std::wstring& suffix, mode_t mode, std::wstring& path);
    // Copies the bytes of from into a new exclusive file in the folder of
    // target and returns its path; empty on failure (nothing left behind).
    static std::wstring CopyBeside(const std::wstring& from, const std::wstring& target);
    // rename(2); across file systems a copy beside the target and a rename.
    static bool Move(const std::wstring& from, const std::wstring& to);

    // The process's private 0700 temporary folder with a trailing '/'.
    static std::wstring PrivateTempFolder();

    struct DirEntry
    {
        std::wstring name;
        bool folder;
    };
    // The entries of a folder without "." and ".."; links to folders count as
    // files so that walking the tree never leaves it.
    static bool ListFolder(const std::wstring& folder, std::vector<DirEntry>& out);
};
