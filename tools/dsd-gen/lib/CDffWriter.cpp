/*
 * Builds everything ahead of the sound data in memory, then streams the sound data behind it.
 * Write checks the channels, has PropertyChunk describe them and passes both to WriteForm, which
 * calls back for the interleaved samples. All sizes are worked out before the first byte goes out,
 * so the stream needs no seeking, but a callback has to write exactly the number of bytes
 * announced.
 */
#include "tools/dsd-gen/lib/CDffWriter.h"

#include <cstdio>
#include <ostream>

namespace {

const uint32_t kVersion = 0x01050000;
const char* const kPlainName = "not compressed";
// Four bytes of id and eight of size, as PutChunk writes them.
const uint64_t kChunkHeader = 12;
// "FRM8", its size and the form type.
const uint64_t kFormHeader = 16;

} // namespace

std::string CDffWriter::ChannelId(int channels, int index)
{
    static const char* const kStereo[] = {"SLFT", "SRGT"};
    static const char* const kFive[] = {"MLFT", "MRGT", "C   ", "LS  ", "RS  "};
    static const char* const kSix[] = {"MLFT", "MRGT", "C   ", "LFE ", "LS  ", "RS  "};
    if (channels == 1 && index == 0)
        return "C   ";
    if (channels == 2 && index >= 0 && index < 2)
        return kStereo[index];
    if (channels == 5 && index >= 0 && index < 5)
        return kFive[index];
    if (channels == 6 && index >= 0 && index < 6)
        return kSix[index];
    // Also reached for an index outside the named layouts. The remainder keeps the number to three
    // digits and so the id to four characters; index 1000 gives "C000" again.
    char id[8];
    std::snprintf(id, sizeof(id), "C%03d", index % 1000);
    return id;
}

uint16_t CDffWriter::LoudspeakerSetup(int channels)
{
    switch (channels)
    {
    case 2: return 0;
    case 5: return 3;
    case 6: return 4;
    default: return 65535;
    }
}

void CDffWriter::PutChunk(DsdBytes& out, const char* id, const DsdBytes& body)
{
    PutId(out, id);
    PutBE(out, body.size(), 8);
    PutBytes(out, body);
    if (body.size() & 1)
        out.push_back(0);
}

DsdBytes CDffWriter::PropertyChunk(const char* compressionType, const std::string& compressionName) const
{
    const int channels = m_audio.ChannelCount();
    DsdBytes sound;
    PutId(sound, "SND ");

    DsdBytes rate;
    PutBE(rate, m_audio.sampleRate, 4);
    PutChunk(sound, "FS  ", rate);

    DsdBytes ids;
    PutBE(ids, uint16_t(channels), 2);
    for (int c = 0; c < channels; ++c)
        PutId(ids, ChannelId(channels, c).c_str());
    PutChunk(sound, "CHNL", ids);

    // The name is a counted text padded to an even length; the pad belongs
    // to the text and so to the chunk's size.
    DsdBytes compression;
    PutId(compression, compressionType);
    // The count is a single byte, so a name has to stay within 255 characters.
    compression.push_back(static_cast<uint8_t>(compressionName.size()));
    compression.insert(compression.end(), compressionName.begin(), compressionName.end());
    // The 1 stands for the count byte: the 14 characters of "not compressed" make 15 and get a
    // pad, while a name of 11 makes 12 and gets none.
    if ((compressionName.size() + 1) & 1)
        compression.push_back(0);
    PutChunk(sound, "CMPR", compression);

    DsdBytes start;
    PutBE(start, 0, 2);  // hours
    PutBE(start, 0, 1);  // minutes
    PutBE(start, 0, 1);  // seconds
    PutBE(start, 0, 4);  // samples
    PutChunk(sound, "ABSS", start);

    DsdBytes setup;
    PutBE(setup, LoudspeakerSetup(channels), 2);
    PutChunk(sound, "LSCO", setup);

    DsdBytes prop;
    PutChunk(prop, "PROP", sound);
    return prop;
}

bool CDffWriter::WriteForm(std::ostream& out, const DsdBytes& prop, const char* soundId, uint64_t soundSize,
                           const std::function<bool(std::ostream&)>& writeBody)
{
    DsdBytes version;
    PutBE(version, kVersion, 4);
    DsdBytes head;
    PutChunk(head, "FVER", version);
    PutBytes(head, prop);
    PutId(head, soundId);
    PutBE(head, soundSize, 8);

    // The form's size includes the pad although the sound chunk's own size does not: for 5 bytes
    // the chunk says 5 and the form counts 6.
    const uint64_t padded = soundSize + (soundSize & 1);
    DsdBytes form;
    PutId(form, "FRM8");
    // The 4 is the form type, which lies inside the form; the id "FRM8" and the size field itself
    // are not counted.
    PutBE(form, 4 + head.size() + padded, 8);
    PutId(form, "DSD ");
    PutBytes(form, head);
    out.write(reinterpret_cast<const char*>(form.data()), std::streamsize(form.size()));
    if (!out || !writeBody(out))
        return false;
    if (soundSize & 1)
        out.put(0);
    return bool(out);
}

bool CDffWriter::Write(std::ostream& out) const
{
    const int channels = m_audio.ChannelCount();
    const uint64_t bytes = m_audio.BytesPerChannel();
    if (channels == 0)
        return false;
    for (const std::vector<uint8_t>& c : m_audio.channels)
    {
        // Runs of different length make BytesPerChannel return 0, so a channel that holds data
        // fails here. Channels that are all empty pass and give a sound chunk of size 0.
        if (c.size() != bytes)
            return false;
    }
    const DsdBytes prop = PropertyChunk("DSD ", kPlainName);
    return WriteForm(out, prop, "DSD ", bytes * uint64_t(channels), [this, channels, bytes](std::ostream& to) {
        // Interleave a slice at a time so that large files need no second copy.
        const uint64_t slice = 65536;
        DsdBytes frames;
        for (uint64_t start = 0; start < bytes; start += slice)
        {
            // The last slice may be shorter; frames shrinks with it, so no stale bytes are
            // written.
            const uint64_t count = bytes - start < slice ? bytes - start : slice;
            frames.resize(size_t(count) * size_t(channels));
            for (uint64_t i = 0; i < count; ++i)
            {
                // In stereo, byte 3 of channel 1 lands at 3 * 2 + 1 = 7.
                for (int c = 0; c < channels; ++c)
                    frames[size_t(i) * size_t(channels) + size_t(c)] = m_audio.channels[c][start + i];
            }
            to.write(reinterpret_cast<const char*>(frames.data()), std::streamsize(frames.size()));
            if (!to)
                return false;
        }
        return true;
    });
}

bool CDffWriter::WriteFile(const std::string& path) const
{
    return WriteDsdFile(path, *this);
}

// Has to follow the layout of WriteForm. For stereo the property chunk takes 120 bytes, which
// gives 16 + 12 + 4 + 120 + 12 = 164.
uint64_t CDffWriter::DataOffset() const
{
    // FVER is 12 + 4 bytes.
    return kFormHeader + kChunkHeader + 4 + PropertyChunk("DSD ", kPlainName).size() + kChunkHeader;
}
