/*
 * Finds the byte span of the audio frames by decoding the whole stream and discarding the samples.
 * Find rewinds the reader, takes the decode position once after the metadata and once at the end,
 * and libFLAC fetches its bytes through the callbacks. The caller's reader is moved in the
 * process.
 */
#include "plugins/flac/CFlacFrameRange.h"

#include "plugins/flac/CFlacReaderIO.h"

namespace flacsource {

CFlacFrameRange::CFlacFrameRange(IKvReader* reader) : m_reader(reader) {}

CFlacFrameRange::~CFlacFrameRange()
{
    if (is_valid())
        finish();
}

bool CFlacFrameRange::Find(uint64_t& start, uint64_t& end)
{
    start = end = 0;
    // The rewind comes before init because the decoder takes its first bytes from wherever the
    // reader stands.
    if (!SeekReaderTo(UsableReader(m_reader), 0) || !is_valid() ||
        init() != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return false;
    // Kept in locals so that a failure at a later step leaves the caller with 0 and 0. The decode
    // position leaves out bytes libFLAC has read ahead, which the reader's own position would
    // include.
    FLAC__uint64 first = 0, last = 0;
    if (!process_until_end_of_metadata() || !get_decode_position(&first))
        return false;
    // The state is tested too, because an aborted decoder can also end the call without a failure.
    if (!process_until_end_of_stream() || get_state() != FLAC__STREAM_DECODER_END_OF_STREAM ||
        !get_decode_position(&last) || last < first)
        return false;
    start = first;
    end = last;
    return true;
}

::FLAC__StreamDecoderReadStatus CFlacFrameRange::read_callback(FLAC__byte buffer[], size_t* bytes)
{
    if (*bytes == 0)
        return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    *bytes = ReadFromReader(UsableReader(m_reader), buffer, *bytes);
    return *bytes == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

::FLAC__StreamDecoderSeekStatus CFlacFrameRange::seek_callback(FLAC__uint64 absolute_byte_offset)
{
    return SeekReaderTo(UsableReader(m_reader), absolute_byte_offset) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                                                      : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
}

::FLAC__StreamDecoderTellStatus CFlacFrameRange::tell_callback(FLAC__uint64* absolute_byte_offset)
{
    return TellReader(m_reader, absolute_byte_offset) ? FLAC__STREAM_DECODER_TELL_STATUS_OK
                                                      : FLAC__STREAM_DECODER_TELL_STATUS_ERROR;
}

::FLAC__StreamDecoderLengthStatus CFlacFrameRange::length_callback(FLAC__uint64* stream_length)
{
    IKvReader* reader = UsableReader(m_reader);
    // A missing reader and an unknown size both end up as -1 and share the error answer; a size of
    // 0 is passed on.
    const int64_t size = reader ? reader->GetSize() : -1;
    if (size < 0)
        return FLAC__STREAM_DECODER_LENGTH_STATUS_ERROR;
    *stream_length = FLAC__uint64(size);
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

bool CFlacFrameRange::eof_callback()
{
    IKvReader* reader = UsableReader(m_reader);
    // Without a reader this says no, and the next read ends the stream by bringing 0 bytes.
    return reader && reader->GetSize() == reader->Tell();
}

::FLAC__StreamDecoderWriteStatus CFlacFrameRange::write_callback(const ::FLAC__Frame*, const FLAC__int32* const[])
{
    // An abort here would keep the decoder from reaching the end state Find asks for.
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// The base requires this override. An error leaves no mark here, and libFLAC goes on to look for
// the next frame.
void CFlacFrameRange::error_callback(::FLAC__StreamDecoderErrorStatus) {}

} // namespace flacsource
