// The Super Audio CD image reader over the fuzzer's bytes as an image served
// from memory. The first byte picks the sector size (bit 0 set: raw 2064-byte
// sectors), the track (bits 1 to 3, modulo the track count) and the size of
// the reads (bits 4 and 5); the rest is the image from sector 510 on (for
// raw sectors from the start of sector 510's raw bytes), sectors 0 to 509
// read as zeros. An image that opens has its track selected and read in
// pieces, seeked and read again. No read may deliver more than it was asked
// for or a track range that runs backwards.
#include "FuzzReader.h"
#include "FuzzSupport.h"

#include "plugins/dsd/CSacdIso.h"

namespace {

using fuzzing::Check;

const int64_t kPieces[] = {1, 13, 4096, 65536};
const int kMaxReads = 16;

void ReadSome(CSacdIso& image, IKvReader& reader, int64_t piece)
{
    KvBuffer out;
    for (int i = 0; i < kMaxReads; ++i)
    {
        const bool read = image.Read(&reader, piece, out);
        Check(out.GetLength() <= piece);
        Check(read == (out.GetLength() > 0));
        if (!read)
            break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzing::StartInThrowAwayHome("kvsacd-fuzz-", false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t shape = data[0];
    const int64_t sectorSize = (shape & 1) ? KvSacdRawSectorSize : KvSacdSectorData;
    fuzzing::CFuzzReader reader(data + 1, size - 1);
    reader.SetLeadingZeros(CSacdIso::MasterTocSector * sectorSize);
    CSacdIso image;
    if (!image.Open(&reader))
        return 0;
    Check(image.GetTrackCount() > 0);
    for (int i = 0; i < image.GetTrackCount(); ++i)
    {
        const CSacdIso::CTrack& track = image.GetTrack(i);
        Check(track.channels >= 0 && track.channels <= CSacdIso::MaxChannels);
        Check(track.name.GetLength() >= 0);
    }
    Check(!image.SelectTrack(&reader, image.GetTrackCount()));
    Check(image.SelectTrack(&reader, ((shape >> 1) & 7) % image.GetTrackCount()));
    Check(image.GetStartSector() <= image.GetEndSector());
    image.StartDecoder(&reader);
    const int64_t piece = kPieces[(shape >> 4) & 3];
    ReadSome(image, reader, piece);
    image.SeekTime(&reader, double(shape) * 3.5);
    ReadSome(image, reader, piece);
    image.SeekTime(&reader, -1.0);
    ReadSome(image, reader, 1);
    return 0;
}
