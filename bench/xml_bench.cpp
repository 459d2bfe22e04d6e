// Loading an XML document from its UTF-8 bytes, beside libxml2's
// xmlReadMemory, on two generated documents of about 30 MB: a feed of small
// elements with attributes, and one of long text nodes. Both sides count
// the whole job: our UTF-8 decode into the wide text plus the parse, and the
// document's free (KvXMLDocument and its text; xmlFreeDoc). Ours and
// libxml2 alternate round by round; pugixml and the parse of a text already
// decoded are printed as further figures.
// Prints the peer's time / ours (> 1 faster; KvBenchRounds.h).
#include <cstdio>

#if defined(KV_XML_BENCH)

#include "bench/KvBenchRounds.h"
#include "web/KvXMLDocument.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <pugixml.hpp>

#include <random>
#include <string>

namespace {

const size_t kTargetBytes = 30u * 1024 * 1024;

// Albums with tracks: short elements, a few attributes each, entities,
// comments and CDATA.
std::string SmallElements()
{
    std::mt19937 rng(7);
    std::string d = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<catalog version=\"2\">\n";
    static const char* words[] = {"Nocturne", "Allegro", "in", "D", "minor", "\xC3\xA9t\xC3\xA9",
                                  "&amp;", "Live", "Remastered", "Op.", "Suite", "\xE2\x80\x93"};
    int id = 0;
    while (d.size() < kTargetBytes)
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
}

// Liner notes: a few elements, each holding 2 to 16 KB of running text with
// some accented letters and an entity now and then.
std::string LongText()
{
    std::mt19937 rng(11);
    static const char* words[] = {"the", "recording", "was", "made", "in", "caf\xC3\xA9", "of",
                                  "Z\xC3\xBCrich", "during", "winter", "&amp;", "strings", "and",
                                  "piano", "\xE2\x80\x94", "a", "second", "take", "followed"};
    std::string d = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<notes>\n";
    int id = 0;
    while (d.size() < kTargetBytes)
    {
        d += "  <note id=\"" + std::to_string(++id) + "\">";
        const size_t length = 2048 + rng() % 14336;
        for (size_t start = d.size(); d.size() - start < length;)
        {
            d += words[rng() % 19];
            d += (rng() % 12 == 0) ? ".\n" : " ";
        }
        d += "</note>\n";
    }
    d += "</notes>\n";
    return d;
}

void Compare(const char* label, const std::string& bytes)
{
    printf("\n== %s: %.1f MB of UTF-8\n", label, (double)bytes.size() / (1024.0 * 1024.0));
    KvBenchSide ours{"KvXMLDocument", [&bytes] {
                         KvString text;
                         text.SetFromBytes(bytes.data(), (int64_t)bytes.size(), 2);
                         KvXMLDocument doc;
                         if (!doc.SetDocument(text))
                             fprintf(stderr, "not well-formed\n");
                         benchmark::DoNotOptimize(doc.GetRootElement());
                     }};
    KvBenchSide libxml2{"libxml2", [&bytes] {
                            xmlDocPtr doc = xmlReadMemory(bytes.data(), (int)bytes.size(), "bench.xml",
                                                          nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
                            if (!doc)
                                fprintf(stderr, "libxml2 failed\n");
                            benchmark::DoNotOptimize(doc);
                            xmlFreeDoc(doc);
                        }};
    KvBenchSide pugixml{"pugixml", [&bytes] {
                            pugi::xml_document doc;
                            if (!doc.load_buffer(bytes.data(), bytes.size()))
                                fprintf(stderr, "pugixml failed\n");
                        }};
    KvString decoded;
    decoded.SetFromBytes(bytes.data(), (int64_t)bytes.size(), 2);
    KvBenchSide parseOnly{"KvXMLDocument (parse only)", [&decoded] {
                              KvXMLDocument doc;
                              doc.SetDocument(decoded);
                              benchmark::DoNotOptimize(doc.GetRootElement());
                          }};
    KvBenchRun("decode + parse + free", ours, libxml2, 7, 1);
    KvBenchRun("further figure", ours, pugixml, 5, 1);
    KvBenchRun("further figure", parseOnly, libxml2, 5, 1);
}

}  // namespace

int main()
{
    xmlInitParser();
    Compare("small elements with attributes", SmallElements());
    Compare("long text nodes", LongText());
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
