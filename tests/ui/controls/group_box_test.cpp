// The group box: its four borders drawn from the skin where the rules put
// them, the header as high as the top border's picture or the caption's
// line plus 2 (an empty caption counts as one line), the caption area and
// the bold caption in the skin's colour, a repaint only when the caption
// changed, and the maker's parent rule.
#include "ControlsTestSupport.h"

#include "ui/controls/KvGroupBox.h"

using namespace ctltest;

namespace {

const uint32_t kMagenta = 0xFFFF00FF;
typedef DisplayPalette D;

uint32_t Opaque(uint32_t skin)
{
    return 0xFF000000u | (skin & 0xFF) << 16 | (skin & 0xFF00) | (skin >> 16 & 0xFF);
}

class GroupBoxTest : public DisplayControlsTest
{
protected:
    // The display skin, with a top border picture of that height when not 0.
    bool LoadDisplaySkin(int topBorderHeight)
    {
        SkinOptions options;
        AddDisplayControlsSkin(options);
        if (topBorderHeight > 0)
        {
            const auto earlier = options.pictures;
            options.pictures = [earlier, topBorderHeight](const std::string& folder) {
                return earlier(folder) && WriteCells(folder + "grouptop.png", 8, topBorderHeight, {D::groupTop});
            };
        }
        return LoadTestSkin(options);
    }

    // A box created in the host at (10, 10, 210, 110).
    KvGroupBox* Make(const wchar_t* caption)
    {
        auto* box = new KvGroupBox();
        box->Create(KvWndPtr(&host), caption);
        host.AddControl(box, true);
        box->SetWindowPos(10, 10, 210, 110, 0, nullptr);
        return box;
    }

    // The caption's line in the box's bold font.
    KvSize Caption(const wchar_t* text)
    {
        std::unique_ptr<IKvFont> bold(GetFontManager()->GetScaledFont(100, 175, false));
        return GetFontManager()->MeasureText(text, bold.get(), KV_TEXT_MARKUP, KV_TEXT_NO_LIMIT);
    }
};

TEST_F(GroupBoxTest, AnEmptyCaptionDrawsTheFourBordersOnly)
{
    const int line = Caption(L"").cy;
    ASSERT_GT(line + 2, 4) << "the caption's line is higher than the top border";
    for (int topBorder : {0, line + 10})
    {
        if (topBorder)
        {
            ASSERT_TRUE(LoadDisplaySkin(topBorder));
        }
        const int header = std::max(topBorder ? topBorder : 4, line + 2);
        EXPECT_EQ(header, KvGroupBox::GetHeaderHeight(line));
        KvGroupBox* box = Make(L"");
        std::unique_ptr<CGDIBuffer> shot = Paint();
        const struct Probe
        {
            const char* what;
            int x, y;
            uint32_t colour;
        } probes[] = {
            {"left border, top", 10, 10, D::groupLeft},
            {"left border, inner column", 12, 100, D::groupLeft},
            {"left border, bottom", 10, 109, D::groupLeft},
            {"right border", 209, 60, D::groupRight},
            {"right border, inner column", 206, 60, D::groupRight},
            {"bottom border, between the sides", 100, 109, D::groupBottom},
            {"bottom border, top row", 13, 105, D::groupBottom},
            {"above the bottom border", 100, 104, kMagenta},
            {"header, left end", 13, 10, D::groupTop},
            {"header, right end", 205, 10, D::groupTop},
            {"header, last row", 100, 10 + header - 1, D::groupTop},
            {"below the header", 100, 10 + header, kMagenta},
            {"where a caption area would start", 16, 10, D::groupTop},
            {"where a caption would be", 27, 10 + header / 2, D::groupTop},
        };
        for (const Probe& p : probes)
            EXPECT_EQ(p.colour, PixelAt(shot, p.x, p.y))
                << p.what << " (top border " << topBorder << "): " << std::hex << PixelAt(shot, p.x, p.y);
        KvWndPtr handle(box);
        host.DeleteControl(&handle);
    }
}

TEST_F(GroupBoxTest, TheCaptionSitsInItsAreaInTheSkinsColour)
{
    Make(L"Output &&more");
    const KvSize text = Caption(L"Output &more");
    const int header = std::max(4, text.cy + 2);
    const int y = 10 + (header - text.cy) / 2;
    std::unique_ptr<CGDIBuffer> shot = Paint();
    // The area: 6 px in, 2 px above and below the text (cut at the box's
    // top edge), 10 px after it.
    ASSERT_EQ(11, y) << "a header one line and 2 px high";
    const KvRect area(10 + 6, 10, 10 + 16 + text.cx + 10, y + text.cy + 2);
    EXPECT_EQ(D::captionArea, PixelAt(shot, area.left, area.top));
    EXPECT_EQ(D::captionArea, PixelAt(shot, area.right - 1, area.bottom - 1));
    EXPECT_EQ(D::captionArea, PixelAt(shot, area.left + 9, y + text.cy / 2)) << "before the text";
    EXPECT_NE(D::captionArea, PixelAt(shot, area.left - 1, area.top));
    EXPECT_NE(D::captionArea, PixelAt(shot, area.right, area.bottom - 1));
    // Some of the text's pixels are the skin's colour, and none lies outside its box.
    int inked = 0;
    for (int py = area.top; py < area.bottom; ++py)
        for (int px = area.left; px < area.right; ++px)
        {
            const uint32_t pixel = PixelAt(shot, px, py);
            const bool inText = px >= 10 + 16 && px < 10 + 16 + text.cx && py >= y && py < y + text.cy;
            if (pixel == Opaque(D::groupText))
                ++inked;
            if (!inText)
            {
                EXPECT_EQ(D::captionArea, pixel) << px << ", " << py;
            }
        }
    EXPECT_GT(inked, 10);
}

TEST_F(GroupBoxTest, OnlyAChangedCaptionRepaints)
{
    KvGroupBox* box = Make(L"");
    host.invalidated.clear();
    box->SetWindowText(KvString());
    EXPECT_TRUE(host.invalidated.empty()) << "no text equals the empty caption";
    box->SetWindowText(L"Files");
    box->SetWindowText(L"Files");
    ASSERT_EQ(1u, host.invalidated.size());
    EXPECT_EQ(Describe(KvRect(10, 10, 210, 110)), Describe(host.invalidated[0]));
    EXPECT_STREQ(L"Files", box->GetWindowText().GetString());
    box->SetWindowText(L"files");
    EXPECT_EQ(2u, host.invalidated.size()) << "the comparison is exact";
}

TEST_F(GroupBoxTest, TheMakerGivesAParentOnlyInAControlsDialog)
{
    KvTypedWndPtr<KvGroupBox> box = host.AddGroupBox(L"Options");
    ASSERT_TRUE(box.IsValid());
    EXPECT_STREQ("KvGroupBox", box->GetClassName());
    EXPECT_TRUE(box->IsKindOf("KvControlWnd"));
    EXPECT_STREQ(L"Options", box->GetWindowText().GetString());
    EXPECT_TRUE(host.HasControl(box));
    EXPECT_EQ(KV_WND_CREATED, box->GetState());
    EXPECT_FALSE(box->GetParent().IsValid()) << "the host is no controls dialog";
    // Still painted by the host it belongs to.
    Place(box, KvRect(0, 0, 100, 50));
    std::unique_ptr<CGDIBuffer> shot = Paint();
    EXPECT_EQ(D::groupLeft, PixelAt(shot, 0, 30));
}

}  // namespace
