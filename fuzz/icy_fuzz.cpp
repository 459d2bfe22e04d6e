// Reads a fuzzed stream through the ICY reader from a reader in memory: the
// first bytes choose the metadata interval announced by the response header
// (0: none, so an in-stream header is looked for), the inner reader's
// largest read, the read sizes and the seeks; the rest is the stream.
#include "plugins/mp4/CIcyReader.h"

#include "core/KvTextConvert.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

class CFuzzStream : public VBaseReader
{
public:
    CFuzzStream(const uint8_t* data, size_t size, int interval, int maxRead)
        : m_data(data), m_size(int64_t(size)), m_interval(interval), m_maxRead(maxRead)
    {
        m_open = true;
    }
    bool Open() override { return true; }
    void Close() override {}
    int Read(void* buffer, int count) override
    {
        if (count <= 0 || m_position >= m_size)
            return 0;
        int64_t n = std::min<int64_t>(count, m_size - m_position);
        if (m_maxRead > 0)
            n = std::min<int64_t>(n, m_maxRead);
        std::memcpy(buffer, m_data + m_position, size_t(n));
        m_position += n;
        return int(n);
    }
    int64_t GetSize() override { return m_size; }
    int64_t Tell() override { return m_position; }
    int64_t Seek(int64_t offset, int origin) override
    {
        m_position = ResolvePosition(m_position, offset, origin);
        return m_position;
    }
    bool IsRemote() override { return false; }
    bool CanClose() override { return true; }
    wchar_t* GetProperty(const wchar_t* name) override
    {
        if (m_interval > 0 && name && std::wstring(name) == L"ResponseHeader:icy-metaint")
            return SysAllocString(std::to_wstring(m_interval).c_str());
        return nullptr;
    }

private:
    const uint8_t* m_data;
    int64_t m_size;
    int m_interval;
    int m_maxRead;
    int64_t m_position = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6)
        return 0;
    const int interval = int(data[0] | data[1] << 8) % 4000;
    const int maxRead = data[2] % 64;
    const int chunk = 1 + data[3] % 200;
    const int64_t seekTo = int64_t(data[4]) * int64_t(size) / 256;
    const int seekAfter = data[5];
    CFuzzStream* inner = new CFuzzStream(data + 6, size - 6, interval, maxRead);
    CIcyReader icy(inner, true);
    std::string buffer(size_t(chunk), '\0');
    int reads = 0;
    int64_t delivered = 0;
    while (true)
    {
        const int got = icy.Read(&buffer[0], chunk);
        if (got <= 0 || got > chunk)
            break;
        delivered += got;
        if (++reads == seekAfter)
            icy.Seek(seekTo, 0);
        // Audio never exceeds what the stream holds, metadata included.
        if (delivered > int64_t(size) * 2)
            __builtin_trap();
    }
    icy.GetTitle();
    icy.GetArtist();
    icy.GetTitleHistory();
    return 0;
}
