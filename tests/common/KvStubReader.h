// The do-nothing IKvReader that the test readers start from: opened, empty,
// local, never written. Each test reader overrides only what it is about,
// and reads and seeks over bytes in memory go through the two helpers here.
// Header only, so that the fuzz targets and the loader's test libraries can
// use it without linking anything.
#pragma once

#include "system/IKvReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kvtest {

class StubReader : public IKvReader
{
public:
    int GetReaderKind() override { return 0; }
    bool OpenForWrite() override { return false; }
    bool Open() override { return true; }
    void Close() override {}
    int Read(void*, int) override { return 0; }
    int Write(const void*, int) override { return 0; }
    int64_t GetSize() override { return 0; }
    int64_t GetSizeOrZero() override { return GetSize(); }
    int64_t Tell() override { return 0; }
    int64_t Seek(int64_t, int) override { return -1; }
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

protected:
    // Copies up to count bytes of data[0, size) from *position on and moves
    // *position past them; the count copied.
    static int ReadBytes(const void* data, int64_t size, int64_t* position, void* buffer, int count)
    {
        if (count <= 0 || *position >= size)
            return 0;
        const int64_t n = std::min<int64_t>(count, size - *position);
        std::memcpy(buffer, static_cast<const uint8_t*>(data) + *position, size_t(n));
        *position += n;
        return int(n);
    }
    // The position a seek from origin (0 start, 1 current, 2 end) reaches;
    // -1 when it would overflow or fall before the start.
    static int64_t SeekTarget(int64_t offset, int origin, int64_t position, int64_t size)
    {
        const int64_t base = origin == 1 ? position : origin == 2 ? size : 0;
        if (offset > INT64_MAX - base || base + offset < 0)
            return -1;
        return base + offset;
    }
};

} // namespace kvtest
