// The download window paints the same pixels whether its drawing buffer
// reaches the server through shared memory (MIT-SHM) or through the
// connection. The test shows the window with covers, texts and progress
// bars, repaints it whole and captures it; then it runs itself again in a
// child process with KV_IMAGE_NO_SHM=1 (its own Xvfb, store and window),
// which writes its capture to a file, and the two are compared pixel for
// pixel. Each side also checks how its pixels went: the parent's buffer
// lies in a segment the server has attached, the child has none.
#include "DownloadWindowXSupport.h"

#include "downloader/QuorvaneDownloadListCtrl.h"

#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace dialogtest;

namespace {

using windowtest::DownloadWindowXTest;

// Set in the child run: where it writes its capture.
const char kCaptureVariable[] = "KV_TEST_WINDOW_CAPTURE";
const char kTestName[] = "DownloadWindowXTest.TheWindowPaintsTheSamePixelsWithAndWithoutSharedMemory";

// Whether this process has a System V segment of that size that two
// processes (this one and the X server) have attached.
bool HasSharedSegmentOf(long size)
{
    std::ifstream list("/proc/sysvipc/shm");
    std::string line;
    std::getline(list, line);  // the header
    while (std::getline(list, line))
    {
        std::istringstream fields(line);
        long key = 0, id = 0, perms = 0, bytes = 0, creator = 0, last = 0, attached = 0;
        if (fields >> key >> id >> perms >> bytes >> creator >> last >> attached && creator == getpid() &&
            bytes == size && attached == 2)
            return true;
    }
    return false;
}

bool WriteCapture(const std::string& file, const kvtest::XCapture& shot)
{
    std::ofstream out(file, std::ios::binary);
    out << shot.width << ' ' << shot.height << '\n';
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
        {
            const uint32_t pixel = shot.At(x, y);
            out.write(reinterpret_cast<const char*>(&pixel), sizeof(pixel));
        }
    return bool(out);
}

// The capture's size and pixels, row by row; empty when unreadable.
std::vector<uint32_t> ReadCapture(const std::string& file, int* width, int* height)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<uint32_t> pixels;
    if (!(in >> *width >> *height) || *width <= 0 || *height <= 0 || *width > 8192 || *height > 8192)
        return pixels;
    in.get();
    pixels.resize(size_t(*width) * size_t(*height));
    in.read(reinterpret_cast<char*>(pixels.data()), std::streamsize(pixels.size() * sizeof(uint32_t)));
    if (!in)
        pixels.clear();
    return pixels;
}

TEST_F(DownloadWindowXTest, TheWindowPaintsTheSamePixelsWithAndWithoutSharedMemory)
{
    const char* captureFile = getenv(kCaptureVariable);
    const bool child = captureFile && *captureFile;
    ASSERT_TRUE(LoadBarSkin());
    ASSERT_EQ(0, kvtest::RunQuiet({"convert", "-size", "120x120", "gradient:#3366cc-#cc6633", m_tracks.File("cover.png")}));
    StartStore(windowtest::OneOrderState(m_tracks, windowtest::FlacTracks(5),
                                         ", \"artwork_file\": \"" + m_tracks.File("cover.png") + "\""));
    windowtest::StoreOptions(m_downloads.Path() + "/", 3, true);
    windowtest::GatedWindow window;
    kvtest::XCapture shot;
    long bufferBytes = 0;
    bool shared = false;
    RunShown(window, [&] {
        if (!PumpUntil([&] { return window.list.IsValid() && window.list->GetItemCount() == 5 &&
                                    window.StartedRows().size() == 3; }, 10000))
            return;
        // Every status a row shows, as the workers' messages leave them.
        const KvString texts[] = {CDownloadDlg::FormatStatusText(L"Downloading...", 0.425f, 0), L"Finished",
                                  CDownloadDlg::FormatStatusText(L"Converting...", 0, 0.8f), L"Waiting",
                                  L"Failed\nfolder not writable"};
        for (int row = 0; row < 5; ++row)
            window.list->SetItemText(row, CDownloadDlg::ColumnStatus, texts[row]);
        PumpUntil([] { return false; }, 300);
        window.InvalidateRect(true, nullptr, 0);
        const KvRect client = window.GetClientRect();
        bufferBytes = long(client.Width()) * client.Height() * 4;
        shared = HasSharedSegmentOf(bufferBytes);
        shot = CaptureRect(window, client);
        window.StopAllDownloads(false);
        window.EndDialog(1, false);
    });
    ASSERT_GT(shot.width, 0) << "the window did not show";
    if (child)
    {
        EXPECT_FALSE(shared) << "with KV_IMAGE_NO_SHM=1 the buffer still lay in shared memory";
        ASSERT_TRUE(WriteCapture(captureFile, shot));
        return;
    }
    EXPECT_TRUE(shared) << "the buffer of " << bufferBytes << " bytes lies in no segment the server attached";

    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    ASSERT_GT(length, 0);
    const std::string file = m_dir.File("without-shm.capture");
    kvtest::ProgramIO io;
    io.outFile = m_dir.File("child.out");
    io.errFile = m_dir.File("child.err");
    const pid_t pid = kvtest::Spawn({"env", "KV_IMAGE_NO_SHM=1", std::string(kCaptureVariable) + "=" + file,
                                     std::string(self, size_t(length)), std::string("--gtest_filter=") + kTestName},
                                    io);
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << kvtest::ReadFile(io.outFile);

    int width = 0, height = 0;
    const std::vector<uint32_t> other = ReadCapture(file, &width, &height);
    ASSERT_FALSE(other.empty()) << kvtest::ReadFile(io.outFile);
    ASSERT_EQ(shot.width, width);
    ASSERT_EQ(shot.height, height);
    int differing = 0;
    std::string first;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const uint32_t ours = shot.At(x, y), theirs = other[size_t(y) * size_t(width) + size_t(x)];
            if (ours == theirs)
                continue;
            if (differing++ == 0)
            {
                std::ostringstream at;
                at << "first at " << x << "," << y << ": " << std::hex << ours << " with, " << theirs << " without";
                first = at.str();
            }
        }
    EXPECT_EQ(0, differing) << first;
}

}  // namespace
