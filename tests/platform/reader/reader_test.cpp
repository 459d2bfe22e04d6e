// Local files through the built reader library, loaded by the real factories.
#include "ReaderTestSupport.h"

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace readertest;

namespace {

// Drives the reader library from outside, through its factory functions and the IKvReader
// interface, mostly on files in a temporary folder. gtest builds a new fixture for each test, so
// no test depends on files left by another. A typical test prepares a file with WriteFile, works
// on it through a reader, closes or resets the reader, and then compares the disk content with
// ReadFile, so the reader's own answers are checked against the file. Network readers are only
// created here to ask what they are; none is opened, so no server is needed.
class LocalReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseBuiltReaderLibrary();
        ASSERT_FALSE(m_dir.Path().empty());
    }
    std::wstring WPath(const std::string& name) const { return Wide(m_dir.File(name)); }

    TempDir m_dir;
};

// Passes on what Write returns: the byte count on success, and a value below 1 when the reader
// refuses.
int WriteText(IKvReader& reader, const std::string& text)
{
    return reader.Write(text.data(), static_cast<int>(text.size()));
}

std::string ReadCount(IKvReader& reader, int count)
{
    std::string out(static_cast<size_t>(count), '\0');
    const int got = reader.Read(&out[0], count);
    // Read answers a negative number on failure, which as a size_t would be a huge length. A
    // failed read therefore gives an empty string, the same as the end of the file.
    out.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return out;
}

} // namespace

TEST_F(LocalReaderTest, FactoriesOfTheLibraryAnswerByKindOfName)
{
    ReaderPtr local = MakeReader(WPath("a.bin"));
    ASSERT_TRUE(local) << "libKvReader.so did not load from " << KV_READER_LIB_DIR;
    EXPECT_FALSE(local->IsRemote());
    EXPECT_FALSE(local->IsOpen());

    ReaderPtr web = MakeReader(L"https://example.invalid/x");
    ASSERT_TRUE(web);
    EXPECT_TRUE(web->IsRemote());
    // The factory returns a raw pointer; ReaderPtr takes it over at once, so a failing ASSERT does
    // not leak it.
    ReaderPtr buffered(CreateBufferedInternetReaderDLL(L"http://example.invalid/x", 0));
    ASSERT_TRUE(buffered);
    EXPECT_TRUE(buffered->IsRemote());

    // Schemes the library does not carry get no reader at all.
    EXPECT_FALSE(MakeReader(L"ftp://example.invalid/x"));
    EXPECT_FALSE(MakeReader(L"javascript://x"));

    ReaderPtr explicitLocal(CreateLocalReaderDLL(WPath("b.bin").c_str()));
    ASSERT_TRUE(explicitLocal);
    EXPECT_FALSE(explicitLocal->IsRemote());
}

TEST_F(LocalReaderTest, WriteThenReadBackWithSizeAndPosition)
{
    const std::string path = m_dir.File("data.bin");
    // These 24 bytes make the size check below mean something: on a missing file it would pass
    // even if OpenForWrite did not truncate.
    WriteFile(path, "old content that must go");
    ReaderPtr reader = MakeReader(Wide(path));
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->OpenForWrite());
    EXPECT_EQ(reader->GetSize(), 0) << "OpenForWrite starts the file empty";

    std::string data = Pattern(300000);
    data[10] = '\0'; // bytes, not text
    ASSERT_EQ(reader->Write(data.data(), static_cast<int>(data.size())), static_cast<int>(data.size()));
    EXPECT_EQ(reader->Tell(), 300000);
    EXPECT_EQ(reader->GetSize(), 300000);
    EXPECT_EQ(reader->GetSizeOrZero(), 300000);
    // After the write the position is 300000, the end, so without this seek there would be nothing
    // to read back.
    EXPECT_EQ(reader->Seek(0, 0), 0);
    EXPECT_EQ(ReadAll(*reader, nullptr, 4096), data) << "a writer reads back what it wrote";
    reader->Close();
    EXPECT_FALSE(reader->IsOpen());
    EXPECT_EQ(ReadFile(path), data);

    // A short read happens only at the end.
    ASSERT_TRUE(reader->Open());
    // The buffer is larger than the file: of 400000 bytes asked for, 300000 come. The next read
    // answers 0, not a negative number, because the end is no error.
    std::vector<char> buffer(400000);
    EXPECT_EQ(reader->Read(buffer.data(), 400000), 300000);
    EXPECT_EQ(reader->Read(buffer.data(), 10), 0);
}

