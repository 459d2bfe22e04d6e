// Tag fields, the format text and Save of the RIFF/IFF family.
//
// Save never moves chunks inside the old file: it writes the new layout (the
// chunks after the first changed one moved down, the ID3 chunk and then the
// UITS chunk after the last chunk, and whatever followed the last chunk, such
// as an ID3v1 trailer, still at the very end) into a new file beside the old
// one, checks it and only then lets it take the old file's place, so a failed
// write loses nothing.
#include "audioinfo/CIFFInfo.h"

#include "audioinfo/CID3v2Tag.h"
#include "audioinfo/CIFFLayouts.h"
#include "core/KvWriteAll.h"
#include "settings/KvPropertyMap.h"
#include "system/IKvReader.h"
#include "system/KvFileSystem.h"
#include "system/KvFilename.h"
#include "system/KvSharedTools.h"

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const int64_t kMoveBuffer = 1048576;

// The new file, written through a descriptor of an exclusively created file.
class CFileByteWriter : public IKvByteWriter
{
public:
    explicit CFileByteWriter(int fd) : m_fd(fd), m_written(0) {}
    bool WriteBytes(const void* bytes, int64_t count) override
    {
        const char* p = static_cast<const char*>(bytes);
        while (count > 0)
        {
            const ssize_t n = ::write(m_fd, p, size_t(count > (1 << 30) ? (1 << 30) : count));
            if (n <= 0)
                return false;
            p += n;
            count -= n;
            m_written += n;
        }
        return true;
    }
    bool WriteZeros(int64_t count)
    {
        static const char zeros[64] = {0};
        while (count > 0)
        {
            const int64_t n = count > 64 ? 64 : count;
            if (!WriteBytes(zeros, n))
                return false;
            count -= n;
        }
        return true;
    }
    int64_t GetWritten() const { return m_written; }

private:
    int m_fd;
    int64_t m_written;
};

} // namespace

int CIFFInfo::ReadID3Chunk(int64_t length)
{
    if (!m_reader || length < 0 || length > MaxTagChunkSize)
        return -1;
    const int64_t position = m_reader->Tell();
    KvBuffer bytes;
    if (length > 0)
    {
        KvByte* room = bytes.AddSpace(length);
        if (!room || m_reader->Read(room, int(length)) != int(length))
            return -1;
    }
    m_tag->Read(bytes, position);
    if (!m_tag->IsRead() && length >= 2)
    {
        // A size that counts the pad byte.
        m_tag->Read(bytes.GetData(), length - 1, position);
    }
    return m_tag->IsRead() ? 1 : 0;
}

bool CIFFInfo::GetFieldValue(const KvString& name, KvString& value)
{
    if (name.CompareNoCase(L"UITS Payload") == 0)
    {
        if (!m_uits)
            return false;
        value.SetFromBuffer(m_uits->data, 0);
        return true;
    }
    KvPropertyMap map;
    if (!m_tag->GetField(name, map, 0))
        return false;
    value = map.GetProperty(L"Value", L"");
    if (name == L"Image File")
    {
        KvBuffer image;
        if (value.DecodeBase64(image) && !image.IsEmpty())
        {
            const KvString path = WriteID3ImageFile(image, map.GetProperty(L"Mime Type", L""), L"WAV Image ");
            if (!path.IsEmpty())
                value = path;
        }
    }
    return true;
}

bool CIFFInfo::SetFieldValue(const KvString& name, const KvString& value)
{
    if (name.CompareNoCase(L"UITS Payload") == 0)
    {
        CUITSChunk* made = nullptr;
        if (!m_uits)
            made = CreateUITSChunk();
        if (m_uits || made)
        {
            // With tag writing switched off nothing would be stored: say so.
            if (!IsWriteTagsEnabled())
            {
                delete made;
                return false;
            }
            KvBuffer bytes;
            bytes.SetUTF8Text(value, false);
            if (bytes.GetLength() & 1)
                bytes.Append("", 1);
            if (bytes.GetLength() + 4 > MaxTagChunkSize)
            {
                delete made;
                return false;
            }
            if (made)
                m_uits = made;
            m_uits->data.Swap(bytes);
            const bool aiff = m_uits->id == KvFourCC("APPL");
            m_uits->size = uint32_t(m_uits->data.GetLength() + (aiff ? 4 : 0));
            m_uits->modified = true;
            return true;
        }
    }
    if (CanWriteTags() == 0 || GetTagChunkID() == 0 || !IsWriteTagsEnabled())
        return false;
    return m_tag->SetField(name, value);
}

