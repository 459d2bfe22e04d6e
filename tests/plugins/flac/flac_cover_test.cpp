// flacsource's "Image File" through the loaded plug-in, with the image
// library in the install tree: covers added by metaflac export byte for
// byte, pictures made with ImageMagick import as JPEG of quality 75 with
// their size (checked with metaflac and identify), a JPEG is stored as it is,
// an empty value turns the cover into padding, and values that are no local
// picture file are refused with the old cover kept.
#include "FlacTestFiles.h"

#include <filesystem>
#include <sstream>

using namespace plugintest;
using namespace flactest;

namespace {

// A PICTURE block as metaflac lists it.
struct Picture
{
    // Starts outside the format's range, since 0 is a valid picture type; a block whose type line
    // was never parsed then can't pass for a real one.
    int type = -1;
    std::string mime;
    int width = 0, height = 0, depth = 0;
};

// Fixture that checks the plug-in's work against metaflac, convert and identify, so a reading or
// writing mistake in the plug-in can't cancel itself out. SetUp gives each test the image library
// and an empty temporary folder, which lets a test assert that nothing was left behind.
class FlacCoverTest : public FlacTest
{
protected:
    void SetUp() override
    {
        FlacTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the code below would go on with a tree that was never built.
        if (HasFatalFailure())
            return;
        // The plug-in loads the image library from the install folder.
        const std::string library = Tree().Install() + "libKvImage.so";
        // Stays clear when the library is already in place, so the assertion below covers both the
        // existing and the newly linked case.
        std::error_code error;
        if (!std::filesystem::exists(library))
            std::filesystem::create_symlink(std::string(KV_BUILD_LIB_DIR) + "libKvImage.so", library, error);
        ASSERT_FALSE(error) << error.message();
        // Temporary files go to a folder of the test's own.
        m_temp = File("tmp");
        // create_directories returns true when it really made a directory, so this also proves
        // that the folder starts out new and empty.
        ASSERT_TRUE(std::filesystem::create_directories(m_temp));
        // Must be set before the plug-in makes its first temporary file; it holds for the whole
        // process, which is why TearDown takes it out again.
        setenv("TMPDIR", m_temp.c_str(), 1);
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, when the variable may not
        // have been set; unsetenv accepts that.
        unsetenv("TMPDIR");
        FlacTest::TearDown();
    }

    // The files left in the private temporary folder.
    std::vector<std::string> TemporaryFiles() const
    {
        std::vector<std::string> names;
        // With an error code, a folder that is missing or can't be opened yields no entries
        // instead of an exception, so it counts as empty.
        std::error_code error;
        // Looks one level down, because the plug-in puts its files in a subfolder of TMPDIR, as
        // the expected path in the export test shows.
        for (const auto& folder : std::filesystem::directory_iterator(m_temp, error))
            for (const auto& entry : std::filesystem::directory_iterator(folder.path(), error))
                names.push_back(entry.path().filename().string());
        return names;
    }

    // A picture made by convert; target is "[FORMAT:]name" as convert reads it.
    std::string Convert(const std::vector<std::string>& args, const std::string& target)
    {
        // "PNG24:cover.png" splits at index 5: the file is File("cover.png") and convert gets
        // "PNG24:" followed by that path. Without a colon the whole target is the name, and
        // convert picks the format from its extension.
        const size_t colon = target.find(':');
        const std::string path = File(target.substr(colon == std::string::npos ? 0 : colon + 1));
        std::vector<std::string> all = {"convert"};
        all.insert(all.end(), args.begin(), args.end());
        all.push_back(colon == std::string::npos ? path : target.substr(0, colon + 1) + path);
        EXPECT_EQ(0, RunQuiet(all)) << target;
        return path;
    }

    // Each picture is metaflac's TYPE|MIME|DESCRIPTION|WIDTHxHEIGHTxDEPTH|FILE. In "3||||file", 3
    // is the front cover and the empty parts are worked out by metaflac from the file. The order
    // of the vector becomes the order of the blocks.
    std::string WithPictures(const std::string& name, const std::vector<std::string>& pictures)
    {
        const std::string path = MakeStereo(name);
        std::vector<std::string> args = {"metaflac"};
        for (const std::string& picture : pictures)
            args.push_back("--import-picture-from=" + picture);
        args.push_back(path);
        EXPECT_EQ(0, RunQuiet(args)) << name;
        return path;
    }

