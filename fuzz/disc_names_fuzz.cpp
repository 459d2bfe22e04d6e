// Feeds newline-separated file names, as a playlist could hold them, to the
// disc-structure tests over a small tree of DVD and Blu-ray copies: plain
// paths, XMLFN texts with "FileType" and "MediaAggregate" properties, and
// aggregate names. A line that starts with neither '/' nor '<' lies under the
// tree; "@" in a line stands for the tree's folder. Traps when a cleaned list
// grows, when it holds a name that is neither one of the inputs nor a title
// or index file of the tree, when a resolved name is no such file, or when
// anything but the one repairable "VIDEO_TS.IFO" appears in the tree.
#include "core/KvStringArray.h"
#include "online/CMediaAggregate.h"
#include "system/KvFilename.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char* const kTree[] = {
    "dvd/VIDEO_TS/VIDEO_TS.IFO", "dvd/VIDEO_TS/VIDEO_TS.VOB", "dvd/VIDEO_TS/VIDEO_TS.BUP",
    "dvd/VIDEO_TS/VTS_01_0.IFO", "dvd/VIDEO_TS/VTS_01_1.VOB", "dvd/VIDEO_TS/VTS_01_0.BUP",
    "dvd/disc.inf",              "lower/video_ts/video_ts.ifo", "lower/video_ts/vts_01_1.vob",
    "backup/VIDEO_TS/VIDEO_TS.BUP", "backup/VIDEO_TS/VTS_01_1.VOB", "bluray/BDMV/index.bdmv",
    "bluray/BDMV/STREAM/00000.m2ts", "bluray/BDMV/STREAM/00001.mts", "bluray/CERTIFICATE/id.bdmv",
    "bluray3d/BDMV/index.bdmv",  "bluray3d/BDMV/STREAM/SSIF/00000.ssif", "shortindex/BDMV/index.bdm",
    "shortindex/BDMV/STREAM/00000.m2ts", "loose/movie.vob", "loose/MOVIE.VOB", "loose/lone.ifo",
};
const char kRepaired[] = "backup/VIDEO_TS/VIDEO_TS.IFO";

std::string RealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

struct Tree
{
    std::string root;
    std::set<std::string> titles; // real paths of the title and index files
    std::set<std::string> files;  // every file and folder, relative

    Tree()
    {
        char tmpl[] = "/tmp/kvdiscfuzzXXXXXX";
        if (!mkdtemp(tmpl))
            abort();
        root = RealPath(tmpl);
        // "~/" names lead into the tree, never into a real home.
        setenv("HOME", root.c_str(), 1);
        for (const char* name : kTree)
        {
            const fs::path path = fs::path(root) / name;
            fs::create_directories(path.parent_path());
            if (FILE* f = fopen(path.c_str(), "w"))
                fclose(f);
            else
                abort();
        }
        for (const char* name : {"dvd/VIDEO_TS/VIDEO_TS.IFO", "lower/video_ts/video_ts.ifo", kRepaired,
                                 "bluray/BDMV/index.bdmv", "bluray3d/BDMV/index.bdmv"})
            titles.insert(root + "/" + name);
        files = List();
    }
    ~Tree() { fs::remove_all(root); }

    std::set<std::string> List() const
    {
        std::set<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(root))
            names.insert(e.path().string().substr(root.size() + 1));
        return names;
    }

    bool IsTitle(const KvString& path) const
    {
        const std::string real = RealPath(Utf8(path));
        return !real.empty() && titles.count(real) != 0;
    }

    static std::string Utf8(const KvString& text)
    {
        KvUTF8Text utf8(text);
        return std::string(utf8.GetText(), size_t(utf8.GetLength()));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Tree tree;
    if (size > 8192)
        return 0;
    // The repair of the backup-only copy is made anew by every input.
    ::unlink((tree.root + "/" + kRepaired).c_str());

    std::vector<KvString> names;
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= text.size() && names.size() < 48)
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        for (size_t at = line.find('@'); at != std::string::npos; at = line.find('@', at + tree.root.size()))
            line.replace(at, 1, tree.root);
        if (line.empty() || (line[0] != '/' && line[0] != '<'))
            line = tree.root + "/" + line;
        KvString name;
        name.SetUTF8(line.c_str(), int(line.size()));
        names.push_back(name);
    }

    for (const KvString& entry : names)
    {
        const KvFilename name(entry);
        CMediaAggregate::IsDVDFile(name, true);
        CMediaAggregate::IsDVDFile(name, false);
        CMediaAggregate::GetAggregateType(name);
        KvFilename resolved(name);
        if (CMediaAggregate::ResolveAggregateFilename(resolved, 0) &&
            (!tree.IsTitle(resolved.GetPath()) || resolved.GetPropertyInt(L"MediaAggregate", 0) == 0))
            __builtin_trap();
    }

    for (bool keep : {false, true})
    {
        KvStringArray list;
        for (const KvString& entry : names)
            list.Add(entry);
        CMediaAggregate::CleanStringArray(list, keep);
        if (list.GetCount() > int(names.size()))
            __builtin_trap();
        for (int i = 0; i < list.GetCount(); ++i)
        {
            bool known = tree.IsTitle(list[i]);
            for (size_t n = 0; n < names.size() && !known; ++n)
                known = names[n] == list[i];
            if (!known)
                __builtin_trap();
        }
    }

    std::set<std::string> now = tree.List();
    now.erase(kRepaired);
    if (now != tree.files)
        __builtin_trap();
    return 0;
}
