// The base of the uncompressed audio file family: WAV (RIFF), AIFF and
// AIFF-C, Sun/NeXT AU, Sony Wave64, raw L16 and Apple CAF, each a class of
// its own file (CWAVInfo.h, CAIFFInfo.h, ...). One object opens one file
// through an IKvReader, parses its header into a CWaveFormat and the place
// of the audio data, reads sample frames in the byte order and sign WAV
// uses, answers and changes tag fields, and writes changed tags back by
// writing a complete new file in place of the old one. The chunk walk's
// shared steps and Save live here; each format adds its own header parser.
#pragma once

#include "audioinfo/CWaveFormat.h"
#include "core/KvArray.h"
#include "core/KvBuffer.h"
#include "core/KvString.h"

#include <cstdint>

class IKvReader;
class CID3v2Tag;
class KvFilename;

// Where Save writes the bytes of the new file.
class IKvByteWriter
{
public:
    virtual ~IKvByteWriter() {}
    // True when every byte was written.
    virtual bool WriteBytes(const void* bytes, int64_t count) = 0;
};

// One chunk of a WAV or AIFF file as found by the parser.
struct CIFFChunk
{
    uint32_t id = 0;     // the four characters as stored
    uint32_t size = 0;   // the size field as stored, without the pad byte
    int64_t offset = 0;  // file offset of the chunk header

    // The chunk's bytes with header and pad byte.
    int64_t GetTotalSize() const { return 8 + int64_t(size) + (size & 1); }
};

// The UITS payload chunk.
class CUITSChunk : public CIFFChunk
{
public:
    CUITSChunk();
    virtual ~CUITSChunk();
    // Writes the chunk (header, data) at the writer's position; true when
    // every byte was written.
    virtual bool Write(IKvByteWriter& writer) = 0;

    KvBuffer data;      // the payload text (UTF-8), even length
    int listIndex;      // index in the chunk list; INT_MAX while not in the file
    bool modified;
};

class CIFFInfo
{
public:
    CIFFInfo();
    // Closes with the object's own class behaviour: derived classes call
    // Close in their destructors.
    virtual ~CIFFInfo();

    // Close; keep the path; open an owned local file reader; parse. 0 when usable.
    virtual int Open(const wchar_t* path, bool pcmOnly);
    // With a reader: Close, then use the given one (not owned); without:
    // reparse the current reader. 0 when usable.
    virtual int Attach(IKvReader* reader, bool pcmOnly);
    // 0 when the file is usable; the reader's position is kept.
    virtual int ParseHeader(bool pcmOnly) = 0;
    // Reads frameCount frames from firstFrame, converted to WAV order and
    // sign. The buffer holds at least frameCount × frame bytes. -1 when
    // closed or a seek does not land; else 0 with *bytesRead set.
    virtual int ReadFrames(void* buffer, int64_t firstFrame, int64_t frameCount, int64_t* bytesRead,
                           bool keepPosition);
    virtual int Reopen();
    // Saves pending changes, releases the reader; 0.
    virtual int Close();
    virtual const CWaveFormat& GetFormat() const;
    // -1 when closed or not known.
    virtual int GetDurationMs();
    // Sample frames of the data.
    virtual int64_t GetTotalFrames();
    // Samples of all channels: (data ÷ bytes per sample ÷ channels) × channels.
    virtual int64_t GetTotalSamples();
    virtual int GetSampleRate();
    virtual int GetValidBitsPerSample();
    virtual int GetBytesPerSample();
    virtual int GetChannels();
    virtual int GetAvgBytesPerSec();
    virtual int GetFormatTag();
    virtual int GetBlockAlign();
    virtual int64_t GetDataSize();
    virtual int64_t GetFileSize();
    virtual int64_t GetDataOffset();
    // The bytes before the audio data; -1 when closed, remote or unreadable.
    virtual int ReadHeaderBytes(KvBuffer& buffer);
    virtual int64_t FrameToByteOffset(int64_t frame) = 0;
    virtual int64_t ByteOffsetToFrame(int64_t offset) = 0;
    virtual bool GetFieldValue(const KvString& name, KvString& value);
    virtual bool SetFieldValue(const KvString& name, const KvString& value);
    // Writes the changed tag (or none, with removeTag) and UITS chunk. True
    // when nothing needed writing or the new file took the old one's place.
    virtual bool Save(bool removeTag);
    virtual KvString GetFormatText();
    // Between host order and the file's order (AIFF: byte reversal).
    virtual void SwapToFileOrder(uint32_t& value);
    // WAV and AIFF: adds delta to the RIFF or FORM size through the reader.
    virtual bool AddToContainerSize(IKvReader* reader, int64_t delta);
    // WAV and AIFF: the RIFF or FORM size; 0 when unreadable.
    virtual uint32_t GetContainerSize(IKvReader* reader);
    // One zero byte when length is odd; true when nothing was needed or it was written.
    virtual bool WritePadByte(IKvByteWriter& writer, int64_t length);
    // The ID3 chunk id as stored; 0 for formats without chunks for a tag.
    virtual uint32_t GetTagChunkID() = 0;
    // Rewrites a RIFF or FORM size that differs from the file size - 8; 1.
    virtual int FixContainerSize();
    virtual int CanWriteTags();

