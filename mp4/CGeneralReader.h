// The byte stream every MP4 box is read from and written to: big-endian
// values over an IKvReader, with a 64 KiB read-ahead for reading and a
// write-behind bufferer thread for writing. Positions are 64-bit.
#pragma once

#include "core/KvBuffer.h"
#include "core/KvTypes.h"

#include <cstdint>

class IKvReader;
class CReaderBufferer;

// Message texts the stream throws (as a new Exception).
extern const wchar_t* const kMP4ReadPastEOF;           // "Read past EOF"
extern const wchar_t* const kMP4SkipZeroError;         // "SkipZero error"
extern const wchar_t* const kMP4ShortCopyRead;         // "Read did not get the number of bytes requested"
extern const wchar_t* const kMP4CopySeekFailed;        // a seek of CopyFrom did not land
extern const wchar_t* const kMP4StreamNotWritable;     // a write to a stream without a bufferer

class CGeneralReader
{
public:
    enum
    {
        ReadAheadBytes = 65536,
        CopyChunkBytes = 65536
    };

    CGeneralReader();
    // Finishes the bufferer (every byte written reaches the reader) and
    // releases the reader.
    ~CGeneralReader();

    CGeneralReader(const CGeneralReader&) = delete;
    CGeneralReader& operator=(const CGeneralReader&) = delete;

    // Opens a local path or URL through the reader library; the stream owns
    // the reader. For reading the reader is asked to stay read-only; for
    // writing the file is created empty and a bufferer started over it.
    bool Open(const wchar_t* path, bool forWriting);
    // Reads from a reader that is open already; false for null or closed.
    bool Attach(IKvReader* reader, bool owning);
    // Writes through a reader that is open for writing already.
    bool AttachForWriting(IKvReader* reader, bool owning);
    // Finishes the bufferer, closes the reader when asked, releases it.
    // Always true; whether every written byte arrived is GetWriteResult.
    bool Close(bool closeReader);

    bool HasReader() const { return m_reader != nullptr; }
    bool IsWriting() const { return m_bufferer != nullptr; }
    IKvReader* GetReader() const { return m_reader; }
    uint64_t GetSize() const { return m_size; }
    uint64_t GetPosition() const { return m_position; }
    // Bytes between the position and the size; 0 past the end.
    uint64_t GetBytesLeft() const { return m_position < m_size ? m_size - m_position : 0; }

    // The position reached: the stream moves only when the reader lands
    // exactly there (the read-ahead is then dropped); otherwise it stays and
    // the reader's answer is returned. -1 without a reader. Seeking to the
    // current position keeps the read-ahead.
    int64_t Seek(uint64_t position);

    // Reads throw kMP4ReadPastEOF when the data has ended.
    KvByte ReadByte()
    {
        if (m_index < 0 || m_index >= m_bufferLength)
            Refill();
        ++m_position;
        return m_buffer.GetData()[m_index++];
    }
    // The next n bytes (0 to 4, or 0 to 8), most significant first; n <= 0
    // reads nothing and gives 0.
    uint32_t ReadValue(int n);
    uint64_t ReadValue64(int n);
    // Empties bytes, then appends bytes until it holds limit of them; unless
    // raw, stops right after a 0 byte (which stays in bytes).
    void ReadBytes(KvBuffer& bytes, int limit, bool raw);
    // Reads n reserved bytes that must be 0; throws kMP4SkipZeroError.
    void SkipZero(int n);
    // Replaces bytes by the next count bytes. A count beyond the bytes left
    // throws kMP4ReadPastEOF before any memory is taken.
    void ReadPayload(KvBuffer& bytes, uint64_t count);
    // Reads and drops count bytes (not checked against the size first).
    void Skip(uint64_t count);

    // Writes go to the bufferer and advance the position.
    void WriteByte(KvByte value);
    void WriteBytes(const void* bytes, int64_t count);
    // The low n bytes of the value (1 to 4, or 1 to 8), most significant first.
    void WriteValue(uint32_t value, int n);
    void WriteValue64(uint64_t value, int n);
    // Copies the source's bytes [start, end) to this stream and leaves the
    // source where it was. Between two local files the kernel copies (after
    // the bytes already handed to the bufferer); otherwise they go in chunks
    // of 64 KiB from the source's reader to the bufferer. The position of
    // this stream is not moved.
    void CopyFrom(CGeneralReader& source, uint64_t start, uint64_t end);

    // Waits until the bufferer has handed every byte to the reader and
    // stops it. True when every byte written so far reached the reader.
    bool FinishWrites();
    // The same answer without waiting; final once the stream is closed.
    bool GetWriteResult() const { return m_writeResult; }

    // Nesting of the box being read; kept by the box reader.
    int GetNesting() const { return m_nesting; }
    void SetNesting(int nesting) { m_nesting = nesting; }

private:
    void Refill();
    void ReleaseReader();
    void DropReadAhead();
    void HandToBufferer(const void* bytes, int64_t count);
    // CopyFrom between two local files; false (nothing done) when either
    // reader is not one.
    bool CopyBetweenFiles(CGeneralReader& source, uint64_t start, uint64_t end);

    IKvReader* m_reader;
    bool m_ownsReader;
    uint64_t m_size;
    uint64_t m_position;
    KvBuffer m_buffer;
    int32_t m_index;
    // The buffer's length, kept beside it for the byte reads.
    int32_t m_bufferLength;
    CReaderBufferer* m_bufferer;
    bool m_writeResult;
    int m_nesting;
};
