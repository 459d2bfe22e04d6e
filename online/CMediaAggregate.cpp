/*
 * Recognises a disc structure by looking for its title file on disk, then translates between
 * member files, the structure folder and the aggregate name. InitFromFolder does the recognition,
 * and InitFromFile only decides by extension or property whether the file's folder is worth
 * asking. On success the two set m_type and m_folder, from which the const methods derive names,
 * roots and title files; on failure the object stays empty and those methods return empty results.
 * The static helpers judge a name by itself or build a temporary aggregate, so some of them read
 * the file system.
 */
#include "online/CMediaAggregate.h"

#include "online/KvFolderNames.h"
#include "system/KvFileSystem.h"
#include "system/KvFilename.h"

namespace {

const wchar_t kVideoTS[] = L"VIDEO_TS";
const wchar_t kBDMV[] = L"BDMV";
const wchar_t kVideoTSIFO[] = L"VIDEO_TS.IFO";
const wchar_t kVideoTSBUP[] = L"VIDEO_TS.BUP";
const wchar_t kIndexBDMV[] = L"index.bdmv";
const wchar_t kAggregateSuffix[] = L";1";

// A null extension is compared as an empty one, so the public extension tests built on this accept
// null.
bool ExtensionIs(const wchar_t* extension, const wchar_t* wanted)
{
    return KvString(extension ? extension : L"").CompareNoCase(wanted) == 0;
}

KvString WithTrailingSeparator(const wchar_t* folder)
{
    KvString text(folder ? folder : L"");
    text.EnsureSingleTrailingChar(L'/');
    return text;
}

// The name between separators: "/VIDEO_TS/".
KvString BetweenSeparators(const wchar_t* name)
{
    return KvString(L"/") + name + L"/";
}

} // namespace

CMediaAggregate::CMediaAggregate() : m_type(TypeNone) {}

// A constructor cannot report failure, so callers ask IsValid afterwards.
CMediaAggregate::CMediaAggregate(const wchar_t* file) : m_type(TypeNone)
{
    InitFromFile(file);
}

void CMediaAggregate::Reset()
{
    m_type = TypeNone;
    m_folder.Empty();
}

bool CMediaAggregate::InitFromFolder(const wchar_t* folderText)
{
    Reset();
    const KvString folder = WithTrailingSeparator(folderText);
    if (folder.IsEmpty())
        return false;
    // The DVD test comes first, so a folder holding both kinds of title file is taken as a DVD.
    // Because repair is on, recognising a folder can write to it: a missing IFO is copied from its
    // backup.
    const KvString ifo = GetVideoTSIFO(folder, true);
    if (!ifo.IsEmpty())
    {
        m_type = TypeDVD;
        // The folder is taken from the file that was found, not from the argument, so that it has
        // the spelling used on disk.
        m_folder = KvFilename(ifo).GetFolder();
        return true;
    }
    KvFolderNames names(folder);
    const KvString index = names.FindFile(kIndexBDMV);
    if (index.IsEmpty())
        return false;
    const KvString stream = names.FindFolder(L"STREAM");
    // A 3D disc is told from a plain one by the folder "SSIF" inside "STREAM". When "STREAM" is
    // missing the disc still counts as Blu-ray, just not as 3D.
    const bool stereo = !stream.IsEmpty() && !KvFolderNames(stream).FindFolder(L"SSIF").IsEmpty();
    m_type = stereo ? TypeBluRay3D : TypeBluRay;
    m_folder = KvFilename(index).GetFolder();
    return true;
}

bool CMediaAggregate::InitFromFile(const wchar_t* file)
{
    Reset();
    if (!file || !*file)
        return false;
    const KvFilename name(file);
    const KvString extension = name.GetExtension(false);
    // Only the kind of name is checked here; whether the file itself exists does not matter. Any
    // member will do: "/m/VIDEO_TS/VTS_01_1.VOB" leads to "/m/VIDEO_TS/", and that folder decides.
    if (IsDVDExtension(extension) || IsBluRayIndexExtension(extension) || GetAggregateType(name) != TypeNone)
        return InitFromFolder(name.GetFolder());
    return false;
}

