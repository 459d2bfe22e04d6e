// mp4dump: prints the box tree of an MP4 file, one top-level box at a time
// (read, print, free), through the boxes' own dump.
#include "core/KvString.h"
#include "mp4/CAtom.h"
#include "mp4/CGeneralReader.h"
#include "mp4/MP4Exception.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: mp4dump [--verbose] [--install DIR] FILE\n"
                         "  --verbose  also prints the version and flags of full boxes\n"
                         "  --install  the folder holding libKvReader.so\n");
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    int detail = 0;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i)
    {
        if (!std::strcmp(argv[i], "--verbose"))
            detail = 1;
        else if (!std::strcmp(argv[i], "--install") && i + 1 < argc)
            setenv("QUORVANE_INSTALL_DIR", argv[++i], 1);
        else if (!path && argv[i][0] != '-')
            path = argv[i];
        else
            return Usage();
    }
    if (!path)
        return Usage();
    CGeneralReader stream;
    if (!stream.Open(KvString::FromUTF8(path), false))
    {
        std::fprintf(stderr, "mp4dump: cannot open %s\n", path);
        return 1;
    }
    try
    {
        while (CAtom* read = CAtom::Read(stream, nullptr, UINT64_MAX))
        {
            std::unique_ptr<CAtom> atom(read);
            atom->Print(detail, 0, stdout);
        }
    }
    catch (Exception* e)
    {
        std::unique_ptr<Exception> owned(e);
        std::fflush(stdout);
        std::fprintf(stderr, "mp4dump: %s\n", KvUTF8Text(e->GetMessage()).GetText());
        return 2;
    }
    return 0;
}
