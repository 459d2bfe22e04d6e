// The DST-compressed sound chunk of a DSDIFF file: its "DSTF" frames fed to
// the threaded DST decoder and the decoded DSD bytes (interleaved, the first
// bit in bit 7) handed out in order. "DSTC" checksums are passed over.
#pragma once

#include "plugins/dsd/CDSDFile.h"

#include "core/KvArray.h"
#include "core/KvBuffer.h"

#include <cstdint>

class CDstDecoder;
class IKvReader;

class CDSDFile::CDstStream
{
public:
    // The sound data after its "FRTE" chunk and the frame count that chunk
    // gives.
    CDstStream(int64_t dataStart, int64_t dataLength, int64_t frameCount);
    ~CDstStream();

    // Makes the decoder when there is none; false when it runs no worker
    // (it is then dropped, and the next frame tries again).
    bool StartDecoder(int channels, int rate);
    // The next sub-chunk. isFrame tells a "DSTF"; with frame its data
    // replaces the buffer's contents (the pad byte of an odd size passed
    // over), without it the frame is passed over. False at the end of the
    // sound data, for a sub-chunk that would reach past it and for an
    // unknown identifier.
    bool ReadChunk(IKvReader& reader, bool& isFrame, KvBuffer* frame);
    // Submits frames until wanted decoded bytes are held or the frames end.
    void Decode(IKvReader& reader, int64_t wanted, int channels, int rate);
    // Up to wanted decoded bytes into output (emptied first). When the
    // compressed data is exhausted the bytes still held are delivered too.
    // True when bytes were delivered (wanted <= 0 succeeds with none).
    bool Read(IKvReader& reader, int64_t wanted, KvBuffer& output, int channels, int rate);
    // Passes over the frames before the time, drops the decoder with its
    // frames in flight and the held bytes. True when all were passed over.
    bool SeekTime(IKvReader& reader, const CWaveFormat& source, double milliseconds);
    double GetDuration(const CWaveFormat& source) const;
    // A frame takes at least its chunk header, so a declared count that the
    // sound data cannot hold (or none) is a lie: the frames present are
    // counted instead. The reader is left anywhere in the data.
    void CheckFrameCount(IKvReader& reader);

    int64_t GetFrameCount() const { return m_frameCount; }
    const CDstDecoder* GetDecoder() const { return m_decoder.Get(); }

private:
    CDstStream(const CDstStream&) = delete;
    CDstStream& operator=(const CDstStream&) = delete;

    int64_t m_dataStart;
    int64_t m_dataLength;
    int64_t m_frameCount;
    KvOwnedPtr<CDstDecoder> m_decoder;
    KvBuffer m_decoded;
};
