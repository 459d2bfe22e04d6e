#include "downloader/QuorvanDownloadPaths.h"

#include "system/KvFileSystem.h"
#include "system/KvFilename.h"
#include "system/KvSharedTools.h"

const wchar_t* const QuorvanDownloadPaths::DownloadSuffix = L"_qvdownload";
const wchar_t* const QuorvanDownloadPaths::TrackExtension = L".track";
const wchar_t* const QuorvanDownloadPaths::ConvertSuffix = L".qvconvert";
const wchar_t* const QuorvanDownloadPaths::ClaimSuffix = L".qvclaim";

namespace {

// Room the path shortening keeps: at least this much of the name, the
// length of the longest temporary suffix ("track_qvdownload"), and folder
// parts never cut below this.
const int kNameRoom = 50;
const int kSuffixReserve = 16;
const int kMinimumComponent = 30;

// The longest file name the file system takes, and the longest path, in
// bytes of UTF-8.
const int kNameBytes = 255;
const int kPathBytes = 4095;

int Utf8Length(const KvString& text)
{
    return KvUTF8Text(text).GetLength();
}

// Position of the extension's dot in the last component; -1 without one.
int ExtensionDot(const KvString& path)
{
    const int dot = path.ReverseFind(L'.');
    return dot > path.ReverseFind(L'/') ? dot : -1;
}

// "." and the format's text in lower case, as a name part; empty when the
// format gives nothing usable.
KvString FormatExtension(const KvString& format)
{
    KvString extension = KvFileSystem::MakeValidFilename(format, false, L'_', false, KvFileSystem::ValidOutsideName);
    extension.RemoveChars(L". ");
    extension.MakeLower();
    return extension.IsEmpty() ? KvString() : L"." + extension;
}

} // namespace

KvString QuorvanDownloadPaths::MakeComponent(const KvString& text)
{
    KvString part = KvFileSystem::MakeValidFilename(text, false, L'_', false, KvFileSystem::ValidOutsideName);
    if (part.IsEmpty())
        part = L"_";
    return part;
}

bool QuorvanDownloadPaths::IsInsideFolder(const KvString& path, const KvString& folder)
{
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != L'/' || !path.StartsWith(folder) ||
        path.GetLength() == folder.GetLength())
        return false;
    int start = folder.GetLength();
    while (start <= path.GetLength())
    {
        int end = path.Find(L'/', start);
        if (end < 0)
            end = path.GetLength();
        const KvString part = path.Mid(start, end - start);
        if (part.IsEmpty() || part == L"." || part == L"..")
            return false;
        start = end + 1;
    }
    return true;
}

KvString QuorvanDownloadPaths::URLForLog(const KvString& url)
{
    KvString text = url;
    const int query = text.Find(L'?');
    if (query >= 0)
        text.TruncateAt(query, true);
    const int fragment = text.Find(L'#');
    if (fragment >= 0)
        text.TruncateAt(fragment, true);
    return text;
}

