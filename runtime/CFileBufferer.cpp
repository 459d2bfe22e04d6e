#include "runtime/CFileBufferer.h"

#include "system/IKvReader.h"
#include "system/KvFile.h"

#include <cstring>
#include <new>

// ---------------------------------------------------------------------------
// KvCircleBufferBase

KvCircleBufferBase::KvCircleBufferBase() : m_size(0), m_read(0), m_write(0), m_data(nullptr) {}

KvCircleBufferBase::~KvCircleBufferBase() {}

void KvCircleBufferBase::Attach(KvByte* data, int size)
{
    m_data = data;
    m_size = data && size > 0 ? size : 0;
    m_read.store(0, std::memory_order_release);
    m_write.store(0, std::memory_order_release);
}

int KvCircleBufferBase::GetWaiting() const
{
    int waiting = m_write.load(std::memory_order_acquire) - m_read.load(std::memory_order_acquire);
    if (waiting < 0)
        waiting += m_size;
    return waiting;
}

int KvCircleBufferBase::GetFreeRoom() const
{
    return m_size > 0 ? m_size - 1 - GetWaiting() : 0;
}

// Position p moved by n (any sign) within the storage.
static int Wrap(int64_t p, int size)
{
    int64_t r = p % size;
    return (int)(r < 0 ? r + size : r);
}

void KvCircleBufferBase::Write(const void* src, int n)
{
    if (!src || n <= 0 || m_size <= 0)
        return;
    // Never beyond the storage, whatever the caller asks.
    if (n > m_size)
        n = m_size;
    int w = m_write.load(std::memory_order_relaxed);
    int first = m_size - w < n ? m_size - w : n;
    std::memcpy(m_data + w, src, (size_t)first);
    if (n > first)
        std::memcpy(m_data, static_cast<const KvByte*>(src) + first, (size_t)(n - first));
    // Publish only after the bytes are in place.
    m_write.store(Wrap((int64_t)w + n, m_size), std::memory_order_release);
}

int KvCircleBufferBase::Read(void* dst, int n, bool advance)
{
    if (!dst || n <= 0 || m_size <= 0)
        return 0;
    if (n > m_size)
        n = m_size;
    int r = m_read.load(std::memory_order_relaxed);
    int first = m_size - r < n ? m_size - r : n;
    std::memcpy(dst, m_data + r, (size_t)first);
    if (n > first)
        std::memcpy(static_cast<KvByte*>(dst) + first, m_data, (size_t)(n - first));
    if (advance)
        m_read.store(Wrap((int64_t)r + n, m_size), std::memory_order_release);
    return n;
}

void KvCircleBufferBase::Clear()
{
    m_read.store(0, std::memory_order_release);
    m_write.store(0, std::memory_order_release);
}

void KvCircleBufferBase::AdvanceRead(int n)
{
    if (m_size <= 0)
        return;
    m_read.store(Wrap((int64_t)m_read.load(std::memory_order_relaxed) + n, m_size), std::memory_order_release);
}

void KvCircleBufferBase::AdvanceWrite(int n)
{
    if (m_size <= 0 || n <= 0)
        return;
    m_write.store(Wrap((int64_t)m_write.load(std::memory_order_relaxed) + n, m_size), std::memory_order_release);
}

void KvCircleBufferBase::GetWriteRegions(int n, KvByte** first, int* firstLength, KvByte** second,
                                         int* secondLength) const
{
    if (n < 0)
        n = 0;
    if (n > m_size)
        n = m_size;
    int w = m_write.load(std::memory_order_acquire);
    int a = m_size - w < n ? m_size - w : n;
    if (first)
        *first = m_data ? m_data + w : nullptr;
    if (firstLength)
        *firstLength = a;
    if (second)
        *second = m_data;
    if (secondLength)
        *secondLength = n - a;
}

// ---------------------------------------------------------------------------
// Owning variants

static KvByte* NewStorage(int64_t size)
{
    if (size <= 0 || size > 0x7fffffff)
        return nullptr;
    return new (std::nothrow) KvByte[(size_t)size];
}

KvMemoryCircleBuffer::KvMemoryCircleBuffer(int size, bool extraByte)
{
    int64_t total = (int64_t)size + (extraByte ? 1 : 0);
    KvByte* data = size > 0 ? NewStorage(total) : nullptr;
    Attach(data, data ? (int)total : 0);
}

KvMemoryCircleBuffer::~KvMemoryCircleBuffer()
{
    delete[] m_data;
}

