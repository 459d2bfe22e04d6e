// mp4dump prints a hand-made file's tree exactly as the boxes dump it.
#include "MP4TestSupport.h"

#include "mp4/CUUIDAtom.h"

using namespace mp4test;

namespace {

// Runs the real mp4dump program as a child process, so the tests see what a user sees: its exit
// status and the text on its standard output.
class Mp4Dump : public MP4Test
{
protected:
    // Runs mp4dump; its exit status, with stdout in out.
    int Dump(const std::vector<std::string>& args, std::string& out)
    {
        std::vector<std::string> command = {KV_MP4DUMP, "--install", KV_READER_LIB_DIR};
        // The caller's arguments follow the install folder, so an empty list runs the program with
        // no file named.
        command.insert(command.end(), args.begin(), args.end());
        const std::string outFile = File("dump.txt");
        const int status = kvtest::RunQuiet(command, outFile);
        out = ReadFile(outFile);
        return status;
    }
};

TEST_F(Mp4Dump, PrintsTheTreeOfAHandMadeFile)
{
    // The identifier is raw bytes, so its length is given and no terminating zero is looked for.
    const std::string uits(reinterpret_cast<const char*>(kUITSUUID), 16);
    // The expected positions follow from the sizes: ftyp 8 + 12 = 20, free 8, mdat 12, udta 47,
    // uuid 8 + 16 + 2 = 26. The udta box is 8 + 24 (meta) + 11 + 4; the four closing zero bytes
    // count in its length but print as no box.
    const std::string file = Box("ftyp", "M4A " + BE32(0) + "M4A ") + Box("free", "") + Box("mdat", "abcd") +
                             Box("udta", FullBox("meta", 0, 0, Box("hdlr", "mhlr")) + Box("\xA9nam", "abc") +
                                             std::string(4, '\0')) +
                             Box("uuid", uits + "a\n");
    const std::string path = File("handmade.m4a");
    WriteFile(path, file);
    // The %s marks the place of the meta box's version line, which appears only with --verbose.
    // The hdlr box starts at 60, which is 48 + 12, because meta has four version and flag bytes
    // after its header. The \xA9nam box is printed under the heading FREE but keeps its own code
    // in the Atom line.
    const std::string tree = "FTYP\n"
                             " Atom: ftyp\tPosition: 0, length=20 \n"
                             "  Major Brand: M4A , Minor Version: 0\n"
                             "  Compatible brand 0: M4A \n"
                             "FREE\n"
                             " Atom: free\tPosition: 20, length=8 \n"
                             "MDAT 1 files\n"
                             " Atom: mdat\tPosition: 28, length=12 \n"
                             "UDTA\n"
                             " Atom: udta\tPosition: 40, length=47 \n"
                             "  META\n"
                             "   Atom: meta\tPosition: 48, length=24 \n"
                             "    HDLR handler type 0 Name \n"
                             "     Atom: hdlr\tPosition: 60, length=12 \n"
                             "%s"
                             "  FREE\n"
                             "   Atom: \xA9nam\tPosition: 72, length=11 \n"
                             "99454e27963a4b568e761db68c899cd4additional data Length: 2\n"
                             "  61 a \n"
                             " Atom: uuid\tPosition: 87, length=26 \n";
    // Works on a copy of the text, so both runs can fill the same template.
    auto expected = [&](const std::string& version) {
        std::string text = tree;
        text.replace(text.find("%s"), 2, version);
        return text;
    };
    std::string out;
    EXPECT_EQ(Dump({path}, out), 0);
    EXPECT_EQ(out, expected(""));
    EXPECT_EQ(Dump({"--verbose", path}, out), 0);
    EXPECT_EQ(out, expected("   Version: 0, Flags: 0\n"));
}

TEST_F(Mp4Dump, ReportsFilesItCannotRead)
{
    std::string out;
    // Status 1 covers a file that cannot be opened and a call that names no file; status 2, below,
    // is for a file that opens but breaks off in the middle of the tree.
    EXPECT_EQ(Dump({File("missing.m4a")}, out), 1);
    EXPECT_EQ(Dump({}, out), 1);
    // The boxes before a broken one are printed, then the error ends the run.
    const std::string path = File("broken.m4a");
    // The last compatible brand has two bytes where four are needed. The free box before it is
    // complete, so its lines are still expected.
    WriteFile(path, Box("free", "") + Box("ftyp", "M4A " + BE32(0) + "ab"));
    EXPECT_EQ(Dump({path}, out), 2);
    EXPECT_EQ(out, "FREE\n Atom: free\tPosition: 0, length=8 \n");
}

} // namespace
