// Picture files made with ImageMagick's convert load with their size and
// pixels; the transparent colour is keyed out; files that are cut short,
// damaged, of another format or that declare a huge size fail with their
// reason before anything large is allocated; named images come from the art
// folders.
#include "ImageTestSupport.h"

#include <functional>
#include <random>
#include <sys/stat.h>

using namespace imagetest;

namespace {

// A 6 x 4 picture: a colour ramp, one magenta pixel (the default key), one
// transparent and one half-transparent white pixel.
const int kW = 6, kH = 4;
// Returns 0xAARRGGBB. The three special pixels must be tested before the ramp, since the ramp
// covers every position. For example (2, 0) gives red 80, green 0, blue 160, so 0xFF5000A0. The
// largest ramp values are 200, 180 and 200, so no channel overflows its byte.
uint32_t FixturePixel(int x, int y)
{
    if (x == 1 && y == 1)
        return 0xFFFF00FFu; // magenta
    if (x == 4 && y == 2)
        return 0x00000000u;
    if (x == 5 && y == 3)
        return 0x80FFFFFFu;
    return Argb(255, uint32_t(40 * x), uint32_t(60 * y), uint32_t(200 - 20 * x));
}

// Row by row from the top, the order Pam is given them in. With opaque set, only the alpha byte
// changes: the transparent pixel (4, 2) becomes black 0xFF000000 and the half-transparent (5, 3)
// becomes solid white. Tests that expect pixels from an opaque file must force alpha to 255 in the
// same way.
std::vector<uint32_t> FixturePixels(bool opaque)
{
    std::vector<uint32_t> pixels;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            pixels.push_back(opaque ? (FixturePixel(x, y) | 0xFF000000u) : FixturePixel(x, y));
    return pixels;
}

// The CRC-32 that PNG uses, worked bit by bit without a table: start from all ones, shift right,
// invert at the end.
uint32_t Crc32(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    // The bytes are taken as unsigned because a signed 0x89 would widen to 0xFFFFFF89 and flip the
    // upper 24 bits of the running value.
    for (unsigned char c : bytes)
    {
        crc ^= c;
        // 0u - (crc & 1) is a mask: all ones when the low bit is set, zero when it is not, so the
        // polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// PNG stores its numbers high byte first: 4 becomes 00 00 00 04.
std::string BE32(uint32_t v)
{
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}
// Keeps the low 16 bits and drops the rest without complaint; LE32 relies on this to split its
// value into two halves.
std::string LE16(uint32_t v)
{
    return std::string{char(v), char(v >> 8)};
}
std::string LE32(uint32_t v)
{
    return LE16(v) + LE16(v >> 16);
}

// The length counts the data alone, while the checksum covers type and data. Both are correct
// here, so a PNG built from these chunks is refused for what it declares and not for a broken
// chunk.
std::string PngChunk(const std::string& type, const std::string& data)
{
    return BE32(uint32_t(data.size())) + type + data + BE32(Crc32(type + data));
}

// A PNG header declaring width x height, with a token data chunk.
std::string PngHeader(uint32_t width, uint32_t height)
{
    // The strings hold zero bytes, so their lengths are given; without them std::string would stop
    // at the first zero. The IHDR data is 4 + 4 + 5 = 13 bytes.
    return std::string("\x89PNG\r\n\x1a\n", 8) +
           PngChunk("IHDR", BE32(width) + BE32(height) + std::string("\x08\x06\x00\x00\x00", 5)) +
           PngChunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + PngChunk("IEND", "");
}

// Builds just enough of a JPEG for its header to be read. frameMarker chooses the kind of frame,
// so a test can declare a coding without supplying data for it, and scans sets how many scan
// segments follow. The sizes are stored in 16 bits, so 65535 is the largest that survives.
std::string JpegWithFrame(uint32_t width, uint32_t height, char frameMarker = '\xC0', int scans = 0)
{
    // Height comes before width. The segment length 0x0011 is 17: two length bytes, one byte 08,
    // four bytes of size and the ten that follow. Changing the tail means changing the length too.
    const std::string sof = std::string("\xFF", 1) + frameMarker + std::string("\x00\x11\x08", 3) +
                            char(height >> 8) + char(height) +
                            char(width >> 8) + char(width) + std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
    std::string scanData;
    // Fourteen bytes a scan: the marker, an eight-byte header and four bytes of data. The data
    // ends in FF 00, which JPEG reads as a data byte and not as a marker, so code that counts
    // scans has to step over it.
    for (int i = 0; i < scans; ++i)
        scanData += std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00\x12\x34\xFF\x00", 14);
    return std::string("\xFF\xD8", 2) + std::string("\xFF\xE0\x00\x04\x00\x00", 6) + sof + scanData +
           std::string("\xFF\xD9", 2);
}

// Two digits make one byte, and an odd last digit is dropped. std::stoi throws when a pair does
// not start with a hex digit.
std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// Found by the fuzzer: a damaged arithmetic-coded progressive JPEG of 144
// bytes on which the decoder spun without end.
const char kSpinningJpeg[] =
    "FFD8FFDB00430103030304030408040408100B090B1010101010101010101010191000101010F1101010101010101011"
    "1010101010101010101010101010101010101010101010FFCA00110800FB0011030111000211010311064321E3FFC400"
    "1711000301000000000000000000000000000011F020FFDA0008010201013F00000011F020FFDA0008010201013F0000";

// A GIF of a logical screen with one frame at (left, top) of width x height.
std::string Gif(uint32_t screenW, uint32_t screenH, uint32_t left, uint32_t top, uint32_t width, uint32_t height)
{
    // The frame is written as asked, without being fitted to the screen. That lets a test place a
    // frame at left 65000 with width 1000, whose right edge is 66000, on a screen of 10 x 10. The
    // values are 16 bits wide.
    return std::string("GIF89a") + LE16(screenW) + LE16(screenH) + std::string("\x80\x00\x00", 3) +
           std::string("\x00\x00\x00\xFF\xFF\xFF", 6) + "," + LE16(left) + LE16(top) + LE16(width) + LE16(height) +
           std::string("\x00\x02\x02\x44\x01\x00", 6) + ";";
}

// headerSize is only the size the header declares; the header written is 40 bytes whatever it
// says. A negative height keeps its two's complement bits, so INT32_MIN is stored as 0x80000000.
std::string Bmp(int32_t width, int32_t height, uint32_t headerSize = 40)
{
    std::string info = LE32(headerSize) + LE32(uint32_t(width)) + LE32(uint32_t(height)) + LE16(1) + LE16(24) +
                       std::string(24, '\0');
    // The file ends where its pixels should begin: 14 + 40 = 54 is both the file size and the
    // pixel offset. The offset field is at byte 10 and the info header at byte 14, and tests
    // overwrite bytes 10 and 46 in place, so the layout must not move.
    return "BM" + LE32(uint32_t(14 + info.size())) + LE32(0) + LE32(uint32_t(14 + info.size())) + info;
}

// Two PAM files are the source of the converted pictures: Make turns one into the wanted format,
// then Load reads it by path, or LoadBytes takes raw bytes when the test needs the reason for a
// failure.
class FileTest : public ImageTest
{
protected:
    void SetUp() override
    {
        ImageTest::SetUp();
        // A fatal assertion in the base SetUp ends only that function, so the failure has to be
        // looked for here before files are written.
        if (HasFatalFailure())
            return;
        WriteFile(File("fixture.pam"), Pam(kW, kH, FixturePixels(false)));
        WriteFile(File("opaque.pam"), Pam(kW, kH, FixturePixels(true)));
    }

    // The fixture converted to a file; its path, or a failed assertion.
    // target is "[FORMAT:]name", as convert reads it; options go before it.
    std::string Make(const std::string& target, bool opaque = false, std::vector<std::string> options = {})
    {
        // "PNG32:fixture.png" is split at the colon: the file is fixture.png in the test's folder,
        // and the prefix is put back in front of the full path for convert. Without a colon the
        // whole target is the name.
        const size_t colon = target.find(':');
        const std::string path = File(target.substr(colon == std::string::npos ? 0 : colon + 1));
        std::vector<std::string> args = {File(opaque ? "opaque.pam" : "fixture.pam")};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(colon == std::string::npos ? path : target.substr(0, colon + 1) + path);
        // A fatal assertion cannot be used in a function that returns a value, so the path comes
        // back even when convert failed, and the caller's own load then fails as well.
        EXPECT_TRUE(Convert(args)) << "convert could not make " << target;
        return path;
    }

    // Gives an empty pointer when the load fails, so callers assert on it before use.
    static ImagePtr Load(const std::string& path, uint32_t key = KV_IMAGE_DEFAULT_TRANSPARENCY)
    {
        return ImagePtr(LoadImageFile(Wide(path).c_str(), key));
    }

    // Loads bytes into a fresh image; the load error.
    static int LoadBytes(const std::string& bytes, ImagePtr* kept = nullptr)
    {
        ImagePtr image(CreateImage());
        // The return value, the load error and IsReady must tell the same story. The image has to
        // be a fresh one, as an earlier success could leave it ready after a failed load.
        const bool ok = image->LoadData(bytes.data(), bytes.size(), KV_IMAGE_DEFAULT_TRANSPARENCY);
        EXPECT_EQ(ok, image->GetLoadError() == KV_IMAGE_LOAD_OK);
        EXPECT_EQ(ok, image->IsReady());
        // Read before the image may be moved out to the caller.
        const int error = image->GetLoadError();
        if (kept)
            *kept = std::move(image);
        return error;
    }
};

// A tolerance of 0 also stands for "lossless": it decides whether pixels are compared exactly,
// whether the magenta pixel is expected to be keyed and whether the image should have alpha.
TEST_F(FileTest, EachFormatLoadsWithItsSizeAndPixels)
{
    const struct
    {
        const char* what;
        std::string target;
        std::vector<std::string> options;
        bool opaque;
        int tolerance;      // per channel, for the lossy format
        bool keepsAlpha;    // alpha below 255 survives the format
    } cases[] = {
        {"PNG with alpha", "PNG32:fixture.png", {}, false, 0, true},
        {"interlaced PNG", "PNG32:interlaced.png", {"-interlace", "PNG"}, false, 0, true},
        {"GIF", "fixture.gif", {}, true, 0, false},
        {"BMP", "BMP3:fixture.bmp", {}, true, 0, false},
        {"JPEG", "fixture.jpg", {"-quality", "95"}, true, 48, false},
        {"progressive JPEG", "progressive.jpg", {"-quality", "95", "-interlace", "JPEG"}, true, 48, false},
    };
    for (const auto& c : cases)
    {
        const std::string path = Make(c.target, c.opaque, c.options);
        ImagePtr image = Load(path);
        ASSERT_TRUE(image) << c.what;
        EXPECT_EQ(image->GetRect(), KvRect(0, 0, kW, kH)) << c.what;
        EXPECT_EQ(image->GetLoadError(), KV_IMAGE_LOAD_OK);
        for (int y = 0; y < kH; ++y)
        {
            for (int x = 0; x < kW; ++x)
            {
                // Where alpha survives, (5, 3) is expected as 0x80FFFFFF and not 0x80808080, so
                // colours are compared without being multiplied by their alpha.
                uint32_t want = FixturePixel(x, y);
                if (!c.keepsAlpha)
                    want |= 0xFF000000u;
                // Lossy coding shifts colours, so magenta is not expected to match the key in a
                // JPEG; there it stays an opaque pixel within the tolerance.
                if (x == 1 && y == 1 && c.tolerance == 0)
                    want = 0; // the magenta key
                const uint32_t got = image->GetPixel(x, y);
                if (c.tolerance == 0)
                {
                    EXPECT_EQ(got, want) << c.what << " (" << x << ", " << y << ") " << Hex(got);
                    continue;
                }
                // Takes blue, green, red and alpha in turn.
                for (int shift = 0; shift < 32; shift += 8)
                    EXPECT_NEAR(double(got >> shift & 0xFF), double(want >> shift & 0xFF), c.tolerance)
                        << c.what << " (" << x << ", " << y << ") " << Hex(got) << " vs " << Hex(want);
            }
        }
        EXPECT_EQ(image->HasAlpha(), c.tolerance == 0) << c.what; // keyed or with an alpha channel
        KvSize declared;
        ASSERT_TRUE(GetImageApp()->GetImageFileSize(Wide(path).c_str(), &declared)) << c.what;
        EXPECT_EQ(declared, KvSize(kW, kH)) << c.what;
    }
}

// Keys are 0x00BBGGRR while pixels are 0xAARRGGBB, so red and blue trade places between them. A
// matching pixel becomes 0, colour included.
TEST_F(FileTest, TheTransparentColourIsASkinColour)
{
    const std::string path = Make("BMP3:keyed.bmp", true);
    const struct
    {
        const char* what;
        uint32_t key;
        int x, y;
        uint32_t pixel;
    } cases[] = {
        {"default magenta", KV_IMAGE_DEFAULT_TRANSPARENCY, 1, 1, 0},
        {"no key", KV_IMAGE_NO_TRANSPARENCY, 1, 1, 0xFFFF00FFu},
        // The pixel (2, 0) is RGB (80, 0, 160): as a skin colour 0xA00050.
        {"a key in skin order", 0xA00050u, 2, 0, 0},
        {"the same bytes in image order", 0x5000A0u, 2, 0, 0xFF5000A0u},
    };
    for (const auto& c : cases)
    {
        ImagePtr image = Load(path, c.key);
        ASSERT_TRUE(image) << c.what;
        EXPECT_EQ(image->GetPixel(c.x, c.y), c.pixel) << c.what;
        // The source is opaque, so alpha can come only from a key that matched; an expected pixel
        // of 0 marks those rows.
        EXPECT_EQ(image->HasAlpha(), c.pixel == 0) << c.what;
    }
}

TEST_F(FileTest, TheTypeComesFromTheBytesNotTheName)
{
    const std::string png = Make("PNG32:real.png");
    const std::string renamed = File("picture.jpg");
    WriteFile(renamed, ReadFile(png));
    ImagePtr image = Load(renamed);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetRect(), KvRect(0, 0, kW, kH));

    WriteFile(File("text.png"), "not a picture at all");
    // A folder with a picture's name must be turned down as well.
    mkdir(File("folder.png").c_str(), 0700);
    const struct
    {
        std::string path;
        bool picture;
    } cases[] = {{renamed, true}, {png, true}, {File("text.png"), false}, {File("folder.png"), false},
                 {File("missing.png"), false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsImageLibraryFile(Wide(c.path).c_str()), c.picture) << c.path;
}

// The table pins which reason wins. 30000 x 30000 is refused for its 900 million pixels, not for a
// side. 500 scans pass the header check and fail only in the decoder, while 501 are too many. Rows
// whose bytes contain zeros need an explicit length.
TEST_F(FileTest, OtherFormatsAndBadHeadersFailWithTheirReason)
{
    const std::string tiff = Make("fixture.tiff");
    const struct
    {
        const char* what;
        std::string bytes;
        int error;
    } cases[] = {
        {"nothing", "", KV_IMAGE_LOAD_UNKNOWN_TYPE},
        {"text", "hello", KV_IMAGE_LOAD_UNKNOWN_TYPE},
        {"SVG", "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>",
         KV_IMAGE_LOAD_UNKNOWN_TYPE},
        {"TIFF", ReadFile(tiff), KV_IMAGE_LOAD_UNKNOWN_TYPE},
        {"PNG signature only", std::string("\x89PNG\r\n\x1a\n", 8), KV_IMAGE_LOAD_BAD_HEADER},
        {"PNG of no width", PngHeader(0, 5), KV_IMAGE_LOAD_BAD_HEADER},
        {"PNG of 100000 x 100000", PngHeader(100000, 100000), KV_IMAGE_LOAD_TOO_LARGE},
        {"PNG of 30000 x 30000 (area)", PngHeader(30000, 30000), KV_IMAGE_LOAD_TOO_LARGE},
        {"PNG of 2^32-1 a side", PngHeader(0xFFFFFFFFu, 1), KV_IMAGE_LOAD_TOO_LARGE},
        {"PNG with a body that is not image data", PngHeader(4, 4), KV_IMAGE_LOAD_BAD_DATA},
        {"JPEG of 65535 x 65535", JpegWithFrame(65535, 65535), KV_IMAGE_LOAD_TOO_LARGE},
        {"JPEG of height 0", JpegWithFrame(10, 0), KV_IMAGE_LOAD_BAD_HEADER},
        {"JPEG with arithmetic coding", JpegWithFrame(16, 16, '\xC9'), KV_IMAGE_LOAD_BAD_HEADER},
        {"progressive JPEG with arithmetic coding", JpegWithFrame(16, 16, '\xCA'), KV_IMAGE_LOAD_BAD_HEADER},
        {"the spinning JPEG the fuzzer found", FromHex(kSpinningJpeg), KV_IMAGE_LOAD_BAD_HEADER},
        {"JPEG of 501 scans", JpegWithFrame(16, 16, '\xC2', 501), KV_IMAGE_LOAD_TOO_LARGE},
        {"JPEG of 500 scans goes to the decoder", JpegWithFrame(16, 16, '\xC2', 500), KV_IMAGE_LOAD_BAD_DATA},
        {"JPEG with image data before a frame", std::string("\xFF\xD8\xFF\xDA\x00\x02", 6), KV_IMAGE_LOAD_BAD_HEADER},
        {"JPEG segment past the end", std::string("\xFF\xD8\xFF\xE0\x40\x00\x00", 7), KV_IMAGE_LOAD_BAD_HEADER},
        {"GIF frame far past its screen", Gif(10, 10, 65000, 0, 1000, 10), KV_IMAGE_LOAD_TOO_LARGE},
        {"GIF of 65535 x 65535", Gif(65535, 65535, 0, 0, 1, 1), KV_IMAGE_LOAD_TOO_LARGE},
        {"GIF with no frame", std::string("GIF89a") + LE16(4) + LE16(4) + std::string("\x00\x00\x00;", 4),
         KV_IMAGE_LOAD_BAD_HEADER},
        {"GIF frame of no size", Gif(4, 4, 0, 0, 0, 4), KV_IMAGE_LOAD_BAD_HEADER},
        {"BMP of height -2^31", Bmp(4, INT32_MIN), KV_IMAGE_LOAD_TOO_LARGE},
        {"BMP of 40000 wide", Bmp(40000, 1), KV_IMAGE_LOAD_TOO_LARGE},
        {"BMP of no width", Bmp(0, 4), KV_IMAGE_LOAD_BAD_HEADER},
        {"BMP with an unknown header", Bmp(4, 4, 200), KV_IMAGE_LOAD_BAD_HEADER},
        {"BMP cut in its header", Bmp(4, 4).substr(0, 20), KV_IMAGE_LOAD_BAD_HEADER},
        {"BMP without pixels", Bmp(4, 4), KV_IMAGE_LOAD_BAD_DATA},
        {"BMP whose pixels start past its end", Bmp(4, 4).replace(10, 4, LE32(0xFFFFFFB2u)),
         KV_IMAGE_LOAD_BAD_HEADER},
        {"BMP with more colours than the file holds", Bmp(4, 4).replace(46, 4, LE32(0xFF0000F3u)),
         KV_IMAGE_LOAD_BAD_HEADER},
        // Found by the fuzzer: 27 bytes that made the decoder ask for 4 GiB.
        {"BMP core header with a huge pixel offset",
         std::string("BM\0\0\x07\xF9(GI8\xB2\xFF\xFF\xFF\x0C\0\0\0\x8B\x61\x14\0FK\x10\0\0", 27),
         KV_IMAGE_LOAD_BAD_HEADER},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoadBytes(c.bytes), c.error) << c.what;

    ImagePtr image(CreateImage());
    EXPECT_FALSE(image->LoadData(nullptr, 10, KV_IMAGE_DEFAULT_TRANSPARENCY));
    EXPECT_FALSE(image->LoadFile(Wide(File("missing.png")).c_str(), KV_IMAGE_DEFAULT_TRANSPARENCY));
    EXPECT_EQ(image->GetLoadError(), KV_IMAGE_LOAD_NO_FILE);
    // A folder counts as no file, not as a file of unknown type.
    EXPECT_FALSE(image->LoadFile(Wide(m_home.Path()).c_str(), KV_IMAGE_DEFAULT_TRANSPARENCY));
    EXPECT_EQ(image->GetLoadError(), KV_IMAGE_LOAD_NO_FILE);
    EXPECT_EQ(LoadImageFile(nullptr), nullptr);
    EXPECT_EQ(LoadImageFile(L""), nullptr);
}

TEST_F(FileTest, AFailedLoadKeepsThePixelsThatWereThere)
{
    ImagePtr image = Load(Make("PNG32:keep.png"));
    ASSERT_TRUE(image);
    const std::vector<uint32_t> before = PixelsOf(*image);
    // Six bytes are enough to recognise a GIF but hold no screen size, so the failure is a bad
    // header and not an unknown type.
    EXPECT_FALSE(image->LoadData("GIF89a", 6, KV_IMAGE_DEFAULT_TRANSPARENCY));
    EXPECT_EQ(image->GetLoadError(), KV_IMAGE_LOAD_BAD_HEADER);
    EXPECT_EQ(PixelsOf(*image), before);
}

// Each cut-off form fails, or (where the format lets the end go) gives the
// whole picture; none reads past the bytes it was given.
TEST_F(FileTest, EveryTruncationFailsCleanly)
{
    for (const std::string target : {"PNG32:cut.png", "cut.gif", "BMP3:cut.bmp", "cut.jpg"})
    {
        const std::string bytes = ReadFile(Make(target, target != "PNG32:cut.png"));
        // Makes sure the cuts below 20 bytes, which must all fail, are real cuts of a longer file.
        ASSERT_GT(bytes.size(), 30u) << target;
        int failed = 0;
        // Runs from the empty file to one byte short; the whole file is loaded after the loop to
        // show that the cuts caused the failures.
        for (size_t n = 0; n < bytes.size(); ++n)
        {
            ImagePtr image;
            const int error = LoadBytes(bytes.substr(0, n), &image);
            if (error != KV_IMAGE_LOAD_OK)
            {
                ++failed;
            }
            else
            {
                EXPECT_EQ(image->GetRect(), KvRect(0, 0, kW, kH)) << target << " cut at " << n;
            }
            if (n < 20)
            {
                EXPECT_NE(error, KV_IMAGE_LOAD_OK) << target << " cut at " << n;
            }
        }
        // A loader that accepted most of the cuts with the right size would pass the checks above;
        // this one stops it.
        EXPECT_GT(failed, int(bytes.size()) / 2) << target;
        EXPECT_EQ(LoadBytes(bytes), KV_IMAGE_LOAD_OK) << target;
    }
}

// The fixed seed gives the same sequence of random numbers on each run. Either outcome of a load
// is accepted; LoadBytes still checks that its result, error and readiness agree.
TEST_F(FileTest, SeededBitFlipsNeverCrash)
{
    std::mt19937 random(20240501);
    for (const std::string target : {"PNG32:flip.png", "flip.gif", "BMP3:flip.bmp", "flip.jpg"})
    {
        const std::string good = ReadFile(Make(target));
        for (int round = 0; round < 150; ++round)
        {
            std::string bytes = good;
            // One to four flips; two may hit the same bit and cancel out.
            const int flips = 1 + int(random() % 4);
            for (int f = 0; f < flips; ++f)
                bytes[random() % bytes.size()] ^= char(1u << (random() % 8));
            ImagePtr image;
            if (LoadBytes(bytes, &image) == KV_IMAGE_LOAD_OK)
            {
                // A flip in the header can change the declared size, so only the bounds are
                // checked, not 6 x 4.
                EXPECT_LE(image->GetWidth(), 65535) << target;
                EXPECT_LE(image->GetHeight(), 65535) << target;
            }
        }
    }
}

TEST_F(FileTest, NamedImagesComeFromTheArtFolders)
{
    TempDir install("kvimage-install");
    const std::string art = install.Path() + "/Default Art/English";
    ASSERT_EQ(kvtest::RunQuiet({"mkdir", "-p", art, install.Path() + "/Custom Art/English"}), 0);
    // Made from the fixture with its magenta pixel, which lets the test tell a keyed load from an
    // unkeyed one at (1, 1).
    ASSERT_TRUE(Convert({File("fixture.pam"), "PNG32:" + art + "/Logo.png"}));
    WriteFile(install.Path() + "/Custom Art/English/Broken.png", "no picture");
    // The library is loaded already; the install folder now only serves the art.
    setenv("QUORVANE_INSTALL_DIR", (install.Path() + "/").c_str(), 1);

    ImagePtr logo(LoadImage(L"image:Logo"));
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->GetRect(), KvRect(0, 0, kW, kH));
    EXPECT_EQ(logo->GetPixel(1, 1), 0u); // keyed by default
    // The prefix is matched without regard to case, and the key given here replaces the default.
    ImagePtr unkeyed(LoadImage(L"IMAGE:Logo", KV_IMAGE_NO_TRANSPARENCY));
    ASSERT_TRUE(unkeyed);
    EXPECT_EQ(unkeyed->GetPixel(1, 1), 0xFFFF00FFu);
    ImagePtr byPath(LoadImage(Wide(art + "/Logo.png").c_str()));
    EXPECT_TRUE(byPath);
    // "image:../English/Logo" would lead to the logo that exists, so a null there means that a
    // name may not climb out of its folder. Broken exists too but holds no picture.
    for (const wchar_t* missing : {L"image:Missing", L"image:Broken", L"image:../English/Logo", L"image:", L""})
        EXPECT_EQ(LoadImage(missing), nullptr);
    EXPECT_EQ(LoadImage(nullptr), nullptr);

    // The title-bar icon reads the logo out square at each size.
    for (int side : {16, 32, 64, 128})
    {
        std::vector<uint32_t> argb(size_t(side) * side);
        ASSERT_TRUE(logo->GetARGB(side, argb.data(), argb.size())) << side;
        EXPECT_EQ(argb[0], 0u) << side; // above the 6 x 4 picture fitted into the square
        // The middle of the opaque pixel (0, 3), among opaque neighbours.
        const double scale = side / 6.0;
        // The 6 x 4 picture fills the width and is centred in height. For side 16 the scale is
        // 2.67, the picture about 10.67 high, and top is 2.
        const int top = int((side - 4 * scale) / 2);
        // Row and column are each cut to whole numbers before the row is multiplied by side;
        // otherwise the row's fraction would shift the column. For side 16 that is row 11, column
        // 1, so index 177.
        const uint32_t pixel = argb[size_t(top + 3.5 * scale) * side + size_t(0.5 * scale)];
        EXPECT_EQ(pixel >> 24, 255u) << side;
    }
    // The variable outlasts this test within the process, so it is pointed at KV_IMAGE_LIB_DIR and
    // not left naming the temporary folder.
    setenv("QUORVANE_INSTALL_DIR", KV_IMAGE_LIB_DIR, 1);
}

} // namespace
