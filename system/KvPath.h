// Free helpers over path and URL texts. Null texts count as empty.
#pragma once

#include "core/KvString.h"

// The folder part, up to and including the last '/'; empty without one.
KvString GetPathFolder(const wchar_t* path);
// The file name with its extension (KvFilename::GetName of the path).
KvString GetPathName(const wchar_t* path);
// The extension without the dot; the "FileType" property of an XMLFN text first.
KvString GetPathExtension(const wchar_t* path);
// The path without the dot and extension of its file name.
KvString GetPathWithoutExtension(const wchar_t* path);

// True when the text contains "://".
bool HasURLScheme(const wchar_t* text);
// True when the text starts with '/'.
bool IsRootedPath(const wchar_t* text);

// Separator styles of ConvertPathStyle.
enum
{
    KV_PATH_STYLE_SLASH = 0,    // '/' as on this platform
    KV_PATH_STYLE_BACKSLASH = 1 // '\' as in paths written on other systems
};
// Rewrites the separators of a path from one style to the other.
KvString ConvertPathStyle(const wchar_t* path, int fromStyle, int toStyle);

// A plain file path: no control or wildcard characters, and (unless allowed)
// not empty, no drive-volume form ("C:..."), no URL ("://") and no special
// name ("." or ".." as a part, or a leading '~').
bool IsPlainFilePath(const wchar_t* text, bool allowEmpty = false, bool allowVolume = false,
                     bool allowURL = false, bool allowSpecial = false);

// A URL or host text of sound form: optional scheme of 1 to 16 letters and
// digits before "://", optional user information before '@', a host of 1 to
// 512 letters, digits, '-' and '.', an optional port of 1 to 5 digits.
bool IsValidURL(const wchar_t* text);

// "%d %s" with the count and the translated noun, the suffix added to the
// noun unless the count is 1; with omitOne a count of 1 gives the noun alone.
KvString FormatCount(int count, const wchar_t* noun, const wchar_t* pluralSuffix = L"s", bool omitOne = false);
