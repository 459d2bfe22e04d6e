// DVD-Video and Blu-ray folder structures as single media items: recognising
// one from a member file, its structure folder or its aggregate name, the
// item's one name, its title files and stream lists, and lists of paths in
// which each structure stands once.
//
// Existence tests inside a structure ignore letter case (disc copies name
// their files "VTS_01_1.VOB" as often as "vts_01_1.vob"), and every path
// handed out is spelled as the file is stored.
#pragma once

#include "core/KvString.h"
#include "online/IKvCleanStringArrayController.h"

#include <cstdint>

class KvFilename;
class KvStringArray;

class CMediaAggregate
{
public:
    enum
    {
        TypeNone = 0,
        TypeDVD = 1,
        TypeBluRay = 2,
        TypeBluRay3D = 3
    };
    // Title numbers run from 0 to 99, VOB parts from 0 (the menus) to 9.
    enum
    {
        MaxTitle = 99,
        MaxVOBPart = 9
    };

    CMediaAggregate();
    // Runs InitFromFile on the text.
    explicit CMediaAggregate(const wchar_t* file);

    // Every initialisation resets first, so a failed one leaves the
    // aggregate empty. The folder must be the structure folder itself
    // ("VIDEO_TS" or "BDMV"), not the disc root above it. A DVD folder that
    // holds only "VIDEO_TS.BUP" gets its "VIDEO_TS.IFO" copied from it.
    bool InitFromFolder(const wchar_t* folder);
    // A member file ("ifo", "vob", "bup"), an "index.bdmv" or an aggregate
    // name (by its extension, or its "MediaAggregate" property in the XMLFN
    // form); its folder is then recognised.
    bool InitFromFile(const wchar_t* file);
    // Reading a disc through its drive name is not supported here: resets
    // and fails.
    bool InitFromDVDDriveName(const wchar_t* drive);
    void Reset();

    bool IsValid() const { return m_type != TypeNone; }
    int GetType() const { return m_type; }
    // The structure folder with its trailing '/'; empty for an empty aggregate.
    const KvString& GetFolder() const { return m_folder; }

    KvString GetAggregateName() const;
    // DVD: 0 the "VIDEO_TS.IFO" (repaired from its backup when missing),
    // n the "VTS_nn_0.IFO"; Blu-ray: the "index.bdmv" for every number.
    // Empty when the file does not exist.
    KvString GetTitleFile(unsigned title) const;
    // "VIDEO_TS" or "BDMV", with '/' before and after when asked.
    KvString GetStructureFolderName(bool withSeparators) const;
    // The folder above the structure folder, with its trailing '/'.
    KvString GetDiscRoot() const;
    // The path without the disc root in front (compared without regard to
    // case), or the path itself when it does not lie under it.
    KvString GetRelativePath(const wchar_t* path) const;
    // A DVD member file ("ifo", "vob", "bup") directly in the structure
    // folder. Blu-ray files never are members.
    bool IsMemberFile(const wchar_t* path) const;

    // --- file lists (each out list is emptied first) -------------------------
    // DVD: the title information files from title 1 (or 0) up to the first
    // missing one. Blu-ray: its "index.bdmv", once.
    int GetTitleFiles(KvStringArray& out, bool includeTitle0) const;
    int GetTitleCount() const;
    // The VOB streams of one title, or of every title with -1 ("VIDEO_TS.VOB"
    // first, then titles from 1 up to the first that yields none). A missing
    // menu part 0 is passed over; a missing part from 1 ends the title.
    int GetVOBFiles(KvStringArray& out, int title, bool includePart0) const;
    int GetVOBCount(int title, bool includePart0) const;
    // Puts a DVD's file list into playing order ("VIDEO_TS.IFO",
    // "VIDEO_TS.VOB", "VIDEO_TS.BUP", then per title its "_0.IFO", its VOB
    // parts and its "_0.BUP") and drops every entry of another name. Entries
    // keep their own text. Other types leave the list alone.
    void SortDVDFiles(KvStringArray& list) const;
    // With structureFolderOnly the structure folder's own files (a DVD's
    // "ifo", "vob" and "bup" files in playing order), else every file under
    // the disc root; then, except for a DVD's own list, the "disc.inf" of
    // the folder above the listed one when it has one.
    int GetFiles(KvStringArray& out, bool structureFolderOnly) const;
    // The sum of the sizes of GetFiles; a size that cannot be told adds -1.
    int64_t GetTotalSize(bool structureFolderOnly) const;
    // The "ifo", "vob" and "bup" files directly in a folder, in the order the
    // file system lists them; true when there is one.
    static bool GetDVDFiles(const wchar_t* folder, KvStringArray& out);

