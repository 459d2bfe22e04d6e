// The one-shot MD5 and SHA-1 digests against OpenSSL's EVP_Digest on the
// same buffers (64 bytes, 4 KiB, 1 MiB), alternating round by round; CRC-64
// throughput as a further figure.
// Prints the peer's time / ours (> 1 faster; KvBenchRounds.h).
#include "bench/KvBenchRounds.h"
#include "core/KvHash.h"

#include <benchmark/benchmark.h>

#ifdef KV_HAVE_OPENSSL
#include <openssl/evp.h>
#endif

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// The seed is fixed, so every run hashes the same bytes. Each byte is the top eight bits of the
// 32-bit state, because the low bits of such a generator repeat after short periods. The unsigned
// arithmetic wraps by definition.
std::vector<KvByte> Data(size_t n)
{
    std::vector<KvByte> v(n);
    uint32_t x = 12345;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        v[i] = (KvByte)(x >> 24);
    }
    return v;
}

} // namespace

int main()
{
    // The casts give the braced list a single element type, and the last one applies before the
    // shift.
    for (size_t size : {(size_t)64, (size_t)4096, (size_t)1 << 20}) {
        const std::vector<KvByte> v = Data(size);
        const double rounds = size >= 4096 ? 0.2 : 0.1;
        KvByte md5[16], sha1[20];
        // The lambdas below capture these buffers and v by reference, so a side must not run after
        // its loop iteration ends.
        KvBenchSide ownMd5{"KvMd5Digest", [&] {
                               KvMd5Digest(v.data(), (int64_t)v.size(), md5);
                               benchmark::DoNotOptimize(md5);
                           }};
        KvBenchSide ownSha1{"KvSha1Digest", [&] {
                                KvSha1Digest(v.data(), (int64_t)v.size(), sha1);
                                benchmark::DoNotOptimize(sha1);
                            }};
#ifdef KV_HAVE_OPENSSL
        // EVP_MAX_MD_SIZE holds any EVP digest, so both peers can share this buffer.
        unsigned char d[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        KvBenchSide sslMd5{"OpenSSL MD5", [&] {
                               EVP_Digest(v.data(), v.size(), d, &len, EVP_md5(), nullptr);
                               benchmark::DoNotOptimize(d);
                           }};
        KvBenchSide sslSha1{"OpenSSL SHA-1", [&] {
                                EVP_Digest(v.data(), v.size(), d, &len, EVP_sha1(), nullptr);
                                benchmark::DoNotOptimize(d);
                            }};
        char label[64];
        snprintf(label, sizeof(label), "MD5 of %zu bytes", size);
        KvBenchResult r = KvBenchRun(label, ownMd5, sslMd5, 7, 0, rounds);
        // The median is taken as seconds and MB as 10^6 bytes: 1048576 bytes in 0.002 s prints 524
        // MB/s.
        printf("  throughput: own %.0f MB/s, OpenSSL %.0f MB/s (medians)\n",
               (double)size / r.ours.median / 1e6, (double)size / r.peer.median / 1e6);
        snprintf(label, sizeof(label), "SHA-1 of %zu bytes", size);
        r = KvBenchRun(label, ownSha1, sslSha1, 7, 0, rounds);
        printf("  throughput: own %.0f MB/s, OpenSSL %.0f MB/s (medians)\n",
               (double)size / r.ours.median / 1e6, (double)size / r.peer.median / 1e6);
#else
        (void)rounds;
        printf("built without OpenSSL: no peer to compare with\n");
#endif
    }
    const std::vector<KvByte> big = Data((size_t)1 << 24);
    uint64_t crc = 0;
    const auto start = std::chrono::steady_clock::now();
    // Each pass takes the previous CRC as its start value, which makes the passes depend on one
    // another. Eight passes over 16 MiB cover about 134.2 MB, so 0.1 s prints 1342 MB/s.
    for (int i = 0; i < 8; ++i)
        crc = KvCRC64(big.data(), (int64_t)big.size(), crc);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(crc);
    printf("CRC-64: %.0f MB/s\n", 8.0 * (double)big.size() / seconds / 1e6);
    return 0;
}