bool CMediaAggregate::InitFromDVDDriveName(const wchar_t* drive)
{
    (void)drive;
    Reset();
    return false;
}

KvString CMediaAggregate::GetAggregateName() const
{
    return MakeAggregateName(m_folder, m_type);
}

// The file is looked up on disk at each call, so the result can become empty after a successful
// initialisation if the disc files go away.
KvString CMediaAggregate::GetTitleFile(unsigned title) const
{
    switch (m_type)
    {
    case TypeDVD:
        if (title == 0)
            return GetVideoTSIFO(m_folder, true);
        if (title > MaxTitle)
            return KvString();
        // The number is padded to two digits: title 3 asks for "VTS_03_0.ifo". The lookup ignores
        // case, so a file stored as "VTS_03_0.IFO" is found and returned in that spelling.
        return KvFolderNames(m_folder).FindFile(KvString::MakeFormatted(L"VTS_%02d_0.%s", title, L"ifo"));
    case TypeBluRay:
    case TypeBluRay3D:
        return KvFolderNames(m_folder).FindFile(kIndexBDMV);
    default:
        return KvString();
    }
}

// Gives the standard name for the type, not the folder's real one. A DVD is recognised by its IFO
// alone, so its folder may be called something else.
KvString CMediaAggregate::GetStructureFolderName(bool withSeparators) const
{
    if (!IsValid())
        return KvString();
    const wchar_t* name = m_type == TypeDVD ? kVideoTS : kBDMV;
    return withSeparators ? BetweenSeparators(name) : KvString(name);
}

KvString CMediaAggregate::GetDiscRoot() const
{
    if (!IsValid())
        return KvString();
    // The name and the separator after it go, the one before it stays, so a
    // structure at the top of the file system has the root "/".
    const KvString tail = GetStructureFolderName(true);
    KvString root = m_folder;
    // For "/m/VIDEO_TS/" the tail "/VIDEO_TS/" has 10 characters; removing 9 leaves "/m/". A
    // structure in a folder of another name, such as "/m/Film/", does not match and is its own
    // root.
    if (root.EndsWith(tail, true))
        root.DeleteFromEnd(tail.GetLength() - 1);
    root.EnsureSingleTrailingChar(L'/');
    return root;
}

KvString CMediaAggregate::GetRelativePath(const wchar_t* pathText) const
{
    const KvString path(pathText ? pathText : L"");
    const KvString root = GetDiscRoot();
    // With the root "/m/", the path "/m/VIDEO_TS/VIDEO_TS.IFO" becomes "VIDEO_TS/VIDEO_TS.IFO". An
    // empty aggregate has no root, so the path then comes back whole.
    if (!root.IsEmpty() && path.StartsWith(root, true))
        return path.MidFrom(root.GetLength());
    return path;
}

bool CMediaAggregate::IsMemberFile(const wchar_t* path) const
{
    if (!IsValid())
        return false;
    const KvFilename name(path ? path : L"");
    // Compares text only and does not ask whether the file exists. The folder must match exactly
    // apart from case, so files in subfolders are not members.
    return name.GetFolder().CompareNoCase(m_folder) == 0 && IsDVDExtension(name.GetExtension(false));
}

bool CMediaAggregate::IsDVDFile(const KvFilename& name, bool allowAggregateNames)
{
    const KvString extension = name.GetExtension(true);
    if (IsDVDExtension(extension))
    {
        // A lower-case "vob" is a common video file name too; the others
        // are disc names.
        if (extension == L"vob")
            return IsDiscFolder(name.GetFolder());
        return true;
    }
    return allowAggregateNames && GetAggregateTypeFromExtension(extension) == TypeDVD;
}

