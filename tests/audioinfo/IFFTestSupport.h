// Helpers of the audio file tests: a temporary HOME with the direct settings
// helpers, the built reader library, programs run with an argument vector
// (sox, openssl, sha256sum) and byte builders for hand-made files.
#pragma once

#include "settings/KvOptionsKey.h"
#include "system/KvFileSystem.h"

#include "common/KvStringTestSupport.h"
#include "common/KvTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace ifftest {

using kvtest::ReadFile;
using kvtest::WriteFile;

inline std::wstring Wide(const std::string& text)
{
    return kvtest::W(kvtest::FromUTF8(text));
}

// Runs a program (no shell); stdout into out when given. Its exit status or -1.
inline int Run(const std::vector<std::string>& args, std::string* out = nullptr)
{
    char name[] = "/tmp/kvaudio-out-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        return -1;
    close(fd);
    const int status = kvtest::RunQuiet(args, name);
    if (out)
        *out = ReadFile(name);
    unlink(name);
    return status;
}

inline bool HaveProgram(const char* name)
{
    return ifftest::Run({"sh", "-c", std::string("command -v ") + name}) == 0;
}

inline std::string Sha256Of(const std::string& path)
{
    std::string out;
    if (ifftest::Run({"sha256sum", path}, &out) != 0)
        return std::string();
    return out.substr(0, 64);
}

inline std::string Sha256OfBytes(const std::string& bytes)
{
    char name[] = "/tmp/kvaudio-sha-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        return std::string();
    close(fd);
    WriteFile(name, bytes);
    const std::string sum = Sha256Of(name);
    unlink(name);
    return sum;
}

// A temporary HOME with the settings helpers made directly, and the built
// reader library.
class AudioTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = m_home.Path();
        ASSERT_FALSE(m_dir.empty());
        setenv("HOME", m_dir.c_str(), 1);
        setenv("QUORVANE_INSTALL_DIR", KV_READER_LIB_DIR, 1);
        KvResetDirectOptionsHelpers();
        KvSetOptionsHelperFactory(&KvCreateDirectOptionsHelper);
    }
    void TearDown() override
    {
        KvResetDirectOptionsHelpers();
        kvtest::RemoveTree(m_dir);
    }
    std::string File(const std::string& name) const { return m_dir + "/" + name; }
    void SetDoNotWriteTags(int value)
    {
        KvOptionsKey key(L"Plugins\\Input\\WAV");
        ASSERT_TRUE(key.WriteInt(L"DoNotWriteTagsToFiles", value));
    }

    kvtest::TempDir m_home{"kvaudio-test"};
    std::string m_dir;
};

// Byte builders.
inline std::string LE16(unsigned v) { return std::string{char(v), char(v >> 8)}; }
inline std::string LE32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
inline std::string BE16(unsigned v) { return std::string{char(v >> 8), char(v)}; }
inline std::string BE32(uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
inline std::string BE64(uint64_t v) { return BE32(uint32_t(v >> 32)) + BE32(uint32_t(v)); }
inline std::string LE64(uint64_t v) { return LE32(uint32_t(v)) + LE32(uint32_t(v >> 32)); }

// A chunk with its pad byte.
inline std::string Chunk(const std::string& id, const std::string& data, bool bigEndian = false)
{
    std::string out = id + (bigEndian ? BE32(uint32_t(data.size())) : LE32(uint32_t(data.size()))) + data;
    if (data.size() & 1)
        out += '\0';
    return out;
}

inline std::string FmtChunk(unsigned tag, unsigned channels, uint32_t rate, unsigned bits)
{
    const unsigned align = channels * ((bits + 7) / 8);
    return Chunk("fmt ", LE16(tag) + LE16(channels) + LE32(rate) + LE32(rate * align) + LE16(align) + LE16(bits));
}

inline std::string Riff(const std::string& chunks)
{
    return "RIFF" + LE32(uint32_t(chunks.size() + 4)) + "WAVE" + chunks;
}

// A pattern of audio bytes.
inline std::string Pattern(size_t count, unsigned seed = 7)
{
    std::string out(count, '\0');
    uint32_t x = seed;
    for (size_t i = 0; i < count; ++i)
    {
        x = x * 1103515245u + 12345u;
        out[i] = char(x >> 16);
    }
    return out;
}

} // namespace ifftest

#include "common/KvMemoryReader.h"

namespace ifftest {

// A read-only reader over bytes in memory, for parsing without files.
using MemoryReader = kvtest::MemoryReader;

} // namespace ifftest
