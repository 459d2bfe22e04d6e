// Feeds arbitrary bytes to the MP4 box reader through a reader in memory.
// The first byte picks the form: the bytes as a file, the body of one box
// of the sample tables under the parent that gives its code its meaning, or
// the bodies of a whole sample table; the fuzzer then need not find the
// codes itself. Every box read is then asked what it knows (sample tables
// verified and walked, with the walk in order checked against fresh
// lookups), sized, dumped, cloned and written.
#include "FuzzReader.h"

#include "mp4/CAtom.h"
#include "mp4/CChunkOffsetAtomBase.h"
#include "mp4/CESDescriptorAtom.h"
#include "mp4/CGeneralReader.h"
#include "mp4/CMDATAtom.h"
#include "mp4/CSOUNAtom.h"
#include "mp4/CSTBLAtom.h"
#include "mp4/CSTSCAtom.h"
#include "mp4/CSTSDAtom.h"
#include "mp4/CVIDEAtom.h"
#include "mp4/MP4Exception.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string BE32(uint32_t v)
{
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}
std::string Box(const char* code, const std::string& body)
{
    return BE32(uint32_t(8 + body.size())) + code + body;
}
// The fixed fields of a sound entry: 2 channels, 16 bits, 44100 Hz.
const std::string kSoundFields = std::string(6, '\0') + std::string("\0\1", 2) + std::string(8, '\0') +
                                 std::string("\0\2\0\x10", 4) + std::string(4, '\0') + std::string("\xAC\x44\0\0", 4);
const std::string kStsdHeader = std::string(4, '\0') + BE32(1);

// The rest of the input as the body of one box, placed where its code means it.
std::string OneBox(int form, const std::string& body)
{
    switch (form)
    {
    case 1: return Box("stbl", body);
    case 2: return Box("stsd", body);
    case 3: return Box("stts", body);
    case 4: return Box("stsc", body);
    case 5: return Box("stsz", body);
    case 6: return Box("stss", body);
    case 7: return Box("stco", body);
    case 8: return Box("co64", body);
    case 9: return Box("stsd", kStsdHeader + Box("mp4a", body));
    case 10: return Box("stsd", kStsdHeader + Box("alac", body));
    case 11: return Box("stsd", kStsdHeader + Box("alac", kSoundFields + Box("alac", body)));
    case 12: return Box("stsd", kStsdHeader + Box("mp4a", kSoundFields + Box("esds", body)));
    case 13: return Box("sowt", body);
    case 14: return Box("avc1", body);
    case 15: return Box("rtp ", body);
    case 16: return Box("mp4s", body);
    default: return Box("iods", body);
    }
}
const int kForms = 18;

// A table box whose entries are the bytes given, its count fitting them.
std::string Table(const char* code, const std::string& entries, size_t entryBytes)
{
    const size_t n = entries.size() / entryBytes;
    return Box(code, std::string(4, '\0') + BE32(uint32_t(n)) + entries.substr(0, n * entryBytes));
}

// A media-data box, then a sample table whose tables hold slices of the
// input: a flags byte (co64 instead of stco, a video entry, an stsz with
// a default size), four lengths in 4-byte steps, then the slices.
std::string WholeTable(const std::string& in)
{
    if (in.size() < 5)
        return std::string();
    const unsigned flags = uint8_t(in[0]);
    size_t at = 5;
    std::string parts[4];
    for (int i = 0; i < 4; ++i)
    {
        const size_t n = std::min<size_t>(size_t(uint8_t(in[1 + i])) * 4, in.size() - at);
        parts[i] = in.substr(at, n);
        at += n;
    }
    const std::string entry = (flags & 2) ? Box("avc1", std::string(6, '\0') + std::string("\0\1", 2) +
                                                            std::string(70, '\0'))
                                          : Box("mp4a", kSoundFields);
    // A default size and a sample count from the slice's first 8 bytes, or
    // a size per sample.
    const size_t sizes = parts[2].size() / 4;
    const std::string stsz = (flags & 4) && parts[2].size() >= 8
                                 ? Box("stsz", std::string(4, '\0') + parts[2].substr(0, 8))
                                 : Box("stsz", std::string(8, '\0') + BE32(uint32_t(sizes)) +
                                                   parts[2].substr(0, sizes * 4));
    return Box("mdat", std::string(256, '\0')) +
           Box("stbl", Box("stsd", kStsdHeader + entry) + Table("stts", parts[0], 8) + Table("stsc", parts[1], 12) +
                           stsz + Table((flags & 1) ? "co64" : "stco", parts[3], (flags & 1) ? 8 : 4) +
                           in.substr(at));
}

