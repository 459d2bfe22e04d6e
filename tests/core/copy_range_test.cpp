// KvCopyFileRange between real files: in the kernel, through the buffer
// where the kernel refuses (an output opened for appending), and its answers
// for an input that ends early and for a write that fails.
#include "core/KvWriteAll.h"

#include "common/KvTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace
{

std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    uint32_t x = 12345;
    for (size_t i = 0; i < n; ++i)
    {
        x = x * 1103515245u + 12345u;
        s[i] = char(x >> 23);
    }
    return s;
}

class CopyRange : public ::testing::Test
{
protected:
    int Open(const std::string& name, int flags)
    {
        const int fd = ::open(m_dir.File(name).c_str(), flags | O_CLOEXEC, 0600);
        EXPECT_GE(fd, 0) << name;
        m_fds.push_back(fd);
        return fd;
    }
    void TearDown() override
    {
        for (int fd : m_fds)
            ::close(fd);
    }

    kvtest::TempDir m_dir{"kv-copy-range"};
    std::vector<int> m_fds;
};

TEST_F(CopyRange, CopiesTheRangeAfterWhatTheOutputHolds)
{
    // More than one buffer of the fallback, not a multiple of it.
    const std::string data = Pattern((3u << 20) + 4321);
    kvtest::WriteFile(m_dir.File("in.bin"), data);
    struct Case
    {
        const char* what;
        int outFlags;
    } cases[] = {
        {"in the kernel", O_WRONLY | O_CREAT | O_TRUNC},
        {"refused by the kernel (append), through the buffer", O_WRONLY | O_CREAT | O_TRUNC | O_APPEND},
    };
    for (const Case& c : cases)
    {
        const int in = Open("in.bin", O_RDONLY);
        ASSERT_EQ(::lseek(in, 7, SEEK_SET), 7);
        const int out = Open(std::string("out-") + std::to_string(c.outFlags) + ".bin", c.outFlags);
        ASSERT_EQ(::write(out, "head", 4), 4);
        const int64_t count = int64_t(data.size()) - 1000;
        EXPECT_EQ(KvCopyFileRange(out, in, 999, count), count) << c.what;
        ASSERT_EQ(::write(out, "tail", 4), 4) << c.what;
        EXPECT_EQ(::lseek(in, 0, SEEK_CUR), 7) << c.what << ": the input's own position stays";
        EXPECT_TRUE(kvtest::ReadFile(m_dir.File(std::string("out-") + std::to_string(c.outFlags) + ".bin")) ==
                    "head" + data.substr(999, size_t(count)) + "tail")
            << c.what;
    }
}

TEST_F(CopyRange, RangesWhosePagesLineUpOrNot)
{
    // The kernel copies when the input offset and the output position lie at
    // the same place in their pages; otherwise the buffer does. Both give the
    // same bytes.
    const std::string data = Pattern((2u << 20) + 777);
    kvtest::WriteFile(m_dir.File("in.bin"), data);
    const int in = Open("in.bin", O_RDONLY);
    for (const int64_t offset : {int64_t(8), int64_t(4096 + 8), int64_t(13), int64_t(0)})
    {
        const std::string name = "out-" + std::to_string(offset) + ".bin";
        const int out = Open(name, O_WRONLY | O_CREAT | O_TRUNC);
        ASSERT_EQ(::write(out, "8 bytes!", 8), 8);
        const int64_t count = int64_t(data.size()) - offset;
        EXPECT_EQ(KvCopyFileRange(out, in, offset, count), count) << offset;
        EXPECT_EQ(::lseek(out, 0, SEEK_CUR), 8 + count) << offset;
        EXPECT_TRUE(kvtest::ReadFile(m_dir.File(name)) == "8 bytes!" + data.substr(size_t(offset))) << offset;
    }
}

TEST_F(CopyRange, ShortInputsFailuresAndEmptyRanges)
{
    kvtest::WriteFile(m_dir.File("in.bin"), Pattern(5000));
    const int in = Open("in.bin", O_RDONLY);
    const int out = Open("out.bin", O_WRONLY | O_CREAT | O_TRUNC);
    EXPECT_EQ(KvCopyFileRange(out, in, 4000, 3000), 1000) << "the input ends first";
    EXPECT_EQ(KvCopyFileRange(out, in, 6000, 10), 0) << "nothing past the end";
    EXPECT_EQ(KvCopyFileRange(out, in, 0, 0), 0);
    EXPECT_EQ(KvCopyFileRange(out, in, -1, 10), -1);
    EXPECT_EQ(KvCopyFileRange(out, in, INT64_MAX - 5, 10), -1) << "an end beyond 64 bits";

    // An output that takes no writes, in the kernel and through the buffer.
    const int readOnly = Open("out.bin", O_RDONLY);
    EXPECT_EQ(KvCopyFileRange(readOnly, in, 0, 100), -1);
    EXPECT_EQ(KvCopyFileRange(-1, in, 0, 100), -1);
    EXPECT_EQ(KvCopyFileRange(out, -1, 0, 100), -1);
    EXPECT_EQ(kvtest::ReadFile(m_dir.File("out.bin")).size(), 1000u);
}

} // namespace
