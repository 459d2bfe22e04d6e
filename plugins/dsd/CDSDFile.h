// The DSD file reader: DSF files (one block per channel in turn, the first
// bit in time in bit 0 of each byte) and DSDIFF files (the channels' bytes
// interleaved, the first bit in bit 7; plain or DST-compressed), read over a
// byte reader and delivered as 64-bit PCM at an eighth of the DSD rate, as
// the DSD bytes themselves, or as DSD over PCM. It also reads and rewrites
// the ID3v2 tag at the end of a DSF file. A Super Audio CD image (".sacd",
// ".iso") plays the track that the file name's "PostExtensionData" property
// numbers from 1, through both areas of the disc.
#pragma once

#include "audioinfo/CWaveFormat.h"
#include "core/KvArray.h"
#include "core/KvBuffer.h"
#include "core/KvString.h"
#include "system/KvFilename.h"

#include <cstddef>
#include <cstdint>

class CDstDecoder;
class CSacdIso;
class IKvReader;

class CDSDFile
{
public:
    class CConvertToPCMContext;
    class CDstStream;

    // Bits of the output mode.
    enum
    {
        OutputNativeDSD = 1,
        OutputDSDOverPCM = 2,
        OutputDSDOverPCMAlternate = 4
    };

    enum
    {
        // What a source may declare: the format record holds 32 channels.
        MaxChannels = 32,
        // Below this PCM rate (DSD rate / 8) the low-pass designs fail.
        MinPCMRate = 1000,
        // A "PROP" chunk is a few dozen bytes; one larger than this is refused
        // rather than read.
        MaxPropertyChunk = 1 << 20,
        // PCM frames converted at a time for a read smaller than one frame of
        // a DSDIFF source.
        SmallReadFrames = 4096,
        // The DSF format fixes 4096 bytes per channel block; a declared block
        // far beyond it is refused rather than reserved for every read.
        MaxBlockSizePerChannel = 1 << 16
    };

    // The output sub-formats of this reader (format tag 0xFFFE): the DSD
    // bytes with the first bit in bit 0 (DSF) or bit 7 (DSDIFF), and the two
    // DSD-over-PCM forms.
    static const CWaveFormatGUID NativeLSBFirstGUID;
    static const CWaveFormatGUID NativeMSBFirstGUID;
    static const CWaveFormatGUID DSDOverPCMGUID;
    static const CWaveFormatGUID DSDOverPCMAlternateGUID;

    // Both formats 2 channels, 44,100 Hz, 16-bit PCM; nothing open.
    CDSDFile();
    virtual ~CDSDFile();

    // Parses the stream as the container the file name's extension names
    // ("dff", "dsf", or "sacd" and "iso" for a disc image, any case), picks the output format for the mode and,
    // for PCM, takes a conversion context from the pool. The reader stays
    // here with the given ownership also when the open fails. False for a
    // missing or closed reader, a damaged or unsupported container, a source
    // this reader cannot describe or convert (channels outside 1 to 32, a
    // rate or bit count of 0, a PCM rate below 1000 Hz; for DST more than 6
    // channels or a rate that is not 44,100 Hz times an even factor up to
    // 256) and a DST stream whose decoder starts no worker. An image also
    // fails without a track number or with one outside its track list.
    bool Open(IKvReader* reader, bool ownsReader, int outputMode, const KvFilename& file);
    // Opens the file through a local reader of the reader library, owned here.
    bool OpenFile(const KvFilename& file, int outputMode);
    // Releases the reader (when owned), the context, the buffers and the DST
    // stream. True. A disc image's tables stay until the next image is
    // opened or this object goes.
    bool Close();

    // Up to frames output frames into destination; the bytes written, 0 at
    // the end or on failure.
    int64_t Read(void* destination, int64_t frames);
    // Up to bytes bytes of the output stream, whole frames or not: reads
    // smaller than the reader's unit (one block group of a DSF file, one
    // frame otherwise) are served from converted frames held here, so that
    // reads of any size give the same stream. Never more than bytes.
    int64_t ReadBytes(void* destination, int64_t bytes);
    // Moves to a time; restarts the conversion. False without an open reader.
    bool Seek(double milliseconds);
    // The channel's low-pass filter, when it has one, in place over count
    // samples spaced stride apart.
    void FilterChannel(int channel, double* first, int64_t count, ptrdiff_t stride);

