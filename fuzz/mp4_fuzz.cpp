// Feeds arbitrary bytes to the MP4 box reader through a reader in memory.
// The first byte picks the form: the bytes as a file, the body of one box
// under the parent that gives its code its meaning, or the bodies of the
// sample tables of a whole one-track movie; the fuzzer then need not find
// the codes itself. Every box read is then asked what it knows (sample
// tables verified and walked, with the walk in order checked against fresh
// lookups), sized, dumped, cloned and written. The same bytes then go
// through the file object: scan, validation with and without the overlap
// check, every stream question, the file information and a walk over the
// audio samples.
#include "mp4/CAtom.h"
#include "mp4/CChunkOffsetAtomBase.h"
#include "mp4/CESDescriptorAtom.h"
#include "mp4/CGeneralReader.h"
#include "mp4/CMDATAtom.h"
#include "mp4/CMOOVAtom.h"
#include "mp4/CMP4File.h"
#include "mp4/CSOUNAtom.h"
#include "mp4/CSTBLAtom.h"
#include "mp4/CSTSCAtom.h"
#include "mp4/CSTSDAtom.h"
#include "mp4/CVIDEAtom.h"
#include "mp4/CTRAKAtom.h"
#include "mp4/MP4Exception.h"
#include "settings/KvPropertyMap.h"
#include "system/IKvReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class CFuzzReader : public IKvReader
{
public:
    CFuzzReader(const uint8_t* data, size_t size) : m_data(data), m_size(int64_t(size)) {}
    int GetReaderKind() override { return 0; }
    bool OpenForWrite() override { return false; }
    bool Open() override { return true; }
    void Close() override {}
    int Read(void* buffer, int count) override
    {
        if (count <= 0 || m_position >= m_size)
            return 0;
        const int64_t n = std::min<int64_t>(count, m_size - m_position);
        std::memcpy(buffer, m_data + m_position, size_t(n));
        m_position += n;
        return int(n);
    }
    int Write(const void*, int count) override { return count; }
    int64_t GetSize() override { return m_size; }
    int64_t GetSizeOrZero() override { return m_size; }
    int64_t Tell() override { return m_position; }
    int64_t Seek(int64_t offset, int origin) override
    {
        const int64_t base = origin == 1 ? m_position : origin == 2 ? m_size : 0;
        if (offset > INT64_MAX - base || base + offset < 0)
            return -1;
        m_position = base + offset;
        return m_position;
    }
    bool SetEndOfFile() override { return false; }
    bool IsRemote() override { return false; }
    bool CanClose() override { return true; }
    bool IsOpen() override { return true; }
    wchar_t* GetProperty(const wchar_t*) override { return nullptr; }
    void SetTimeout(int) override {}
    void SetPostData(const void*, int) override {}
    void SetProperties(const wchar_t*) override {}
    void SetProperty(const wchar_t*, const wchar_t*) override {}
    bool KeepOpenOnCancel() override { return false; }

private:
    const uint8_t* m_data;
    int64_t m_size;
    int64_t m_position = 0;
};

// Writes go nowhere but are counted, so the write path runs in full.
class CNullSink : public CFuzzReader
{
public:
    CNullSink() : CFuzzReader(nullptr, 0) {}
    bool OpenForWrite() override { return true; }
};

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
    case 17: return Box("iods", body);
    case 18: return Box("mvhd", body);
    case 19: return Box("mdhd", body);
    case 20: return Box("hdlr", body);
    case 21: return Box("tkhd", body);
    case 22: return Box("elst", body);
    case 23: return Box("dinf", Box("dref", body));
    case 24: return Box("urn ", body);
    case 25: return Box("tref", Box("hint", body));
    case 26: return Box("minf", Box("smhd", body) + Box("vmhd", body) + Box("hmhd", body));
    case 27: return Box("trak", body);
    default: return Box("moov", body);
    }
}
const int kForms = 30;

// A table box whose entries are the bytes given, its count fitting them.
std::string Table(const char* code, const std::string& entries, size_t entryBytes)
{
    const size_t n = entries.size() / entryBytes;
    return Box(code, std::string(4, '\0') + BE32(uint32_t(n)) + entries.substr(0, n * entryBytes));
}