TEST_F(LocalReaderTest, OpenedFileTakesWritesAtItsPositionAndCanBeCut)
{
    const std::string path = m_dir.File("update.bin");
    WriteFile(path, "0123456789");
    ReaderPtr reader = MakeReader(Wide(path));
    ASSERT_TRUE(reader->Open());
    EXPECT_EQ(reader->GetSize(), 10);

    // From the end: the distance counts back whatever its sign.
    EXPECT_EQ(reader->Seek(3, 2), 7);
    EXPECT_EQ(ReadCount(*reader, 3), "789");
    // 10 - 4 = 6, just as Seek(3, 2) above gave 10 - 3 = 7.
    EXPECT_EQ(reader->Seek(-4, 2), 6);
    EXPECT_EQ(reader->Seek(0, 2), 10);
    // The second argument is the origin: 0 the start, 1 the current position, 2 the end. So 2,
    // then 2 + 3 = 5, and then 5 - 6 would lie before the start. As that sum is also -1, only Tell
    // shows that the position did not move.
    EXPECT_EQ(reader->Seek(2, 0), 2);
    EXPECT_EQ(reader->Seek(3, 1), 5);
    EXPECT_EQ(reader->Seek(-6, 1), -1) << "a seek before the start fails";
    EXPECT_EQ(reader->Tell(), 5) << "and leaves the position alone";

    EXPECT_EQ(WriteText(*reader, "ab"), 2);
    EXPECT_EQ(reader->Tell(), 7);
    // The file is cut at the current position. "ab" went over bytes 5 and 6, so the cut at 7 drops
    // the old "789".
    EXPECT_TRUE(reader->SetEndOfFile());
    EXPECT_EQ(reader->GetSize(), 7);
    reader->Close();
    EXPECT_EQ(ReadFile(path), "01234ab");

    // Writing past the end extends the file.
    ASSERT_TRUE(reader->Open());
    EXPECT_EQ(reader->Seek(0, 2), 7);
    EXPECT_EQ(WriteText(*reader, "XYZ"), 3);
    reader->Close();
    EXPECT_EQ(ReadFile(path), "01234abXYZ");
}

// A local reader names its open file for copies in the kernel; a closed one
// and a network reader name none, and setting the name changes nothing.
TEST_F(LocalReaderTest, FileDescriptorOnlyWhileOpen)
{
    const std::string path = m_dir.File("fd.bin");
    WriteFile(path, "abc");
    ReaderPtr reader = MakeReader(Wide(path));
    // Starts as the opposite of the expected answer, so the check fails if Prop leaves the flag
    // untouched.
    bool present = true;
    Prop(*reader, L"FILE_DESCRIPTOR", &present);
    EXPECT_FALSE(present) << "not open yet";
    ASSERT_TRUE(reader->Open());
    const std::wstring fd = Prop(*reader, L"file_descriptor", &present);
    ASSERT_TRUE(present);
    char third = 0;
    // pread takes its own offset and leaves the file position alone; offset 2 in "abc" is 'c'.
    EXPECT_EQ(pread(std::stoi(fd), &third, 1, 2), 1) << "the descriptor reads the file";
    EXPECT_EQ(third, 'c');
    reader->SetProperty(L"FILE_DESCRIPTOR", L"99");
    EXPECT_EQ(Prop(*reader, L"FILE_DESCRIPTOR"), fd);
    reader->Close();
    Prop(*reader, L"FILE_DESCRIPTOR", &present);
    EXPECT_FALSE(present) << "closed";

    ReaderPtr web = MakeReader(L"https://example.invalid/x");
    Prop(*web, L"FILE_DESCRIPTOR", &present);
    EXPECT_FALSE(present);
}

TEST_F(LocalReaderTest, ReadOnlyReaderNeverWrites)
{
    const std::string path = m_dir.File("ro.bin");
    WriteFile(path, "keep");
    ReaderPtr reader = MakeReader(Wide(path));
    // Set before Open, so that the file is opened with the property already in place.
    reader->SetProperty(L"READ_ONLY", L"1");
    ASSERT_TRUE(reader->Open());
    EXPECT_LT(WriteText(*reader, "XX"), 1);
    EXPECT_FALSE(reader->SetEndOfFile());
    // The refused write and cut left the position at 0: the read asks for 10 bytes and gets all 4.
    EXPECT_EQ(ReadCount(*reader, 10), "keep");
    // Destroying the reader first means the disk is checked after the last moment at which it
    // could still write.
    reader.reset();
    EXPECT_EQ(ReadFile(path), "keep");
}