    // --- names and recognition -------------------------------------------------
    // "ifo" and "bup" files (by the "FileType" property first) wherever they
    // lie, "vob" only inside a recognisable structure folder, "VOB" in any
    // other letter case always; with allowAggregateNames a DVD aggregate name.
    static bool IsDVDFile(const KvFilename& name, bool allowAggregateNames);
    // The folder is a structure folder and has its title file 0.
    static bool IsDiscFolder(const wchar_t* folder);
    // The "MediaAggregate" property when set, else by the path's extension.
    static int GetAggregateType(const KvFilename& name);
    // "dvd" 1, "bluray" 2 (any case, after cutting at the last ';'), else 0:
    // a 3D aggregate is told by its property only.
    static int GetAggregateTypeFromExtension(const wchar_t* extension);
    static bool IsDVDExtension(const wchar_t* extension);
    static bool IsBluRayIndexExtension(const wchar_t* extension);
    static bool IsMainFileExtension(const wchar_t* extension);
    static bool IsPlaylistExtension(const wchar_t* extension);
    // "<folder>VIDEO_TS.dvd;1", "<folder>index.bluray;1" or
    // "<folder>index.bluray3d;1"; empty for another type.
    static KvString MakeAggregateName(const wchar_t* folder, int type);
    // The folder's "VIDEO_TS.IFO"; with repair, when only "VIDEO_TS.BUP" is
    // there, a copy of it made beside and linked into place (never replacing
    // a file another thread or process made meanwhile). Empty when there is
    // none and none could be made.
    static KvString GetVideoTSIFO(const wchar_t* folder, bool repair);
    // Optical drives cannot be asked for here: false.
    static bool IsDVDDrive(const wchar_t* drive);
    // An aggregate name becomes its title file 0 (set with the flag, taken
    // as a plain path) carrying "MediaAggregate" = its type.
    static bool ResolveAggregateFilename(KvFilename& name, int flag);
    // A member file or "index.bdmv" becomes its aggregate's name.
    static bool ToAggregateName(KvString& path);
    // The file in the name's folder, else in the disc root above it; only
    // for DVD member files and "index.bdmv".
    static KvString FindSiblingFile(const KvFilename& name, const wchar_t* file);
    // "D:/VIDEO_TS/" (or "D:/BDMV/" for the Blu-ray types): a structure at
    // the root of a drive letter, which no path of this platform is.
    static bool IsDriveRootStructure(const wchar_t* path, int type);

    // --- lists of paths ------------------------------------------------------------
    // Rewrites the list so that each structure stands once: a DVD folder's
    // member files (and its aggregate name) by its "VIDEO_TS.IFO" at the
    // place of the first of them, everything under a Blu-ray disc's "BDMV",
    // "CERTIFICATE" and "FAB!" by its "index.bdmv"; "mts" files stay. A file
    // whose structure cannot be resolved is removed, or kept as it is with
    // keepUnresolved. Always true.
    static bool CleanStringArray(IKvCleanStringArrayController& list, bool keepUnresolved);
    static bool CleanStringArray(KvStringArray& list, bool keepUnresolved);

private:
    // Whether the structure folder below the disc root is a symbolic link.
    bool IsLinkedStructureFolder() const;
    // The folder above a folder that ends in '/' ("/m/VIDEO_TS/" gives
    // "/m/"); empty at the top.
    static KvString GetParentFolder(const KvString& folder);
    // Moves the first entry of from that contains the name (without regard
    // to case) to the end of to; false when there is none.
    static bool MoveMatchingFile(KvStringArray& from, const wchar_t* name, KvStringArray& to);
    static void CleanDVDEntries(IKvCleanStringArrayController& list, bool keepUnresolved);
    static void CleanBluRayEntries(IKvCleanStringArrayController& list, bool keepUnresolved);

    int m_type;
    KvString m_folder;
};

// The disc test of the file-type settings' playback choice: the text (a
// plain path or the XMLFN form with its properties) read as a file name
// and asked of CMediaAggregate::IsDVDFile. The signature of
// KvPlaybackProbes::isDiscStructureFile.
bool KvIsDVDFileText(const wchar_t* text, bool allowAggregateNames);
