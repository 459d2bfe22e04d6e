// Helpers of the image library tests: the built libKvImage.so loaded through
// the accessors under a temporary HOME, images made at a size, pixels read
// back as 0xAARRGGBB, the drawing rules written out once (so a table can say
// what a pixel must become) and picture files made with ImageMagick.
#pragma once

#include "system/IKvImage.h"
#include "system/KvSharedTools.h"

#include "common/KvTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// fontconfig keeps its caches behind offsets instead of pointers, so the
// leak checker cannot see that they are still held. Each test program is one
// file, so this is defined once per program.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
#endif

namespace imagetest {

using kvtest::ReadFile;
using kvtest::TempDir;
using kvtest::Wide;
using kvtest::WriteFile;

typedef std::unique_ptr<IKvImage> ImagePtr;
typedef std::unique_ptr<IKvFont> FontPtr;

// A temporary HOME and the built library as the install folder's.
class ImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_home.Path().empty());
        setenv("HOME", m_home.Path().c_str(), 1);
        setenv("QUORVANE_INSTALL_DIR", KV_IMAGE_LIB_DIR, 1);
        ASSERT_NE(GetImageApp(), nullptr) << "libKvImage.so did not load from " << KV_IMAGE_LIB_DIR;
    }

    // An image of that size, transparent black, or a failed assertion.
    static ImagePtr NewImage(int width, int height)
    {
        ImagePtr image(CreateImage());
        EXPECT_TRUE(image && image->Create(width, height, nullptr, 0, nullptr, false));
        return image;
    }

    std::string File(const std::string& name) const { return m_home.File(name); }

    TempDir m_home{"kvimage-test"};
};

// Skin colour 0x00BBGGRR from red, green and blue.
inline uint32_t Skin(uint32_t r, uint32_t g, uint32_t b)
{
    return b << 16 | g << 8 | r;
}
// Image colour 0xAARRGGBB.
inline uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return a << 24 | r << 16 | g << 8 | b;
}
// The opaque pixel of a skin colour.
inline uint32_t Opaque(uint32_t skin)
{
    return 0xFF000000u | (skin & 0xFF) << 16 | (skin & 0xFF00) | (skin >> 16 & 0xFF);
}

// The blend of the drawing operations, on opaque pixels: colour at opacity
// over old, each channel rounded to nearest.
inline uint32_t BlendOver(uint32_t oldArgb, uint32_t newArgb, uint32_t opacity)
{
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const uint32_t o = oldArgb >> shift & 0xFF, n = newArgb >> shift & 0xFF;
        out |= ((n * opacity + o * (255 - opacity) + 127) / 255) << shift;
    }
    return out;
}

// Every pixel of an image, row by row.
inline std::vector<uint32_t> PixelsOf(const IKvImage& image)
{
    std::vector<uint32_t> pixels;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            pixels.push_back(image.GetPixel(x, y));
    return pixels;
}

// Fills an image pixel by pixel from a function of (x, y).
template <typename F>
void Paint(IKvImage& image, F colourAt)
{
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            image.SetPixel(x, y, colourAt(x, y));
}

inline std::string Hex(uint32_t v)
{
    char text[16];
    snprintf(text, sizeof text, "%08X", v);
    return text;
}

using kvtest::Pam;

// convert (ImageMagick) with an argument vector; true when it succeeded.
inline bool Convert(const std::vector<std::string>& args)
{
    std::vector<std::string> all = {"convert"};
    all.insert(all.end(), args.begin(), args.end());
    return kvtest::RunQuiet(all) == 0;
}

} // namespace imagetest
