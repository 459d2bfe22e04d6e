// ICY streams for the stream reader tests: the raw bytes of a stream with
// metadata blocks, an in-memory reader over them (built on the plug-in's
// reader base, with response headers and optional short reads), and a
// sparse reader whose stream runs past 4 GiB without holding it.
#pragma once

#include "plugins/mp4/VBaseReader.h"

#include "core/KvTextConvert.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace icytest {

// Bytes that do not repeat within a stream and are mostly not text.
inline std::string Audio(size_t n, uint32_t seed = 1)
{
    std::string out(n, '\0');
    for (size_t i = 0; i < n; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        out[i] = char(seed >> 24);
    }
    return out;
}

// A block: the length byte and the text padded with zeros to whole 16s.
inline std::string Block(const std::string& text)
{
    const size_t units = (text.size() + 15) / 16;
    std::string block(1, char(units));
    block += text;
    block.append(units * 16 - text.size(), '\0');
    return block;
}

struct Stream
{
    std::string raw;
    std::vector<int64_t> blockAt; // raw offset of every block's length byte
};

// audio cut every interval bytes, each cut followed by a block: the one in
// blocks for its index (counted from 0), else an empty one (a zero byte).
inline Stream MakeStream(const std::string& audio, size_t interval, const std::map<size_t, std::string>& blocks = {})
{
    Stream s;
    size_t index = 0;
    for (size_t at = 0; at < audio.size(); at += interval, ++index)
    {
        s.raw += audio.substr(at, interval);
        if (at + interval > audio.size())
            break;
        s.blockAt.push_back(int64_t(s.raw.size()));
        auto it = blocks.find(index);
        s.raw += it == blocks.end() ? std::string(1, '\0') : it->second;
    }
    return s;
}

// A reader over bytes in memory (exact-size copy) with response headers.
class MemoryReader : public VBaseReader
{
public:
    explicit MemoryReader(const std::string& bytes, const std::map<std::wstring, std::wstring>& headers = {})
        : m_bytes(bytes), m_headers(headers)
    {
        m_open = true;
    }

    // Each read gives at most this many bytes (0: no limit), as a network
    // reader may.
    int maxRead = 0;
    bool seekable = true;

    bool Open() override { return m_open = true; }
    void Close() override { m_open = false; }
    int Read(void* buffer, int count) override
    {
        if (count <= 0 || m_position >= int64_t(m_bytes.size()))
            return 0;
        int64_t n = std::min<int64_t>(count, int64_t(m_bytes.size()) - m_position);
        if (maxRead > 0)
            n = std::min<int64_t>(n, maxRead);
        std::memcpy(buffer, m_bytes.data() + m_position, size_t(n));
        m_position += n;
        return int(n);
    }
    int64_t GetSize() override { return int64_t(m_bytes.size()); }
    int64_t Tell() override { return m_position; }
    int64_t Seek(int64_t offset, int origin) override
    {
        if (!seekable)
            return -1;
        m_position = ResolvePosition(m_position, offset, origin);
        return m_position;
    }
    bool IsRemote() override { return false; }
    bool CanClose() override { return true; }
    // "ResponseHeader:" names answer the headers; other names the
    // properties set on the reader.
    wchar_t* GetProperty(const wchar_t* name) override
    {
        const std::wstring text = name ? name : L"";
        const std::wstring prefix = L"ResponseHeader:";
        if (text.compare(0, prefix.size(), prefix) == 0)
        {
            auto it = m_headers.find(text.substr(prefix.size()));
            return it == m_headers.end() ? nullptr : SysAllocString(it->second.c_str());
        }
        std::wstring value;
        return FindProperty(name, value) ? SysAllocString(value.c_str()) : nullptr;
    }

private:
    std::string m_bytes;
    std::map<std::wstring, std::wstring> m_headers;
    int64_t m_position = 0;
};

// A stream of audio bytes and metadata blocks that is computed, not held:
// every block is empty but those in blocks. Audio bytes are written only
// from raw offset fillFrom on (earlier reads leave the buffer as it was), so
// a test can run through gigabytes in moments.
class SparseReader : public VBaseReader
{
public:
    SparseReader(int64_t interval, int64_t length, const std::map<int64_t, std::string>& blocks, int64_t fillFrom)
        : m_interval(interval), m_length(length), m_blocks(blocks), m_fillFrom(fillFrom)
    {
        m_open = true;
    }

    // The audio byte at audio index a.
    static char AudioAt(int64_t a) { return char((uint64_t(a) * 2654435761u) >> 13); }

    // Raw offset of block k's length byte.
    int64_t BlockAt(int64_t k) const
    {
        int64_t extra = 0;
        for (const auto& b : m_blocks)
            if (b.first < k)
                extra += int64_t(b.second.size()) - 1;
        return (k + 1) * m_interval + k + extra;
    }
    std::string BlockBytes(int64_t k) const
    {
        auto it = m_blocks.find(k);
        return it == m_blocks.end() ? std::string(1, '\0') : it->second;
    }

    bool Open() override { return true; }
    void Close() override {}
    int Read(void* buffer, int count) override
    {
        char* out = static_cast<char*>(buffer);
        int done = 0;
        while (done < count && m_position < m_length)
        {
            // The block at or after the position: k from the grid of empty
            // blocks, corrected for the few longer ones.
            int64_t k = std::max<int64_t>(m_position / (m_interval + 1) - 1, 0);
            while (BlockAt(k) + int64_t(BlockBytes(k).size()) <= m_position)
                ++k;
            const int64_t block = BlockAt(k);
            int64_t n;
            if (m_position >= block)
            {
                const std::string bytes = BlockBytes(k);
                n = std::min<int64_t>(int64_t(bytes.size()) - (m_position - block), count - done);
                std::memcpy(out + done, bytes.data() + (m_position - block), size_t(n));
            }
            else
            {
                n = std::min<int64_t>(block - m_position, count - done);
                n = std::min(n, m_length - m_position);
                if (m_position + n > m_fillFrom)
                {
                    const int64_t audioStart = k * m_interval + (m_interval - (block - m_position));
                    for (int64_t i = std::max<int64_t>(m_fillFrom - m_position, 0); i < n; ++i)
                        out[done + i] = AudioAt(audioStart + i);
                }
            }
            m_position += n;
            done += int(n);
        }
        return done;
    }
    int64_t GetSize() override { return m_length; }
    int64_t Tell() override { return m_position; }
    int64_t Seek(int64_t offset, int origin) override
    {
        m_position = ResolvePosition(m_position, offset, origin);
        return m_position;
    }
    bool IsRemote() override { return true; }
    bool CanClose() override { return true; }
    wchar_t* GetProperty(const wchar_t* name) override
    {
        if (name && std::wstring(name) == L"ResponseHeader:icy-metaint")
            return SysAllocString(std::to_wstring(m_interval).c_str());
        return nullptr;
    }

private:
    int64_t m_interval;
    int64_t m_length;
    std::map<int64_t, std::string> m_blocks;
    int64_t m_fillFrom;
    int64_t m_position = 0;
};

} // namespace icytest