TEST_F(LocalReaderTest, FilesThatCannotBeOpenedFailAndAClosedReaderDoesNothing)
{
    ReaderPtr missing = MakeReader(WPath("missing.bin"));
    EXPECT_FALSE(missing->Open());
    EXPECT_FALSE(missing->IsOpen());
    // With no open file, reads, writes, seeks and GetSize answer a negative number; GetSizeOrZero
    // is for callers that want 0 instead.
    char byte = 0;
    EXPECT_LT(missing->Read(&byte, 1), 0);
    EXPECT_LT(missing->Write(&byte, 1), 0);
    EXPECT_LT(missing->GetSize(), 0);
    EXPECT_EQ(missing->GetSizeOrZero(), 0);
    EXPECT_LT(missing->Seek(0, 0), 0);
    EXPECT_FALSE(missing->SetEndOfFile());

    ReaderPtr folder = MakeReader(Wide(m_dir.Path()));
    EXPECT_FALSE(folder->Open()) << "a folder is no file";
    EXPECT_FALSE(folder->OpenForWrite());

    // A read-only file still opens for reading.
    const std::string path = m_dir.File("locked.bin");
    WriteFile(path, "abc");
    chmod(path.c_str(), 0444);
    // Root passes the permission check in spite of mode 0444, so the write would not be refused
    // there.
    if (geteuid() != 0)
    {
        ReaderPtr reader = MakeReader(Wide(path));
        ASSERT_TRUE(reader->Open());
        EXPECT_EQ(ReadCount(*reader, 3), "abc");
        EXPECT_LT(WriteText(*reader, "x"), 1);
    }
}

TEST_F(LocalReaderTest, WriterCreatesMissingFoldersAndNamesBeyondSixteenBits)
{
    // U+1F3B5 needs four UTF-8 bytes; a 16-bit cut would name another file.
    const std::wstring name = Wide(m_dir.Path()) + L"/new/deeper/\U0001F3B5 song.flac";
    ReaderPtr reader = MakeReader(name);
    ASSERT_TRUE(reader->OpenForWrite());
    EXPECT_EQ(WriteText(*reader, "fLaC"), 4);
    reader->Close();
    // The expected name is spelled in raw UTF-8 bytes, so a conversion error in Wide cannot hide
    // itself.
    EXPECT_EQ(ReadFile(m_dir.File("new/deeper/\xF0\x9F\x8E\xB5 song.flac")), "fLaC");
}

TEST_F(LocalReaderTest, FoldersTheWriterMakesInTheDataFolderArePrivate)
{
    // umask can only be read by setting it, so the old value is put back at once.
    const mode_t mask = umask(022);
    umask(mask);
    struct Case
    {
        const char* file;
        // Unused places are nullptr and skipped in the loop below.
        const char* folders[3];
        mode_t mode;
    } cases[] = {
        {".tavrin/Generic/Cache/a.bin", {".tavrin", ".tavrin/Generic", ".tavrin/Generic/Cache"}, 0700},
        {"open/deeper/b.bin", {"open", "open/deeper", nullptr}, mode_t(0777 & ~mask)},
    };
    // The private folders must be 0700 on every level, not just the last. The others follow the
    // umask: with 022, 0777 becomes 0755.
    for (const Case& c : cases)
    {
        ReaderPtr reader = MakeReader(WPath(c.file));
        ASSERT_TRUE(reader->OpenForWrite()) << c.file;
        EXPECT_EQ(WriteText(*reader, "x"), 1);
        reader->Close();
        for (const char* folder : c.folders)
        {
            if (!folder)
                continue;
            struct stat st;
            ASSERT_EQ(stat(m_dir.File(folder).c_str(), &st), 0) << folder;
            EXPECT_EQ(st.st_mode & 07777, c.mode) << folder;
        }
    }
}

TEST_F(LocalReaderTest, FileUrlsAreLocalFiles)
{
    WriteFile(m_dir.File("a b.txt"), "spaced");
    ReaderPtr reader = MakeReader(L"file://" + Wide(m_dir.Path()) + L"/a%20b.txt");
    ASSERT_TRUE(reader);
    EXPECT_FALSE(reader->IsRemote());
    ASSERT_TRUE(reader->Open());
    EXPECT_EQ(ReadAll(*reader), "spaced");
}

TEST_F(LocalReaderTest, PositionsBeyondFourGigabytes)
{
    const std::string path = m_dir.File("sparse.bin");
    ReaderPtr reader = MakeReader(Wide(path));
    ASSERT_TRUE(reader->OpenForWrite());
    // Beyond 2^32 = 4294967296: a position cut to 32 bits would come out as 705032704.
    const int64_t far = 5000000000LL;
    // Seeking past the end is allowed and writes nothing; the single byte written next makes the
    // size 5000000001.
    ASSERT_EQ(reader->Seek(far, 0), far);
    ASSERT_EQ(WriteText(*reader, "Z"), 1);
    EXPECT_EQ(reader->GetSize(), far + 1);
    EXPECT_EQ(reader->Seek(1, 2), far);
    EXPECT_EQ(ReadCount(*reader, 1), "Z");
    // Cutting at 4999999999 removes the "Z" and one byte of the gap before it.
    EXPECT_EQ(reader->Seek(far - 1, 0), far - 1);
    EXPECT_TRUE(reader->SetEndOfFile());
    EXPECT_EQ(reader->GetSize(), far - 1);
}

