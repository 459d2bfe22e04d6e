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
#include "FuzzSupport.h"

#include "tests/common/KvStringTestSupport.h"
#include "tests/common/KvTestSupport.h"
#include "web/CZLib.h"
#include "web/CZLibHelper.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

using fuzzing::Check;
using kvtest::FromUTF8;

const int64_t kLimit = int64_t(1) << 22;
const char kPrevious[] = "the destination before the decoding";

struct Sandbox
{
    std::string root, source, destination;
    Sandbox()
    {
        char folder[] = "/tmp/kvgzipfuzzXXXXXX";
        Check(mkdtemp(folder) != nullptr);
        root = folder;
        source = root + "/download.gz";
        destination = root + "/track.flac";
    }
    ~Sandbox() { fs::remove_all(root); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Sandbox box;
    if (size < 2)
        return 0;
    const int characters = data[0] | (data[1] & 0x7F) << 8;
    const KvByte* file = data + 2;
    const size_t fileSize = size - 2;
    kvtest::WriteFile(box.source, std::string(reinterpret_cast<const char*>(file), fileSize));
    kvtest::WriteFile(box.destination, kPrevious);

    CZLibHelper helper(new CZLib);
    KvBuffer decoded;
    const bool inMemory = helper.DecompressFileToBuffer(FromUTF8(box.source), decoded, nullptr, kLimit);
    Check(decoded.GetLength() <= kLimit && (inMemory || decoded.GetLength() == 0));

    const bool onDisk = helper.DecompressFile(FromUTF8(box.source), FromUTF8(box.destination), nullptr, kLimit);
    const std::string written = kvtest::ReadFile(box.destination);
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
