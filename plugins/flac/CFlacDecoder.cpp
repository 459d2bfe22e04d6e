/*
 * Feeds libFLAC's stream decoder from the host's reader and collects its PCM in the base's buffer.
 * Open creates the reader and the buffer and runs the decoder through the metadata, which
 * metadata_callback keeps in m_stream and in the base's fields. After that FillBuffer asks for one
 * step at a time; libFLAC then pulls bytes through read_callback and hands the frame to
 * write_callback, which appends it at m_bufferFill. Seeking in SetValue runs through the same
 * callbacks, with m_seeking set meanwhile. Open has to succeed first, since the sizes and format
 * checks rest on STREAMINFO.
 */
#include "plugins/flac/CFlacDecoder.h"

#include "plugins/common/KvPluginDialogs.h"
#include "plugins/flac/CFlacReaderIO.h"

#include "core/KvString.h"
#include "runtime/KvLog.h"
#include "settings/KvDllString.h"
#include "system/KvFilename.h"

#include <climits>

namespace flacsource {

namespace {

const wchar_t kPluginName[] = L"FLAC input plug-in";
const wchar_t kFileTypes[] = L"FLAC;Free Lossless Audio Codec (*.flac)";

// A double truncated toward zero into the range of a signed 32-bit value.
int32_t TruncateToInt32(double value)
{
    // Written as a negation so that NaN enters this branch too and becomes 0. Both limits are
    // handled before the cast, because converting an out-of-range double to an integer is
    // undefined.
    if (!(value > double(INT32_MIN)))
        return value != value ? 0 : INT32_MIN;
    if (value >= double(INT32_MAX))
        return INT32_MAX;
    return int32_t(value);
}

// The sample a time lands on; a time before the start (or no number) is the
// first sample, and one past any count a sample no stream has.
uint64_t SampleOfTime(uint32_t sampleRate, float milliseconds)
{
    // The 0.5 rounds to the nearest sample: 5 ms at 44100 Hz is 220.5, which becomes 221.
    const double sample = double(sampleRate) * double(milliseconds) / 1000.0 + 0.5;
    if (!(sample >= 0.0))
        return 0;
    // As a double this constant is 2 to the power of 64, one more than the type holds, so equality
    // must be caught as well.
    if (sample >= 18446744073709551615.0)
        return UINT64_MAX;
    return uint64_t(sample);
}

} // namespace

CFlacDecoder::CFlacDecoder(IKvAudioInputOwner* owner) : KvAudioInputBase(owner)
{
    CLogScope scope(KV_LOG_PLAYBACK, L"CFlacDecoder::CFlacDecoder");
    m_bufferSize = DecoderBufferSize;
}

CFlacDecoder::~CFlacDecoder()
{
    CLogScope scope(KV_LOG_PLAYBACK, L"CFlacDecoder::~CFlacDecoder");
    // While this object's callbacks and the reader are still there.
    if (is_valid())
        finish();
}

int CFlacDecoder::Open(const wchar_t* path)
{
    // A second Open starts from nothing.
    if (is_valid() && get_state() != FLAC__STREAM_DECODER_UNINITIALIZED)
        finish();
    delete m_reader;
    m_reader = nullptr;
    m_buffer.Reset();
    m_readPosition = 0;
    m_endOfStream = false;
    m_stream = CFlacStreamInfo();
    m_positionSamples = m_lastDecodePosition = 0;

    const KvFilename file(path ? path : L"");
    m_reader = m_owner ? m_owner->OpenReader(file.GetPath()) : nullptr;
    if (!m_reader || !m_reader->Open())
        return -1;
    m_bufferFill = 0;
    // The sign is tested before the cast, where a negative size would turn into a huge one.
    if (m_bufferSize <= 0 || !m_buffer.AllocArray(size_t(m_bufferSize)))
        return -1;
    if (!is_valid() || init() != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return -1;
    // This call runs metadata_callback, so m_stream is filled when it returns.
    if (!process_until_end_of_metadata())
        return -1;
    // Bytes that never led to a frame are no FLAC stream.
    const FLAC__StreamDecoderState state = get_state();
    // libFLAC also returns true from the call above when it stopped at the end of the stream or
    // was aborted, so the state has to be looked at separately.
    if (state == FLAC__STREAM_DECODER_END_OF_STREAM || state == FLAC__STREAM_DECODER_ABORTED)
        return -1;
    return 0;
}

int CFlacDecoder::GetInfo(int type, IKvDllString& out)
{
    switch (type)
    {
    case 2:
        return KvSetInfoText(out, kPluginName);
    case 3:
        if (m_stream.sampleRate == 0)
            return -1;
        // Multiplying first keeps the milliseconds: 22050 samples at 44100 Hz give 500, where
        // dividing first would give 0.
        return KvSetInfoNumber(out, uint32_t(m_positionSamples * 1000 / m_stream.sampleRate));
    case 4:
        return KvSetInfoText(out, kFileTypes);
    case 8:
        return KvSetInfoNumber(out, m_stream.sampleRate);
    case 9:
        return KvSetInfoNumber(out, m_stream.channels);
    case 10:
        return KvSetInfoNumber(out, m_stream.bitsPerSample);
    case 16:
        return 0;
    default:
        return KvAudioInputBase::GetInfo(type, out);
    }
}

int CFlacDecoder::SetValue(int type, const wchar_t* text)
{
    if (type != 3)
        return KvAudioInputBase::SetValue(type, text);
    if (m_durationMs <= 0 || !GetBuffer())
        return -1;
    const float ms = float(KvString::ParseDouble(text ? text : L""));
    const uint64_t target = SampleOfTime(m_stream.sampleRate, ms);
    // The buffer is reset before the seek because seek_absolute itself delivers the samples from
    // the target on to write_callback. A reset afterwards would throw them away.
    ResetBuffer();
    // Tells write_callback to leave the bit rate alone while the decoder jumps about in the
    // stream.
    m_seeking = true;
    const bool sought = seek_absolute(target);
    m_seeking = false;
    return sought ? 0 : -1;
}

KvString CFlacDecoder::AboutText()
{
    KvString text(L"FLAC Decoder Plugin");
    text += L" for Palindor - Version ";
    text += L"2.4.3";
    text += L"\n";
    text += L"Decodes FLAC files and streams with libFLAC ";
    text += KvString::FromUTF8(FLAC__VERSION_STRING);
    text += L"\n";
    return text;
}

int CFlacDecoder::Command(int type, int param1, int param2)
{
    switch (type)
    {
    case 0:
        AboutText();
        return 0;
    case 1:
        // The member itself: OK changes this decoder's flags at once.
        return KvRunPluginDialog(m_settings);
    case 3:
    case 4:
        return 1;
    default:
        return KvAudioInputBase::Command(type, param1, param2);
    }
}

int CFlacDecoder::Read(void* buffer, int bytes)
{
    return KvAudioInputBase::Read(buffer, bytes);
}

int CFlacDecoder::FillBuffer()
{
    // The range test on m_bufferFill keeps the subtraction below from going negative, which as an
    // unsigned value would look like endless room.
    if (!GetBuffer() || m_bufferFill < 0 || m_bufferFill > m_bufferSize || !is_valid() ||
        get_state() == FLAC__STREAM_DECODER_UNINITIALIZED)
        return -1;
    // With blocks of 4096 samples, 2 channels and 16 bits this is 4096 * 2 * 2 = 16384 bytes. The
    // room is checked before decoding, since write_callback can only drop a frame that does not
    // fit.
    const uint64_t largest =
        uint64_t(m_stream.maxBlockSize) * m_stream.channels * ContainerBytes(m_stream.bitsPerSample);
    if (m_endOfStream || uint64_t(m_bufferSize - m_bufferFill) < largest)
        return 0;
    // Notes where the coming frame starts; write_callback subtracts this from the position after
    // the frame to get its size in bytes.
    FLAC__uint64 position = 0;
    if (get_decode_position(&position))
        m_lastDecodePosition = position;
    if (!process_single())
        return -1;
    // process_single also succeeds when it meets the end, so the end is read from the state.
    const FLAC__StreamDecoderState state = get_state();
    if (state == FLAC__STREAM_DECODER_END_OF_STREAM || state == FLAC__STREAM_DECODER_ABORTED)
        m_endOfStream = true;
    return 0;
}

::FLAC__StreamDecoderWriteStatus CFlacDecoder::write_callback(const ::FLAC__Frame* frame,
                                                              const FLAC__int32* const buffer[])
{
    const FLAC__FrameHeader& header = frame->header;
    // The buffer carries no format of its own, so a frame that differs from STREAMINFO stops the
    // decoding instead of being mixed in.
    if (StoppedByError() || header.sample_rate != m_stream.sampleRate ||
        header.bits_per_sample != m_stream.bitsPerSample || header.channels != m_stream.channels)
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;

    // A sample number is the frame's first sample as it stands. A frame number is multiplied by
    // the fixed block size: frame 10 with blocks of 4096 starts at sample 40960.
    if (header.number_type == FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER)
        m_positionSamples = header.number.sample_number;
    else if (m_stream.minBlockSize == m_stream.maxBlockSize)
        m_positionSamples = uint64_t(m_stream.minBlockSize) * header.number.frame_number;
    else
        m_positionSamples += header.blocksize;

    FLAC__uint64 position = 0;
    // During a seek the two positions do not enclose a single frame. The last comparison keeps the
    // unsigned difference from wrapping.
    if (!m_seeking && header.sample_rate != 0 && header.blocksize != 0 && get_decode_position(&position) &&
        position >= m_lastDecodePosition)
    {
        // For example, 4096 samples at 44100 Hz in 8192 bytes are 65536 bits in about 0.093 s, or
        // 705.6 kbit/s, kept as 705.
        const double seconds = double(header.blocksize) / double(header.sample_rate);
        m_bitrateKbps = TruncateToInt32(double(position - m_lastDecodePosition) * 8.0 / seconds / 1000.0);
    }

    const uint64_t needed = uint64_t(header.blocksize) * header.channels * ContainerBytes(header.bits_per_sample);
    if (!GetBuffer() || uint64_t(m_bufferSize - m_bufferFill) < needed)
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE; // no room: the frame is dropped
    uint32_t written = 0;
    if (!PackSamples(buffer, header.blocksize, m_stream.bitsPerSample <= 8, header.channels, header.bits_per_sample,
                     GetBuffer() + m_bufferFill, &written) ||
        written == 0)
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    // The fill level moves only after packing succeeded, so a failed frame leaves no counted bytes
    // behind.
    m_bufferFill += int32_t(written);
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

::FLAC__StreamDecoderReadStatus CFlacDecoder::read_callback(FLAC__byte buffer[], size_t* bytes)
{
    if (StoppedByError())
        return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    // A request for no bytes can make no progress: it is answered as the end if the reader is
    // there, and as an abort otherwise.
    if (*bytes == 0)
        return eof_callback() ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    *bytes = ReadFromReader(UsableReader(m_reader), buffer, *bytes);
    // An empty read counts as the end, which is also how a stream of unknown length finishes.
    return *bytes == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

::FLAC__StreamDecoderSeekStatus CFlacDecoder::seek_callback(FLAC__uint64 absolute_byte_offset)
{
    return SeekReaderTo(UsableReader(m_reader), absolute_byte_offset) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                                                      : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
}

::FLAC__StreamDecoderTellStatus CFlacDecoder::tell_callback(FLAC__uint64* absolute_byte_offset)
{
    return TellReader(m_reader, absolute_byte_offset) ? FLAC__STREAM_DECODER_TELL_STATUS_OK
                                                      : FLAC__STREAM_DECODER_TELL_STATUS_ERROR;
}

::FLAC__StreamDecoderLengthStatus CFlacDecoder::length_callback(FLAC__uint64* stream_length)
{
    IKvReader* reader = UsableReader(m_reader);
    if (!reader)
        return FLAC__STREAM_DECODER_LENGTH_STATUS_ERROR;
    const int64_t size = reader->GetSize();
    // An empty stream is an error, while a negative size means the length is unknown and is
    // reported as unsupported.
    if (size == 0)
        return FLAC__STREAM_DECODER_LENGTH_STATUS_ERROR;
    if (size < 0)
        return FLAC__STREAM_DECODER_LENGTH_STATUS_UNSUPPORTED;
    *stream_length = FLAC__uint64(size);
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

bool CFlacDecoder::eof_callback()
{
    IKvReader* reader = UsableReader(m_reader);
    // With no open reader the stream counts as ended, so the decoder does not wait for more bytes.
    if (!reader)
        return true;
    // A stream of unknown length ends when a read brings nothing.
    const int64_t size = reader->GetSize();
    return size >= 0 && size <= reader->Tell();
}

void CFlacDecoder::metadata_callback(const ::FLAC__StreamMetadata* metadata)
{
    if (!metadata || metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
        return;
    const FLAC__StreamMetadata_StreamInfo& info = metadata->data.stream_info;
    m_stream.Set(info);
    m_sampleRate = int32_t(info.sample_rate);
    m_bitsPerSample = int32_t(info.bits_per_sample);
    m_channels = int32_t(info.channels);
    m_totalSamples = int64_t(info.total_samples);
    // Durations beyond 2147483647 ms, about 24.8 days, are held at that value.
    m_durationMs = TruncateToInt32(m_stream.DurationMs());
}

void CFlacDecoder::error_callback(::FLAC__StreamDecoderErrorStatus)
{
    // The error is only noted here. Unless the settings allow decoding through errors, the next
    // read_callback or write_callback sees it and aborts.
    m_errorSeen = true;
}

} // namespace flacsource
