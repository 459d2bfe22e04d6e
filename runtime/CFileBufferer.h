// Write-behind buffers: a producer copies its bytes into a 1 MiB ring and
// goes on, while a thread of the bufferer moves them to the real sink (a
// reader object or a file) in large blocks. Also the ring buffers themselves.
#pragma once

#include "core/KvBuffer.h"
#include "core/KvString.h"
#include "core/KvThread.h"

#include <atomic>

class IKvReader;
class KvFile;

// A ring over storage it does not own. One byte always stays empty, so equal
// positions mean an empty ring. Positions are published with release and
// read with acquire: one writer thread and one reader thread may use a ring
// without a lock, each moving only its own position.
class KvCircleBufferBase
{
public:
    KvCircleBufferBase();
    virtual ~KvCircleBufferBase();

    KvCircleBufferBase(const KvCircleBufferBase&) = delete;
    KvCircleBufferBase& operator=(const KvCircleBufferBase&) = delete;

    // Uses data of size bytes; both positions go to 0.
    void Attach(KvByte* data, int size);

    int GetSize() const { return m_size; }
    KvByte* GetData() const { return m_data; }
    int GetReadPosition() const { return m_read.load(std::memory_order_acquire); }
    int GetWritePosition() const { return m_write.load(std::memory_order_acquire); }
    // Bytes waiting, and room for more (size - 1 - waiting).
    int GetWaiting() const;
    int GetFreeRoom() const;

    // Copies n bytes at the write position, wrapping, and advances it. Room
    // is not checked (the caller limits n), but n never exceeds the storage.
    void Write(const void* src, int n);
    // Copies n bytes from the read position, wrapping, and advances it when
    // asked. Gives the bytes copied: 0 for n <= 0 or a null destination.
    int Read(void* dst, int n, bool advance = true);
    void Clear();
    void AdvanceRead(int n);
    void AdvanceWrite(int n);
    // The two pieces n bytes written now would fill: from the write
    // position to the end of the storage, then from the start.
    void GetWriteRegions(int n, KvByte** first, int* firstLength, KvByte** second, int* secondLength) const;

protected:
    int m_size;
    std::atomic<int> m_read;
    std::atomic<int> m_write;
    KvByte* m_data;
};

// Owns its storage: size bytes, one more with extraByte (so that exactly
// size bytes can wait).
class KvMemoryCircleBuffer : public KvCircleBufferBase
{
public:
    explicit KvMemoryCircleBuffer(int size, bool extraByte = false);
    ~KvMemoryCircleBuffer() override;
};

class KvLargePageMemoryCircleBuffer : public KvCircleBufferBase
{
public:
    explicit KvLargePageMemoryCircleBuffer(int size);
    ~KvLargePageMemoryCircleBuffer() override;

private:
    KvByte* m_allocation;
    bool m_notOwned;
};

// A ring with an optional recursive lock. Locked, GetUsed (false) and
// GetFree (false) take the lock and keep it; the Read, Peek, Write or
// WriteZeros that follows gives it back.
class KvCircleBuffer : public KvCircleBufferBase
{
public:
    KvCircleBuffer(int size, bool locked);
    ~KvCircleBuffer() override;

    int GetUsed(bool release = true);
    int GetFree(bool release = true);
    int Read(void* dst, int n);
    int Peek(void* dst, int n, int offset);
    void Write(const void* src, int n);
    void WriteZeros(int n);
    void Reset();
    void Rewind(int n);
    void Skip(int n);

    uint64_t GetTotalWritten() const { return m_total; }
    bool IsLocked() const { return m_locked; }
    const KvString& GetName() const { return m_name; }

private:
    void LockIf();
    void UnlockIf();

    bool m_locked;
    KvMutex m_mutex;
    KvString m_name;
    uint64_t m_total;
    bool m_externalMemory;
};

// The producer side and the thread of a write-behind buffer. Derived classes
// start the thread at the end of their constructors and stop it at the start
// of their destructors (the body calls their sink operations).
class CBuffererBase : public KvThread
{
public:
    enum
    {
        RingBytes = 1048576,
        // More than this many bytes waiting wakes the thread.
        WakeThreshold = 0xFFFF
    };

    explicit CBuffererBase(int hold);
    ~CBuffererBase() override;

    // Called by the one producer thread: copies every byte into the ring,
    // waiting for room while the thread runs. When the thread has ended the
    // bytes are dropped and the result becomes false.
    void Write(const void* bytes, int count);
    // Called by the producer: waits until every byte written so far has
    // reached the sink, and the thread goes on (a held bufferer moves them
    // too: it was asked to). False when the thread has ended or a write to
    // the sink has failed.
    bool Flush();

    virtual bool IsSinkOpen() = 0;
    // The bytes written.
    virtual int WriteToSink(const void* data, int count) = 0;
    virtual void ReleaseSink() = 0;

protected:
    int Run() override;

private:
    void Wake();

    int m_hold;
    KvMemoryCircleBuffer m_ring;
    KvEvent m_wakeEvent;
    // Set by the thread when it has moved what waited at a flush request.
    KvEvent m_flushedEvent;
    std::atomic<bool> m_flushWanted;
    std::atomic<bool> m_sinkFailed;
};

class CReaderBufferer : public CBuffererBase
{
public:
    // The reader should be open for writing; with owns it is deleted by ReleaseSink.
    CReaderBufferer(int hold, IKvReader* reader, bool owns);
    ~CReaderBufferer() override;

    bool IsSinkOpen() override;
    int WriteToSink(const void* data, int count) override;
    void ReleaseSink() override;

private:
    IKvReader* m_reader;
    bool m_owns;
};

class CFileBufferer : public CBuffererBase
{
public:
    CFileBufferer(int hold, KvFile* file, bool owns);
    ~CFileBufferer() override;

    bool IsSinkOpen() override;
    int WriteToSink(const void* data, int count) override;
    void ReleaseSink() override;

private:
    KvFile* m_file;
    bool m_owns;
};

// Stops the thread (it drains the ring first), releases the sink and gives
// the result: true only when every byte reached the sink. False for null.
bool FinishBufferer(CBuffererBase* bufferer);