// Needs the disc: it lists the folder and, through InitFromFolder, may restore a missing IFO. That
// makes IsDVDFile costlier for a lower-case "vob" than for the other extensions.
bool CMediaAggregate::IsDiscFolder(const wchar_t* folder)
{
    CMediaAggregate aggregate;
    return aggregate.InitFromFolder(folder) && !aggregate.GetTitleFile(0).IsEmpty();
}

int CMediaAggregate::GetAggregateType(const KvFilename& name)
{
    // The property wins over the extension, which is what lets a 3D aggregate be recognised at
    // all: "bluray3d" is not among the extensions known below.
    const int type = name.GetPropertyInt(L"MediaAggregate", 0);
    if (type != TypeNone)
        return type;
    return GetAggregateTypeFromExtension(name.GetExtension(false));
}

int CMediaAggregate::GetAggregateTypeFromExtension(const wchar_t* extensionText)
{
    KvString extension(extensionText ? extensionText : L"");
    // Removes the suffix that MakeAggregateName appends: "dvd;1" becomes "dvd".
    extension.TruncateAtLastChar(L';');
    if (extension.CompareNoCase(L"dvd") == 0)
        return TypeDVD;
    if (extension.CompareNoCase(L"bluray") == 0)
        return TypeBluRay;
    return TypeNone;
}

bool CMediaAggregate::IsDVDExtension(const wchar_t* extension)
{
    return ExtensionIs(extension, L"ifo") || ExtensionIs(extension, L"vob") || ExtensionIs(extension, L"bup");
}

bool CMediaAggregate::IsBluRayIndexExtension(const wchar_t* extension)
{
    return ExtensionIs(extension, L"bdmv");
}

bool CMediaAggregate::IsMainFileExtension(const wchar_t* extension)
{
    return ExtensionIs(extension, L"ifo") || ExtensionIs(extension, L"bdmv");
}

bool CMediaAggregate::IsPlaylistExtension(const wchar_t* extension)
{
    return ExtensionIs(extension, L"mpls");
}

// Only puts the text together and checks nothing on disk. For "/m/VIDEO_TS" and a DVD it gives
// "/m/VIDEO_TS/VIDEO_TS.dvd;1".
KvString CMediaAggregate::MakeAggregateName(const wchar_t* folderText, int type)
{
    const wchar_t* base = L"index";
    const wchar_t* extension = nullptr;
    switch (type)
    {
    case TypeDVD:
        base = kVideoTS;
        extension = L"dvd";
        break;
    case TypeBluRay:
        extension = L"bluray";
        break;
    case TypeBluRay3D:
        extension = L"bluray3d";
        break;
    default:
        return KvString();
    }
    const KvString folder = WithTrailingSeparator(folderText);
    return KvString::MakeFormatted(L"%s%s.%s%s", folder, base, extension, kAggregateSuffix);
}

KvString CMediaAggregate::GetVideoTSIFO(const wchar_t* folderText, bool repair)
{
    const KvString folder = WithTrailingSeparator(folderText);
    if (folder.IsEmpty())
        return KvString();
    KvFolderNames names(folder);
    KvString ifo = names.FindFile(kVideoTSIFO);
    // Without repair the lookup never writes, and an existing IFO is returned before the backup is
    // even looked for.
    if (!ifo.IsEmpty() || !repair)
        return ifo;
    const KvString backup = names.FindFile(kVideoTSBUP);
    if (backup.IsEmpty())
        return KvString();
    // The copy is made beside the target and linked into place, so nobody
    // sees half a file, and a file that another thread or process made
    // meanwhile is kept; the test below then finds that one.
    const KvString target = folder + kVideoTSIFO;
    KvFileSystem::CopyFile(backup, target, true);
    // The outcome of the copy is not tested; the new lookup decides. On a read-only disc, for
    // instance, it finds nothing and the result is empty.
    return KvFolderNames(folder).FindFile(kVideoTSIFO);
}

