// An IKvReader over the fuzzer's bytes: reads copy out of the input and
// seeks check for overflow. Nothing is ever written; a sink made with
// takeWrites counts writes as done, so a write path runs in full.
#pragma once

#include "tests/common/KvStubReader.h"

#include <cstdint>

namespace fuzzing {

class CFuzzReader : public kvtest::StubReader
{
public:
    CFuzzReader(const uint8_t* data, size_t size, bool takeWrites = false)
        : m_data(data), m_size(int64_t(size)), m_takeWrites(takeWrites)
    {
    }
    bool OpenForWrite() override { return m_takeWrites; }
    int Read(void* buffer, int count) override { return ReadBytes(m_data, m_size, &m_position, buffer, count); }
    int Write(const void*, int count) override { return m_takeWrites ? count : 0; }
    int64_t GetSize() override { return m_size; }
    int64_t Tell() override { return m_position; }
    int64_t Seek(int64_t offset, int origin) override
    {
        const int64_t target = SeekTarget(offset, origin, m_position, m_size);
        if (target >= 0)
            m_position = target;
        return target;
    }

private:
    const uint8_t* m_data;
    int64_t m_size;
    bool m_takeWrites;
    int64_t m_position = 0;
};

} // namespace fuzzing