KvLargePageMemoryCircleBuffer::KvLargePageMemoryCircleBuffer(int size) : m_allocation(nullptr), m_notOwned(false)
{
    m_allocation = NewStorage(size);
    Attach(m_allocation, m_allocation ? size : 0);
}

KvLargePageMemoryCircleBuffer::~KvLargePageMemoryCircleBuffer()
{
    if (!m_notOwned)
        delete[] m_allocation;
}

KvCircleBuffer::KvCircleBuffer(int size, bool locked) : m_locked(locked), m_total(0), m_externalMemory(false)
{
    KvByte* data = NewStorage(size);
    Attach(data, data ? size : 0);
}

KvCircleBuffer::~KvCircleBuffer()
{
    if (!m_externalMemory)
        delete[] m_data;
}

void KvCircleBuffer::LockIf()
{
    if (m_locked)
        m_mutex.Lock();
}

void KvCircleBuffer::UnlockIf()
{
    if (m_locked)
        m_mutex.Unlock();
}

// A data operation takes the lock itself (so a caller that skipped GetUsed or
// GetFree is still serialised), then gives back its own hold and the one the
// caller's GetUsed or GetFree kept.
struct KvCircleDataLock
{
    explicit KvCircleDataLock(bool locked, KvMutex& mutex) : m_locked(locked), m_mutex(mutex)
    {
        if (m_locked)
            m_mutex.Lock();
    }
    ~KvCircleDataLock()
    {
        if (!m_locked)
            return;
        m_mutex.Unlock();
        if (m_mutex.IsLockedByCurrentThread())
            m_mutex.Unlock();
    }
    bool m_locked;
    KvMutex& m_mutex;
};

int KvCircleBuffer::GetUsed(bool release)
{
    LockIf();
    int used = GetWaiting();
    if (release)
        UnlockIf();
    return used;
}

int KvCircleBuffer::GetFree(bool release)
{
    LockIf();
    int room = GetFreeRoom();
    if (release)
        UnlockIf();
    return room;
}

int KvCircleBuffer::Read(void* dst, int n)
{
    KvCircleDataLock hold(m_locked, m_mutex);
    return KvCircleBufferBase::Read(dst, n, true);
}

int KvCircleBuffer::Peek(void* dst, int n, int offset)
{
    KvCircleDataLock hold(m_locked, m_mutex);
    if (!dst || n <= 0 || m_size <= 0)
        return 0;
    if (n > m_size)
        n = m_size;
    int start = Wrap((int64_t)m_read.load(std::memory_order_relaxed) + offset, m_size);
    int first = m_size - start < n ? m_size - start : n;
    std::memcpy(dst, m_data + start, (size_t)first);
    if (n > first)
        std::memcpy(static_cast<KvByte*>(dst) + first, m_data, (size_t)(n - first));
    return n;
}

void KvCircleBuffer::Write(const void* src, int n)
{
    KvCircleDataLock hold(m_locked, m_mutex);
    if (!src || n <= 0 || m_size <= 0)
        return;
    if (n > m_size)
        n = m_size;
    KvCircleBufferBase::Write(src, n);
    m_total += (uint64_t)n;
}

void KvCircleBuffer::WriteZeros(int n)
{
    KvCircleDataLock hold(m_locked, m_mutex);
    if (n <= 0 || m_size <= 0)
        return;
    if (n > m_size)
        n = m_size;
    int w = m_write.load(std::memory_order_relaxed);
    int first = m_size - w < n ? m_size - w : n;
    std::memset(m_data + w, 0, (size_t)first);
    if (n > first)
        std::memset(m_data, 0, (size_t)(n - first));
    m_write.store(Wrap((int64_t)w + n, m_size), std::memory_order_release);
}

void KvCircleBuffer::Reset()
{
    LockIf();
    Clear();
    m_total = 0;
    UnlockIf();
}

void KvCircleBuffer::Rewind(int n)
{
    LockIf();
    if (n > 0 && m_size > 0)
    {
        int room = GetFreeRoom();
        int k = n < room ? n : room;
        AdvanceRead(-k);
    }
    UnlockIf();
}

void KvCircleBuffer::Skip(int n)
{
    LockIf();
    if (n > 0 && m_size > 0)
    {
        int waiting = GetWaiting();
        AdvanceRead(n < waiting ? n : waiting);
    }
    UnlockIf();
}

// ---------------------------------------------------------------------------
// CBuffererBase

CBuffererBase::CBuffererBase(int hold)
    : KvThread(false, false), m_hold(hold), m_ring(RingBytes, true), m_wakeEvent(true, false),
      m_flushedEvent(true, false), m_flushWanted(false), m_sinkFailed(false)
{
}

