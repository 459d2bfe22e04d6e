// Where the audio frames of a FLAC file lie: a full decode through the
// reader, from the first byte of the first frame to the byte after the last.
// The UITS media hash covers exactly that range.
#pragma once

#include "system/IKvReader.h"

#include <FLAC++/decoder.h>

#include <cstdint>

namespace flacsource {

class CFlacFrameRange : protected FLAC::Decoder::Stream
{
public:
    // reader: not owned; it is sought to 0 and read to its end.
    explicit CFlacFrameRange(IKvReader* reader);
    ~CFlacFrameRange() override;

    // True and the range when the metadata and every frame decoded to the
    // end of the stream; false for a failed step.
    bool Find(uint64_t& start, uint64_t& end);

protected:
    ::FLAC__StreamDecoderReadStatus read_callback(FLAC__byte buffer[], size_t* bytes) override;
    ::FLAC__StreamDecoderSeekStatus seek_callback(FLAC__uint64 absolute_byte_offset) override;
    ::FLAC__StreamDecoderTellStatus tell_callback(FLAC__uint64* absolute_byte_offset) override;
    ::FLAC__StreamDecoderLengthStatus length_callback(FLAC__uint64* stream_length) override;
    bool eof_callback() override;
    ::FLAC__StreamDecoderWriteStatus write_callback(const ::FLAC__Frame* frame,
                                                    const FLAC__int32* const buffer[]) override;
    void error_callback(::FLAC__StreamDecoderErrorStatus status) override;

private:
    IKvReader* m_reader;
};

} // namespace flacsource