// Verifies a sample table and walks it; the walk in order must answer what
// lookups from other places answer.
void WalkTable(CSTBLAtom& stbl, KvPointerArray<CMDATAtom>* mediaData)
{
    try
    {
        stbl.Verify(mediaData, 0);
    }
    catch (Exception* e)
    {
        delete e;
        return;
    }
    const uint32_t n = std::min<uint32_t>(stbl.GetSampleCount(), 4096);
    std::vector<uint64_t> forward(n);
    for (uint32_t i = 0; i < n; ++i)
    {
        uint64_t offset = 0;
        uint32_t size = 0, duration = 0;
        stbl.GetSampleInfo(i, offset, size, duration);
        forward[i] = offset;
    }
    for (uint32_t i = std::min<uint32_t>(n, 256); i-- > 0;)
    {
        if (stbl.GetSampleOffset(i) != forward[i])
            __builtin_trap();
    }
    KvBuffer config;
    stbl.GetDecoderConfig(config);
    (void)(stbl.GetChannels() + stbl.GetBitsPerSample() + stbl.GetSampleRate() + stbl.GetCodecType() +
           stbl.GetAverageBitrate() + stbl.GetMaxBitrate() + stbl.GetMediaDuration());
    if (CSTSCAtom* stsc = stbl.GetSTSC())
        (void)stsc->GetSamplesInChunks(std::min<uint32_t>(stbl.GetChunkCount(), 4096));
}

// Asks every box of the tree what it knows.
void Ask(CAtom* atom, KvPointerArray<CMDATAtom>& mediaData)
{
    KvBuffer config;
    if (CSTBLAtom* stbl = dynamic_cast<CSTBLAtom*>(atom))
    {
        WalkTable(*stbl, nullptr);
        WalkTable(*stbl, &mediaData);
    }
    else if (CSTSDAtom* stsd = dynamic_cast<CSTSDAtom*>(atom))
    {
        try
        {
            stsd->Verify(nullptr, 0);
        }
        catch (Exception* e)
        {
            delete e;
        }
        (void)(stsd->GetChannels() + stsd->GetSampleRate() + stsd->GetEntryCodecType() + stsd->GetVideoWidth());
        stsd->GetDecoderConfig(config);
    }
    else if (CSOUNAtom* sound = dynamic_cast<CSOUNAtom*>(atom))
    {
        (void)(sound->GetChannels() + sound->GetBitsPerSample() + sound->GetSampleRate() + sound->GetCodecType() +
               sound->GetAverageBitrate() + sound->GetMaxBitrate());
        sound->GetDecoderConfig(config);
    }
    else if (CVIDEAtom* video = dynamic_cast<CVIDEAtom*>(atom))
    {
        (void)video->GetCodecType();
    }
    else if (CESDescriptorAtom* descriptor = dynamic_cast<CESDescriptorAtom*>(atom))
    {
        descriptor->Parse();
        (void)(descriptor->GetObjectType() + descriptor->GetChannels() + descriptor->GetAverageBitrate());
        descriptor->GetDecoderConfig(config);
    }
    else if (CChunkOffsetAtomBase* offsets = dynamic_cast<CChunkOffsetAtomBase*>(atom))
    {
        offsets->Verify(&mediaData, 0);
        offsets->MakeOffsetsRelative();
        offsets->MakeOffsetsAbsolute();
        (void)offsets->GetOverflowCount();
    }
    if (CContainerAtom* box = dynamic_cast<CContainerAtom*>(atom))
    {
        for (int i = 0; i < box->GetChildCount(); ++i)
            Ask(box->GetChild(i), mediaData);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int form = data[0] % kForms;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string input = form == 0 ? rest : form == kForms - 1 ? WholeTable(rest) : OneBox(form, rest);
    fuzzing::CFuzzReader reader(reinterpret_cast<const uint8_t*>(input.data()), input.size());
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
    KvPointerArray<CMDATAtom> mediaData;
    for (std::unique_ptr<CAtom>& atom : atoms)
    {
        if (CMDATAtom* m = dynamic_cast<CMDATAtom*>(atom.get()))
            mediaData.Add(m);
    }
    for (std::unique_ptr<CAtom>& atom : atoms)
        Ask(atom.get(), mediaData);
    static FILE* devNull = std::fopen("/dev/null", "w");
    // Writes go nowhere but are counted, so the write path runs in full.
    fuzzing::CFuzzReader sink(nullptr, 0, true);
    CGeneralReader out;
    out.AttachForWriting(&sink, false);
    for (std::unique_ptr<CAtom>& atom : atoms)
    {
        atom->RecomputeSize();
        if (devNull)
            atom->Print(2, 0, devNull);
        try
        {
            // A sample table's copy verifies itself and may throw; a
            // media-data box copies from the input, which may be shorter
            // than it claims.
            std::unique_ptr<CAtom> copy(atom->Clone(nullptr));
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
