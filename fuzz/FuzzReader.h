// An IKvReader over the fuzzer's bytes: reads copy out of the input and
// seeks check for overflow. Nothing is ever written; a sink made with
// takeWrites counts writes as done, so a write path runs in full. Leading
// zeros put the input that far into the stream, for formats whose first
// structure lies deep in the file.
#pragma once

#include "tests/common/KvStubReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace fuzzing {

class CFuzzReader : public kvtest::StubReader
{
public:
    CFuzzReader(const uint8_t* data, size_t size, bool takeWrites = false)
        : m_data(data), m_size(int64_t(size)), m_takeWrites(takeWrites)
    {
    }
    // The stream starts with count zero bytes before the input.
    void SetLeadingZeros(int64_t count) { m_lead = count > 0 ? count : 0; }

    bool OpenForWrite() override { return m_takeWrites; }
    int Read(void* buffer, int count) override
    {
        if (count <= 0)
            return 0;
        int zeros = 0;
        if (m_position < m_lead)
        {
            zeros = int(std::min<int64_t>(count, m_lead - m_position));
            std::memset(buffer, 0, size_t(zeros));
            m_position += zeros;
        }
        int64_t inInput = m_position - m_lead;
        const int got = ReadBytes(m_data, m_size, &inInput, static_cast<uint8_t*>(buffer) + zeros, count - zeros);
        m_position = m_lead + inInput;
        return zeros + got;
    }
    int Write(const void*, int count) override { return m_takeWrites ? count : 0; }
    int64_t GetSize() override { return m_lead + m_size; }
    int64_t Tell() override { return m_position; }
    int64_t Seek(int64_t offset, int origin) override
    {
        const int64_t target = SeekTarget(offset, origin, m_position, m_lead + m_size);
        if (target >= 0)
            m_position = target;
        return target;
    }

private:
    const uint8_t* m_data;
    int64_t m_size;
    bool m_takeWrites;
    int64_t m_lead = 0;
    int64_t m_position = 0;
};

} // namespace fuzzing