TEST_F(LocalReaderTest, PropertiesSplitAtBarsAndRefuseLineBreaks)
{
    ReaderPtr reader = MakeReader(WPath("p.bin"));
    reader->SetProperties(L"a|1|B|2|dangling");
    EXPECT_EQ(Prop(*reader, L"a"), L"1");
    EXPECT_EQ(Prop(*reader, L"b"), L"2") << "names compare ignoring case";
    bool present = true;
    Prop(*reader, L"dangling", &present);
    EXPECT_FALSE(present) << "a last name without a value is ignored";

    reader->SetProperty(L"a", L"3");
    EXPECT_EQ(Prop(*reader, L"A"), L"3");
    reader->SetProperty(L"c", L"x\r\ny");
    Prop(*reader, L"c", &present);
    EXPECT_FALSE(present);
    Prop(*reader, L"StatusCode", &present);
    EXPECT_FALSE(present) << "a local file has no response";
}

TEST_F(LocalReaderTest, BufferedReaderServesSmallReadsAndSeeksBack)
{
    const std::string path = m_dir.File("buffered.bin");
    const std::string data = Pattern(200000);
    WriteFile(path, data);
    // release() gives up ownership, because the buffered reader deletes inner; a second owner
    // would delete it twice.
    IKvReader* inner = MakeReader(Wide(path)).release();
    ReaderPtr reader(CreateBufferedReaderDLL(inner)); // owns inner from here
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->Open());
    EXPECT_EQ(reader->GetSize(), 200000);

    EXPECT_EQ(ReadCount(*reader, 8), data.substr(0, 8));
    EXPECT_EQ(reader->Seek(0, 0), 0);
    EXPECT_EQ(reader->Tell(), 0);
    EXPECT_EQ(ReadCount(*reader, 8), data.substr(0, 8)) << "a seek back inside the block";

    // Pieces that straddle the read-ahead blocks.
    std::string all = data.substr(0, 8);
    while (true)
    {
        // 199992 bytes are left after the first 8: 199 full pieces and one of 992, which ends the
        // loop. A failed read ends it too and shows up as a mismatch in the comparison.
        const std::string piece = ReadCount(*reader, 1000);
        all += piece;
        if (piece.size() < 1000)
            break;
    }
    EXPECT_EQ(all, data);

    EXPECT_EQ(reader->Seek(150000, 0), 150000);
    // Only 50000 of the 100000 bytes asked for remain.
    EXPECT_EQ(ReadCount(*reader, 100000), data.substr(150000)) << "a large read goes through";
    EXPECT_EQ(reader->Seek(10, 2), 199990);
    EXPECT_EQ(ReadCount(*reader, 10), data.substr(199990));

    // Writes land at the caller's position, not the read-ahead one.
    EXPECT_EQ(reader->Seek(5, 0), 5);
    EXPECT_EQ(WriteText(*reader, "WXYZ"), 4);
    EXPECT_EQ(reader->Seek(0, 0), 0);
    // 5 old bytes, the 4 written ones, then 3 old bytes from offset 9 on.
    EXPECT_EQ(ReadCount(*reader, 12), data.substr(0, 5) + "WXYZ" + data.substr(9, 3));
    reader.reset();
    EXPECT_EQ(ReadFile(path).substr(5, 4), "WXYZ");
}

TEST_F(LocalReaderTest, LibraryUnloadsAndLoadsAgainThroughTheLoader)
{
    CKvSharedToolsHelper& helper = CKvSharedToolsHelper::GetInstance();
    ASSERT_TRUE(helper.LoadModule(KV_MODULE_READER, Wide(KV_READER_LIB_DIR).c_str()));
    for (const char* name : {"CreateGenericReaderDLL", "CreateBufferedInternetReaderDLL", "CreateLocalReaderDLL",
                             "CreateBufferedReaderDLL", "UninitializeReaderDLL", "Attach", "Detach"})
        EXPECT_TRUE(helper.GetModuleProc(KV_MODULE_READER, name)) << name;
    EXPECT_FALSE(helper.GetModuleProc(KV_MODULE_READER, "_ZN12KvHttpReader4OpenEv")) << "nothing else is exported";

    // No reader may be alive here, since its code goes with the library; this test has made none
    // so far.
    helper.UnloadModule(KV_MODULE_READER); // uninitialise, Detach, close
    EXPECT_FALSE(helper.IsModuleLoaded(KV_MODULE_READER));

    // The next factory call loads it again, network side included.
    WriteFile(m_dir.File("again.txt"), "again");
    ReaderPtr reader = MakeReader(WPath("again.txt"));
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->Open());
    EXPECT_EQ(ReadAll(*reader), "again");
    ReaderPtr web = MakeReader(L"http://127.0.0.1:9/");
    ASSERT_TRUE(web);
    EXPECT_TRUE(web->IsRemote());
}
