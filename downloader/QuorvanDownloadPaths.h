// Where one track goes: its final name in the download folder, built from
// the store's texts (artist, album, disc, track and file name), and the
// temporary names of its transfer and of its conversion.
#pragma once

#include "downloader/CQuorvane.h"

#include "core/KvString.h"

class QuorvanDownloadPaths
{
public:
    // Suffixes of the temporary files.
    static const wchar_t* const DownloadSuffix;   // "_qvdownload"
    static const wchar_t* const TrackExtension;   // ".track", for supported formats
    static const wchar_t* const ConvertSuffix;    // ".qvconvert"

    // Fills the names for the record; outputExtension is the conversion
    // encoder's extension (empty: none available). False, with every name
    // empty, when the folder is not absolute or a name would not lie inside it.
    bool Build(const KvString& downloadFolder, const CQuorvane::CDownload& record, const KvString& outputExtension);

    // One store text as one path component: "/" becomes "_", and a part
    // the file system would read as "." or ".." (or nothing) becomes "_".
    static KvString MakeComponent(const KvString& text);
    // Whether path names a file below folder (which ends in "/") by plain
    // components: none empty, "." or "..".
    static bool IsInsideFolder(const KvString& path, const KvString& folder);
    // The store's URL without its query and fragment, for the log.
    static KvString URLForLog(const KvString& url);

    KvString folder;            // the download folder, ending in one "/"
    KvString finalPath;
    KvString temporaryDownload;
    KvString conversionOutput;
    bool convert = false;
};