// A file of one track whose sample table holds slices of the input: a
// flags byte (co64 instead of stco, a video entry, an stsz with a default
// size, a second copy of the track), four lengths in 4-byte steps, then
// the slices; the rest of the input follows the tables.
std::string WholeMovie(const std::string& in)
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
    const std::string stbl =
        Box("stbl", Box("stsd", kStsdHeader + entry) + Table("stts", parts[0], 8) + Table("stsc", parts[1], 12) +
                        stsz + Table((flags & 1) ? "co64" : "stco", parts[3], (flags & 1) ? 8 : 4) + in.substr(at));
    const std::string zeros(4, '\0');
    // Version 0 headers: times, time scale 1000, duration 10000.
    const std::string times = zeros + zeros + BE32(1000) + BE32(10000);
    const std::string mvhd = Box("mvhd", zeros + times + BE32(0x10000) + std::string("\1\0", 2) + std::string(70, '\0') +
                                             BE32(2));
    const std::string tkhd = Box("tkhd", BE32(7) + zeros + zeros + BE32(1) + zeros + BE32(10000) + std::string(52, '\0') +
                                             zeros + zeros);
    const std::string mdhd = Box("mdhd", zeros + times + BE32(0x55C40000));
    const std::string hdlr = Box("hdlr", zeros + zeros + ((flags & 2) ? "vide" : "soun") + std::string(13, '\0'));
    const std::string trak = Box("trak", tkhd + Box("mdia", mdhd + hdlr + Box("minf", stbl)));
    return Box("ftyp", "M4A " + zeros) + Box("mdat", std::string(256, '\0')) +
           Box("moov", mvhd + trak + ((flags & 8) ? trak : std::string()));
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

// The file object over the bytes: every question after the scan and the
// validation, whatever they answered.
void AskFile(const std::string& input, bool overlapCheck, FILE* devNull)
{
    CFuzzReader reader(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    CMP4File file(overlapCheck);
    if (!file.Attach(&reader, L"/fuzz/input.m4v", false))
        return;
    if (!file.ReadTopLevelAtoms() && file.GetTopLevelCount() == 0)
        return;
    file.Validate();
    KvPropertyMap info;
    file.GetFileInfo(info);
    uint64_t start = 0, end = 0;
    file.GetMediaDataRange(start, end);
    (void)(file.GetDurationSeconds() + file.GetAudioBitrate() + file.GetVideoBitrate() + file.GetChannels() +
           file.GetBitsPerSample() + file.GetSampleRate() + file.GetCodecType() + file.GetAudioTrackCodecType(1));
    if (devNull)
        file.Print(1, 0, devNull);
    CMOOVAtom* movie = file.GetMovie();
    if (!movie)
        return;
    for (int t = movie->GetAudioTrackCount(); t-- > 0;)
    {
        movie->SelectAudioTrack(t);
        const uint32_t n = std::min<uint32_t>(movie->GetAudioSampleCount(), 4096);
        for (uint32_t i = 0; i < n; ++i)
        {
            uint64_t offset = 0;
            uint32_t size = 0, duration = 0;
            movie->GetAudioSampleInfo(i, offset, size, duration);
        }
        KvBuffer config;
        movie->GetDecoderConfig(config);
    }
    for (int t = 0; t < movie->GetTrackCount(); ++t)
    {
        CTRAKAtom* track = movie->GetTrack(t);
        (void)(track->GetDurationSeconds() + track->GetMovieDuration() + track->GetVideoWidth() +
               track->GetAverageBitrate() + track->GetMediaKind());
    }
    (void)(movie->GetFrameRate() + movie->GetVideoDurationSeconds() + movie->GetVideoWidth() +
           movie->GetVideoHeight() + movie->GetVideoCodecType() + movie->GetMaxBitrate());
    try
    {
        // The tracks' cursors are at 0 again after a validation without the check.
        if (!overlapCheck)
            movie->CheckOverlappingSamples();
        std::unique_ptr<CAtom> copy(movie->Clone(nullptr));
    }
    catch (Exception* e)
    {
        delete e;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int form = data[0] % kForms;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string input = form == 0 ? rest : form == kForms - 1 ? WholeMovie(rest) : OneBox(form, rest);
    static FILE* devNull = std::fopen("/dev/null", "w");
    AskFile(input, false, devNull);
    AskFile(input, true, nullptr);
    CFuzzReader reader(reinterpret_cast<const uint8_t*>(input.data()), input.size());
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
    CNullSink sink;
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
