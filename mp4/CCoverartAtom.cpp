/*
 * Moves a cover picture between the item's data payload and a file on disk, with a file path
 * standing in for the item's text. GetText takes the payload through GetValue, picks a suffix from
 * the data atom's flags and writes the bytes to a new temporary file. SetText goes the other way:
 * it opens and checks the file, reads all of it into a buffer and only then hands that to
 * SetDataPayload, so a failed read leaves the old cover in place.
 */
#include "mp4/CCoverartAtom.h"

#include "mp4/CItemKinds.h"
#include "mp4/CTagDataAtom.h"
#include "mp4/KvBoxBody.h"
#include "system/KvFile.h"
#include "system/KvFileSystem.h"
#include "system/KvFilename.h"

#include <algorithm>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Pictures are read in pieces of this size.
const int kReadPiece = 65536;

} // namespace

CCoverartAtom::CCoverartAtom(CGeneralReader& stream, const CAtomHeader& header, uint64_t& count)
    : CTagAtomBase(stream, header, count)
{
}

CCoverartAtom::CCoverartAtom(CContainerAtom* parent) : CTagAtomBase(KvItemCode::CoverArt, parent) {}

CCoverartAtom::CCoverartAtom(const CCoverartAtom& source, CContainerAtom* parent) : CTagAtomBase(source, parent) {}

CAtom* CCoverartAtom::Clone(CContainerAtom* parent) const
{
    return new CCoverartAtom(*this, parent);
}

bool CCoverartAtom::GetText(KvString& path)
{
    path.Empty();
    const KvByte* value = nullptr;
    uint32_t count = 0;
    if (!GetValue(value, count) || count == 0)
        return false;
    // Whatever is not marked as PNG gets ".jpg", other type values included.
    const wchar_t* suffix = GetDataAtom()->GetFlags() == CTagDataAtom::TypePNG ? L".png" : L".jpg";
    // A name of its own that no other user can have put there first.
    const int fd = KvFileSystem::CreateTemporaryFile(path, L"cover art ", suffix, L"");
    if (fd < 0)
        return false;
    ::close(fd);
    // The name exists already, so this open truncates it, and a link found there is not followed.
    KvFile file;
    file.SetFollowLinks(false);
    return file.Open(KvFilename(path), KvFile::AccessWrite, KvFile::ShareNone, KvFile::TruncateExisting) &&
           file.WriteAll(value, count) && file.Close();
}

bool CCoverartAtom::SetText(const wchar_t* path)
{
    const KvFilename name(path ? path : L"");
    if (name.GetPath().IsEmpty() || name.IsURL())
        return false;
    const uint32_t type =
        name.GetExtension(true).CompareNoCase(L"png") == 0 ? CTagDataAtom::TypePNG : CTagDataAtom::TypeJPEG;
    KvFile file;
    if (!file.Open(name, KvFile::AccessRead, KvFile::ShareRead, KvFile::OpenExisting))
        return false;
    // The checks use the open handle, not the path, so they hold for the very file that is read.
    // Folders, pipes and devices are refused.
    struct stat st;
    if (::fstat(file.GetHandle(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        uint64_t(st.st_size) > std::numeric_limits<uint32_t>::max() - CTagDataAtom::LocaleBytes)
        return false;
    const int64_t size = st.st_size;
    KvBuffer picture;
    if (size > 0 && !picture.AddSpace(size))
        KvThrowOutOfMemory();
    // A 150000-byte file takes pieces of at most 65536, 65536 and 18928 bytes. A file that has
    // shrunk since the size was taken ends in false.
    for (int64_t done = 0; done < size;)
    {
        int got = 0;
        const int piece = int(std::min<int64_t>(size - done, kReadPiece));
        if (!file.Read(picture.GetData() + done, piece, &got) || got <= 0)
            return false;
        done += got;
    }
    SetDataPayload(picture.GetData(), size, type);
    return true;
}
