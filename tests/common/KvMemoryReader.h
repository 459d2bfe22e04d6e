// An IKvReader over bytes in memory, for parsing and writing without files.
// Exact-size storage, so a read one byte too far shows under a sanitizer.
// Faults on demand: a seek that misses, a write that comes up short, a
// reader that is not open; every read's size is logged.
#pragma once

#include "KvStubReader.h"

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace kvtest {

class MemoryReader : public StubReader
{
public:
    explicit MemoryReader(const std::string& bytes = std::string()) : m_bytes(bytes) {}

    // Writes are taken (at the position) only when this is set.
    bool writable = false;
    bool open = true;
    // Seeks to this position report one byte off; -1 for none.
    int64_t missSeekTo = -1;
    // This write call (counted from 0) takes one byte less; -1 for none.
    int shortWriteCall = -1;

    bool OpenForWrite() override { return writable; }
    int Read(void* buffer, int count) override
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_reads.push_back(count);
        return ReadBytes(m_bytes.data(), int64_t(m_bytes.size()), &m_position, buffer, count);
    }
    int Write(const void* buffer, int count) override
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        const int call = m_writeCalls++;
        if (!writable || count <= 0)
            return 0;
        const int take = call == shortWriteCall ? count - 1 : count;
        if (m_position + take > int64_t(m_bytes.size()))
            m_bytes.resize(size_t(m_position + take));
        std::memcpy(&m_bytes[size_t(m_position)], buffer, size_t(take));
        m_position += take;
        return take;
    }
    int64_t GetSize() override
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        return int64_t(m_bytes.size());
    }
    int64_t Tell() override
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_position;
    }
    int64_t Seek(int64_t offset, int origin) override
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        const int64_t target = SeekTarget(offset, origin, m_position, int64_t(m_bytes.size()));
        if (target < 0)
            return -1;
        m_position = target;
        m_seeks.push_back(m_position);
        return m_position == missSeekTo ? m_position + 1 : m_position;
    }
    bool IsOpen() override { return open; }

    // What was written (or the bytes given), once the writer has finished.
    std::string Bytes()
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_bytes;
    }
    // The count of every Read call, and the target of every Seek, so far.
    std::vector<int> Reads()
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_reads;
    }
    std::vector<int64_t> Seeks()
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_seeks;
    }
    void ClearLogs()
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_reads.clear();
        m_seeks.clear();
    }

private:
    std::mutex m_mutex;
    std::string m_bytes;
    int64_t m_position = 0;
    int m_writeCalls = 0;
    std::vector<int> m_reads;
    std::vector<int64_t> m_seeks;
};

} // namespace kvtest
