// The FLAC plug-in's input source: a FLAC stream read through the host's
// reader and decoded by libFLAC's stream decoder, one frame per fill straight
// into the base's buffer as interleaved little-endian PCM (8-bit unsigned,
// 16-, 24- and 32-bit signed containers; depths between are not rescaled).
#pragma once

#include "plugins/common/KvAudioInputBase.h"
#include "plugins/flac/CConfigDialog.h"
#include "plugins/flac/CDecoderCommon.h"
#include "plugins/flac/CFlacStreamInfo.h"

#include <FLAC++/decoder.h>

#include <cstdint>

namespace flacsource {

class CFlacDecoder : public KvAudioInputBase, public FLAC::Decoder::Stream, public CDecoderCommon
{
public:
    // Room for many frames; a fill refuses to decode when the largest frame
    // STREAMINFO allows would not fit.
    static const int DecoderBufferSize = 2097120;

    explicit CFlacDecoder(IKvAudioInputOwner* owner);
    ~CFlacDecoder() override;

    // Opens a reader for the path (a plain path, or an XMLFN text), reads
    // the metadata; 0, or -1 when there is no reader, it does not open, the
    // buffer cannot be had or the stream is no FLAC stream.
    int Open(const wchar_t* path) override;
    // 0 the last frame's bit rate (-1 before the first), 2 the name, 3 the
    // position of the last decoded frame in ms (-1 before STREAMINFO), 4 the
    // file types, 8/9/10 STREAMINFO's rate, channels and depth, 16 answered
    // with nothing written; the rest as the base answers.
    int GetInfo(int type, IKvDllString& out) override;
    // 3 seeks to a time in milliseconds (taken at float precision); -1 when
    // the length is not known or the decoder cannot seek there.
    int SetValue(int type, const wchar_t* text) override;
    // 0 composes the about text (0); 1 shows this decoder's settings dialog
    // modally (0 after OK or Cancel, -1 without a display); 3 and 4 answer 1;
    // the rest as the base answers.
    int Command(int type, int param1, int param2) override;
    int Read(void* buffer, int bytes) override;
    // Decodes at most one frame: 0 without decoding at the end or when the
    // largest frame would not fit, -1 when the frame failed.
    int FillBuffer() override;

    // The about text Command 0 composes; it goes nowhere else.
    static KvString AboutText();

protected:
    ::FLAC__StreamDecoderWriteStatus write_callback(const ::FLAC__Frame* frame,
                                                    const FLAC__int32* const buffer[]) override;
    ::FLAC__StreamDecoderReadStatus read_callback(FLAC__byte buffer[], size_t* bytes) override;
    ::FLAC__StreamDecoderSeekStatus seek_callback(FLAC__uint64 absolute_byte_offset) override;
    ::FLAC__StreamDecoderTellStatus tell_callback(FLAC__uint64* absolute_byte_offset) override;
    ::FLAC__StreamDecoderLengthStatus length_callback(FLAC__uint64* stream_length) override;
    void metadata_callback(const ::FLAC__StreamMetadata* metadata) override;
    void error_callback(::FLAC__StreamDecoderErrorStatus status) override;
    bool eof_callback() override;

    CFlacStreamInfo m_stream;
    uint64_t m_positionSamples = 0;
    uint64_t m_lastDecodePosition = 0;
    bool m_errorSeen = false; // never cleared: a stop stays a stop
    bool m_seeking = false;
    CConfigDialog m_settings;

private:
    // Decoding stops at once: an error was seen and errors stop it.
    bool StoppedByError() const { return m_errorSeen && !m_settings.DecodeThroughErrors(); }
};

} // namespace flacsource
