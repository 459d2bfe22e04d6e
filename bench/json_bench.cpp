// The JSON reader on a generated 20 MB reply against nlohmann-json and
// RapidJSON, alternating round by round. Every side starts from the UTF-8
// bytes and ends with its tree freed: ours decodes into the wide text,
// parses and deletes the tree; the peers parse and free their documents.
// Prints the peer's time / ours (> 1 faster; KvBenchRounds.h).
#include "bench/KvBenchRounds.h"
#include "core/KvString.h"
#include "core/KvStringGlobals.h"
#include "web/CParseJSON.h"

#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>
#include <string>

#if defined(KV_JSON_BENCH)
#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#endif

namespace
{

const size_t kTargetBytes = 20u << 20;

std::string MakeReply()
{
    std::string out = "{\"status\":\"ok\",\"results\":[";
    char item[512];
    for (int i = 0; out.size() < kTargetBytes; ++i)
    {
        std::snprintf(item, sizeof(item),
                      "%s{\"id\":%d,\"title\":\"Track %d \\\"live\\\"\",\"artist\":{\"name\":\"Artist %d\","
                      "\"country\":null},\"duration\":%d.%02d,\"explicit\":%s,\"tags\":[\"rock\",\"pop\","
                      "%d],\"note\":\"caf\xc3\xa9 \\u00e9\\n\"}",
                      i ? "," : "", i, i, i % 977, 120 + i % 300, i % 100, (i & 1) ? "true" : "false", i);
        out += item;
    }
    out += "],\"count\":1}";
    return out;
}

} // namespace

int main()
{
    setlocale(LC_ALL, "C.UTF-8");
    KvStringGlobals::GetInstance()->BuildCharacterTable(false);
    const std::string reply = MakeReply();
    printf("reply: %.1f MB of UTF-8\n", (double)reply.size() / (1024.0 * 1024.0));

    KvBenchSide ours{"CParseJSON", [&reply] {
                         KvString text;
                         text.SetUTF8(reply.data(), (int)reply.size());
                         CParseJSON json;
                         json.Parse(text);
                         benchmark::DoNotOptimize(json.GetRoot());
                     }};
#if defined(KV_JSON_BENCH)
    KvBenchSide nlohmann{"nlohmann-json", [&reply] {
                             nlohmann::json document = nlohmann::json::parse(reply);
                             benchmark::DoNotOptimize(document.size());
                         }};
    KvBenchSide rapid{"RapidJSON", [&reply] {
                          rapidjson::Document document;
                          document.Parse(reply.data(), reply.size());
                          benchmark::DoNotOptimize(document.HasParseError());
                      }};
    KvBenchRun("decode + parse + free, against nlohmann-json", ours, nlohmann, 7, 1);
    KvBenchRun("decode + parse + free, against RapidJSON", ours, rapid, 7, 1);
#else
    printf("json_bench: built without nlohmann-json and RapidJSON; no peer to compare with\n");
    (void)ours;
#endif
    return 0;
}
