// Throughput of the own MD5, SHA-1 and CRC-64 against OpenSSL on the same buffer.
#include "core/KvHash.h"

#include <benchmark/benchmark.h>

#ifdef KV_HAVE_OPENSSL
#include <openssl/evp.h>
#endif

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

const std::vector<KvByte>& Data(size_t n)
{
    static std::map<size_t, std::vector<KvByte>> cache;
    std::vector<KvByte>& v = cache[n];
    if (v.size() != n) {
        v.resize(n);
        uint32_t x = 12345;
        for (size_t i = 0; i < n; ++i) {
            x = x * 1664525u + 1013904223u;
            v[i] = (KvByte)(x >> 24);
        }
    }
    return v;
}

void BM_KvMd5(benchmark::State& state)
{
    const std::vector<KvByte>& v = Data((size_t)state.range(0));
    KvByte d[16];
    for (auto _ : state) {
        KvMd5Digest(v.data(), (int64_t)v.size(), d);
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)v.size());
}

void BM_KvSha1(benchmark::State& state)
{
    const std::vector<KvByte>& v = Data((size_t)state.range(0));
    KvByte d[20];
    for (auto _ : state) {
        KvSha1Digest(v.data(), (int64_t)v.size(), d);
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)v.size());
}

void BM_KvCrc64(benchmark::State& state)
{
    const std::vector<KvByte>& v = Data((size_t)state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(KvCRC64(v.data(), (int64_t)v.size()));
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)v.size());
}

#ifdef KV_HAVE_OPENSSL
void OpenSslDigest(benchmark::State& state, const EVP_MD* md)
{
    const std::vector<KvByte>& v = Data((size_t)state.range(0));
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    for (auto _ : state) {
        EVP_Digest(v.data(), v.size(), d, &len, md, nullptr);
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)v.size());
}
void BM_OpenSslMd5(benchmark::State& state) { OpenSslDigest(state, EVP_md5()); }
void BM_OpenSslSha1(benchmark::State& state) { OpenSslDigest(state, EVP_sha1()); }
#endif

} // namespace

BENCHMARK(BM_KvMd5)->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_KvSha1)->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_KvCrc64)->Arg(4096)->Arg(1 << 20);
#ifdef KV_HAVE_OPENSSL
BENCHMARK(BM_OpenSslMd5)->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_OpenSslSha1)->Arg(64)->Arg(4096)->Arg(1 << 20);
#endif

namespace {

// Keeps the bytes-per-second of every run so the ratios can be printed.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> rates;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            auto it = r.counters.find("bytes_per_second");
            if (it != r.counters.end())
                rates[r.benchmark_name()] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const char* algo : {"Md5", "Sha1"}) {
        for (const char* size : {"64", "4096", "1048576"}) {
            std::string own = std::string("BM_Kv") + algo + "/" + size;
            std::string ref = std::string("BM_OpenSsl") + algo + "/" + size;
            auto a = reporter.rates.find(own), b = reporter.rates.find(ref);
            if (a != reporter.rates.end() && b != reporter.rates.end() && b->second > 0)
                printf("%-5s %8s bytes: own/OpenSSL throughput = %.2f\n", algo, size, a->second / b->second);
        }
    }
    return 0;
}
