// The one safe save behind KvString::SaveToFile, KvBuffer::SaveFile and
// KvXMLDocument::SaveFile: the replaced file's mode, long names, failures.
#include "core/KvBuffer.h"
#include "core/KvString.h"
#include "web/KvXMLDocument.h"

#include "common/KvTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The wide literals in Savers must spell this same text, since each saved file is compared with it
// byte for byte.
const char kText[] = "<saved>new text</saved>";

// One way of saving: save writes the text to a UTF-8 path and returns whether that succeeded.
struct Saver
{
    const char* name;
    std::function<bool(const std::string& path)> save;
};

// The three entries produce identical bytes, so the tests can put each through the same checks.
// For the XML document this also means that parsing and saving add no declaration and no line
// break.
std::vector<Saver> Savers()
{
    return {
        {"KvString::SaveToFile",
         [](const std::string& path) { return KvString(L"<saved>new text</saved>").SaveToFile(KvString::FromUTF8(path.c_str()), 2); }},
        {"KvBuffer::SaveFile",
         [](const std::string& path) {
             KvBuffer bytes;
             // sizeof counts the terminating zero, which must not reach the file: 23 bytes are
             // saved.
             bytes.SetData(kText, int64_t(sizeof(kText) - 1));
             return bytes.SaveFile(KvString::FromUTF8(path.c_str()));
         }},
        {"KvXMLDocument::SaveFile",
         [](const std::string& path) {
             KvXMLDocument document;
             document.SetDocumentText(L"<saved>new text</saved>");
             return document.SaveFile(KvString::FromUTF8(path.c_str()));
         }},
    };
}

std::string Repeat(const std::string& piece, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

// Permission bits without the file type. A failed stat gives 0, which matches none of the modes
// compared with it.
mode_t Mode(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

TEST(FileSave, ReplacedFilesKeepTheirModeAndLongNamesSave)
{
    struct Case
    {
        std::string name;
        mode_t oldMode; // 0: no old file
    };
    // A file name on Linux holds at most 255 bytes. With a 250-byte name, a temporary name made by
    // adding more than 5 bytes would be refused, although the target name itself is valid.
    const Case cases[] = {
        {"secret.ini", 0600},
        {"shared.xml", 0640},
        {"plain.txt", 0644},
        {Repeat("n", 250), 0600},                    // a suffix would pass the name limit
        {Repeat("m", 255), 0},                       // the longest name, new
        {Repeat("\xE6\x9B\xB2", 83) + ".xml", 0644}, // 253 bytes of UTF-8
    };
    for (const Saver& saver : Savers())
    {
        for (const Case& c : cases)
        {
            // A new folder for each case, so that the listing at the end must show exactly the one
            // saved name.
            kvtest::TempDir dir("kvsave");
            const std::string path = dir.File(c.name);
            if (c.oldMode)
            {
                kvtest::WriteFile(path, "old");
                // Set by chmod because the mode of a newly created file depends on the umask.
                chmod(path.c_str(), c.oldMode);
            }
            ASSERT_TRUE(saver.save(path)) << saver.name << " " << c.name.size();
            EXPECT_EQ(kText, kvtest::ReadFile(path)) << saver.name;
            if (c.oldMode)
            {
                EXPECT_EQ(c.oldMode, Mode(path)) << saver.name << " " << c.name;
            }
            EXPECT_EQ(std::vector<std::string>{c.name}, kvtest::ListFolder(dir.Path())) << saver.name;
        }
    }
}

TEST(FileSave, FailuresKeepTheOldFileAndLeaveNoCopy)
{
    for (const Saver& saver : Savers())
    {
        // The name is taken by a folder: the rename cannot replace it.
        {
            kvtest::TempDir dir("kvsave");
            ASSERT_EQ(0, mkdir(dir.File("taken").c_str(), 0755));
            EXPECT_FALSE(saver.save(dir.File("taken"))) << saver.name;
            EXPECT_EQ(std::vector<std::string>{"taken"}, kvtest::ListFolder(dir.Path())) << saver.name;
        }
        // The write itself fails (file size limit): the old bytes stay.
        {
            kvtest::TempDir dir("kvsave");
            const std::string path = dir.File("old.xml");
            kvtest::WriteFile(path, "old");
            // Empties the stdio buffers before the fork, so that the child gets no copy of output
            // still waiting to be written.
            fflush(nullptr);
            const pid_t pid = fork();
            if (pid == 0)
            {
                // Without this the signal would kill the child at the limit, and the save could
                // not report its failure.
                signal(SIGXFSZ, SIG_IGN);
                // 8 bytes is less than the 23 to be saved, so at best the start of the text gets
                // written. A save straight into old.xml would therefore damage it.
                struct rlimit limit = {8, 8};
                setrlimit(RLIMIT_FSIZE, &limit);
                // Exit code 0 stands for the expected failure of the save. A child killed by a
                // signal does not pass, since the parent also asks for a normal exit.
                _exit(saver.save(path) ? 1 : 0);
            }
            int status = -1;
            ASSERT_EQ(pid, waitpid(pid, &status, 0));
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << saver.name << " reported success";
            EXPECT_EQ("old", kvtest::ReadFile(path)) << saver.name;
            EXPECT_EQ(std::vector<std::string>{"old.xml"}, kvtest::ListFolder(dir.Path())) << saver.name;
        }
    }
}