KvString CIFFInfo::GetFormatText()
{
    KvString text;
    if (!m_tag->IsRead())
        return text;
    const int major = m_tag->GetMajorVersion();
    const wchar_t* version = major == 3 ? L"ID3v2.3" : major == 4 ? L"ID3v2.4" : L"ID3v2";
    text.Format(L"%s Tag: (%d bytes)\r\n", version, m_tag->GetOldTagSize());
    for (int i = 0; i < m_tag->GetFrameCount(); ++i)
    {
        const KvString line = m_tag->GetFrameText(i);
        if (!line.IsEmpty())
            text.AppendFormat(L"  %s\r\n", line);
    }
    return text;
}

bool CIFFInfo::Save(bool removeTag)
{
    // Nothing pending answers true before the setting is read, so that
    // reading a file never touches the settings store.
    if (!(m_tag->IsModified() || (removeTag && m_tag->IsRead())) && !(m_uits && m_uits->modified))
        return true;
    if (!IsWriteTagsEnabled())
        return true;
    if (!m_reader || !m_reader->IsOpen())
        return false;
    const bool hasTagChunk = m_tag->IsRead() && m_tag->GetTagPosition() > 19 && m_tagChunkIndex >= 0 &&
                             m_tagChunkIndex < m_chunks.GetCount();
    const bool removing = removeTag && hasTagChunk;
    const bool tagWork = m_tag->IsModified() || removing;
    const bool uitsWork = m_uits && m_uits->modified;
    if (!tagWork && !uitsWork)
        return true;
    if (!m_open || CanWriteTags() == 0 || GetTagChunkID() == 0)
        return false;

    // A tag that does not render, or that a tag chunk could not hold when the
    // file is read again, is not written: the file stays as it is.
    KvBuffer rendered;
    if (tagWork && !removing &&
        (!m_tag->Render(rendered, CID3v2Tag::RIFFRenderSlack) || rendered.GetLength() > MaxTagChunkSize))
        return false;
    if (!WriteNewFile(removing, tagWork, uitsWork, rendered))
        return false;

    // The state now describes the new file; an attached reader (not ours)
    // never gets here.
    ReleaseReader();
    const KvString path = m_path;
    IKvReader* reader = CreateLocalReaderDLL(KvFilename(path).GetLocalPath());
    if (reader && reader->Open())
    {
        m_reader = reader;
        m_readerFlags = 1;
        ResetParse();
        m_open = ParseHeader(m_lastPcmOnly) == 0;
    }
    else
    {
        delete reader;
        ResetParse();
    }
    return true;
}

