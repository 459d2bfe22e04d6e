// Feeds arbitrary bytes to the zip reader as an archive file, reads every
// entry's information and extracts with paths into a sandbox whose
// destination holds a link to an outside folder. Nothing may appear outside
// the destination.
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
    std::string root, archive, dest, outside;
    Sandbox()
    {
        char tmpl[] = "/tmp/kvzipfuzzXXXXXX";
        if (!mkdtemp(tmpl))
            abort();
        root = tmpl;
        archive = root + "/in.zip";
        dest = root + "/dest";
        outside = root + "/outside";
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

    // Only the archive, the destination and the (empty) outside folder.
    int entries = 0;
    for (const auto& e : fs::directory_iterator(box.root))
    {
        (void)e;
        ++entries;
    }
    if (entries != 3 || !fs::is_empty(box.outside))
        __builtin_trap();
    return 0;
}
