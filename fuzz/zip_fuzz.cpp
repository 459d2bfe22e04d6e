// Feeds arbitrary bytes to the zip reader as an archive file, reads every
// entry's information and extracts with paths into a sandbox whose
// destination holds a link to an outside folder. Nothing may appear outside
// the destination. Then the test pass: an archive that passes it must
// extract whole into a fresh folder, again writing nothing outside it.
#include "web/KvZip.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Sandbox
{
    std::string root, archive, dest, outside, fresh;
    Sandbox()
    {
        char tmpl[] = "/tmp/kvzipfuzzXXXXXX";
        if (!mkdtemp(tmpl))
            abort();
        root = tmpl;
        archive = root + "/in.zip";
        dest = root + "/dest";
        outside = root + "/outside";
        fresh = root + "/fresh";
        fs::create_directories(outside);
    }
    ~Sandbox() { fs::remove_all(root); }
};

KvString Wide(const std::string& s)
{
    KvString w;
    w.SetUTF8(s.c_str(), int(s.size()));
    return w;
}

// Lower than the default limits, so that no input inflates for long.
const uint64_t TotalLimit = 16 << 20;

// Only the archive, the destination, the (empty) outside folder and, once
// made, the fresh folder.
void CheckNothingOutside(const Sandbox& box, int expected)
{
    int entries = 0;
    for (const auto& e : fs::directory_iterator(box.root))
    {
        (void)e;
        ++entries;
    }
    if (entries != expected || !fs::is_empty(box.outside))
        __builtin_trap();
}

// Every name under folder, links not followed.
size_t CountTree(const std::string& folder)
{
    size_t count = 0;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
        ++count;
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Sandbox box;
    if (size > (1 << 20))
        return 0;
    fs::remove_all(box.dest);
    fs::create_directories(box.dest);
    fs::create_directory_symlink(box.outside, box.dest + "/link");
    int fd = open(box.archive.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size))
        abort();
    close(fd);

    CUnzipper unzipper;
    if (unzipper.Open(Wide(box.archive)))
    {
        int count = unzipper.GetEntryCount();
        if (count < 0)
            __builtin_trap();
        int walked = 0;
        if (unzipper.GoToFirstFile())
        {
            do
            {
                KvZipEntryInfo info;
                if (unzipper.GetCurrentFileInfo(info) && info.name[sizeof info.name - 1] != 0)
                    __builtin_trap();
                unzipper.ExtractCurrentFile(Wide(box.dest), (walked & 1) == 0);
            } while (++walked < 64 && unzipper.GoToNextFile());
        }
        unzipper.Close();
    }

    CheckNothingOutside(box, 3);

    // The pass in the mode the size picks; what passes must extract whole.
    const bool keepPaths = (size & 1) == 0;
    CUnzipper tester;
    tester.SetLimits(TotalLimit, 0);
    const bool passed = tester.Open(Wide(box.archive)) && tester.TestAll(keepPaths);
    tester.Close();
    if (passed)
    {
        fs::remove_all(box.fresh);
        const size_t inDest = CountTree(box.dest);
        CUnzipper extractor;
        extractor.SetLimits(TotalLimit, 0);
        if (!extractor.Open(Wide(box.archive)) || !extractor.ExtractAll(Wide(box.fresh), keepPaths))
            __builtin_trap();
        extractor.Close();
        CheckNothingOutside(box, 4);
        if (CountTree(box.dest) != inDest)
            __builtin_trap();
        fs::remove_all(box.fresh);
    }
    return 0;
}