CBuffererBase::~CBuffererBase()
{
    // Derived destructors stop first; this only covers a body never started.
    Stop();
}

void CBuffererBase::Wake()
{
    m_wakeEvent.Set();
    // Cuts the thread's poll short so a full ring drains at once.
    GetWakeEvent().Set();
}

void CBuffererBase::Write(const void* bytes, int count)
{
    const KvByte* src = static_cast<const KvByte*>(bytes);
    if (!src || count <= 0)
        return;
    const int size = m_ring.GetSize();
    while (count > 0)
    {
        int waiting = m_ring.GetWaiting();
        int room = size - 1 - waiting;
        if (room <= 0)
        {
            Wake();
            if (IsRunning())
            {
                Sleep(1);
                continue;
            }
            // Nobody will drain the ring: the bytes are lost, and so is the result.
            SetResult(0);
            return;
        }
        int n = room >= count ? count : room;
        m_ring.Write(src, n);
        src += n;
        count -= n;
        if (waiting + n > WakeThreshold)
            Wake();
    }
}

bool CBuffererBase::Flush()
{
    m_flushWanted.store(true);
    Wake();
    while (m_flushWanted.load())
    {
        if (!IsRunning())
            return false;
        m_flushedEvent.Wait(10);
    }
    return !m_sinkFailed.load();
}

int CBuffererBase::Run()
{
    if (!IsSinkOpen())
        return 0;
    KvBuffer scratch;
    for (;;)
    {
        Wait(-1, &m_wakeEvent);
        m_wakeEvent.Reset();
        bool stopping = GetStopFlag();
        // Taken before the ring is measured: every byte written before the
        // request is then moved below.
        const bool flushing = m_flushWanted.load();
        // A held bufferer still drains when it is stopped, so a stop always ends.
        if (m_hold && !stopping && !flushing)
            continue;
        int waiting = m_ring.GetWaiting();
        if (waiting <= WakeThreshold && !stopping && !flushing)
            continue;
        if (waiting > 0)
        {
            if (scratch.GetLength() < waiting && !scratch.SetSize(((int64_t)waiting + 0x3FFF) & ~(int64_t)0x3FFF))
            {
                // No memory for the block: it is lost.
                m_ring.AdvanceRead(waiting);
                m_sinkFailed.store(true);
            }
            else
            {
                m_ring.Read(scratch.GetData(), waiting, true);
                if (WriteToSink(scratch.GetData(), waiting) != waiting)
                    m_sinkFailed.store(true);
            }
        }
        if (flushing)
        {
            m_flushWanted.store(false);
            m_flushedEvent.Set();
        }
        if (stopping)
            break;
    }
    return m_sinkFailed.load() ? 0 : 1;
}

bool FinishBufferer(CBuffererBase* bufferer)
{
    if (!bufferer)
        return false;
    bufferer->Stop();
    bufferer->ReleaseSink();
    return bufferer->GetResult() != 0;
}

// ---------------------------------------------------------------------------
// Sinks

CReaderBufferer::CReaderBufferer(int hold, IKvReader* reader, bool owns)
    : CBuffererBase(hold), m_reader(reader), m_owns(owns)
{
    Start(0, false);
}

CReaderBufferer::~CReaderBufferer()
{
    Stop();
    ReleaseSink();
}

bool CReaderBufferer::IsSinkOpen()
{
    return m_reader && m_reader->IsOpen();
}

int CReaderBufferer::WriteToSink(const void* data, int count)
{
    return m_reader ? m_reader->Write(data, count) : 0;
}

void CReaderBufferer::ReleaseSink()
{
    if (m_owns)
        delete m_reader;
    m_reader = nullptr;
}

CFileBufferer::CFileBufferer(int hold, KvFile* file, bool owns) : CBuffererBase(hold), m_file(file), m_owns(owns)
{
    Start(0, false);
}

CFileBufferer::~CFileBufferer()
{
    Stop();
    ReleaseSink();
}

bool CFileBufferer::IsSinkOpen()
{
    return m_file && m_file->IsOpen();
}

int CFileBufferer::WriteToSink(const void* data, int count)
{
    if (!m_file)
        return 0;
    // A file write may take fewer bytes than asked; go on until all are in
    // or the file refuses.
    const KvByte* p = static_cast<const KvByte*>(data);
    int total = 0;
    while (total < count)
    {
        int written = 0;
        if (!m_file->Write(p + total, count - total, &written) || written <= 0)
            break;
        total += written;
    }
    return total;
}

void CFileBufferer::ReleaseSink()
{
    if (m_owns)
        delete m_file;
    m_file = nullptr;
}
