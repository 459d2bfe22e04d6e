// An IKvReader over the fuzzer's bytes: reads copy out of the input and
// seeks check for overflow. Nothing is ever written; a sink made with
// takeWrites counts writes as done, so a write path runs in full.
#pragma once

#include "system/IKvReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace fuzzing {

class CFuzzReader : public IKvReader
{
public:
    CFuzzReader(const uint8_t* data, size_t size, bool takeWrites = false)
        : m_data(data), m_size(int64_t(size)), m_takeWrites(takeWrites)
    {
    }
    int GetReaderKind() override { return 0; }
    bool OpenForWrite() override { return m_takeWrites; }
    bool Open() override { return true; }
    void Close() override {}
    int Read(void* buffer, int count) override
    {
        if (count <= 0 || m_position >= m_size)
            return 0;
        const int64_t n = std::min<int64_t>(count, m_size - m_position);
        std::memcpy(buffer, m_data + m_position, size_t(n));
        m_position += n;
        return int(n);
    }
    int Write(const void*, int count) override { return m_takeWrites ? count : 0; }
    int64_t GetSize() override { return m_size; }
    int64_t GetSizeOrZero() override { return m_size; }
    int64_t Tell() override { return m_position; }
    int64_t Seek(int64_t offset, int origin) override
    {
        const int64_t base = origin == 1 ? m_position : origin == 2 ? m_size : 0;
        if (offset > INT64_MAX - base || base + offset < 0)
            return -1;
        m_position = base + offset;
        return m_position;
    }
    bool SetEndOfFile() override { return false; }
    bool IsRemote() override { return false; }
    bool CanClose() override { return true; }
    bool IsOpen() override { return true; }
    wchar_t* GetProperty(const wchar_t*) override { return nullptr; }
    void SetTimeout(int) override {}
    void SetPostData(const void*, int) override {}
    void SetProperties(const wchar_t*) override {}
    void SetProperty(const wchar_t*, const wchar_t*) override {}
    bool KeepOpenOnCancel() override { return false; }

private:
    const uint8_t* m_data;
    int64_t m_size;
    bool m_takeWrites;
    int64_t m_position = 0;
};

} // namespace fuzzing
