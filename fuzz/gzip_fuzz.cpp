// The loader's gzip decoding over the fuzzer's bytes as a downloaded file:
// into memory, and on disk into an exclusive temporary file that replaces
// the destination only when complete. Both run under the same output limit
// (smaller than the library's so that each run stays quick; the check is the
// same code) and must agree: a gzip file that decodes into memory decodes
// onto the disk with the same bytes, and a failed decoding leaves the old
// destination as it was and no temporary file behind. The input also goes
// through the text form (zlib-compressed 16-bit units): the first two bytes
// give the characters asked for, and a text compressed by the helper comes
// back unchanged.
#include "web/CZLib.h"
#include "web/CZLibHelper.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

const int64_t kLimit = int64_t(1) << 22;
const char kPrevious[] = "the destination before the decoding";

struct Sandbox
{
    std::string root, source, destination;
    Sandbox()
    {
        char folder[] = "/tmp/kvgzipfuzzXXXXXX";
        if (!mkdtemp(folder))
            std::abort();
        root = folder;
        source = root + "/download.gz";
        destination = root + "/track.flac";
    }
    ~Sandbox() { fs::remove_all(root); }
};

KvString Wide(const std::string& text)
{
    KvString wide;
    wide.SetUTF8(text.c_str(), int(text.size()));
    return wide;
}

void Write(const std::string& path, const void* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(size));
    if (!out)
        std::abort();
}

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Sandbox box;
    if (size < 2)
        return 0;
    const int characters = data[0] | (data[1] & 0x7F) << 8;
    const KvByte* file = data + 2;
    const size_t fileSize = size - 2;
    Write(box.source, file, fileSize);
    Write(box.destination, kPrevious, sizeof kPrevious - 1);

    CZLibHelper helper(new CZLib);
    KvBuffer decoded;
    const bool inMemory = helper.DecompressFileToBuffer(Wide(box.source), decoded, nullptr, kLimit);
    Check(decoded.GetLength() <= kLimit && (inMemory || decoded.GetLength() == 0));

    const bool onDisk = helper.DecompressFile(Wide(box.source), Wide(box.destination), nullptr, kLimit);
    const std::string written = Read(box.destination);
    if (onDisk)
        Check(inMemory && written == std::string(reinterpret_cast<const char*>(decoded.GetData()),
                                                 size_t(decoded.GetLength())));
    else
        Check(written == kPrevious);
    // A gzip file that decodes into memory decodes onto the disk too.
    if (inMemory && CZLibHelper::IsGzipData(file, int64_t(fileSize)))
        Check(onDisk);
    int entries = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(box.root))
    {
        (void)entry;
        ++entries;
    }
    Check(entries == 2);

    KvString text;
    helper.DecompressText(text, characters, file, int(fileSize));
    Check(text.GetLength() <= 2 * characters);
    // What the helper packs, it unpacks.
    KvString original;
    original.SetFromBytes(file, int64_t(fileSize), 2);
    KvOwnedPtr<KvByte> packed;
    int count = 0;
    if (helper.CompressText(original, packed, count))
    {
        KvString unpacked;
        Check(helper.DecompressText(unpacked, original.GetLength(), packed.Get(), count) && unpacked == original);
    }
    return 0;
}
