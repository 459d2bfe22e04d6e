// Parse throughput of the XML document on a generated 30 MB feed-like
// document, beside libxml2's xmlReadMemory and pugixml in the same run.
// Printed: MB/s of UTF-8 input for each, and the ratios to libxml2.
//
// The document parses a wide text, so two figures are given for it: the
// parse of a text already in memory, and decode-plus-parse from the UTF-8
// bytes (what loading a file costs).
#include <cstdio>

#if defined(KV_XML_BENCH)

#include "web/KvXMLDocument.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <pugixml.hpp>

#include <chrono>
#include <map>
#include <random>
#include <string>

namespace {

const std::string& Document()
{
    static std::string doc = [] {
        std::mt19937 rng(7);
        std::string d = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<catalog version=\"2\">\n";
        static const char* words[] = {"Nocturne", "Allegro", "in", "D", "minor", "\xC3\xA9t\xC3\xA9",
                                      "&amp;", "Live", "Remastered", "Op.", "Suite", "\xE2\x80\x93"};
        int id = 0;
        while (d.size() < 30u * 1024 * 1024)
        {
            d += "  <album id=\"" + std::to_string(++id) + "\" format=\"FLAC\" year=\"" +
                 std::to_string(1950 + (int)(rng() % 70)) + "\">\n";
            d += "    <title>";
            for (int w = 0; w < 4; ++w)
                d += std::string(words[rng() % 12]) + " ";
            d += "</title>\n    <!-- catalogue entry -->\n";
            int tracks = 4 + (int)(rng() % 8);
            for (int t = 0; t < tracks; ++t)
            {
                d += "    <track n=\"" + std::to_string(t + 1) + "\" length=\"" +
                     std::to_string(60 + (int)(rng() % 600)) + "\"><name>";
                for (int w = 0; w < 3; ++w)
                    d += std::string(words[rng() % 12]) + " ";
                d += "</name><url><![CDATA[https://example.invalid/t?id=" + std::to_string(id) +
                     "&n=" + std::to_string(t) + "]]></url><empty/></track>\n";
            }
            d += "  </album>\n";
        }
        d += "</catalog>\n";
        return d;
    }();
    return doc;
}

const KvString& WideDocument()
{
    static KvString text = [] {
        KvString t;
        t.SetFromBytes(Document().data(), (int64_t)Document().size(), 2);
        return t;
    }();
    return text;
}

std::map<std::string, double> g_rates;   // MB/s by benchmark name

void Record(benchmark::State& state, const char* name, double seconds)
{
    double mb = (double)Document().size() / (1024.0 * 1024.0);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)Document().size());
    if (seconds > 0)
        g_rates[name] = mb * (double)state.iterations() / seconds;
}

void BM_KvXMLParseText(benchmark::State& state)
{
    const KvString& text = WideDocument();
    double seconds = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        KvXMLDocument doc;
        bool ok = doc.SetDocument(text);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!ok)
            state.SkipWithError("not well-formed");
        benchmark::DoNotOptimize(doc.GetRootElement());
    }
    Record(state, "KvXMLDocument (wide text)", seconds);
}

void BM_KvXMLDecodeAndParse(benchmark::State& state)
{
    const std::string& bytes = Document();
    double seconds = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        KvString text;
        text.SetFromBytes(bytes.data(), (int64_t)bytes.size(), 2);
        KvXMLDocument doc;
        bool ok = doc.SetDocument(text);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!ok)
            state.SkipWithError("not well-formed");
        benchmark::DoNotOptimize(doc.GetRootElement());
    }
    Record(state, "KvXMLDocument (UTF-8 decode + parse)", seconds);
}

void BM_Libxml2(benchmark::State& state)
{
    const std::string& bytes = Document();
    double seconds = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        xmlDocPtr doc = xmlReadMemory(bytes.data(), (int)bytes.size(), "bench.xml", nullptr,
                                      XML_PARSE_NONET | XML_PARSE_HUGE);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!doc)
            state.SkipWithError("libxml2 failed");
        xmlFreeDoc(doc);
    }
    Record(state, "libxml2 xmlReadMemory", seconds);
}

void BM_Pugixml(benchmark::State& state)
{
    const std::string& bytes = Document();
    double seconds = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        pugi::xml_document doc;
        pugi::xml_parse_result r = doc.load_buffer(bytes.data(), bytes.size());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!r)
            state.SkipWithError("pugixml failed");
    }
    Record(state, "pugixml load_buffer", seconds);
}

BENCHMARK(BM_KvXMLParseText)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_KvXMLDecodeAndParse)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Libxml2)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Pugixml)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv)
{
    xmlInitParser();
    Document();
    WideDocument();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printf("\ninput: %.1f MB of UTF-8\n", (double)Document().size() / (1024.0 * 1024.0));
    double base = g_rates.count("libxml2 xmlReadMemory") ? g_rates["libxml2 xmlReadMemory"] : 0;
    for (const auto& r : g_rates)
    {
        if (base > 0)
            printf("%-40s %8.1f MB/s  %5.2fx libxml2\n", r.first.c_str(), r.second, r.second / base);
        else
            printf("%-40s %8.1f MB/s\n", r.first.c_str(), r.second);
    }
    xmlCleanupParser();
    return 0;
}

#else

// Built without kvweb, libxml2 and pugixml (see bench/CMakeLists.txt).
int main()
{
    printf("xml_bench: built without kvweb, libxml2 and pugixml; nothing to measure\n");
    return 0;
}

#endif
