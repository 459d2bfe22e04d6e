/*
 * Loads the metadata blocks of a FLAC file and answers the host's requests for fields, changes and
 * commands from them. Open gets a reader from the owner, ReadChain loads the chain and picks out
 * the blocks of interest, and AddMissingBlocks makes sure that a comment and a padding block
 * exist. The members for comment, cue sheet, seek table and front cover are views of blocks that
 * the chain owns, so an edit through a view changes the chain itself. Such a view must be dropped
 * before its block is destroyed or the chain is read again. Changes stay in memory, marked by
 * m_modified.
 */
#include "plugins/flac/CFileInfo.h"

#include "plugins/flac/CFlacReaderIO.h"

#include "core/KvTextConvert.h"
#include "runtime/KvLog.h"
#include "settings/KvDllString.h"
#include "system/KvFilename.h"

namespace flacsource {

namespace {

bool IsNameNoCase(const wchar_t* name, const wchar_t* wanted)
{
    return KvString(name).CompareNoCase(wanted) == 0;
}

// A double truncated toward zero into the range of an unsigned 32-bit value.
uint32_t TruncateToUInt32(double value)
{
    // Written as a negated test so that NaN gives 0 as well. Both bounds are needed because
    // converting a double outside the target range is undefined.
    if (!(value > 0.0))
        return 0;
    return value >= double(UINT32_MAX) ? UINT32_MAX : uint32_t(value);
}

} // namespace

CFileInfo::CFileInfo(IKvAudioInputOwner* owner) : KvAudioFileInfoBase(owner), m_ioCallbacks(ReaderIOCallbacks())
{
    CLogScope scope(KV_LOG_IMPORT, L"CFileInfo::CFileInfo");
}

CFileInfo::~CFileInfo()
{
    CLogScope scope(KV_LOG_IMPORT, L"CFileInfo::~CFileInfo");
    Close();
    Release();
}

void CFileInfo::Release()
{
    // The views go first, as they point into the chain, which the next Open fills anew.
    m_vorbisComment.Reset();
    m_cueSheet.Reset();
    m_seekTable.Reset();
    m_frontCover.Reset();
    // A reader that was created but failed to open is not closed, only let go.
    if (m_reader && m_readerOpen)
        m_reader->Close();
    m_readerOpen = false;
    m_reader.Reset();
    m_chainRead = false;
}

int CFileInfo::Open(const wchar_t* path)
{
    // Ends the previous file first, so that one object can open several files in turn and a failed
    // Open leaves no views of the old one.
    Release();
    m_modified = m_paddingAdded = false;
    m_pictureCount = 0;
    m_paddingLength = 0;
    m_stream = CFlacStreamInfo();
    m_durationMs = m_bitrateKbps = 0;

    // The host may hand an XMLFN text; its path is the file.
    const KvFilename file(path ? path : L"");
    m_trackMode = SplitTrackPath(file.GetPath(), m_path, m_trackNumber);
    m_reader.Set(m_owner ? m_owner->OpenReader(m_path) : nullptr);
    if (!m_reader || !m_reader->Open())
        return 0;
    m_readerOpen = true;
    m_fileSize = m_reader->GetSize();
    bool streamInfo = false;
    // A chain that reads well but has no STREAMINFO block is refused too, since the rate, depth
    // and duration come from there.
    if (!ReadChain(streamInfo) || !streamInfo)
        return 0;
    // Bits per millisecond are kilobits per second: 30,000,000 bytes after the metadata over
    // 240,000 ms give 1000. With a duration of 0 the bitrate stays 0.
    if (m_durationMs != 0)
        m_bitrateKbps = TruncateToUInt32(double(m_fileSize - int64_t(m_metadataEnd)) * 8.0 / double(m_durationMs));
    if (!AddMissingBlocks())
        return 0;
    if (m_trackMode)
        ImportCueFile();
    // What Open added is written only along with a change.
    m_modified = false;
    return 1;
}

bool CFileInfo::ReadChain(bool& streamInfo)
{
    streamInfo = false;
    if (!m_chain.is_valid() || !m_chain.read(m_reader.Get(), m_ioCallbacks))
        return false;
    m_chainRead = true;
    uint64_t position = 0;
    if (!TellReader(m_reader.Get(), &position))
        return false;
    // The position is taken right after the chain was read, before anything else can move the
    // reader. Going back by the length of all blocks gives the header of the first one: with a
    // lone STREAMINFO block (4 + 34 bytes) that ends at 42, the start is 4, just behind the "fLaC"
    // marker.
    m_metadataEnd = position;
    m_metadataStart = position - ChainLength();
    // Moves all padding to the end and merges it into one block, so that m_paddingLength below
    // covers the whole of it and AddMissingBlocks need only look at the last block.
    m_chain.sort_padding();

    FLAC::Metadata::Iterator it;
    if (!it.is_valid())
        return false;
    it.init(m_chain);
    do
    {
        FLAC::Metadata::Prototype* block = it.get_block();
        if (!block)
            return false;
        // get_block makes a new wrapper that the caller must delete, while the block itself stays
        // the chain's. Detach hands the wrapper to a member; otherwise it goes at the end of this
        // round.
        KvOwnedPtr<FLAC::Metadata::Prototype> view(block);
        switch (block->get_type())
        {
        case FLAC__METADATA_TYPE_STREAMINFO:
        {
            const ::FLAC__StreamMetadata* raw = *block;
            m_stream.Set(raw->data.stream_info);
            m_durationMs = TruncateToUInt32(m_stream.DurationMs());
            streamInfo = true;
            break;
        }
        case FLAC__METADATA_TYPE_PADDING:
            m_paddingLength = block->get_length();
            break;
        case FLAC__METADATA_TYPE_SEEKTABLE:
            m_seekTable.Set(static_cast<FLAC::Metadata::SeekTable*>(view.Detach()));
            break;
        case FLAC__METADATA_TYPE_VORBIS_COMMENT:
            m_vorbisComment.Set(static_cast<FLAC::Metadata::VorbisComment*>(view.Detach()));
            break;
        case FLAC__METADATA_TYPE_CUESHEET:
            m_cueSheet.Set(static_cast<FLAC::Metadata::CueSheet*>(view.Detach()));
            break;
        case FLAC__METADATA_TYPE_PICTURE:
            ++m_pictureCount;
            // Every picture is counted but only a front cover is kept; of several, the last one
            // wins.
            if (static_cast<FLAC::Metadata::Picture*>(block)->get_type() == FLAC__STREAM_METADATA_PICTURE_TYPE_FRONT_COVER)
                m_frontCover.Set(static_cast<FLAC::Metadata::Picture*>(view.Detach()));
            break;
        default:
            break;
        }
    } while (it.next());
    return true;
}

bool CFileInfo::AddMissingBlocks()
{
    FLAC::Metadata::Iterator it;
    if (!it.is_valid())
        return false;
    it.init(m_chain);
    while (it.next())
    {
    }
    // After the sort a padding block is the last one.
    const bool hasPadding = it.get_block_type() == FLAC__METADATA_TYPE_PADDING;
    // A new comment block goes before the padding, which thus stays last, where libFLAC can take
    // room from it when tags grow.
    if (!m_vorbisComment)
    {
        FLAC::Metadata::VorbisComment* comment = new (std::nothrow) FLAC::Metadata::VorbisComment;
        if (!comment || !comment->is_valid())
        {
            delete comment;
            return false;
        }
        // The iterator stands on the new block afterwards.
        if (!(hasPadding ? it.insert_block_before(comment) : it.insert_block_after(comment)))
        {
            delete comment;
            return false;
        }
        // A successful insert gives the block to the chain and deletes the wrapper passed in, so
        // comment is no longer valid here and a new view is fetched. After a failed insert the
        // wrapper is still ours to delete.
        m_vorbisComment.Set(static_cast<FLAC::Metadata::VorbisComment*>(it.get_block()));
        if (!m_vorbisComment)
            return false;
    }
    if (!hasPadding)
    {
        while (it.next())
        {
        }
        FLAC::Metadata::Padding* padding = new (std::nothrow) FLAC::Metadata::Padding(DefaultPadding);
        if (!padding || !padding->is_valid() || !it.insert_block_after(padding))
        {
            delete padding;
            return false;
        }
        m_paddingAdded = true;
        m_paddingLength = DefaultPadding;
    }
    return true;
}

// Sums header and body of each block, without the stream marker; 0 when no iterator can be made.
uint64_t CFileInfo::ChainLength()
{
    uint64_t length = 0;
    FLAC::Metadata::Iterator it;
    if (!it.is_valid())
        return 0;
    it.init(m_chain);
    do
    {
        KvOwnedPtr<FLAC::Metadata::Prototype> block(it.get_block());
        if (block)
            length += FLAC__STREAM_METADATA_HEADER_LENGTH + uint64_t(block->get_length());
    } while (it.next());
    return length;
}

// Properties of the stream and specially built values are tested first; any other name is looked
// up as a tag. A comment called "Bitrate" in the file is therefore hidden by the computed one.
int CFileInfo::GetField(const wchar_t* name, IKvDllString& out)
{
    if (!name)
        return 0;
    if (IsNameNoCase(name, L"Bitrate"))
        return KvSetFieldNumber(out, m_bitrateKbps);
    if (IsNameNoCase(name, L"Duration"))
    {
        // In seconds, worked out from the sample count to keep the fraction that m_durationMs
        // lacks: 441000 samples at 44100 Hz give 10. An unknown count or rate gives 0.
        KvString text;
        text.SetDouble(m_stream.totalSamples != 0 && m_stream.sampleRate != 0
                           ? double(m_stream.totalSamples) / double(m_stream.sampleRate)
                           : 0.0,
                       16);
        return KvSetFieldText(out, text);
    }
    if (IsNameNoCase(name, L"Channels"))
        return KvSetFieldNumber(out, m_stream.channels);
    if (IsNameNoCase(name, L"Sample Rate"))
        return KvSetFieldNumber(out, m_stream.sampleRate);
    if (IsNameNoCase(name, L"Bit Depth"))
        return KvSetFieldNumber(out, m_stream.bitsPerSample);
    if (IsNameNoCase(name, L"Image File"))
        return ExportCoverArt(out);
    if (IsNameNoCase(name, L"Date"))
        return GetDateField(out);
    if (WideStringEqual(name, L"UITS Media Hash Byte Range"))
        return KvSetFieldText(out, GetHashByteRange());
    if (WideStringEqual(name, L"UITS Application Block"))
        return KvSetFieldText(out, GetUITSBlock());
    if (IsNameNoCase(name, L"Compression"))
        return KvSetFieldText(out, KvString(L"FLAC"));
    return GetTagField(name, out);
}

int CFileInfo::SetField(const wchar_t* name, const wchar_t* value)
{
    if (!name)
        return 0;
    // A null value is treated like an empty text.
    const KvString text(value ? value : L"");
    if (IsNameNoCase(name, L"UITS Payload"))
        return SetUITSPayload(text);
    if (IsNameNoCase(name, L"Image File"))
        return ImportCoverArt(text);
    return SetTagField(name, text);
}

int CFileInfo::Command(int type)
{
    switch (type)
    {
    case 0:
    {
        if (!m_chainRead || !m_vorbisComment)
            return -1;
        // Deletes from the end, so that no remaining comment has to move up.
        while (m_vorbisComment->get_num_comments() > 0)
            if (!m_vorbisComment->delete_comment(m_vorbisComment->get_num_comments() - 1))
                return -1;
        if (m_settings.RemoveImageBlock())
        {
            // The view must go before the loop, which destroys the block it points to.
            m_frontCover.Reset();
            FLAC::Metadata::Iterator it;
            if (!it.is_valid())
                return -1;
            it.init(m_chain);
            do
            {
                // The block keeps its length as padding; the iterator then
                // stands on the block before it.
                if (it.get_block_type() == FLAC__METADATA_TYPE_PICTURE && it.delete_block(true))
                    --m_pictureCount;
            } while (it.next());
        }
        m_modified = true;
        return 0;
    }
    case 1:
        return 0;
    case 2:
        // Tells whether a comment block is at hand: 0 before Open and after Release.
        return m_vorbisComment ? 1 : 0;
    case 3:
        return 1;
    default:
        return -1;
    }
}

} // namespace flacsource