bool CMediaAggregate::IsDVDDrive(const wchar_t* drive)
{
    const KvString root = WithTrailingSeparator(drive);
    if (root.IsEmpty() || KvFileSystem::GetDriveType(root) != 5)
        return false;
    // Asks the folder directly instead of using GetVideoTSIFO, so testing a drive never tries to
    // copy a backup.
    return !KvFolderNames(root + kVideoTS).FindFile(kVideoTSIFO).IsEmpty();
}

bool CMediaAggregate::ResolveAggregateFilename(KvFilename& name, int flag)
{
    // The type is read before the name is replaced below, since the title file's own extension no
    // longer tells it. The name is changed only after a title file was found; on false it is as
    // the caller passed it.
    const int type = GetAggregateType(name);
    if (type == TypeNone)
        return false;
    // The XMLFN form, so that a 3D name told by its property alone is
    // recognised too.
    const CMediaAggregate aggregate(name.GetXMLFNText());
    const KvString title = aggregate.GetTitleFile(0);
    if (title.IsEmpty())
        return false;
    name.Set(title, flag, KvFilename::ParsePlain);
    name.SetPropertyInt(L"MediaAggregate", type);
    return true;
}

bool CMediaAggregate::ToAggregateName(KvString& path)
{
    const KvString extension = KvFilename(path).GetExtension(true);
    // Aggregate names are turned away here, so false can also mean that the path already is one.
    // The path is written only on success.
    if (!IsDVDExtension(extension) && !IsBluRayIndexExtension(extension))
        return false;
    CMediaAggregate aggregate;
    if (!aggregate.InitFromFile(path))
        return false;
    path = aggregate.GetAggregateName();
    return true;
}

KvString CMediaAggregate::FindSiblingFile(const KvFilename& name, const wchar_t* file)
{
    const KvString extension = name.GetExtension(true);
    const bool dvd = IsDVDExtension(extension);
    if (!dvd && !IsBluRayIndexExtension(extension))
        return KvString();
    const wchar_t* structure = dvd ? kVideoTS : kBDMV;
    const KvString folder = name.GetFolder();
    if (folder.IsEmpty())
        return KvString();
    // The name's own folder goes first, so a file there hides one of the same name in the disc
    // root.
    KvString found = KvFolderNames(folder).FindFile(file);
    if (!found.IsEmpty())
        return found;
    // The parent is searched only when the folder carries the structure's standard name. Otherwise
    // the folder above need not belong to the disc, and the result stays empty.
    if (folder.EndsWith(BetweenSeparators(structure), true))
        found = KvFolderNames(GetParentFolder(folder)).FindFile(file);
    return found;
}

bool CMediaAggregate::IsDriveRootStructure(const wchar_t* pathText, int type)
{
    const KvString path(pathText ? pathText : L"");
    const bool bluray = type == TypeBluRay || type == TypeBluRay3D;
    const KvString tail = KvString(L":") + BetweenSeparators(bluray ? kBDMV : kVideoTS);
    // The tail ":/VIDEO_TS/" has 11 characters, so the path must have exactly 12, which leaves
    // room for one character before the colon: "D:/VIDEO_TS/" passes, "/m/D:/VIDEO_TS/" does not.
    return path.GetLength() == tail.GetLength() + 1 && path.EndsWith(tail, true);
}

KvString CMediaAggregate::GetParentFolder(const KvString& folder)
{
    // The folder must not be empty and must end in '/'. That last separator is cut off first, or
    // the search would find it again: "/m/VIDEO_TS" has its last '/' at 2, giving "/m/". For "/"
    // nothing is left to search and the result is empty.
    const int slash = folder.Left(folder.GetLength() - 1).ReverseFind(L'/');
    return slash < 0 ? KvString() : folder.Left(slash + 1);
}

bool KvIsDVDFileText(const wchar_t* text, bool allowAggregateNames)
{
    return CMediaAggregate::IsDVDFile(KvFilename(text ? text : L""), allowAggregateNames);
}
