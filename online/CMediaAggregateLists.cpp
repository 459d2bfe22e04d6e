// The file lists of a recognised structure: title files, VOB streams, the
// whole structure or disc in playing order and its size.
#include "online/CMediaAggregate.h"

#include "core/KvStringArray.h"
#include "online/KvFolderNames.h"
#include "system/KvFileInfo.h"
#include "system/KvFileSystem.h"

namespace {

void DVDMasks(KvStringArray& masks)
{
    masks.Add(L"ifo");
    masks.Add(L"vob");
    masks.Add(L"bup");
}

KvString VOBName(int title, int part)
{
    return KvString::MakeFormatted(L"VTS_%02d_%d.%s", title, part, L"vob");
}

} // namespace

int CMediaAggregate::GetTitleFiles(KvStringArray& out, bool includeTitle0) const
{
    out.RemoveAll();
    if (m_type == TypeBluRay || m_type == TypeBluRay3D)
    {
        // Every title number names the one index file: it is listed once.
        const KvString index = GetTitleFile(0);
        if (!index.IsEmpty())
            out.Add(index);
    }
    else if (m_type == TypeDVD)
    {
        // DVD titles are taken to be numbered without gaps: the first number that has no file ends
        // the list, so titles 1, 2 and 4 give 1 and 2.
        for (unsigned title = includeTitle0 ? 0 : 1; title <= MaxTitle; ++title)
        {
            const KvString file = GetTitleFile(title);
            if (file.IsEmpty())
                break;
            out.Add(file);
        }
    }
    return out.GetCount();
}

int CMediaAggregate::GetTitleCount() const
{
    KvStringArray titles;
    // Title 0 is left out of the count. A Blu-ray counts as one title when its index file is
    // found.
    return GetTitleFiles(titles, false);
}

// A title of -1 asks for the streams of all titles, 0 for VIDEO_TS.VOB alone, and 1 to MaxTitle
// for that title's parts. Any other number, or an invalid structure, gives 0 and an empty list.
int CMediaAggregate::GetVOBFiles(KvStringArray& out, int title, bool includePart0) const
{
    out.RemoveAll();
    if (!IsValid() || title < -1 || title > MaxTitle)
        return 0;
    KvFolderNames names(m_folder);
    const bool all = title == -1;
    if (all || title == 0)
    {
        const KvString menu = names.FindFile(L"VIDEO_TS.VOB");
        if (!menu.IsEmpty())
            out.Add(menu);
    }
    const int first = all ? 1 : title;
    const int last = all ? MaxTitle : title;
    // For title 0 the start is moved past MaxTitle, so the body is skipped; its one file was
    // handled above.
    for (int t = first >= 1 ? first : MaxTitle + 1; t <= last; ++t)
    {
        bool found = false;
        for (int part = includePart0 ? 0 : 1; part <= MaxVOBPart; ++part)
        {
            const KvString file = names.FindFile(VOBName(t, part));
            if (file.IsEmpty())
            {
                // A missing part 0 says nothing about the parts that follow, so the search goes
                // on; a gap from part 1 on ends the title.
                if (part == 0)
                    continue;
                break;
            }
            out.Add(file);
            found = true;
        }
        if (!found)
            break;
    }
    return out.GetCount();
}

int CMediaAggregate::GetVOBCount(int title, bool includePart0) const
{
    KvStringArray files;
    return GetVOBFiles(files, title, includePart0);
}

bool CMediaAggregate::MoveMatchingFile(KvStringArray& from, const wchar_t* name, KvStringArray& to)
{
    const int at = from.Find(name, false, false);
    if (at < 0)
        return false;
    // The entry is copied before it is removed, because its index no longer names it afterwards.
    to.Add(from[at]);
    from.RemoveAt(at);
    return true;
}

void CMediaAggregate::SortDVDFiles(KvStringArray& list) const
{
    if (m_type != TypeDVD)
        return;
    KvStringArray sorted;
    MoveMatchingFile(list, L"VIDEO_TS.IFO", sorted);
    MoveMatchingFile(list, L"VIDEO_TS.VOB", sorted);
    MoveMatchingFile(list, L"VIDEO_TS.BUP", sorted);
    // Each title contributes its IFO, its VOB parts in rising order and its BUP: VTS_01_0.IFO,
    // VTS_01_0.VOB, VTS_01_1.VOB, VTS_01_0.BUP, then VTS_02_0.IFO. The first title without an IFO
    // ends the loop, while a missing part 0 does not end the parts.
    for (int title = 1; title <= MaxTitle; ++title)
    {
        const KvString stem = KvString::MakeFormatted(L"VTS_%02d", title);
        if (!MoveMatchingFile(list, stem + L"_0.IFO", sorted))
            break;
        for (int part = 0; part <= MaxVOBPart; ++part)
        {
            if (!MoveMatchingFile(list, KvString::MakeFormatted(L"%s_%d.VOB", stem, part), sorted) && part > 0)
                break;
        }
        MoveMatchingFile(list, stem + L"_0.BUP", sorted);
    }
    list = sorted;
}

int CMediaAggregate::GetFiles(KvStringArray& out, bool structureFolderOnly) const
{
    out.RemoveAll();
    if (!IsValid())
        return 0;
    const KvString root = structureFolderOnly ? m_folder : GetDiscRoot();
    if (m_type == TypeDVD && structureFolderOnly)
    {
        KvStringArray masks;
        DVDMasks(masks);
        KvFileGatherer(root, masks, false, out);
        SortDVDFiles(out);
        return out.GetCount();
    }
    KvFileGatherer(root, KvStringArray(), true, out);
    if (!structureFolderOnly && IsLinkedStructureFolder())
    {
        // The walk enters no linked folder, so a structure folder kept
        // elsewhere behind a link is listed as its own list gives it.
        KvStringArray structure;
        // The inner call passes true, which makes the test above fail there, so the recursion goes
        // one level deep.
        GetFiles(structure, true);
        for (int i = 0; i < structure.GetCount(); ++i)
            if (!out.Contains(structure[i]))
                out.Add(structure[i]);
    }
    const KvString info = KvFolderNames(GetParentFolder(root)).FindFile(L"disc.inf");
    if (!info.IsEmpty())
        out.Add(info);
    if (structureFolderOnly)
        SortDVDFiles(out);
    return out.GetCount();
}

bool CMediaAggregate::IsLinkedStructureFolder() const
{
    // The closing '/' is cut before resolving, so that the comparison below turns on a link and
    // not on the slash.
    KvString folder = m_folder;
    folder.TrimRightChar(L'/');
    return !folder.IsEmpty() && m_folder != GetDiscRoot() && KvFileSystem::ResolveLinks(folder) != folder;
}

int64_t CMediaAggregate::GetTotalSize(bool structureFolderOnly) const
{
    KvStringArray files;
    // The size follows the selection of GetFiles, so a linked structure folder counts in a
    // whole-disc total and an invalid structure gives 0.
    GetFiles(files, structureFolderOnly);
    int64_t total = 0;
    for (int i = 0; i < files.GetCount(); ++i)
        total += KvFileSystem::GetFileSize(files[i], true);
    return total;
}

// Works on the folder passed in and reads no member, so it needs no recognised structure.
// SortDVDFiles is not applied: the files keep the gatherer's order.
bool CMediaAggregate::GetDVDFiles(const wchar_t* folder, KvStringArray& out)
{
    out.RemoveAll();
    KvStringArray masks;
    DVDMasks(masks);
    KvFileGatherer(folder ? folder : L"", masks, false, out);
    return out.GetCount() > 0;
}
