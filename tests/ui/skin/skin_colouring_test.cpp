// The skin colouring: its settings under "Velquist\DSP", what each mode does
// to pictures and to single colours, and the colourings a skin names.
#include "SkinTestSupport.h"

#include "core/KvStringArray.h"
#include "settings/KvOptionsKey.h"
#include "ui/skin/CAUIDSP.h"
#include "web/KvXMLDocument.h"

using namespace skintest;

namespace {

// Checks CAUIDSP by storing settings, building a colouring over them, and reading back its
// getters, the recoloured pixels and the stored values. WriteSettings and StoredNames use the same
// settings key as a colouring built with true, so settings have to be stored before that colouring
// is built. Such a colouring writes changed settings back when it is destroyed, which is why some
// tests hold it in an inner block and look at the key afterwards. One built with false leaves the
// key alone and can be filled from a skin element instead.
class SkinColouringTest : public SkinTest
{
protected:
    // Green, Blue, the parameters and Contrast are left out, so a value found for them later is a
    // default. Red is 200, unlike the default 160, which shows whether the settings were read.
    static void WriteSettings(int version, int mode)
    {
        KvOptionsKey key(L"Velquist\\DSP");
        key.WriteInt(L"Version", version);
        key.WriteInt(L"Mode", mode);
        key.WriteInt(L"Red", 200);
        key.WriteString(L"Brightness", L"0.25");
    }
    static std::vector<std::string> StoredNames()
    {
        KvOptionsKey key(L"Velquist\\DSP");
        KvStringArray names;
        key.GetValueNames(names);
        std::vector<std::string> result;
        for (int i = 0; i < names.GetCount(); ++i)
            result.push_back(N(names[i]));
        return result;
    }
    // All four pixels are alike, so a test can sample any one of them. The caller deletes the
    // picture.
    static IKvImage* Picture(uint32_t argb)
    {
        IKvImage* image = NewImage(2, 2, false);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                image->SetPixel(x, y, argb);
        return image;
    }
};

TEST_F(SkinColouringTest, WithoutSettingsTheDefaultsApplyAndNothingChanges)
{
    CAUIDSP colouring(true);
    EXPECT_EQ(0, colouring.GetMode());
    EXPECT_EQ(160, colouring.GetRed());
    EXPECT_EQ(128, colouring.GetGreen());
    EXPECT_EQ(128, colouring.GetBlue());
    EXPECT_FALSE(colouring.IsEnabled());
    EXPECT_FALSE(colouring.IsChanged());

    // Mode 0 without brightness or contrast leaves pixels and colours alone.
    IKvImage* image = Picture(0x80123456);
    colouring.ApplyToImage(image);
    EXPECT_EQ(0x80123456u, image->GetPixel(1, 1));
    delete image;
    // The flag tells the byte order: true is image order 0xAARRGGBB, false is skin order
    // 0x00BBGGRR.
    EXPECT_EQ(0x12345678u, colouring.ColorOne(0x12345678, false));
    EXPECT_EQ(0x00ABCDEFu, colouring.ColorOne(0x00ABCDEF, true));
}

TEST_F(SkinColouringTest, SettingsOfAnotherVersionAreWiped)
{
    WriteSettings(1, 3);
    {
        CAUIDSP colouring(true);
        EXPECT_EQ(0, colouring.GetMode());
        EXPECT_EQ(160, colouring.GetRed());
        EXPECT_DOUBLE_EQ(0.0, colouring.GetBrightness());
    }
    // Looked at after the colouring has gone: had the wiping counted as a change, its destructor
    // would have stored the defaults again.
    EXPECT_TRUE(StoredNames().empty());

    WriteSettings(2, 3);
    CAUIDSP colouring(true);
    EXPECT_EQ(3, colouring.GetMode());
    EXPECT_EQ(200, colouring.GetRed());
    EXPECT_DOUBLE_EQ(0.25, colouring.GetBrightness());
    EXPECT_TRUE(colouring.IsEnabled());
}

TEST_F(SkinColouringTest, ChangedSettingsAreSavedWhenTheObjectGoes)
{
    WriteSettings(2, 1);
    {
        CAUIDSP colouring(true);
        // Update turns IsChanged on, and that is what makes the destructor write at the end of
        // this block.
        colouring.Update();
        EXPECT_TRUE(colouring.IsChanged());
    }
    KvOptionsKey key(L"Velquist\\DSP");
    EXPECT_EQ(2, key.ReadInt(L"Version", 0));
    EXPECT_EQ(1, key.ReadInt(L"Mode", 0));
    EXPECT_EQ(200, key.ReadInt(L"Red", 0));
    // No Green was stored before, so 128 can only come from the save, which writes defaults out
    // too.
    EXPECT_EQ(128, key.ReadInt(L"Green", 0));
    // The fallback -1 tells a stored 0 from a missing value.
    EXPECT_EQ(0, key.ReadInt(L"Param 1", -1));
    EXPECT_EQ("0.25", N(key.ReadString(L"Brightness", L"")));
    EXPECT_EQ("0", N(key.ReadString(L"Contrast", L"")));

    // A colouring that is not persistent never writes.
    key.DeleteAllValues();
    {
        CAUIDSP colouring(false);
        colouring.Update();
    }
    EXPECT_TRUE(StoredNames().empty());
}

TEST_F(SkinColouringTest, ModesRecolourPicturesAndSingleColoursAlike)
{
    struct Case
    {
        const char* what;
        int mode;
        uint32_t in;  // image order 0xAARRGGBB
        uint32_t out;
    };
    // Worked values: 0x10 + 72 = 88 = 0x58, and 0xF0 + 72 = 312 stops at 255. The greys are
    // luminances, 0.299 x 255 = 76 = 0x4C for red and 0.114 x 255 = 29 = 0x1D for blue. Brightness
    // 0.25 lifts black by about 64 = 0x40.
    const Case cases[] = {
        {"channel shift by red - 128 (200: +72)", 1, 0xFF102030, 0xFF582030},
        {"shift clamps", 1, 0xFFF00000, 0xFFFF0000},
        {"tint toward grey", 4, 0xFFFF0000, 0xFF4C4C4C},
        {"second filter inverts", 6, 0xFF102030, 0xFFEFDFCF},
        {"first filter greys", 5, 0xFF0000FF, 0xFF1D1D1D},
        {"unknown mode: brightness only", 42, 0xFF000000, 0xFF404040},
    };
    for (const Case& c : cases)
    {
        {
            KvOptionsKey key(L"Velquist\\DSP");
            key.WriteInt(L"Version", 2);
            key.WriteInt(L"Mode", c.mode);
            key.WriteInt(L"Red", 200);
            // Written on every pass, because the key keeps its values from one row to the next.
            // Only the row for mode 42 gets a brightness, so the others show their mode by itself.
            key.WriteString(L"Brightness", c.mode == 42 ? L"0.25" : L"");
        }
        CAUIDSP colouring(true);
        IKvImage* image = Picture(c.in);
        colouring.ApplyToImage(image);
        // A channel may be off by 1, since the products are not whole: 0.299 x 255 is 76.245 and
        // 0.25 x 255 is 63.75.
        EXPECT_NEAR(int(c.out & 0xFF), int(image->GetPixel(0, 0) & 0xFF), 1) << c.what;
        EXPECT_NEAR(int((c.out >> 8) & 0xFF), int((image->GetPixel(0, 0) >> 8) & 0xFF), 1) << c.what;
        EXPECT_NEAR(int((c.out >> 16) & 0xFF), int((image->GetPixel(0, 0) >> 16) & 0xFF), 1) << c.what;
        delete image;
        // The same through one colour, in both orders; the top byte is kept.
        const uint32_t imageOrder = colouring.ColorOne((c.in & 0xFFFFFF) | 0x7F000000, true);
        EXPECT_EQ(0x7F000000u, imageOrder & 0xFF000000u) << c.what;
        EXPECT_NEAR(int(c.out & 0xFF), int(imageOrder & 0xFF), 1) << c.what;
        EXPECT_NEAR(int((c.out >> 16) & 0xFF), int((imageOrder >> 16) & 0xFF), 1) << c.what;
        // Swaps red and blue to get skin order, so 0x102030 becomes 0x302010.
        const uint32_t skinIn = ((c.in & 0xFF) << 16) | (c.in & 0xFF00) | ((c.in >> 16) & 0xFF);
        const uint32_t skinOrder = colouring.ColorOne(skinIn, false);
        EXPECT_NEAR(int((c.out >> 16) & 0xFF), int(skinOrder & 0xFF), 1) << c.what << ": red in the low byte";
        EXPECT_NEAR(int(c.out & 0xFF), int((skinOrder >> 16) & 0xFF), 1) << c.what;
    }
}

TEST_F(SkinColouringTest, ASkinElementGivesANamedColouring)
{
    KvXMLDocument document;
    ASSERT_TRUE(document.SetDocumentText(L"<Dsp Name=\"Warm\" Mode=\"1\" Red=\"400\" Green=\"-1\" Param1=\"7\"/>"));
    document.FindElement(nullptr);
    WriteSettings(2, 5); // never read by an element's colouring
    CAUIDSP colouring(false);
    // The stored mode is 5, so 0 shows that the constructor did not read the settings.
    EXPECT_EQ(0, colouring.GetMode());
    colouring.LoadFromElement(document, document.GetRootElement());
    EXPECT_EQ(1, colouring.GetMode());
    // Only the low byte of a channel is kept: 400 becomes 144, and -1 becomes 255.
    EXPECT_EQ(400 & 0xFF, colouring.GetRed());
    EXPECT_EQ(0xFF, colouring.GetGreen());
    // This 0 replaces the 128 a colouring starts with, so leaving a channel out of the element is
    // not the same as keeping its default.
    EXPECT_EQ(0, colouring.GetBlue()) << "missing attributes are 0";
    EXPECT_EQ(7, colouring.GetParam1());
    EXPECT_TRUE(colouring.IsEnabled());
    EXPECT_FALSE(colouring.IsChanged());
}

} // namespace
