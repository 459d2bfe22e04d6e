// Saving: the whole file written anew through a copy beside it, with the
// chunk offsets moved by exactly what the boxes before the media data grew,
// the UITS payload box last, the copy's checks and every failure path
// leaving the file byte for byte as it was and no copy behind (also when
// the tests run as root: writes cut short by a file-size limit in a child
// process).
#include "TagTestSupport.h"

#include "mp4/CMDATAtom.h"
#include "mp4/CMOOVAtom.h"
#include "mp4/CUUIDAtom.h"
#include "system/IKvReader.h"
#include "system/KvSharedTools.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace mp4test;

namespace {

const std::string kLongTitle(400, 't');

// The first bytes of a file too large to read whole.
std::string ReadHead(const std::string& path, size_t n)
{
    std::string bytes(n, '\0');
    const int fd = open(path.c_str(), O_RDONLY);
    const ssize_t got = fd >= 0 ? pread(fd, &bytes[0], n, 0) : -1;
    if (fd >= 0)
        close(fd);
    bytes.resize(got > 0 ? size_t(got) : 0);
    return bytes;
}

class Save : public MP4Test
{
protected:
    std::string Folder() const { return m_home.Path(); }
    // The names in the folder of the files, the file itself not counted.
    std::vector<std::string> Others(const std::string& keep)
    {
        std::vector<std::string> names;
        for (const std::string& name : kvtest::ListFolder(Folder()))
        {
            if (Folder() + "/" + name != keep)
                names.push_back(name);
        }
        return names;
    }
    // The samples' bytes at the file's chunk offsets.
    static void ExpectSamplesAtTheirOffsets(const std::string& path, const std::vector<uint32_t>& sizes)
    {
        const std::string bytes = ReadFile(path);
        const std::vector<uint64_t> offsets = ChunkOffsetsOf(path);
        ASSERT_EQ(offsets.size(), sizes.size()) << path;
        for (size_t i = 0; i < sizes.size(); ++i)
            EXPECT_EQ(bytes.substr(size_t(offsets[i]), sizes[i]), SampleBytes(uint32_t(i), sizes[i])) << i;
    }
};

TEST_F(Save, ChunkOffsetsMoveWithTheMovieBox)
{
    for (bool moovFirst : {true, false})
    {
        SCOPED_TRACE(moovFirst ? "moov first" : "moov last");
        const SmallM4A made(moovFirst, MetaWithItems(Item("\xA9" "nam", 1, "old")));
        const std::string path = File("offsets.m4a");
        WriteFile(path, made.bytes);
        chmod(path.c_str(), 0640);
        const std::vector<uint64_t> before = ChunkOffsetsOf(path);
        uint64_t moovBefore = 0, moovAfter = 0;
        {
            OpenedFile f(path);
            ASSERT_TRUE(f.ok) << f.error;
            moovBefore = f.file.GetMovie()->GetSize();
            EXPECT_TRUE(f.file.SetProperty(L"Name", K(kLongTitle)));
            EXPECT_TRUE(f.file.Save()) << U(f.file.GetErrorText());
            moovAfter = f.file.GetMovie()->GetSize();
            EXPECT_FALSE(f.file.IsModified());
            EXPECT_EQ(f.file.GetFileSize(), made.bytes.size() + (moovAfter - moovBefore));
            // No reader any more: a second save has nothing to copy from.
            EXPECT_FALSE(f.file.GetStream().HasReader());
            EXPECT_FALSE(f.file.Save());
        }
        // The title is cut to 255 bytes.
        EXPECT_EQ(moovAfter - moovBefore, 255u - 3u);
        const std::vector<uint64_t> after = ChunkOffsetsOf(path);
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(after[i], before[i] + (moovFirst ? moovAfter - moovBefore : 0)) << i;
        ExpectSamplesAtTheirOffsets(path, made.sizes);
        EXPECT_EQ(TagsOf(path)["Name"], std::string(255, 't'));
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
        EXPECT_TRUE(Others(path).empty());
        // A second save keeps the length and finds the title once.
        const std::string once = ReadFile(path);
        {
            OpenedFile f(path);
            EXPECT_TRUE(f.file.SetProperty(L"Artist", L"a"));
            EXPECT_TRUE(f.file.SetProperty(L"Artist", L""));
            EXPECT_TRUE(f.file.Close());
        }
        EXPECT_EQ(ReadFile(path), once);
    }
}

TEST_F(Save, TheUITSPayloadBoxGoesLastAndTheMediaDataStays)
{
    for (bool moovFirst : {true, false})
    {
        SCOPED_TRACE(moovFirst ? "moov first" : "moov last");
        const SmallM4A made(moovFirst, "", Box("free", "tail"));
        const std::string path = File("uits.m4a");
        WriteFile(path, made.bytes);
        uint64_t start = 0, end = 0, start2 = 0, end2 = 0;
        {
            OpenedFile f(path);
            ASSERT_TRUE(f.ok);
            ASSERT_TRUE(f.file.GetMediaDataRange(start, end));
            EXPECT_TRUE(f.file.SetProperty(L"UITS Payload", L"<uits>one</uits>"));
            EXPECT_TRUE(f.file.SetProperty(L"UITS Payload", L"<uits>two</uits>"));
        }
        // Written by the destruction of the modified object.
        const std::string bytes = ReadFile(path);
        EXPECT_EQ(bytes.substr(0, made.bytes.size()), made.bytes);
        EXPECT_EQ(bytes.substr(made.bytes.size()), UITSBox("<uits>two</uits>"));
        OpenedFile f(path);
        ASSERT_TRUE(f.ok);
        ASSERT_TRUE(f.file.GetMediaDataRange(start2, end2));
        EXPECT_EQ(start2, start);
        EXPECT_EQ(end2, end);
        EXPECT_EQ(f.file.GetTopLevelAtom(f.file.GetTopLevelCount() - 1), f.file.GetUITSPayloadAtom());
    }
}

TEST_F(Save, AReaderHandedInIsClosedButNotDeleted)
{
    const std::string path = File("attached.m4a");
    WriteFile(path, SmallM4A(true).bytes);
    IKvReader* reader = CreateLocalReaderDLL(K(path));
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(reader->Open());
    {
        CMP4File file(false);
        ASSERT_TRUE(file.Attach(reader, K(path), false));
        ASSERT_TRUE(file.ReadTopLevelAtoms() && file.Validate());
        EXPECT_TRUE(file.SetProperty(L"Album", L"Attached"));
        EXPECT_TRUE(file.Close());
        EXPECT_FALSE(reader->IsOpen());
    }
    delete reader;
    EXPECT_EQ(TagsOf(path)["Album"], "Attached");
}

TEST_F(Save, LargeMediaDataGetsTheLongHeader)
{
    // A sparse file: the media data's last chunk lies near its end.
    const uint64_t payload = (uint64_t(1) << 31) - 9; // the box is 2^31 - 1 bytes
    const std::string ftyp = Ftyp();
    const size_t moovSize = Box("moov", Mvhd(44100, 2048) + AudioTrack(1, {0, 0}, {10, 10})).size();
    const uint64_t data = ftyp.size() + moovSize + 8;
    const std::string moov = Box("moov", Mvhd(44100, 2048) + AudioTrack(1, {uint32_t(data), uint32_t(data + payload - 10)},
                                                                        {10, 10}));
    const std::string path = File("large.m4a");
    WriteFile(path, ftyp + moov + BE32(uint32_t(payload + 8)) + "mdat");
    ASSERT_EQ(truncate(path.c_str(), off_t(data + payload)), 0);
    OpenedFile f(path);
    ASSERT_TRUE(f.ok) << f.error;
    ASSERT_TRUE(f.file.MakeOffsetsRelative() && f.file.CalculateSizes() && f.file.LayOutAtoms());
    CMDATAtom* mdat = f.file.GetMediaData()[0];
    EXPECT_EQ(mdat->GetSize(), payload + 16);
    EXPECT_EQ(mdat->GetDataOffset(), data + 8);
    EXPECT_EQ(f.file.GetFileSize(), data + 8 + payload);
    EXPECT_EQ(ChunkOffsets(f.file), (std::vector<uint64_t>{data + 8, data + 8 + payload - 10}));
}

TEST_F(Save, ALayoutPast4GiBIsRefusedBeforeWriting)
{
    // The last chunk 20 bytes before 4 GiB: a tag of 40 bytes pushes it past.
    const uint64_t last = (uint64_t(1) << 32) - 20;
    const std::string ftyp = Ftyp();
    const size_t moovSize = Box("moov", Mvhd(44100, 2048) + AudioTrack(1, {0, 0}, {10, 10})).size();
    const uint64_t data = ftyp.size() + moovSize + 16;
    const uint64_t end = last + 10;
    const std::string moov = Box("moov", Mvhd(44100, 2048) + AudioTrack(1, {uint32_t(data), uint32_t(last)}, {10, 10}));
    const std::string path = File("huge.m4a");
    WriteFile(path, ftyp + moov + Box64Sized(end - data + 16, "mdat", "") + SampleBytes(0, 10));
    ASSERT_EQ(truncate(path.c_str(), off_t(end)), 0);
    {
        const int fd = open(path.c_str(), O_WRONLY);
        ASSERT_EQ(pwrite(fd, SampleBytes(1, 10).data(), 10, off_t(last)), 10);
        close(fd);
    }
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    const std::string head = ReadHead(path, size_t(data) + 10);
    {
        OpenedFile f(path);
        ASSERT_TRUE(f.ok) << f.error;
        const std::vector<uint64_t> offsets = ChunkOffsets(f.file);
        EXPECT_TRUE(f.file.SetProperty(L"Name", K(std::string(40, 'n'))));
        EXPECT_FALSE(f.file.Save());
        EXPECT_EQ(U(f.file.GetErrorText()), "The new layout puts an stco chunk offset at 4 GiB or beyond");
        // The tree still describes the file on disk.
        EXPECT_EQ(ChunkOffsets(f.file), offsets);
        uint64_t offset = 0;
        uint32_t size = 0, duration = 0;
        f.file.GetMovie()->GetAudioSampleInfo(1, offset, size, duration);
        EXPECT_EQ(offset, last);
        EXPECT_EQ(f.file.GetFileSize(), end);
    }
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(ReadHead(path, head.size()), head);
    EXPECT_TRUE(Others(path).empty());
}

TEST_F(Save, MediaDataPastTheEndOfTheFile)
{
    // A cut download: the media-data box claims 1000 bytes more than there are.
    SmallM4A made(true);
    std::string bytes = made.bytes;
    const size_t mdat = bytes.find("mdat") - 4;
    const uint32_t size = (uint8_t(bytes[mdat]) << 24 | uint8_t(bytes[mdat + 1]) << 16 | uint8_t(bytes[mdat + 2]) << 8 |
                           uint8_t(bytes[mdat + 3]));
    bytes.replace(mdat, 4, BE32(size + 1000));
    const std::string path = File("cut.m4a");
    WriteFile(path, bytes);
    {
        OpenedFile f(path);
        ASSERT_TRUE(f.ok) << f.error;
        const std::vector<uint64_t> offsets = ChunkOffsets(f.file);
        EXPECT_TRUE(f.file.SetProperty(L"Name", L"n"));
        EXPECT_FALSE(f.file.Save());
        EXPECT_EQ(U(f.file.GetErrorText()), "Read did not get the number of bytes requested");
        EXPECT_EQ(ChunkOffsets(f.file), offsets);
        // The copy was not written: the flag stays, the next close tries again.
        EXPECT_TRUE(f.file.IsModified());
        EXPECT_TRUE(Others(path).empty());
        EXPECT_FALSE(f.file.Close());
        EXPECT_TRUE(f.file.IsModified());
        // The stream still reads the file.
        EXPECT_TRUE(f.file.GetStream().HasReader());
    }
    EXPECT_EQ(ReadFile(path), bytes);
    EXPECT_TRUE(Others(path).empty());
}

TEST_F(Save, AFileThatDidNotValidateIsNotSaved)
{
    // A track without its sample table: the movie box is there, its tracks are not linked.
    const std::string broken = Ftyp() + Box("moov", Mvhd(44100, 1024) + Box("trak", Tkhd(1, 1024))) +
                               Box("mdat", "data");
    const std::string path = File("broken.m4a");
    WriteFile(path, broken);
    {
        CMP4File file(false);
        ASSERT_TRUE(file.Open(K(path)) && file.ReadTopLevelAtoms());
        EXPECT_FALSE(file.Validate());
        ASSERT_NE(file.GetMovie(), nullptr);
        EXPECT_TRUE(file.SetProperty(L"Album", L"a"));
        EXPECT_FALSE(file.Save());
        EXPECT_EQ(U(file.GetErrorText()), "The file did not validate and is not saved");
    }
    EXPECT_EQ(ReadFile(path), broken);
    EXPECT_TRUE(Others(path).empty());
}

TEST_F(Save, WritesCutShortByAFileSizeLimit)
{
    // Large enough that the copy passes the limit while the file stays under it.
    const SmallM4A made(true, "", "", {60000, 60000, 60000});
    const std::string path = File("limited.m4a");
    WriteFile(path, made.bytes);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // The write that passes the limit fails instead of ending the process.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {rlim_t(made.bytes.size() / 2), rlim_t(made.bytes.size() / 2)};
        setrlimit(RLIMIT_FSIZE, &limit);
        OpenedFile f(path);
        if (!f.ok || !f.file.SetProperty(L"Album", L"limited"))
            _exit(3);
        const bool saved = f.file.Save();
        const bool told = U(f.file.GetErrorText()) == "The new file was not written completely";
        _exit(saved ? 1 : told && f.file.IsModified() ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile(path), made.bytes);
    EXPECT_TRUE(Others(path).empty());
}

TEST_F(Save, AFolderThatCannotBeWritten)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into any folder; the file-size limit covers this path";
    const std::string folder = File("locked");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string path = folder + "/f.m4a";
    const std::string bytes = SmallM4A(true).bytes;
    WriteFile(path, bytes);
    chmod(folder.c_str(), 0500);
    {
        OpenedFile f(path);
        EXPECT_TRUE(f.file.SetProperty(L"Album", L"a"));
        EXPECT_FALSE(f.file.Save());
    }
    chmod(folder.c_str(), 0700);
    EXPECT_EQ(ReadFile(path), bytes);
    EXPECT_EQ(kvtest::ListFolder(folder), std::vector<std::string>{"f.m4a"});
}

} // namespace
