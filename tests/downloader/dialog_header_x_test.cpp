// The dialog header band in the credentials dialog on a private Xvfb: its
// ideal height with and without a picture, where it puts the picture and
// the text, its place over the dialog's margins (and none in a parent that
// is no dialog), a double click passed on to the dialog (xdotool), and the
// band's colour in a capture.
#include "DialogTestSupport.h"

#include "ui/controls/KvStatic.h"

#include <algorithm>

using namespace dialogtest;

namespace {

// The dialog with a header; double clicks that reach it are kept.
class HeaderDialog : public KvPasswordPopupWnd
{
public:
    std::vector<KvPoint> doubleClicks;
    void OnLButtonDblClk(KvPoint* point) override { doubleClicks.push_back(*point); }
};

const char kLongText[] =
    "This header text is long enough to take several lines in the narrow credentials dialog, so that its "
    "height depends on the width it is given and grows past the band's minimum.";

class DialogHeaderTest : public DialogXTest
{
protected:
    // A 50 x 50 picture of one colour, as a file of its own.
    std::string Picture()
    {
        const std::string path = m_dir.File("header.png");
        if (!std::filesystem::exists(path))
        {
            EXPECT_TRUE(ctltest::WritePicture(path, 50, 50, std::vector<uint32_t>(2500, kPicture)));
        }
        return path;
    }
    static constexpr uint32_t kPicture = 0xFF8010C0;  // ARGB
};

TEST_F(DialogHeaderTest, IdealHeightAndPlacesOfPictureAndText)
{
    struct Case
    {
        const char* name;
        const char* text;
        bool picture;
        bool tall;  // the text is higher than the minimum
    };
    const Case cases[] = {
        {"one line, no picture", "Sign in", false, false},
        {"one line with a picture", "Sign in", true, false},
        {"a long text, no picture", kLongText, false, true},
        {"a long text with a picture", kLongText, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HeaderDialog p;
        p.headerText = FromUTF8(c.text);
        if (c.picture)
            p.headerImage = FromUTF8(Picture());
        KvRect header, image, text, description, client;
        int s = 0, ideal = 0, unbounded = 0, textIdeal = 0, textIdealFullWidth = 0;
        bool made = false, hasImage = false;
        uint32_t textFlags = 0;
        RunShown(p, [&] {
            made = p.header.IsValid();
            if (!made)
            {
                p.ClickCancel(true);
                return;
            }
            hasImage = p.header->image.IsValid();
            textFlags = p.header->text->textFlags;
            s = p.GetSpacing(1);
            client = p.GetClientRect();
            header = InDialog(p.header);
            description = InDialog(p.descriptionStatic);
            text = p.header->text->GetRect();
            if (p.header->image.IsValid())
                image = p.header->image->GetRect();
            KvSizeRequest request;
            request.width = client.Width();
            ideal = p.header->GetIdealSize(&request).cy;
            unbounded = p.header->GetIdealSize(nullptr).cy;
            KvSizeRequest textRequest;
            textRequest.width = client.Width() - (c.picture ? 50 + s : 0);
            textIdeal = p.header->text->GetIdealSize(&textRequest).cy;
            textRequest.width = client.Width();
            textIdealFullWidth = p.header->text->GetIdealSize(&textRequest).cy;
            p.ClickCancel(true);
        });
        ASSERT_TRUE(made);
        EXPECT_EQ(c.picture, hasImage);
        // The height: the text's for the width it gets, at least 50, plus
        // the two margins.
        EXPECT_EQ(std::max(50, textIdeal) + 2 * s, ideal);
        EXPECT_GE(ideal, 50 + 2 * s);
        EXPECT_EQ(c.tall, ideal > 50 + 2 * s);
        if (c.tall && c.picture)
        {
            EXPECT_GE(textIdeal, textIdealFullWidth) << "the picture's column narrows the text";
        }
        // Unbounded, a one-line text needs no more than the minimum.
        if (!c.tall)
        {
            EXPECT_EQ(50 + 2 * s, unbounded);
        }
        // Across the top of the dialog, over its margins; the description
        // follows a gap below.
        EXPECT_EQ((KvRect(0, 0, client.right, ideal)), header);
        EXPECT_EQ(header.bottom + s, description.top);
        // Inside one spacing of margin: the picture's column, then the text.
        const int textLeft = c.picture ? s + 50 + s : s;
        EXPECT_EQ((KvRect(textLeft, s, header.Width() - s, header.Height() - s)), text);
        if (c.picture)
        {
            EXPECT_EQ((KvRect(s, s, s + 50, header.Height() - s)), image);
        }
        // The text is centred vertically in the header's text colour.
        EXPECT_EQ(4u, textFlags & 0xF);
    }
}

TEST_F(DialogHeaderTest, NoHeaderWithoutTextOrPicture)
{
    HeaderDialog p;
    KvRect description;
    RunShown(p, [&] {
        description = InDialog(p.descriptionStatic);
        p.ClickCancel(true);
    });
    EXPECT_FALSE(p.header.IsValid());
    EXPECT_EQ(p.GetSpacing(1), description.top);
}

TEST_F(DialogHeaderTest, LayoutInAnotherParentPlacesNothing)
{
    HeaderDialog p;
    p.headerText = L"Outer";
    bool answered = true;
    KvRect before, after, innerRect;
    bool madeInner = false;
    RunShown(p, [&] {
        // A header inside the header: its parent is no dialog.
        KvTypedWndPtr<KvDialogHeaderCtrl> inner = AddDialogHeader(p.header.Get(), L"Inner", KvString());
        madeInner = inner.IsValid();
        if (madeInner)
        {
            CLayoutHelper layout(0, 0, 200, 300);
            layout.SetGap(p.GetSpacing(1));
            before = layout.GetRemaining();
            answered = inner->LayoutInDialog(&layout, -1);
            after = layout.GetRemaining();
            innerRect = inner->GetRect();
            // In the dialog itself the same call places it.
            CLayoutHelper dialogLayout(8, 8, 292, 300);
            dialogLayout.SetGap(p.GetSpacing(1));
            EXPECT_TRUE(p.header->LayoutInDialog(&dialogLayout, 70));
            EXPECT_EQ((KvRect(0, 0, 300, 70)), InDialog(p.header));
            EXPECT_EQ((KvRect(8, 70 + p.GetSpacing(1), 292, 300)), dialogLayout.GetRemaining());
        }
        p.ClickCancel(true);
    });
    ASSERT_TRUE(madeInner);
    EXPECT_FALSE(answered);
    EXPECT_EQ(before, after);
    EXPECT_TRUE(innerRect.IsEmpty());
}

TEST_F(DialogHeaderTest, DoubleClickReachesTheDialogAtTheSamePoint)
{
    if (!HaveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    struct Case
    {
        const char* name;
        bool picture;
        int x, y;  // in the header, from its corner; negative from the far edge
    };
    const Case cases[] = {
        {"the margin", false, 3, 3},
        {"the picture", true, 20, 20},
        {"the band's far corner", false, -4, -4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HeaderDialog p;
        p.headerText = L"Double click me";
        if (c.picture)
            p.headerImage = FromUTF8(Picture());
        KvPoint expected;
        RunShown(p, [&] {
            const KvRect header = InDialog(p.header);
            KvPoint at(c.x >= 0 ? c.x : header.Width() + c.x, c.y >= 0 ? c.y : header.Height() + c.y);
            expected = KvPoint(header.left + at.x, header.top + at.y);
            KvPoint screen = expected;
            p.ClientToScreen(&screen);
            EXPECT_EQ(0, Xdotool({"mousemove", std::to_string(screen.x), std::to_string(screen.y)}));
            EXPECT_EQ(0, XdotoolPumping({"click", "--repeat", "2", "--delay", "80", "1"}));
            PumpUntil([&] { return !p.doubleClicks.empty(); }, 3000);
            p.ClickCancel(true);
        });
        ASSERT_EQ(1u, p.doubleClicks.size());
        EXPECT_EQ(expected.x, p.doubleClicks[0].x);
        EXPECT_EQ(expected.y, p.doubleClicks[0].y);
    }
}

TEST_F(DialogHeaderTest, BandIsTheHeaderColourOutsideTextAndPicture)
{
    ASSERT_EQ(int(DialogPalette::headerBack), GetSkinColor(KvDialogHeaderCtrl::BackgroundColourIndex));
    for (bool picture : {false, true})
    {
        SCOPED_TRACE(picture ? "with a picture" : "text only");
        HeaderDialog p;
        p.headerText = L"Quorvane Downloader";
        if (picture)
            p.headerImage = FromUTF8(Picture());
        kvtest::XCapture shot;
        KvRect header, text, image;
        RunShown(p, [&] {
            header = InDialog(p.header);
            text = p.header->text->GetRect();
            if (picture)
                image = p.header->image->GetRect();
            shot = CaptureRect(p, header);
            p.ClickCancel(true);
        });
        ASSERT_FALSE(shot.IsEmpty());
        const uint32_t back = CaptureColour(DialogPalette::headerBack);
        const uint32_t ink = CaptureColour(DialogPalette::headerText);
        int wrong = 0, inked = 0, pictured = 0;
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
            {
                const uint32_t pixel = shot.At(x, y);
                if (text.Contains(x, y))
                    inked += pixel == ink;
                else if (picture && image.Contains(x, y))
                    pictured += pixel == (kPicture & 0xFFFFFF);
                else
                    wrong += pixel != back;
            }
        EXPECT_EQ(0, wrong) << "pixels of the band in another colour";
        EXPECT_GT(inked, 0) << "the text in the header's text colour";
        if (picture)
        {
            EXPECT_GT(pictured, 0);
        }
    }
}

} // namespace
