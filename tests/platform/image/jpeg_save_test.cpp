// JPEG saving: ImageMagick reads back the size, the quality asked for and
// the pixels (transparent ones laid over white); refused qualities, images
// without pixels and unwritable paths fail and leave no file behind; a file
// that is replaced keeps its permission bits.
#include "ImageTestSupport.h"

#include <filesystem>
#include <sys/stat.h>

using namespace imagetest;

namespace {

// What ImageMagick's identify says of a file for a format such as "%w %h %Q".
std::string Identify(const std::string& path, const std::string& format, const std::string& scratch)
{
    if (kvtest::RunQuiet({"identify", "-format", format, path}, scratch) != 0)
        return "identify failed";
    return ReadFile(scratch);
}

class JpegSaveTest : public ImageTest
{
};

TEST_F(JpegSaveTest, ImageMagickReadsTheSizeQualityAndPixels)
{
    // Left half opaque colours, right half transparent or half transparent.
    const uint32_t colours[] = {0xFFFF0000u, 0xFF0000FFu, 0x00000000u, 0x8000FF00u};
    ImagePtr image = NewImage(64, 48);
    ASSERT_TRUE(image);
    Paint(*image, [&](int x, int) { return colours[x / 16]; });
    for (int quality : {75, 30, 100})
    {
        SCOPED_TRACE(quality);
        const std::string path = File("out-" + std::to_string(quality) + ".jpg");
        ASSERT_TRUE(image->SaveJPEG(Wide(path).c_str(), quality));
        EXPECT_EQ("64 48 " + std::to_string(quality), Identify(path, "%w %h %Q", File("identify.txt")));
        ImagePtr back(LoadImageFile(Wide(path).c_str(), KV_IMAGE_NO_TRANSPARENCY));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->GetRect(), KvRect(0, 0, 64, 48));
        // The centre of each band: red, blue, white (nothing over white) and
        // half green over white.
        const uint32_t expected[] = {0xFFFF0000u, 0xFF0000FFu, 0xFFFFFFFFu, 0xFF7FFF7Fu};
        for (int band = 0; band < 4; ++band)
        {
            const uint32_t got = back->GetPixel(band * 16 + 8, 24);
            for (int shift = 0; shift < 32; shift += 8)
                EXPECT_NEAR(double(got >> shift & 0xFF), double(expected[band] >> shift & 0xFF), 12)
                    << "band " << band << ": " << Hex(got);
        }
    }
}

TEST_F(JpegSaveTest, RefusalsLeaveNoFile)
{
    ImagePtr image = NewImage(8, 8);
    ASSERT_TRUE(image);
    ImagePtr empty(CreateImage());
    ASSERT_TRUE(empty);
    const std::string folder = File("out");
    ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
    const std::string path = folder + "/refused.jpg";
    EXPECT_FALSE(image->SaveJPEG(Wide(path).c_str(), 0));
    EXPECT_FALSE(image->SaveJPEG(Wide(path).c_str(), 101));
    EXPECT_FALSE(image->SaveJPEG(nullptr, 75));
    EXPECT_FALSE(image->SaveJPEG(L"", 75));
    EXPECT_FALSE(empty->SaveJPEG(Wide(path).c_str(), 75));
    EXPECT_FALSE(image->SaveJPEG(Wide(folder + "/missing/x.jpg").c_str(), 75));
    // Nothing was made: no file, and no half-written one beside it.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        left.push_back(entry.path().filename().string());
    EXPECT_TRUE(left.empty()) << left.front();
}

TEST_F(JpegSaveTest, AReplacedFileKeepsItsPermissions)
{
    ImagePtr image = NewImage(8, 8);
    ASSERT_TRUE(image);
    image->Erase(Skin(10, 200, 30), 255);
    const std::string path = File("private.jpg");
    WriteFile(path, "old");
    ASSERT_EQ(0, chmod(path.c_str(), 0600));
    ASSERT_TRUE(image->SaveJPEG(Wide(path).c_str(), 75));
    struct stat st;
    ASSERT_EQ(0, stat(path.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 07777u);
    EXPECT_EQ("8 8", Identify(path, "%w %h", File("identify.txt")));
}

} // namespace