    int64_t GetTrailingSize();
    // The bytes after the audio data; -1 when closed, remote or unreadable.
    int ReadTrailingBytes(KvBuffer& buffer);
    // "DoNotWriteTagsToFiles" under "Plugins\\Input\\WAV" is 0; read once.
    bool IsWriteTagsEnabled();
    // Reads an ID3 chunk's data of length bytes at the reader's position
    // into the tag; -1 when fewer bytes could be read, else whether a tag was found.
    int ReadID3Chunk(int64_t length);
    static bool IsID3ChunkID(uint32_t id);

    const KvString& GetPath() const { return m_path; }
    bool IsOpen() const { return m_open; }
    CID3v2Tag& GetTag() { return *m_tag; }
    const KvArray<CIFFChunk>& GetChunks() const { return m_chunks; }
    CUITSChunk* GetUITSChunk() const { return m_uits; }
    int GetTagChunkIndex() const { return m_tagChunkIndex; }

    // Chunks larger than this are not read as tag, INFO or UITS chunks.
    static const int64_t MaxTagChunkSize = int64_t(64) << 20;

protected:
    // Puts the reader back where it was when a header parser returns.
    class CPositionKeeper
    {
    public:
        explicit CPositionKeeper(IKvReader* reader);
        ~CPositionKeeper();

    private:
        IKvReader* m_reader;
        int64_t m_position;
    };

    // Makes the UITS chunk of this format (not in the list yet); null when the
    // format holds none.
    virtual CUITSChunk* CreateUITSChunk();
    // Steps of a chunk walk shared by the formats that carry tag chunks; the
    // two Take steps answer false when the walk must stop.
    bool TakeID3Chunk(int64_t body, uint32_t size, int index);
    bool TakeUITSChunk(uint32_t size, int64_t offset, int index, int64_t start, int64_t length);
    void AddChunkRecord(uint32_t id, uint32_t size, int64_t offset);
    // The container's magic at offset 0 ("RIFF", "FORM"); 0 for none.
    virtual uint32_t GetContainerMagic();
    // Converts bytes read in place to WAV order and sign.
    virtual void ConvertSamples(uint8_t* data, int64_t count);

    // Reader helpers: every read and seek checked.
    bool ReadAt(int64_t offset, void* buffer, int64_t count);
    bool SeekTo(int64_t offset);
    // Drops the parse results (before a new parse or at Close).
    void ResetParse();
    // Clamps the data size and sets the trailing size; the common end of every parser.
    void FinishParse();
    int64_t DefaultFrameToByteOffset(int64_t frame, int64_t base);
    int64_t DefaultByteOffsetToFrame(int64_t offset, int64_t base);
    // A format value that makes no sense (0 channels, rate, bits or block
    // align) is refused before any division uses it.
    static bool IsFormatSane(int channels, int64_t rate, int bits);
    // Reads a WAV "fmt " body (also the fmt chunk of Wave64) of size bytes
    // into the format: the 16 common bytes and, in the extensible form, the
    // subformat and the channel mask. False when the scan must stop there.
    bool ParseWaveFormatChunk(int64_t body, int64_t size, bool pcmOnly);
    void ReleaseReader();
    // The container size of WAV and AIFF (the field after GetContainerMagic
    // at offset 0), read and changed through the given reader; false when
    // the file does not start with the magic or a read or write fails.
    bool ReadContainerSizeField(IKvReader* reader, uint32_t& size);
    bool AddToContainerSizeField(IKvReader* reader, int64_t delta);
    // The chunk moves of Save, written to a new file beside the old one.
    bool WriteNewFile(bool removeTag, bool tagWork, bool uitsWork, const KvBuffer& rendered);

    IKvReader* m_reader;
    int m_readerFlags;          // bit 0: owned
    CWaveFormat m_format;
    int64_t m_dataOffset;
    int64_t m_trailingSize;
    int64_t m_fileSize;
    bool m_open;
    int64_t m_dataSize;
    CID3v2Tag* m_tag;
    int m_tagChunkIndex;
    KvString m_path;
    KvArray<CIFFChunk> m_chunks;
    int m_tagsEnabled;          // -1 until asked
    CUITSChunk* m_uits;
    bool m_lastPcmOnly;

private:
    CIFFInfo(const CIFFInfo&) = delete;
    CIFFInfo& operator=(const CIFFInfo&) = delete;
};

// A new object for the file's extension ("FileType" property first): "aif",
// "aiff", "aifc" AIFF; "au", "snd" AU; "l16" L16 (properties "BitDepth",
// "SampleRate", "Channels"); "w64" Wave64; "caf" CAF; anything else WAV.
// The caller owns it.
CIFFInfo* CreateIFFInfo(const KvFilename& file);
// The extension of the object's stored path, "FileType" property first.
KvString GetIFFInfoExtension(const CIFFInfo* info);
