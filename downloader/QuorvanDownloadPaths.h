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
    static const wchar_t* const ClaimSuffix;      // ".qvclaim", of the hidden claim file
    // The highest number a name takes when others have it: "Song (999).flac".
    static const int MaximumNumber = 999;

    // Fills the names for the record; outputExtension is the conversion
    // encoder's extension (empty: none available). False, with every name
    // empty, when the folder is not absolute or a name would not lie inside it.
    bool Build(const KvString& downloadFolder, const CQuorvane::CDownload& record, const KvString& outputExtension);
    // The names of the number-th choice for the same record: 1 gives the
    // names Build made, a higher number puts " (number)" before the
    // extension of each ("01-Intro (2).flac", "01-Intro (2).track_qvdownload"),
    // the name cut to still fit. False when there is no such choice.
    bool Numbered(int number, QuorvanDownloadPaths& out) const;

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
    // The claim file of these names: "." + the name without its extension
    // + ".qvclaim", in the same folder (QuorvanDownloadClaim).
    KvString claim;
    bool convert = false;

private:
    bool Fill(int number);

    // What the names are made of: the final path without its extension,
    // the final and the temporary download name's endings, and the longest
    // ending's length in bytes.
    KvString m_stem;
    KvString m_finalEnding;
    KvString m_downloadEnding;
    int m_longestEnding = 0;
};
