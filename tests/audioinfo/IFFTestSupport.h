// Helpers of the audio file tests: a temporary HOME with the direct settings
// helpers, the built reader library, programs run with an argument vector
// (sox, openssl, sha256sum) and byte builders for hand-made files.
#pragma once

#include "settings/KvOptionsKey.h"
#include "system/KvFileSystem.h"

#include "IFFBytes.h"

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

} // namespace ifftest

#include "common/KvMemoryReader.h"

namespace ifftest {

// A read-only reader over bytes in memory, for parsing without files.
using MemoryReader = kvtest::MemoryReader;

} // namespace ifftest