    // Parses metaflac's text listing into one entry per PICTURE block, in file order. A failed
    // metaflac run gives the same empty vector as a file without pictures.
    static std::vector<Picture> Pictures(const std::string& path)
    {
        const std::string listing = path + ".pictures";
        std::vector<Picture> pictures;
        if (RunQuiet({"metaflac", "--list", "--block-type=PICTURE", path}, listing) != 0)
            return pictures;
        std::istringstream lines(ReadFile(listing));
        unlink(listing.c_str());
        std::string line;
        // A block lists "  type: 6 (PICTURE)" first and, for a front cover, "  type: 3 (Cover
        // (front))" after it. Both have the same prefix, so the count tells them apart and the
        // second is kept; stoi stops at the blank and gives 3.
        int typeLines = 0; // the block's type, then the picture's
        while (std::getline(lines, line))
        {
            // Called after the line was found to begin with the same label, so the cut is never
            // past its end.
            auto value = [&](const char* label) { return line.substr(std::string(label).size()); };
            if (line.find("METADATA block #") != std::string::npos)
            {
                pictures.push_back(Picture());
                // Restarts for each block; otherwise the second block's type lines would count as
                // 3 and 4 and its picture type would stay -1.
                typeLines = 0;
            }
            else if (pictures.empty())
                continue;
            else if (line.rfind("  type: ", 0) == 0 && ++typeLines == 2)
                pictures.back().type = std::stoi(value("  type: "));
            else if (line.rfind("  MIME type: ", 0) == 0)
                pictures.back().mime = value("  MIME type: ");
            else if (line.rfind("  width: ", 0) == 0)
                pictures.back().width = std::stoi(value("  width: "));
            else if (line.rfind("  height: ", 0) == 0)
                pictures.back().height = std::stoi(value("  height: "));
            else if (line.rfind("  depth: ", 0) == 0)
                pictures.back().depth = std::stoi(value("  depth: "));
        }
        return pictures;
    }

    // The first picture's bytes as metaflac exports them.
    std::string MetaflacPicture(const std::string& path)
    {
        const std::string out = File("metaflac-picture");
        // Removes the export of an earlier call, so old bytes can't be taken for this file's
        // picture.
        unlink(out.c_str());
        // The failure text matches no image bytes, so a comparison with it fails, where an empty
        // string could equal another empty result.
        return RunQuiet({"metaflac", "--export-picture-to=" + out, path}) == 0 ? ReadFile(out) : "metaflac failed";
    }

    std::string Identify(const std::string& path, const std::string& format)
    {
        const std::string out = File("identify.txt");
        return RunQuiet({"identify", "-format", format, path}, out) == 0 ? ReadFile(out) : "identify failed";
    }

