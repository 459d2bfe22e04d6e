// The MP4 plug-in's input source: an MP4/M4A file with AAC or Apple Lossless
// audio, opened with the MP4 library over the host's reader, or a raw ADTS
// AAC stream (local or from the network, ICY metadata included) read through
// the ICY reader. One MP4 sample or one ADTS frame is decoded per fill into
// the base's buffer: AAC by FAAD2 as 64-bit floats, Apple Lossless as the
// decoder's integer samples; both in wave channel order, the gapless delay
// and padding of "iTunSMPB" trimmed.
#pragma once

#include "plugins/common/KvAudioInputBase.h"
#include "plugins/mp4/KvFaadDecoder.h"
#include "plugins/mp4/KvGaplessInfo.h"

#include "audioinfo/CWaveFormat.h"
#include "core/KvBuffer.h"
#include "core/KvString.h"

#include <cstdint>
#include <memory>

class AlacFrameDecoder;
class CIcyReader;
class CMOOVAtom;
class CMP4File;

class CMP4InputSource : public KvAudioInputBase
{
public:
    // The buffer holds any decoded packet of either codec.
    static const int SourceBufferSize = 0x40000;
    // A raw stream must hold a frame header within its first bytes.
    static const int SyncSearchBytes = 65536;
    // Bytes dropped in a row while looking for the next ADTS header before
    // the stream counts as ended.
    static const int MaxResyncBytes = 65536;
    // Bytes per channel FAAD2 needs in hand to decode an ADTS frame.
    static const int AdtsBytesPerChannel = 768;
    // A packet larger than this is not read: its PCM could never fit the
    // buffer.
    static const uint32_t MaxPacketBytes = 4 * SourceBufferSize;

    enum StreamKind
    {
        KindNone = 0,
        KindMP4AAC = 1,
        KindRawAAC = 2,
        KindMP4ALAC = 3
    };

    explicit CMP4InputSource(IKvAudioInputOwner* owner);
    // Closes the MP4 file (which writes changes made through the file
    // information) before the base lets the reader go.
    ~CMP4InputSource() override;

    // path: a plain path, URL or XMLFN text. The kind comes from the first
    // 8 bytes: "ftyp" at 4 is MP4, anything else raw AAC. 0, or -1.
    int Open(const wchar_t* path) override;
    // 2 the name, 4 the file types, 5 and 7 the ICY artist and title of a
    // raw stream (when not empty), 27 "1", 29 "0" for Apple Lossless and
    // "1" otherwise; the rest as the base answers.
    int GetInfo(int type, IKvDllString& out) override;
    // 3 seeks an MP4 file to a time in milliseconds: 0, or -1 for a raw
    // stream, a file without samples or a length that is not known.
    int SetValue(int type, const wchar_t* text) override;
    // 1 -1 (no settings dialog), 4 0; the rest as the base answers.
    int Command(int type, int param1, int param2) override;
    int FillBuffer() override;

    int GetStreamKind() const { return m_streamKind; }
    // The parsed file of an MP4 stream (null for a raw one); its tags are
    // the file information's.
    CMP4File* GetMP4File() const { return m_mp4File.get(); }
    const CWaveFormat& GetOutputFormat() const { return m_outputFormat; }
    int32_t GetBitrateKbps() const { return m_bitrateKbps; }
    int64_t GetDurationMs() const { return m_durationMs; }
    int32_t GetChannels() const { return m_channels; }
    int32_t GetSampleRate() const { return m_sampleRate; }
    int32_t GetBitsPerSample() const { return m_bitsPerSample; }
    // Whether Open put the buffering reader between the host's network
    // reader and this source.
    bool IsRemoteBuffered() const { return m_remoteBuffered; }

protected:
    // path: the text Open was given, which the MP4 file keeps for saving.
    int OpenMP4(const wchar_t* path);
    int OpenRawAAC();
    // The audio track to decode: the first AAC track FAAD2 accepts or the
    // first Apple Lossless one; KindNone when there is neither.
    int SelectAudioTrack();
    int OpenALAC();
    int OpenAAC();
    // The output format for the channel count and rate, refused for a
    // count the format record cannot describe.
    bool SetOutputFormat(uint32_t bitsAndFlags, uint32_t sampleRate, uint32_t channels);
    int FillFromMP4();
    int FillFromRawAAC();
    // Reads the packet into packetBuffer; false when it is not all there.
    bool ReadPacket(uint64_t offset, uint32_t size);
    // Decode packetBuffer into the buffer; a packet that fails adds nothing.
    void DecodeAACPacket(int64_t maxBytes);
    // The decoded doubles of a frame in the output's channel count: FAAD2
    // gives a mono stream as two channels, which fold back into one. Null
    // for a frame of another layout, which cannot be placed.
    const double* FitDecodedChannels(const double* pcm, const NeAACDecFrameInfo& frame, int64_t& samples);
    void DecodeALACPacket(uint32_t duration);
    // The running bit rate from bytes of input that gave decodedBytes of
    // PCM; unchanged when either is 0 or the rate is not known.
    void UpdateBitrate(uint64_t inputBytes, double decodedBytes);
    // Fills inputBuffer up to count bytes with one read of what is missing.
    void FillInput(int64_t count);
    // Bytes of one frame (all channels) of the output.
    int64_t BytesPerFrame() const { return m_outputFormat.blockAlign; }
    int64_t BytesPerSecond() const { return m_outputFormat.avgBytesPerSec; }

    CWaveFormat m_outputFormat;
    KvFaadDecoder m_aacDecoder;
    int32_t m_streamKind;
    int64_t m_sampleIndex;
    int64_t m_frameLength;
    int64_t m_sampleCount;
    int32_t m_resyncSkipped;
    int32_t m_startSkip;
    int32_t m_endTrim;
    std::unique_ptr<CMP4File> m_mp4File;
    // Not owned: the file's movie box.
    CMOOVAtom* m_movie;
    std::unique_ptr<AlacFrameDecoder> m_alacDecoder;
    KvBuffer m_inputBuffer;
    KvBuffer m_packetBuffer;
    // Not owned: the reader itself while the stream is raw AAC.
    CIcyReader* m_icyReader;
    // The "iTunSMPB" values as applied (doubled for SBR).
    KvGaplessInfo m_gapless;
    // Samples per channel of an Apple Lossless packet, from the cookie.
    uint32_t m_alacFrameLength;
    bool m_remoteBuffered;
    // A read of the raw stream came back empty: no more bytes will come.
    bool m_inputEnded;
    // A mono frame folded out of FAAD2's two channels (doubles).
    KvBuffer m_monoFrame;
};
