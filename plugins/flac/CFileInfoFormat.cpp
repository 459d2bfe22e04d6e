// CFileInfo: the description of the stream and its metadata blocks that the
// host shows, from what Open kept (blocks added in memory included).
#include "plugins/flac/CFileInfo.h"

#include "runtime/KvLog.h"

namespace flacsource {

namespace {

// Longer comment values are not shown.
const uint32_t kLongestShownValue = 50;

// 8-bit text of a length, each byte one character.
KvString Narrow(const void* bytes, uint32_t length)
{
    KvString text;
    // A null pointer or a zero length gives an empty text, so a comment without a name or a block
    // without a vendor string still prints its line.
    if (bytes && length > 0)
        text.SetNarrow(static_cast<const char*>(bytes), int(length), false);
    return text;
}

// Splits each raw entry at its first "=" by the stored lengths, so no entry needs a terminating
// zero. The name is taken byte by byte, the value as UTF-8.
void AppendComments(KvString& text, const FLAC::Metadata::VorbisComment& block)
{
    // The wrapper converts to a pointer to libFLAC's own struct, which still belongs to the block:
    // it is read here, never freed.
    const ::FLAC__StreamMetadata* raw = block;
    const FLAC__StreamMetadata_VorbisComment& comments = raw->data.vorbis_comment;
    text.AppendFormat(L"Vorbis Comment Block (%d bytes):\n", block.get_length());
    text.AppendFormat(L"  Vendor String = %s\n", Narrow(comments.vendor_string.entry, comments.vendor_string.length));
    for (uint32_t i = 0; i < comments.num_comments; ++i)
    {
        const FLAC__StreamMetadata_VorbisComment_Entry& entry = comments.comments[i];
        uint32_t nameLength = 0;
        while (nameLength < entry.length && entry.entry[nameLength] != '=')
            ++nameLength;
        // "TITLE=Abc" has length 9: the name ends at 5, the value starts at 6 and is 3 bytes long.
        // Without "=" the whole entry is the name, and start and length meet so that the value is
        // empty.
        const uint32_t valueStart = nameLength < entry.length ? nameLength + 1 : nameLength;
        const uint32_t valueLength = entry.length - valueStart;
        // The limit counts UTF-8 bytes, not characters: 25 two-byte letters are still shown, 26
        // give the placeholder.
        KvString value(L"<Too Long To Display>");
        if (valueLength <= kLongestShownValue)
            value.SetUTF8(reinterpret_cast<const char*>(entry.entry) + valueStart, int(valueLength));
        text.AppendFormat(L"  %s = %s\n", Narrow(entry.entry, nameLength), value);
    }
}

} // namespace

int CFileInfo::GetFormatText(IKvDllString& out)
{
    CLogScope scope(KV_LOG_IMPORT, L"CFileInfo::GetFormatString");
    KvString text(L"Free Lossless Audio Codec (FLAC)\n");
    text.AppendFormat(L"  %.1f kHz Sample Rate\n", double(float(m_stream.sampleRate) / 1000.0f));
    text.AppendFormat(L"  %d Bits Per Sample\n", m_stream.bitsPerSample);
    text.AppendFormat(L"  %d Channels\n\n", m_stream.channels);
    text.AppendFormat(L"  Min Block Size = %d\n", m_stream.minBlockSize);
    text.AppendFormat(L"  Max Block Size = %d\n", m_stream.maxBlockSize);
    text.AppendFormat(L"  Min Frame Size = %d\n", m_stream.minFrameSize);
    text.AppendFormat(L"  Max Frame Size = %d\n", m_stream.maxFrameSize);
    if (m_paddingLength != 0)
        text.AppendFormat(L"  Padding Block = %d bytes\n\n", m_paddingLength);
    else
        text += L"\n";
    // The count alone does not allow the walk below: the chain may be walked only once it has been
    // read.
    if (m_pictureCount != 0 && m_chainRead)
    {
        text.AppendFormat(L"# of Pictures = %d\n", m_pictureCount);
        FLAC::Metadata::Iterator it;
        if (it.is_valid())
        {
            it.init(m_chain);
            // A fresh iterator already stands on the first block, so the body runs before next().
            // The "continue" jumps to the loop condition and therefore still advances.
            do
            {
                if (it.get_block_type() != FLAC__METADATA_TYPE_PICTURE)
                    continue;
                // get_block() hands out a new wrapper that the caller must delete; the block
                // itself stays with the chain. The cast holds because the type was checked just
                // above.
                KvOwnedPtr<FLAC::Metadata::Picture> picture(static_cast<FLAC::Metadata::Picture*>(it.get_block()));
                if (picture)
                    text.AppendFormat(L"  Type %d (%d bytes)\n", int(picture->get_type()),
                                      picture->get_data_length());
            } while (it.next());
        }
        text += L"\n";
    }
    if (m_seekTable)
    {
        text.AppendFormat(L"SeekTable Block (%d bytes):\n", m_seekTable->get_length());
        text.AppendFormat(L"  # of points = %d\n\n", m_seekTable->get_num_points());
    }
    if (m_cueSheet)
    {
        text.AppendFormat(L"Cuesheet Block (%d bytes):\n", m_cueSheet->get_length());
        const char* catalog = m_cueSheet->get_media_catalog_number();
        if (catalog && *catalog)
            text.AppendFormat(L"  Media Catalog # = %S\n", catalog);
        text.AppendFormat(L"  CD-DA = %s\n", m_cueSheet->get_is_cd() ? L"True" : L"False");
        // The lead-out is no track of its own.
        const uint32_t tracks = m_cueSheet->get_num_tracks();
        // 13 stored tracks are shown as 12. The test for 0 keeps the unsigned subtraction from
        // wrapping round.
        text.AppendFormat(L"  # of Tracks = %d\n\n", tracks > 0 ? tracks - 1 : 0);
    }
    if (m_vorbisComment)
        AppendComments(text, *m_vorbisComment);
    return KvSetFieldText(out, text);
}

} // namespace flacsource