bool QuorvanDownloadPaths::Build(const KvString& downloadFolder, const CQuorvane::CDownload& record,
                                 const KvString& outputExtension)
{
    *this = QuorvanDownloadPaths();
    KvString base = downloadFolder;
    base.TrimRightChar(L'/');
    if (!downloadFolder.StartsWith(L"/"))
        return false;
    base += L"/";

    const KvString artist = MakeComponent(record.m_artist.IsEmpty() ? Translate(L"Unknown Artist") : record.m_artist);
    const KvString album =
        MakeComponent(record.m_albumTitle.IsEmpty() ? Translate(L"Unknown Album") : record.m_albumTitle);

    KvString name = record.m_fileName;
    if (record.m_trackNumber > 0)
    {
        const KvString disc = record.m_discNumber > 0 ? KvString::MakeFormatted(L"%02d-", record.m_discNumber) : KvString();
        name = KvString::MakeFormatted(L"%s%02d-%s", disc, record.m_trackNumber, record.m_fileName);
    }
    // The extension is the file name's own: a dot in a folder name ("Vol. 2")
    // is no extension. Blanks before the dot go.
    const int nameDot = name.ReverseFind(L'.');
    const KvString extension = nameDot >= 0 ? name.MidFrom(nameDot) : KvString();
    if (nameDot >= 0)
        name.TruncateAt(nameDot, true);
    name.TrimRight();
    name = MakeComponent(name + extension);
    // The temporary names are longer than the final one: the name leaves
    // room for the longest of them (or the output extension), or the
    // transfer could never create its file.
    const int cleanDot = name.ReverseFind(L'.');
    KvString stem = cleanDot > 0 ? name.Left(cleanDot) : name;
    KvString cleanExtension = cleanDot > 0 ? name.MidFrom(cleanDot) : KvString();
    // A name without an extension of its own (".", "" or one the cleaning
    // cut) takes the format's: files are opened by their type.
    if (cleanExtension.GetLength() < 2)
        cleanExtension = FormatExtension(record.m_format);
    int longestTail = Utf8Length(KvString(TrackExtension) + DownloadSuffix);
    for (const KvString& tail : {cleanExtension + DownloadSuffix, KvString(ConvertSuffix), L"." + outputExtension})
        if (Utf8Length(tail) > longestTail)
            longestTail = Utf8Length(tail);
    while (stem.GetLength() > 1 && Utf8Length(stem) + longestTail > kNameBytes)
        stem.DeleteFromEnd(1);
    stem.TrimRight();
    name = stem + cleanExtension;

    KvFilename limited;
    limited.Set(base + artist + L"/" + album + L"/" + name, 0, KvFilename::ParsePlain);
    limited.LimitPathLength(false, kNameRoom, kSuffixReserve, kMinimumComponent);
    const KvString path = limited.GetPath();

    const int dot = ExtensionDot(path);
    const KvString withoutExtension = dot >= 0 ? path.Left(dot) : path;
    const KvString ownExtension = dot >= 0 ? path.MidFrom(dot) : KvString();

    KvString format = record.m_format;
    format.MakeLower();
    const bool convert =
        record.m_status == 1 && !outputExtension.IsEmpty() && outputExtension.CompareNoCase(format) != 0;

    folder = base;
    m_stem = withoutExtension;
    m_finalEnding = convert ? L"." + outputExtension : ownExtension;
    m_downloadEnding = (record.m_status == 1 ? KvString(TrackExtension) : ownExtension) + DownloadSuffix;
    m_longestEnding = longestTail;
    this->convert = convert;
    if (Fill(1))
        return true;
    *this = QuorvanDownloadPaths();
    return false;
}

bool QuorvanDownloadPaths::Numbered(int number, QuorvanDownloadPaths& out) const
{
    if (number < 1 || number > MaximumNumber || m_stem.IsEmpty())
        return false;
    out = *this;
    return out.Fill(number);
}

bool QuorvanDownloadPaths::Fill(int number)
{
    const int slash = m_stem.ReverseFind(L'/');
    const KvString parent = m_stem.Left(slash + 1);
    KvString name = m_stem.MidFrom(slash + 1);
    if (number > 1)
    {
        const KvString mark = KvString::MakeFormatted(L" (%d)", number);
        while (name.GetLength() > 1 && Utf8Length(name + mark) + m_longestEnding > kNameBytes)
            name.DeleteFromEnd(1);
        name.TrimRight();
        name += mark;
    }
    const KvString stem = parent + name;
    const KvString finalName = stem + m_finalEnding;
    const KvString temporary = stem + m_downloadEnding;
    const KvString conversion = stem + ConvertSuffix;
    const KvString claimFile = parent + L"." + name + ClaimSuffix;
    for (const KvString* candidate : {&finalName, &temporary, &conversion, &claimFile})
        if (!IsInsideFolder(*candidate, folder) || candidate->Find(L'/', folder.GetLength()) < 0 ||
            Utf8Length(*candidate) > kPathBytes)
            return false;
    finalPath = finalName;
    temporaryDownload = temporary;
    conversionOutput = conversion;
    claim = claimFile;
    return true;
}