    std::string m_temp;
};

TEST_F(FlacCoverTest, TheFrontCoverExportsAsMetaflacExportsIt)
{
    const std::string png = Convert({"-size", "24x16", "gradient:red-blue"}, "PNG24:cover.png");
    const std::string jpg = Convert({"-size", "24x16", "gradient:red-blue", "-quality", "90"}, "cover.jpg");
    const std::string gif = Convert({"-size", "24x16", "gradient:red-blue"}, "cover.gif");
    // The kind exported follows the MIME type in the block, not the picture's bytes: the same PNG
    // comes out as .png under IMAGE/PNG, whatever the case, and not at all under image/bmp.
    const struct
    {
        const char* what;
        std::string picture;
        const char* extension; // null: nothing exported
    } cases[] = {
        {"PNG", "3||||" + png, ".png"},
        {"JPEG", "3||||" + jpg, ".jpg"},
        {"GIF", "3||||" + gif, ".gif"},
        {"a MIME type in capitals", "3|IMAGE/PNG||24x16x24|" + png, ".png"},
        {"a MIME type of no picture kind exported", "3|image/bmp||24x16x24|" + png, nullptr},
        {"a back cover is no front cover", "4||||" + png, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = WithPictures("covered.flac", {c.picture});
        std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(path);
        ASSERT_TRUE(info);
        const std::string exported = Field(*info, L"Image File");
        if (!c.extension)
        {
            EXPECT_EQ("<0>", exported);
            EXPECT_TRUE(TemporaryFiles().empty());
            continue;
        }
        const std::string name = exported.substr(exported.rfind('/') + 1);
        EXPECT_EQ(0u, name.rfind("FLAC Image", 0)) << exported;
        EXPECT_EQ(c.extension, name.substr(name.size() - 4)) << exported;
        // The folder name ends in the effective user id, which keeps the files of different users
        // apart under a shared TMPDIR.
        EXPECT_EQ(m_temp + "/tavrin-" + std::to_string(geteuid()) + "/" + name, exported);
        EXPECT_TRUE(ReadFile(exported) == MetaflacPicture(path));
        struct stat st;
        ASSERT_EQ(0, stat(exported.c_str(), &st));
        // The mask drops the file type bits and keeps the permission and set-id bits, so the file
        // must be readable and writable by its owner and nobody else.
        EXPECT_EQ(0600u, st.st_mode & 07777u);
        // Every answer is a file of its own; the host deletes them.
        const std::string again = Field(*info, L"Image File");
        EXPECT_NE(exported, again);
        EXPECT_TRUE(ReadFile(again) == ReadFile(exported));
        // Both copies have to go here, as the later cases with a null extension expect the
        // temporary folder to be empty.
        unlink(exported.c_str());
        unlink(again.c_str());
    }
    std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(MakeStereo("bare.flac"));
    ASSERT_TRUE(info);
    EXPECT_EQ("<0>", Field(*info, L"Image File"));
}

TEST_F(FlacCoverTest, PicturesImportAsJpegOfQuality75)
{
    // The last case holds PNG data under a .jpg name, so the import must judge by content; going
    // by the name would store the PNG unconverted.
    const struct
    {
        const char* what;
        std::string file;
        int width, height;
    } cases[] = {
        {"PNG", Convert({"-size", "40x30", "gradient:yellow-green"}, "PNG32:in.png"), 40, 30},
        {"GIF", Convert({"-size", "33x17", "gradient:white-black"}, "in.gif"), 33, 17},
        {"a PNG named .jpg", Convert({"-size", "12x10", "xc:blue"}, "PNG24:disguised.jpg"), 12, 10},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = MakeStereo("import.flac");
        // Taken before the edit, to show afterwards that changing the metadata left the encoded
        // audio untouched.
        const std::string audio = AudioFrames(path);
        {
            std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(path);
            ASSERT_TRUE(info);
            EXPECT_EQ(1, info->SetField(L"Image File", Wide(c.file)));
            // Checked before Close: the intermediate file must be gone as soon as SetField
            // returns.
            EXPECT_TRUE(TemporaryFiles().empty()) << "the intermediate JPEG is left";
            EXPECT_EQ(1, info->Close());
        }
        const std::vector<Picture> pictures = Pictures(path);
        ASSERT_EQ(1u, pictures.size());
        EXPECT_EQ(3, pictures[0].type);
        EXPECT_EQ("image/jpeg", pictures[0].mime);
        EXPECT_EQ(c.width, pictures[0].width);
        EXPECT_EQ(c.height, pictures[0].height);
        // JPEG has no alpha channel, so even the PNG32 source is recorded with 3 channels of 8
        // bits.
        EXPECT_EQ(24, pictures[0].depth);
        const std::string stored = File("stored.jpg");
        WriteFile(stored, MetaflacPicture(path));
        // For the first case identify must print "40 30 75 JPEG".
        EXPECT_EQ(std::to_string(c.width) + " " + std::to_string(c.height) + " 75 JPEG",
                  Identify(stored, "%w %h %Q %m"));
        EXPECT_TRUE(AudioFrames(path) == audio);
        EXPECT_TRUE(FlacTestPasses(path));
    }
}

TEST_F(FlacCoverTest, AJpegIsStoredAsItIsInPlaceOfTheFrontCover)
{
    const std::string old = Convert({"-size", "8x8", "xc:red"}, "PNG24:old.png");
    const std::string back = Convert({"-size", "8x8", "xc:green"}, "PNG24:back.png");
    // Quality 92 differs from the import's 75, so a re-encoded picture would show up as different
    // bytes.
    const std::string jpg = Convert({"-size", "20x14", "gradient:red-blue", "-quality", "92"}, "new.jpeg");
    // The back cover comes first, so code that replaced the first picture block instead of the one
    // of type 3 would be caught.
    const std::string path = WithPictures("two.flac", {"4||||" + back, "3||||" + old});
    {
        std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(path);
        ASSERT_TRUE(info);
        // The lower-case name shows that field names match without regard to case; the read before
        // Close then has to return the new cover already.
        ASSERT_EQ(1, info->SetField(L"image file", Wide(jpg)));
        const std::string exported = Field(*info, L"Image File");
        EXPECT_TRUE(ReadFile(exported) == ReadFile(jpg));
        unlink(exported.c_str());
        EXPECT_EQ(1, info->Close());
    }
    const std::vector<Picture> pictures = Pictures(path);
    ASSERT_EQ(2u, pictures.size());
    EXPECT_EQ(4, pictures[0].type);
    EXPECT_EQ(3, pictures[1].type);
    EXPECT_EQ("image/jpeg", pictures[1].mime);
    EXPECT_EQ(20, pictures[1].width);
    // What is on disk is the file's bytes.
    std::vector<size_t> pictureBlocks;
    // MetaflacPicture would export the first picture, here the back cover, so the front cover's
    // block number is looked up; type 6 is PICTURE.
    const std::vector<Block> blocks = ListBlocks(path);
    for (size_t i = 0; i < blocks.size(); ++i)
        if (blocks[i].type == 6)
            pictureBlocks.push_back(i);
    ASSERT_EQ(2u, pictureBlocks.size());
    const std::string out = File("front.jpg");
    ASSERT_EQ(0, RunQuiet({"metaflac", "--block-number=" + std::to_string(pictureBlocks[1]),
                           "--export-picture-to=" + out, path}));
    EXPECT_TRUE(ReadFile(out) == ReadFile(jpg));
}

TEST_F(FlacCoverTest, AnEmptyValueTurnsTheCoverIntoPadding)
{
    const std::string png = Convert({"-size", "30x30", "gradient:red-blue"}, "PNG24:c.png");
    const std::string path = WithPictures("padded.flac", {"3||||" + png});
    const long long size = FileSize(path);
    // Size and inode are noted before the edit: a rewrite through a new file that replaces the old
    // one would change the inode even if the size came out equal.
    const ino_t inode = Inode(path);
    {
        std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(path);
        ASSERT_TRUE(info);
        EXPECT_EQ(1, info->SetField(L"Image File", L""));
        EXPECT_EQ("<0>", Field(*info, L"Image File"));
        // Without a cover there is nothing to remove.
        EXPECT_EQ(1, info->SetField(L"Image File", L""));
        EXPECT_EQ(1, info->Close());
    }
    EXPECT_TRUE(Pictures(path).empty());
    // The picture's bytes are padding now, so the file was written in place.
    EXPECT_EQ(size, FileSize(path));
    EXPECT_EQ(inode, Inode(path));
    EXPECT_TRUE(FlacTestPasses(path));
}

TEST_F(FlacCoverTest, ValuesThatAreNoLocalPictureFileAreRefused)
{
    const std::string png = Convert({"-size", "10x10", "xc:red"}, "PNG24:kept.png");
    const std::string path = WithPictures("kept.flac", {"3||||" + png});
    const std::string before = ReadFile(path);
    const std::string text = File("text.png");
    WriteFile(text, "no picture");
    const std::string empty = File("empty.png");
    WriteFile(empty, "");
    // One byte more than a PICTURE block holds, as a sparse file.
    const std::string huge = File("huge.png");
    WriteFile(huge, ReadFile(png));
    // Grows a valid PNG to 16 * 1048576 + 1 = 16777217 bytes. Its beginning is still that of a
    // good picture, so the refusal has to come from the size.
    ASSERT_EQ(0, truncate(huge.c_str(), (16 << 20) + 1));
    const std::string folder = File("folder.png");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    for (const std::string& value : {std::string("http://127.0.0.1:9/cover.png"), std::string("file://") + png, text,
                                     empty, huge, folder, std::string("/dev/zero"), File("missing.png")})
    {
        SCOPED_TRACE(value);
        std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(path);
        ASSERT_TRUE(info);
        EXPECT_EQ(0, info->SetField(L"Image File", Wide(value)));
        const std::string exported = Field(*info, L"Image File");
        EXPECT_TRUE(ReadFile(exported) == ReadFile(png));
        unlink(exported.c_str());
        EXPECT_EQ(1, info->Close());
        // Closing after a refused value must leave the file byte for byte as it was.
        EXPECT_TRUE(ReadFile(path) == before);
    }
    // The exported covers were deleted in the loop, so any file found here would come from a
    // refused import.
    EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(FlacCoverTest, RemovingAllTagsTakesTheCoverOnlyWhenSet)
{
    const std::string png = Convert({"-size", "10x10", "xc:red"}, "PNG24:c.png");
    for (int removeImages : {0, 1})
    {
        SCOPED_TRACE(removeImages);
        // Stored before the file is opened, so the value is in place whenever the plug-in reads
        // it.
        SetSetting(L"Remove Image Block", removeImages);
        const std::string path = WithPictures("c.flac", {"3||||" + png});
        std::unique_ptr<IKvAudioFileInfo> info = OpenInfo(path);
        ASSERT_TRUE(info);
        EXPECT_EQ(0, info->Command(0));
        const std::string exported = Field(*info, L"Image File");
        // With 1 the answer itself is compared with "<0>"; with 0 the answer is a path and the
        // file's bytes are compared with the PNG.
        EXPECT_EQ(removeImages ? "<0>" : ReadFile(png), removeImages ? exported : ReadFile(exported));
        unlink(exported.c_str());
        EXPECT_EQ(1, info->Close());
        // Counted after Close, so this is the state on disk: no picture with 1, the cover still
        // there with 0.
        EXPECT_EQ(removeImages ? 0u : 1u, Pictures(path).size());
    }
}

} // namespace
