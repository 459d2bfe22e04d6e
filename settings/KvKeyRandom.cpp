/*
 * Supplies random bytes and words from the kernel or, in test mode, from the drand48 sequence.
 * KvKeyRandomFill and KvKeyRandomWord check g_testMode first, and g_testLock guards the sequence
 * they then share. Setting a seed makes that sequence repeatable until KvKeyRandomReseed mixes in
 * the clock.
 */
#include "settings/KvKeyRandom.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace
{
std::atomic<bool> g_testMode{false};
// drand48 keeps one process-wide state.
std::mutex g_testLock;

bool FillFromUrandom(unsigned char* p, size_t count)
{
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    while (count > 0) {
        ssize_t n = read(fd, p, count);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file counts as failure too; otherwise a read of 0 bytes would loop forever.
        if (n <= 0) {
            close(fd);
            return false;
        }
        p += n;
        count -= (size_t)n;
    }
    close(fd);
    return true;
}

uint32_t TestWord()
{
    // One lock covers both draws, so the halves of a word are neighbours in the sequence.
    std::lock_guard<std::mutex> guard(g_testLock);
    uint32_t low = (uint32_t)(65536.0 * drand48()) & 0xFFFF;
    uint32_t high = (uint32_t)(65536.0 * drand48()) & 0xFFFF;
    return low | (high << 16);
}
} // namespace

bool KvKeyRandomFill(void* bytes, size_t count)
{
    unsigned char* p = static_cast<unsigned char*>(bytes);
    if (g_testMode.load()) {
        while (count > 0) {
            // Bytes go out low first, and a partly used word is dropped: 6 bytes consume two
            // words.
            uint32_t w = TestWord();
            for (int i = 0; i < 4 && count > 0; ++i, --count)
                *p++ = (unsigned char)(w >> (8 * i));
        }
        return true;
    }
    while (count > 0) {
        ssize_t n = getrandom(p, count, 0);
        if (n < 0) {
            // The device continues at p with the bytes still due.
            if (errno == EINTR)
                continue;
            // Kernels without the call still have the device.
            return errno == ENOSYS && FillFromUrandom(p, count);
        }
        p += n;
        count -= (size_t)n;
    }
    return true;
}

uint32_t KvKeyRandomWord(bool* ok)
{
    if (g_testMode.load()) {
        if (ok)
            *ok = true;
        return TestWord();
    }
    unsigned char b[4] = {0, 0, 0, 0};
    bool filled = KvKeyRandomFill(b, sizeof b);
    if (ok)
        *ok = filled;
    return (uint32_t)b[0] | ((uint32_t)b[1] << 8) | ((uint32_t)b[2] << 16) | ((uint32_t)b[3] << 24);
}

void KvKeyRandomReseed(uint32_t word)
{
    if (!g_testMode.load())
        return;
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    // Hundredths of a second, 0 to 99. Zero is replaced, here and for word, so the product cannot
    // vanish: word 5 at 370000 microseconds seeds with 5 * 37 = 185.
    long m = tv.tv_usec / 10000;
    if (m == 0)
        m = 1;
    if (word == 0)
        word = 2;
    std::lock_guard<std::mutex> guard(g_testLock);
    srand48((long)word * m);
}

void KvKeyRandomSetTestMode(bool on, long seed)
{
    std::lock_guard<std::mutex> guard(g_testLock);
    // Seeded before the flag is set, so a thread that sees test mode on draws from the new
    // sequence.
    if (on)
        srand48(seed);
    g_testMode.store(on);
}

bool KvKeyRandomIsTestMode() { return g_testMode.load(); }