bool CIFFInfo::WriteNewFile(bool removing, bool tagWork, bool uitsWork, const KvBuffer& rendered)
{
    // Replacing needs the file's name: a reader handed in by a caller (not
    // owned) may not be the file of the stored path.
    if (!(m_readerFlags & 1) || m_path.IsEmpty())
        return false;
    // A link stays a link: the rewrite replaces the file it names.
    const KvString target = KvFileSystem::ResolveLinks(KvFilename(m_path).GetLocalPath());
    const int count = m_chunks.GetCount();
    if (count == 0 || target.IsEmpty())
        return false;

    const bool hasTagChunk = m_tagChunkIndex >= 0 && m_tagChunkIndex < count && m_tag->IsRead() &&
                             m_tag->GetTagPosition() > 19;
    const int tagIndex = hasTagChunk ? m_tagChunkIndex : -1;
    const int uitsIndex = (m_uits && m_uits->listIndex >= 0 && m_uits->listIndex < count) ? m_uits->listIndex : -1;
    const CIFFChunk& last = m_chunks[count - 1];
    const int64_t listEnd = last.offset + last.GetTotalSize();

    // prefixEnd: bytes kept in place; moved: chunks copied down after them.
    int64_t prefixEnd = listEnd;
    int firstMoved = -1;
    bool inPlaceTag = false;
    bool writeTag = false;
    bool writeUITS = uitsWork;
    const int64_t renderedLength = rendered.GetLength();
    const int64_t newPadded = renderedLength + (renderedLength & 1);

    if (!tagWork)
    {
        firstMoved = uitsIndex;
    }
    else
    {
        const CIFFChunk* old = hasTagChunk ? &m_chunks[tagIndex] : nullptr;
        const int64_t oldSize = old ? int64_t(old->size) : 0;
        const int64_t oldPadded = oldSize + (oldSize & 1);
        if (!removing && old && (!uitsWork || uitsIndex < 0 || uitsIndex > tagIndex) && renderedLength != 0 &&
            (renderedLength == oldSize || renderedLength == oldPadded))
        {
            inPlaceTag = true;
            firstMoved = uitsWork ? uitsIndex : -1;
        }
        else
        {
            writeTag = !removing;
            if (!hasTagChunk && m_uits && uitsIndex >= 0)
                writeUITS = true; // it must follow the new ID3 chunk
            if (hasTagChunk)
                firstMoved = uitsIndex >= 0 && uitsIndex < tagIndex ? uitsIndex : tagIndex;
            else
                firstMoved = uitsIndex;
            if (firstMoved >= 0 && firstMoved == uitsIndex && m_uits)
                writeUITS = true;
        }
    }
    if (firstMoved >= 0)
        prefixEnd = m_chunks[firstMoved].offset;

    const KvString folder = KvFilename(target).GetFolder();
    KvString tempPath;
    const int fd = KvFileSystem::CreateTemporaryFile(tempPath, L".kvtag-", L".tmp", folder);
    if (fd < 0)
        return false;
    struct stat original;
    if (::stat(KvUTF8Text(target).GetText(), &original) == 0)
        (void)::fchmod(fd, original.st_mode & 07777);

    CFileByteWriter out(fd);
    std::vector<uint8_t> buffer;
    // Copies length bytes from offset; bytes the old file lacks (a missing
    // last pad byte) are written as zeros.
    auto copy = [&](int64_t offset, int64_t length) -> bool {
        int64_t available = m_fileSize - offset;
        if (available < 0)
            available = 0;
        const int64_t fromFile = length < available ? length : available;
        if (buffer.empty())
            buffer.resize(size_t(kMoveBuffer));
        int64_t done = 0;
        while (done < fromFile)
        {
            const int64_t piece = fromFile - done > kMoveBuffer ? kMoveBuffer : fromFile - done;
            if (!ReadAt(offset + done, buffer.data(), piece) || !out.WriteBytes(buffer.data(), piece))
                return false;
            done += piece;
        }
        return out.WriteZeros(length - fromFile);
    };
    auto writeTagChunk = [&]() -> bool {
        uint8_t header[8];
        const uint32_t id = GetTagChunkID();
        std::memcpy(header, &id, 4);
        uint32_t size = uint32_t(renderedLength);
        SwapToFileOrder(size);
        std::memcpy(header + 4, &size, 4);
        return out.WriteBytes(header, 8) &&
               (renderedLength == 0 || out.WriteBytes(rendered.GetData(), renderedLength)) &&
               WritePadByte(out, renderedLength);
    };

    bool ok = true;
    if (inPlaceTag)
    {
        const CIFFChunk& old = m_chunks[tagIndex];
        ok = copy(0, old.offset) && writeTagChunk();
        // The old chunk's space is kept exactly (the same or the padded size).
        const int64_t oldTotal = old.GetTotalSize();
        const int64_t newTotal = 8 + newPadded;
        if (ok && newTotal < oldTotal)
            ok = out.WriteZeros(oldTotal - newTotal);
        if (ok)
            ok = copy(old.offset + oldTotal, prefixEnd - (old.offset + oldTotal));
    }
    else
    {
        ok = copy(0, prefixEnd);
    }
    if (ok && firstMoved >= 0)
    {
        for (int i = firstMoved; ok && i < count; ++i)
        {
            // The tag chunk is dropped where it is rewritten at the end or removed.
            if ((i == tagIndex && tagWork && !inPlaceTag) || (writeUITS && i == uitsIndex))
                continue;
            ok = copy(m_chunks[i].offset, m_chunks[i].GetTotalSize());
        }
    }
    if (ok && writeTag)
        ok = writeTagChunk();
    if (ok && writeUITS && m_uits)
        ok = m_uits->Write(out) && WritePadByte(out, m_uits->data.GetLength());
    // The container holds the chunks; bytes that followed the last chunk
    // outside it (an ID3v1 tag, a trailer of another program) stay last.
    const int64_t chunksEnd = out.GetWritten();
    if (ok && m_fileSize > listEnd)
        ok = copy(listEnd, m_fileSize - listEnd);

    const int64_t total = out.GetWritten();
    if (ok)
    {
        // The container size of the new file: its chunks' size - 8 (low 32 bits).
        uint32_t field = uint32_t(uint64_t(chunksEnd - 8) & 0xFFFFFFFFu);
        SwapToFileOrder(field);
        ok = chunksEnd >= 12 && ::pwrite(fd, &field, 4, 4) == 4;
    }
    struct stat written;
    if (ok)
        ok = ::fsync(fd) == 0 && ::fstat(fd, &written) == 0 && int64_t(written.st_size) == total;
    if (::close(fd) != 0)
        ok = false;
    if (!ok)
    {
        KvFileSystem::DeleteFile(tempPath);
        return false;
    }
    return KvFileSystem::SafeReplaceFile(target, tempPath, total, true, false);
}
