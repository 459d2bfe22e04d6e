// Loading an XML document from its UTF-8 bytes, beside libxml2's
// xmlReadMemory, on two generated documents of about 30 MB: a feed of small
// elements with attributes, and one of long text nodes. Both sides count
// the whole job: the bytes taken in and checked, the parse, and the
// document's free (KvXMLDocument and its text; xmlFreeDoc). Ours and
// libxml2 alternate round by round; pugixml and the parse of a text given
// as wide text are printed as further figures. Last, whole processes on
// files of long text (30 MB and 120 MB), run first: kvxml-check against
// "xmllint --noout --huge", their times and their peak resident memory.
// Prints the peer's time / ours (> 1 faster; KvBenchRounds.h).
#include <cstdio>

#if defined(KV_XML_BENCH)

#include "bench/KvBenchRounds.h"
#include "core/KvBuffer.h"
#include "web/KvXMLDocument.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <pugixml.hpp>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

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
// some accented letters and an entity now and then. Handed to put a note at a
// time, so that a file of it can be written without holding it.
template <class Put>
void LongTextPieces(size_t targetBytes, Put put)
{
    std::mt19937 rng(11);
    static const char* words[] = {"the", "recording", "was", "made", "in", "caf\xC3\xA9", "of",
                                  "Z\xC3\xBCrich", "during", "winter", "&amp;", "strings", "and",
                                  "piano", "\xE2\x80\x94", "a", "second", "take", "followed"};
    std::string d = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<notes>\n";
    size_t total = 0;
    int id = 0;
    while (total + d.size() < targetBytes)
    {
        d += "  <note id=\"" + std::to_string(++id) + "\">";
        const size_t length = 2048 + rng() % 14336;
        for (size_t start = d.size(); d.size() - start < length;)
        {
            d += words[rng() % 19];
            d += (rng() % 12 == 0) ? ".\n" : " ";
        }
        d += "</note>\n";
        total += d.size();
        put(d);
        d.clear();
    }
    d += "</notes>\n";
    put(d);
}

std::string LongText(size_t targetBytes = kTargetBytes)
{
    std::string text;
    LongTextPieces(targetBytes, [&text](const std::string& piece) { text += piece; });
    return text;
}

void Compare(const char* label, const std::string& bytes)
{
    printf("\n== %s: %.1f MB of UTF-8\n", label, (double)bytes.size() / (1024.0 * 1024.0));
    KvBenchSide ours{"KvXMLDocument", [&bytes] {
                         KvBuffer copy;
                         copy.SetData(bytes.data(), (int64_t)bytes.size());
                         KvXMLDocument doc;
                         if (!doc.SetDocumentBytes(copy))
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
    KvBenchSide parseOnly{"KvXMLDocument (from wide text)", [&decoded] {
                              KvXMLDocument doc;
                              doc.SetDocument(decoded);
                              benchmark::DoNotOptimize(doc.GetRootElement());
                          }};
    KvBenchRun("bytes in + parse + free", ours, libxml2, 7, 1);
    KvBenchRun("further figure", ours, pugixml, 5, 1);
    KvBenchRun("further figure", parseOnly, libxml2, 5, 1);
}


// One run of a program on a file: its wall time and its peak resident set.
struct ProcessRun
{
    double seconds = -1;
    long peakKb = 0;
};

ProcessRun RunProcess(const std::vector<std::string>& argv)
{
    ProcessRun run;
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
    {
        posix_spawn_file_actions_destroy(&actions);
        return run;
    }
    int status = 0;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0)
    {
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.peakKb = usage.ru_maxrss;
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// kvxml-check and xmllint in turns on one file of long text.
void CompareProcesses(const char* folder, size_t megabytes)
{
    const std::string path = std::string(folder) + "/long" + std::to_string(megabytes) + ".xml";
    // Written a note at a time: a child's peak counts this process's own
    // peak from before the child's exec, which must stay small.
    FILE* f = fopen(path.c_str(), "wb");
    bool written = f != nullptr;
    if (f)
    {
        LongTextPieces(megabytes << 20, [f, &written](const std::string& piece) {
            written = written && fwrite(piece.data(), 1, piece.size(), f) == piece.size();
        });
        written = fclose(f) == 0 && written;
    }
    if (!written)
    {
        fprintf(stderr, "xml_bench: cannot write %s\n", path.c_str());
        return;
    }
    const std::vector<std::string> ours = {KV_XML_CHECK, path};
    const std::vector<std::string> peer = {"xmllint", "--noout", "--huge", path};
    std::vector<double> a, b;
    long peakA = 0, peakB = 0;
    const int rounds = 5;
    for (int r = 0; r < rounds; ++r)
    {
        for (int k = 0; k < 2; ++k)
        {
            const bool mine = (k + r) % 2 == 0;
            const ProcessRun run = RunProcess(mine ? ours : peer);
            if (run.seconds < 0)
            {
                printf("  %s failed on %s\n", mine ? "kvxml-check" : "xmllint", path.c_str());
                unlink(path.c_str());
                return;
            }
            (mine ? a : b).push_back(run.seconds);
            long& peak = mine ? peakA : peakB;
            peak = run.peakKb > peak ? run.peakKb : peak;
        }
    }
    unlink(path.c_str());
    const KvBenchFigures x = KvBenchSummary(a);
    const KvBenchFigures y = KvBenchSummary(b);
    const double inputMb = (double)(megabytes << 20) / (1024.0 * 1024.0);
    printf("== whole process, %zu MB of long text (%d rounds)\n", megabytes, rounds);
    printf("  %-28s min %12s  median %12s  peak %6.0f MB (%.2f bytes per input byte)\n", "kvxml-check",
           KvBenchTime(x.min).c_str(), KvBenchTime(x.median).c_str(), (double)peakA / 1024.0,
           (double)peakA / 1024.0 / inputMb);
    printf("  %-28s min %12s  median %12s  peak %6.0f MB (%.2f bytes per input byte)\n", "xmllint --noout --huge",
           KvBenchTime(y.min).c_str(), KvBenchTime(y.median).c_str(), (double)peakB / 1024.0,
           (double)peakB / 1024.0 / inputMb);
    printf("  speed ratio kvxml-check / xmllint: %.2fx (min)  %.2fx (median)\n", y.min / x.min, y.median / x.median);
    fflush(stdout);
}

}  // namespace

int main()
{
    // First, while this process is small (see CompareProcesses).
    char folder[] = "/tmp/kvxml-bench-XXXXXX";
    if (!mkdtemp(folder))
    {
        fprintf(stderr, "xml_bench: no temporary folder\n");
        return 1;
    }
    CompareProcesses(folder, 30);
    CompareProcesses(folder, 120);
    rmdir(folder);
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