    // A reader is open and the header read says "DSD ".
    bool HasDSFHeader() const;
    // The DSF metadata area (from its offset to the end of the file) into
    // buffer; false without one.
    bool ReadID3Tag(KvBuffer& buffer);
    // Replaces the DSF metadata area by buffer (removes it when empty) and
    // updates the header. The file is rewritten as a new file beside it,
    // checked, and put in its place; on failure it stays as it was. Needs a
    // reader owned here (OpenFile).
    bool WriteID3Tag(const KvBuffer& buffer);

    // Per channel at the DSD rate: the sound data's 1-bit samples, for a DST
    // stream those of its decoded frames; 0 for a disc image, whose sectors
    // hold more than the samples.
    int64_t GetTotalSamples() const;
    double GetDuration() const;
    // "first-end" of the sound data, empty when there is none.
    KvString GetMediaHashByteRange() const;

    const CWaveFormat& GetSourceFormat() const { return m_sourceFormat; }
    const CWaveFormat& GetOutputFormat() const { return m_outputFormat; }
    int64_t GetDataStart() const { return m_dataStart; }
    int64_t GetDataLength() const { return m_dataLength; }
    bool IsLSBFirst() const { return m_lsbFirst; }
    int GetBlockSize() const { return m_blockSize; }
    bool IsOpen() const { return m_opened; }
    bool IsDST() const { return m_dstStream.Get() != nullptr; }
    bool IsSacdImage() const { return m_sacdSource; }
    const CConvertToPCMContext* GetContext() const { return m_context; }
    // The DST decoder of the DST stream or the disc image while it has one.
    const CDstDecoder* GetDstDecoder() const;
    // The disc image's tables: its tracks and texts.
    const CSacdIso* GetSacdImage() const { return m_sacd.Get(); }

    // bytesPerSecond x milliseconds / 1000, rounded; 0 for a time before the
    // start (or none), far past any end for one too large to count.
    static int64_t ByteOffsetOfTime(uint32_t bytesPerSecond, double milliseconds);

    // Bytes of one output frame (one sample of every output channel).
    int64_t GetOutputFrameBytes() const;

private:
    CDSDFile(const CDSDFile&) = delete;
    CDSDFile& operator=(const CDSDFile&) = delete;

    enum SampleKind
    {
        KindPCM,
        KindNative,
        KindDSDOverPCM
    };

    bool ReadDSFChunks();
    bool ReadDFFChunks();
    bool ReadSacdImage();
    bool ReadPropertyChunk(int64_t size, bool& dstDeclared, bool& soundAccepted);
    void SetSourceChannels(int channels);
    bool SourceIsUsable() const;
    bool ChooseOutputFormat(int outputMode);
    SampleKind GetOutputKind() const;
    int64_t GetSourceBitsPerFrame() const;
    int64_t GetMetadataOffset() const;
    bool HasMetadataArea(int64_t streamSize) const;

    // One conversion: the next stretch of the source as up to maxFrames
    // output frames into destination; the frames made.
    int64_t ConvertNext(KvByte* destination, int64_t maxFrames);
    int64_t ConvertInterleaved(KvByte* destination, SampleKind kind);
    int64_t ConvertBlocks(KvByte* destination, SampleKind kind, bool lastGroup);
    void DecimateChannel(int channel, const KvByte* source, ptrdiff_t sourceStride, double* destination,
                         int64_t frames);
    void FilterFrames(double* frames, int64_t count);
    int FindSourceChannel(int outputChannel) const;
    int64_t UnitFrames() const;

    bool CopyForRewrite(int fd, int64_t from, int64_t count);
    bool ReopenAfterRewrite();

    KvOwnedPtr<IKvReader> m_reader;
    int64_t m_dataStart;
    int64_t m_dataLength;
    CWaveFormat m_sourceFormat;
    CWaveFormat m_outputFormat;
    CConvertToPCMContext* m_context;
    KvBuffer m_work;
    bool m_lsbFirst;
    int32_t m_blockSize;
    KvByte m_bitReverse[256];
    KvByte m_dsfHeader[28];
    KvOwnedPtr<CDstStream> m_dstStream;
    KvOwnedPtr<CSacdIso> m_sacd;
    // The open one is a disc image, read through m_sacd.
    bool m_sacdSource;

    KvFilename m_file;
    bool m_opened;
    // Converted output not yet handed out, and where the next read starts.
    KvBuffer m_pending;
    int64_t m_pendingPosition;
};
