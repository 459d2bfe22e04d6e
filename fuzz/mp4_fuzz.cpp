// Feeds arbitrary bytes to the MP4 box reader through a reader in memory:
// the top-level scan, then the size pass, the dump and the write of every
// box that was read.
#include "FuzzReader.h"

#include "mp4/CAtom.h"
#include "mp4/CGeneralReader.h"
#include "mp4/MP4Exception.h"

#include <cstdio>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::CFuzzReader reader(data, size);
    CGeneralReader stream;
    if (!stream.Attach(&reader, false))
        return 0;
    std::vector<std::unique_ptr<CAtom>> atoms;
    try
    {
        while (CAtom* atom = CAtom::Read(stream, nullptr, UINT64_MAX))
            atoms.emplace_back(atom);
    }
    catch (Exception* e)
    {
        delete e;
    }
    if (atoms.empty())
        return 0;
    static FILE* devNull = std::fopen("/dev/null", "w");
    // Writes go nowhere but are counted, so the write path runs in full.
    fuzzing::CFuzzReader sink(nullptr, 0, true);
    CGeneralReader out;
    out.AttachForWriting(&sink, false);
    for (std::unique_ptr<CAtom>& atom : atoms)
    {
        atom->RecomputeSize();
        if (devNull)
            atom->Print(1, 0, devNull);
        std::unique_ptr<CAtom> copy(atom->Clone(nullptr));
        try
        {
            // A media-data box copies from the input, which may be shorter
            // than it claims.
            copy->Write(out);
        }
        catch (Exception* e)
        {
            delete e;
        }
    }
    out.Close(false);
    return 0;
}
