// Feeds arbitrary bytes to the MP4 box reader through a reader in memory.
// The first byte picks the form: the bytes as a file, the body of one box
// under the parent that gives its code its meaning (metadata items too), or
// the bodies of the sample tables (or the item list) of a whole one-track
// movie; the fuzzer then need not find the codes itself. Every box read is
// then asked what it knows (sample tables verified and walked, with the
// walk in order checked against fresh lookups), sized, dumped, cloned and
// written. The same bytes then go through the file object: scan,
// validation with and without the overlap check, every stream question,
// the file information, a walk over the audio samples, every tag read,
// properties set, and the save's offset, size and layout passes with a
// write into a sink.
#include "fuzz/FuzzReader.h"
#include "mp4/CAtom.h"
#include "mp4/CChunkOffsetAtomBase.h"
#include "mp4/CCopyrightAtom.h"
#include "mp4/CESDescriptorAtom.h"
#include "mp4/CGeneralReader.h"
#include "mp4/CMDATAtom.h"
#include "mp4/CMOOVAtom.h"
#include "mp4/CMP4File.h"
#include "mp4/CItemKinds.h"
#include "mp4/CSOUNAtom.h"
#include "mp4/CSTBLAtom.h"
#include "mp4/CSTSCAtom.h"
#include "mp4/CSTSDAtom.h"
#include "mp4/CTagAtomBase.h"
#include "mp4/CVIDEAtom.h"
#include "mp4/CTRAKAtom.h"
#include "mp4/MP4Exception.h"
#include "settings/KvPropertyMap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using fuzzing::CFuzzReader;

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

// An item whose code the first byte picks among the item codes, with the
// rest as the body of its data box.
std::string ItemOfInput(const std::string& body)
{
    int count = 0;
    const CItemKind* kinds = KvGetItemKinds(count);
    if (body.empty() || count == 0)
        return Box("data", body);
    const uint32_t code = kinds[uint8_t(body[0]) % count].code;
    const char name[5] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code), 0};
    return Box(name, Box("data", body.substr(1)));
}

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
    case 28: return Box("ilst", body);
    case 29: return Box("ilst", Box("----", body));
    case 30: return Box("udta", Box("cprt", body));
    case 31: return Box("ilst", ItemOfInput(body));
    default: return Box("moov", body);
    }
}
const int kForms = 34;

// A table box whose entries are the bytes given, its count fitting them.
std::string Table(const char* code, const std::string& entries, size_t entryBytes)
{
    const size_t n = entries.size() / entryBytes;
    return Box(code, std::string(4, '\0') + BE32(uint32_t(n)) + entries.substr(0, n * entryBytes));
}

// A file of one track whose sample table holds slices of the input: a
// flags byte (co64 instead of stco, a video entry, an stsz with a default
// size, a second copy of the track, the rest as an item list), four lengths
// in 4-byte steps, then the slices; the rest of the input follows the
// tables, or is the body of the movie's item list.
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
    const bool tags = (flags & 16) != 0;
    const std::string stbl =
        Box("stbl", Box("stsd", kStsdHeader + entry) + Table("stts", parts[0], 8) + Table("stsc", parts[1], 12) +
                        stsz + Table((flags & 1) ? "co64" : "stco", parts[3], (flags & 1) ? 8 : 4) +
                        (tags ? std::string() : in.substr(at)));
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
    const std::string udta =
        tags ? Box("udta", Box("meta", zeros + Box("hdlr", zeros + zeros + "mdir" + std::string(14, '\0')) +
                                           Box("ilst", in.substr(at))))
             : std::string();
    return Box("ftyp", "M4A " + zeros) + Box("mdat", std::string(256, '\0')) +
           Box("moov", mvhd + trak + ((flags & 8) ? trak : std::string()) + udta);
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

// Every text of the item boxes of a tree.
void ReadTexts(CAtom* atom)
{
    KvString text;
    if (CTagAtomBase* item = dynamic_cast<CTagAtomBase*>(atom))
    {
        // The cover's text is a file it writes; the file object's cover
        // question below asks it once.
        if (item->GetCode() != KvItemCode::CoverArt)
            item->GetText(text);
    }
    else if (CCopyrightAtom* copyright = dynamic_cast<CCopyrightAtom*>(atom))
    {
        copyright->GetText(text);
    }
    if (CContainerAtom* box = dynamic_cast<CContainerAtom*>(atom))
    {
        box->GetMeanText(text);
        box->GetNameText(text);
        box->GetDataText(text);
        for (int i = 0; i < box->GetChildCount(); ++i)
            ReadTexts(box->GetChild(i));
    }
}

// The tags of the file object: every tag read, properties of every rule
// set, then the save's offset, size and layout passes and the write into a
// sink. Without a file name the object never saves to disk.
void AskTags(const std::string& input, bool removeFirst)
{
    CFuzzReader reader(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    CMP4File file(false);
    if (!file.Attach(&reader, L"", false))
        return;
    if (!file.ReadTopLevelAtoms() && file.GetTopLevelCount() == 0)
        return;
    file.Validate();
    for (int i = 0; i < file.GetTopLevelCount(); ++i)
        ReadTexts(file.GetTopLevelAtom(i));
    KvPropertyMap tags;
    file.GetTags(tags);
    KvString value;
    file.GetFreeformValue(L"iTunSMPB", value);
    if (file.GetCoverArtFile(value))
        unlink(KvUTF8Text(value).GetText());
    if (removeFirst)
        file.RemoveAllTags();
    static const wchar_t* const kProperties[][2] = {
        {L"Name", L"fuzz"},      {L"Genre", L"Jazz"},          {L"Genre", L"Chillout"},   {L"Track #", L"3/4"},
        {L"Disc #", L"2"},       {L"BPM", L"120"},             {L"Rating", L"4"},         {L"Date", L"44928.5"},
        {L"Copyright", L"(c)"},  {L"Season", L"2"},            {L"Replay Gain", L"-1,5"}, {L"Peak Level", L""},
        {L"Mood", L"calm"},      {L"Media Sub Type", L"Movie"}, {L"Media Sub Type", L"x"}, {L"Lyrics", L""},
        {L"Tool Name", L"kv"},   {L"UITS Payload", L"<u/>"},   {L"Album", L""},
    };
    for (const auto& property : kProperties)
        file.SetProperty(property[0], property[1]);
    file.GetTags(tags);
    if (!file.MakeOffsetsRelative() || !file.CalculateSizes() || !file.LayOutAtoms())
        return;
    uint64_t wrapped = 0;
    for (int i = 0; i < file.GetTopLevelCount(); ++i)
        wrapped += KvCountOverflowingChunkOffsets(file.GetTopLevelAtom(i));
    CFuzzReader sink(nullptr, 0, true);
    CGeneralReader out;
    if (out.AttachForWriting(&sink, false))
        file.WriteAtoms(out);
    out.Close(false);
    (void)wrapped;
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
    AskTags(input, (data[0] & 0x80) != 0);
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
    CFuzzReader sink(nullptr, 0, true);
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
