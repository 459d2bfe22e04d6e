// The image control: its ideal size (the aspect kept for a proposed width,
// the picture's own size otherwise and for a skin picture, 2 more each way
// with the frame), picture files tried by extension in order with files
// made by ImageMagick at test time, named pictures looked up in the art and
// resource folders of a throw-away install folder (a name that would leave
// its folder finds nothing), what a failed load leaves, which pictures are
// freed and which are kept, painting with background, frame and the fitted
// picture, double clicks passed to the parent, and the makers.
#include "ControlsTestSupport.h"

#include "ui/controls/KvImageStatic.h"

using namespace ctltest;

namespace {

// The pixel value the painting test expects where the control has drawn nothing, as beside a
// transparent control's picture.
const uint32_t kMagenta = 0xFFFF00FF;

// A real image of the image library that says when it is deleted: every
// operation goes to the image inside.
class TrackedImage : public IKvImage
{
public:
    // Takes ownership of the inner image. The flag belongs to the test and is set to false here,
    // so one variable tells about one image. It has to outlive this object, because the destructor
    // writes through the pointer.
    TrackedImage(IKvImage* inner, bool* deleted) : m_inner(inner), m_deleted(deleted) { *m_deleted = false; }
    // Sets the flag before m_inner frees the real image, since members are destroyed after the
    // destructor's body. From then on a test may read the flag but not its raw pointer to the
    // image.
    ~TrackedImage() override { *m_deleted = true; }

    void SetCreateProperty(int p) override { m_inner->SetCreateProperty(p); }
    int GetCreateProperty() const override { return m_inner->GetCreateProperty(); }
    bool Create(int w, int h, _XDisplay* d, unsigned long dr, _XGC* gc, bool a) override
    {
        return m_inner->Create(w, h, d, dr, gc, a);
    }
    bool IsReady() const override { return m_inner->IsReady(); }
    KvRect GetRect() const override { return m_inner->GetRect(); }
    int GetWidth() const override { return m_inner->GetWidth(); }
    int GetHeight() const override { return m_inner->GetHeight(); }
    KvNativeTarget GetBinding() const override { return m_inner->GetBinding(); }
    bool HasAlpha() const override { return m_inner->HasAlpha(); }
    void SetClipRect(const KvRect* r) override { m_inner->SetClipRect(r); }
    void ResetClipRect() override { m_inner->ResetClipRect(); }
    KvRect GetClipRect() const override { return m_inner->GetClipRect(); }
    bool HasClipRect() const override { return m_inner->HasClipRect(); }
    void DrawLine(int a, int b, int c, int d, uint32_t colour, int o) override { m_inner->DrawLine(a, b, c, d, colour, o); }
    void Draw3dRect(const KvRect& r, uint32_t a, uint32_t b, int o) override { m_inner->Draw3dRect(r, a, b, o); }
    void FillRect(const KvRect& r, uint32_t c, int o) override { m_inner->FillRect(r, c, o); }
    void Erase(uint32_t c, int o) override { m_inner->Erase(c, o); }
    void Clear(const KvRect* r) override { m_inner->Clear(r); }
    uint32_t GetPixel(int x, int y) const override { return m_inner->GetPixel(x, y); }
    void SetPixel(int x, int y, uint32_t argb) override { m_inner->SetPixel(x, y, argb); }
    void SetOpacity(int o) override { m_inner->SetOpacity(o); }
    int GetOpacity() const override { return m_inner->GetOpacity(); }
    void SetDrawMode(int m) override { m_inner->SetDrawMode(m); }
    int GetDrawMode() const override { return m_inner->GetDrawMode(); }
    // In this and the other drawing operations the target goes on just as it was handed in; what
    // is replaced by the inner image is the source.
    bool CopyTo(IKvImage* t, int x, int y, const KvRect* s) const override { return m_inner->CopyTo(t, x, y, s); }
    bool StretchTo(IKvImage* t, const KvRect& d, const KvRect* s) const override { return m_inner->StretchTo(t, d, s); }
    bool ScaleTo(IKvImage* t, int x, int y, double r, const KvRect* s) const override
    {
        return m_inner->ScaleTo(t, x, y, r, s);
    }
    bool Resize(double f) override { return m_inner->Resize(f); }
    // Besides passing the call on, counts it and keeps its argument, so a test can tell that
    // SetImage finished the picture once and with which request. The result is still the inner
    // image's own.
    bool Finish(int what) override
    {
        ++finishes;
        lastFinish = what;
        return m_inner->Finish(what);
    }
    bool PaintTo(_XDisplay* d, unsigned long dr, _XGC* gc, int x, int y, const KvRect* s) const override
    {
        return m_inner->PaintTo(d, dr, gc, x, y, s);
    }
    bool LoadFile(const wchar_t* p, uint32_t t) override { return m_inner->LoadFile(p, t); }
    bool LoadData(const void* b, size_t n, uint32_t t) override { return m_inner->LoadData(b, n, t); }
    int GetLoadError() const override { return m_inner->GetLoadError(); }
    bool GetARGB(int side, uint32_t* p, size_t n) const override { return m_inner->GetARGB(side, p, n); }
    bool SetCellGrid(int w, int h, const wchar_t* c, const wchar_t* r, const wchar_t* g) override
    {
        return m_inner->SetCellGrid(w, h, c, r, g);
    }
    bool SetMargins(int w, int h, int l, int t, int r, int b, int f) override
    {
        return m_inner->SetMargins(w, h, l, t, r, b, f);
    }
    void ResetLayout() override { m_inner->ResetLayout(); }
    KvSize GetCellSize() const override { return m_inner->GetCellSize(); }
    int GetCellCount() const override { return m_inner->GetCellCount(); }
    bool DrawCell(IKvImage* t, const KvRect& d, int c, double r) const override { return m_inner->DrawCell(t, d, c, r); }
    void ShiftChannels(int r, int g, int b) override { m_inner->ShiftChannels(r, g, b); }
    void AdjustBrightnessContrast(double b, double c) override { m_inner->AdjustBrightnessContrast(b, c); }
    void Tint(uint32_t c) override { m_inner->Tint(c); }
    void BlendInactive(uint32_t c) override { m_inner->BlendInactive(c); }
    void ApplyFilter(int f) override { m_inner->ApplyFilter(f); }
    bool SaveJPEG(const wchar_t* p, int q) const override { return m_inner->SaveJPEG(p, q); }
    void ApplyAlphaRamp(double s, double e, bool v, const KvRect* r) override { m_inner->ApplyAlphaRamp(s, e, v, r); }
    bool DrawText(const wchar_t* t, KvRect* r, uint32_t c, IKvFont* f, int fl, int re, int o) override
    {
        return m_inner->DrawText(t, r, c, f, fl, re, o);
    }
    void SetAlphaChannel(int a, const KvRect& r) override { m_inner->SetAlphaChannel(a, r); }
    // Keeps the flags of the latest draw before passing it on. This is how the painting test sees
    // which fit flags the control worked out from its fields, apart from the pixels they lead to.
    bool DrawInto(IKvImage* t, const KvRect& r, int f) const override
    {
        drawFlags = f;
        return m_inner->DrawInto(t, r, f);
    }
    void AdjustColors(int a, int b, int c) override { m_inner->AdjustColors(a, b, c); }
    bool DrawFrameDecoration(const KvRect& r) override { return m_inner->DrawFrameDecoration(r); }
    void FillGradient(const KvRect& r, uint32_t a, uint32_t b, uint32_t c, uint32_t d, int o) override
    {
        m_inner->FillGradient(r, a, b, c, d, o);
    }

    int finishes = 0;
    int lastFinish = 0;
    // Mutable because DrawInto is const. The start value of -1 differs from each flag set the
    // painting test expects, so a picture that was not drawn at all can't pass for one drawn with
    // the right flags.
    mutable int drawFlags = -1;

private:
    std::unique_ptr<IKvImage> m_inner;
    bool* m_deleted;
};

// A composite control that records the double clicks that reach it.
class Recorder : public KvControlWnd
{
public:
    std::vector<KvPoint> doubleClicks;
    // Stores a copy of the point, as the pointer is the caller's. The base class isn't called, so
    // the click goes no further than this list.
    void OnLButtonDblClk(KvPoint* point) override { doubleClicks.push_back(*point); }
};

// Fixture for the image control. The tests share one install folder on disk, so a test that writes
// a picture there relies on TearDown to keep it out of the next test's lookups.
class ImageStaticTest : public DisplayControlsTest
{
protected:
    void TearDown() override
    {
        DisplayControlsTest::TearDown();
        // What the tests put into the install folder (QUORVANE_INSTALL_DIR).
        namespace fs = std::filesystem;
        // The names are relative to the install folder, and a test that writes something new there
        // has to add it here. One list serves all the tests because remove_all takes a path that
        // doesn't exist as nothing to do. Of the resources just the one file goes and its folder
        // stays. A leftover such as Custom Art/English/Logo.gif would win over a later test's
        // default art.
        for (const char* made : {"Default Art", "Custom Art", "pictures", "Outside.png", "good.png", "bad.png",
                                 "file.png", "Default Resources/English/Badge.bmp"})
            fs::remove_all(Install() + made);
    }

    // The process's install folder, a temporary one (QUORVANE_INSTALL_DIR).
    std::string Install() const { return SharedInstall() + "/"; }

    // A picture of the size in one colour (an ImageMagick colour name),
    // written by ImageMagick in the format of its extension.
    bool MakePicture(const std::string& path, int width, int height, const std::string& colour = "red") const
    {
        // The folders have to exist before ImageMagick writes into them. Success takes both an
        // exit code of 0 and the file being there, so a converter that fails shows up at the
        // caller's ASSERT and not as a puzzling load failure later.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        return kvtest::RunQuiet({"convert", "-size", std::to_string(width) + "x" + std::to_string(height),
                                 "xc:" + colour, path}) == 0 &&
               std::filesystem::exists(path);
    }

    // A control created in the host at the rectangle.
    KvImageStatic* Make(const KvRect& r = KvRect(10, 20, 110, 70))
    {
        // The tests end this control through the host, with DeleteControl or DeleteAllControls,
        // and don't delete the pointer themselves.
        auto* control = new KvImageStatic();
        control->Create(KvWndPtr(&host));
        host.AddControl(control, true);
        // The four numbers are edges, not a position and a size: the default rectangle (10, 20,
        // 110, 70) makes a control of 100 x 50.
        control->SetWindowPos(r.left, r.top, r.right, r.bottom, 0, nullptr);
        return control;
    }

    // Makes a one-colour picture that the caller has to own: it is handed to a control with
    // SetImage(..., true) or wrapped in a TrackedImage.
    static IKvImage* Picture(int width, int height, uint32_t argb = 0xFF2080C0u)
    {
        IKvImage* image = CreateImage();
        EXPECT_TRUE(image && image->Create(width, height, nullptr, 0, nullptr, false));
        // Erase takes the skin's byte order, so the pixel value is converted first. The tests can
        // then compare PixelAt directly with the argb they passed in.
        image->Erase(PixelToSkin(argb), 255);
        return image;
    }
};

// The rule under test, with a 400 x 200 picture: take 2 off a proposed width for the frame, scale
// the height by the aspect, then add 2 both ways. Framed at 202 that is 200 inside, 200 * 200 /
// 400 = 100 high, so 202 x 102. Unframed at 201 the height is 100.5, which becomes 101.
TEST_F(ImageStaticTest, TheIdealSizeKeepsTheAspectForAProposedWidth)
{
    const struct Case
    {
        const char* what;
        bool framed;
        bool skinPicture;
        // Widths of 0, -1 and 0x7FFFFFFF are requests that propose nothing usable, and they must
        // give the same size as no request at all. The marker -2 does not reach the control; the
        // loop turns it into a null pointer.
        int proposal;  // -2: no request at all
        KvSize ideal;
    } cases[] = {
        {"framed: 200 inside gives 100, both grow by 2", true, false, 202, KvSize(202, 102)},
        {"unframed: 100.5 rounds away from zero", false, false, 201, KvSize(201, 101)},
        {"no request", false, false, -2, KvSize(400, 200)},
        {"no request, framed", true, false, -2, KvSize(402, 202)},
        {"an unbounded width", true, false, 0x7FFFFFFF, KvSize(402, 202)},
        {"a width of 0", false, false, 0, KvSize(400, 200)},
        {"a width of -1", false, false, -1, KvSize(400, 200)},
        {"a skin picture keeps its own size", false, true, 202, KvSize(8, 8)},
        {"a skin picture, framed", true, true, 202, KvSize(10, 10)},
    };
    for (const Case& c : cases)
    {
        KvImageStatic* control = Make();
        control->framed = c.framed;
        if (c.skinPicture)
            control->SetSkinImage(L"Groupbox", L"CaptionArea");
        else
            control->SetImage(Picture(400, 200), true);
        KvSizeRequest request;
        request.width = c.proposal;
        const KvSize ideal = control->GetIdealSize(c.proposal == -2 ? nullptr : &request);
        EXPECT_EQ(c.ideal.cx, ideal.cx) << c.what;
        EXPECT_EQ(c.ideal.cy, ideal.cy) << c.what;
        // DeleteControl wants the address of a handle, hence the named variable. Each case starts
        // with a new control, so the frame flag and picture of one case can't leak into the next.
        KvWndPtr handle(control);
        host.DeleteControl(&handle);
    }
    // Nothing to show: nothing, or the frame alone.
    KvImageStatic* empty = Make();
    KvSizeRequest request;
    request.width = 300;
    EXPECT_EQ(KvSize(0, 0), empty->GetIdealSize(&request));
    // The frame's 2 pixels are added even to an empty size, and the proposed width of 300 has no
    // effect because there is no aspect to apply it to.
    empty->framed = true;
    EXPECT_EQ(KvSize(2, 2), empty->GetIdealSize(&request));
    // A ratio of 0 stands for no ratio; the control answers the same while it shows a skin
    // picture.
    EXPECT_EQ(0.0, empty->GetAspectRatio());
}

// The order expected is png, jpg, gif, bmp. The width tells which file was taken: for {"gif",
// "jpg", "png"} the files are 10, 20 and 30 wide, so a result of 30 means the PNG won although it
// was made last.
TEST_F(ImageStaticTest, AnyTypeTriesTheExtensionsInOrder)
{
    const std::string folder = Install() + "pictures/";
    const struct Case
    {
        const char* what;
        std::vector<std::string> files;  // name.extension, made with a width of 10 x their position + 10
        std::vector<std::string> broken; // files that are no pictures
        bool loads;
        int width;
    } cases[] = {
        {"only a GIF: after two failed tries", {"gif"}, {}, true, 10},
        {"a GIF before a BMP", {"bmp", "gif"}, {}, true, 20},
        {"a PNG first of all", {"gif", "jpg", "png"}, {}, true, 30},
        {"a JPEG before a GIF", {"gif", "jpg"}, {}, true, 20},
        {"a broken PNG is passed over", {"gif"}, {"png"}, true, 10},
        {"only a BMP", {"bmp"}, {}, true, 10},
        {"nothing there", {}, {}, false, 0},
        {"nothing that loads", {}, {"png", "jpg", "gif", "bmp"}, false, 0},
    };
    int serial = 0;
    for (const Case& c : cases)
    {
        // Each case gets a base name of its own, as the files stay on disk until TearDown and
        // those of an earlier case would otherwise be found by a later one.
        const std::string base = folder + "picture" + std::to_string(++serial);
        int width = 0;
        for (const std::string& extension : c.files)
            ASSERT_TRUE(MakePicture(base + "." + extension, width += 10, 7)) << c.what;
        // Files that exist but can't be decoded, to show that the search goes on after a failed
        // load and not just after a missing file. The folder is there by now, since the first case
        // has already made a picture in it.
        for (const std::string& extension : c.broken)
            kvtest::WriteFile(base + "." + extension, "no picture at all");
        KvImageStatic* control = Make();
        // What the control showed before goes either way.
        control->SetImage(Picture(5, 5), true);
        // The path is given without an extension. The 5 x 5 picture set before makes the outcome
        // readable: a width of 5 would mean the old picture stayed, while a failed search has to
        // give 0.
        EXPECT_EQ(c.loads, control->LoadImageFileAnyType(K(base))) << c.what;
        EXPECT_EQ(c.width, control->GetImageSize().cx) << c.what;
        EXPECT_EQ(c.loads, control->GetImage() != nullptr) << c.what;
        EXPECT_EQ(c.loads, control->OwnsImage()) << c.what;
        if (c.loads)
        {
            // All the pictures made here are 7 high, unlike the 5 of the picture that was set
            // before.
            EXPECT_EQ(7, control->GetImageSize().cy) << c.what;
        }
        KvWndPtr handle(control);
        host.DeleteControl(&handle);
    }
}

TEST_F(ImageStaticTest, NamedPicturesComeFromTheArtThenTheResourceFolders)
{
    // The six pictures all have different widths, from 12 to 22, so the width alone says which
    // folder a name was resolved in.
    ASSERT_TRUE(MakePicture(Install() + "Default Art/English/Logo.png", 12, 6));
    ASSERT_TRUE(MakePicture(Install() + "Custom Art/English/Logo.gif", 14, 6));
    ASSERT_TRUE(MakePicture(Install() + "Default Resources/English/Badge.bmp", 16, 6));
    ASSERT_TRUE(MakePicture(Install() + "Default Art/English/Sub/Icon.jpg", 18, 6));
    // This picture and the next are bait for names that climb out. From Default Art/English,
    // "../Outside" would reach the one 22 wide and "../../Outside" the one 20 wide. Without them
    // those names would load nothing even if the climb were allowed, and the cases would prove
    // nothing.
    ASSERT_TRUE(MakePicture(Install() + "Outside.png", 20, 6));
    ASSERT_TRUE(MakePicture(Install() + "Default Art/Outside.png", 22, 6));
    const struct Case
    {
        // "Logo" gives 14 from the custom art's GIF, but "Logo.png" gives 12: with the extension
        // fixed, the custom art has no such file and the default art is next. "Sub/Icon" shows
        // that a subfolder is allowed as long as the name stays below the language folder.
        const wchar_t* name;
        int width;  // 0: nothing loads
    } cases[] = {
        {L"Logo", 14},          // the custom art before the default art
        {L"Badge", 16},         // not in the art folders: the resources
        {L"Sub/Icon", 18},
        {L"Logo.png", 12},      // an extension of its own is taken as it is
        {L"Missing", 0},
        {L"", 0},
        {L"../Outside", 0},     // would leave the folder
        {L"../../Outside", 0},
        {L"../../../Outside", 0},
        {L"Sub/../../Outside", 0},
    };
    for (const Case& c : cases)
    {
        KvImageStatic* control = Make();
        control->SetImage(Picture(5, 5), true);
        EXPECT_EQ(c.width != 0, control->LoadImageByName(c.name)) << kvtest::Narrow(KvString(c.name));
        EXPECT_EQ(c.width, control->GetImageSize().cx) << kvtest::Narrow(KvString(c.name));
        KvWndPtr handle(control);
        host.DeleteControl(&handle);
    }
    // The factory operation of a name: an empty control for a missing one.
    KvTypedWndPtr<KvImageStatic> missing = host.AddImageStaticFromName(L"Missing");
    // A missing picture is no failure of the factory operation: the caller still gets a control
    // that belongs to the host, and has to look at GetImage to learn that it is empty.
    ASSERT_TRUE(missing.IsValid());
    EXPECT_EQ(nullptr, missing->GetImage());
    EXPECT_EQ(KvSize(0, 0), missing->GetIdealSize(nullptr));
    KvTypedWndPtr<KvImageStatic> found = host.AddImageStaticFromName(L"Logo");
    EXPECT_EQ(14, found->GetImageSize().cx);
}

TEST_F(ImageStaticTest, PicturesAreFreedWhenReplacedAndKeptWhenGivenAgain)
{
    // Declared ahead of the images, since locals are destroyed in reverse order: lent writes to
    // lentGone when the test ends, so that flag must still exist then.
    bool firstGone = false, secondGone = false, lentGone = false;
    auto* first = new TrackedImage(Picture(4, 2), &firstGone);
    auto* second = new TrackedImage(Picture(6, 3), &secondGone);
    std::unique_ptr<TrackedImage> lent(new TrackedImage(Picture(8, 4), &lentGone));
    KvImageStatic* control = Make();

    EXPECT_TRUE(control->SetImage(first, true));
    EXPECT_EQ(1, first->finishes) << "told to note its transparency";
    EXPECT_EQ(int(KV_IMAGE_FINISH_ALPHA), first->lastFinish);
    // The held picture handed in again stays.
    host.invalidated.clear();
    // Freeing the old picture before comparing it with the new one would leave the control holding
    // a deleted image here. The call still counts as a change and repaints once.
    EXPECT_TRUE(control->SetImage(first, true));
    EXPECT_FALSE(firstGone);
    EXPECT_EQ(first, control->GetImage());
    EXPECT_EQ(KvSize(4, 2), control->GetImageSize());
    EXPECT_EQ(1u, host.invalidated.size());
    // Replaced: the owned one goes.
    control->SetImage(second, true);
    // From here first points to a deleted image, so the test looks at the flag alone. The same
    // goes for second after the skin picture is set.
    EXPECT_TRUE(firstGone);
    EXPECT_FALSE(secondGone);
    // A skin picture replaces and frees it too.
    EXPECT_TRUE(control->SetSkinImage(L"Groupbox", L"CaptionArea"));
    EXPECT_TRUE(secondGone);
    EXPECT_FALSE(control->OwnsImage());
    EXPECT_EQ(KvSize(8, 8), control->GetImageSize());
    EXPECT_STREQ(L"Groupbox", control->GetSkinElement().GetString());
    EXPECT_EQ(0.0, control->GetAspectRatio()) << "a skin picture has no ratio of its own";
    // A picture held, even lent, comes before the skin's.
    control->SetImage(lent.get(), false);
    // The control now has both a lent picture and the names of a skin picture. The held picture
    // wins, and the names wait behind it.
    EXPECT_EQ(lent.get(), control->GetImage());
    // A lent picture is only dropped, by a failed load too.
    EXPECT_FALSE(control->LoadImageFile(K(Install() + "missing.png")));
    EXPECT_FALSE(lentGone);
    // The failed load let go of the lent picture but kept the names, so the size falls back from 8
    // x 4 to the skin item's 8 x 8. ClearImage, in contrast, drops the names as well.
    EXPECT_EQ(KvSize(8, 8), control->GetImageSize()) << "the skin picture's names stay";
    control->ClearImage();
    EXPECT_EQ(nullptr, control->GetImage());
    EXPECT_TRUE(control->GetSkinItem().IsEmpty());

    // A skin picture the skin has no item for is none.
    control->SetSkinImage(L"Groupbox", L"NoSuchItem");
    // An unknown item and an empty item name both end as a null image, so whoever uses GetImage
    // has to allow for null even after a skin picture was set.
    EXPECT_EQ(nullptr, control->GetImage());
    control->SetSkinImage(L"Groupbox", L"");
    EXPECT_EQ(nullptr, control->GetImage());

    // The control's end frees what it owns and leaves what it was lent.
    bool lastGone = false;
    control->SetImage(new TrackedImage(Picture(2, 2), &lastGone), true);
    KvWndPtr handle(control);
    host.DeleteControl(&handle);
    EXPECT_TRUE(lastGone);
    KvImageStatic* other = Make();
    other->SetImage(lent.get(), false);
    KvWndPtr otherHandle(other);
    host.DeleteControl(&otherHandle);
    // lent is still owned by the test's unique_ptr. Had the control freed it, that pointer would
    // delete it a second time at the end of the test.
    EXPECT_FALSE(lentGone);
}

TEST_F(ImageStaticTest, AFailedLoadLeavesTheControlEmpty)
{
    ASSERT_TRUE(MakePicture(Install() + "good.png", 9, 3));
    // Starts with the first four bytes of a PNG signature, so a check of just those would accept
    // it and the decoding has to fail. The escape \x89 ends before the P because P is no hex
    // digit.
    kvtest::WriteFile(Install() + "bad.png", "\x89PNG but nothing after");
    const struct Case
    {
        const char* what;
        std::string path;
    } cases[] = {
        {"a missing file", Install() + "missing.png"},
        {"a file that is no picture", Install() + "bad.png"},
        {"a folder", Install()},
        {"no path", ""},
    };
    for (const Case& c : cases)
    {
        KvImageStatic* control = Make();
        // A good picture comes first, so that the empty control afterwards is the failed load's
        // doing and not just the state it was created in.
        ASSERT_TRUE(control->LoadImageFile(K(Install() + "good.png")));
        EXPECT_EQ(KvSize(9, 3), control->GetImageSize());
        // Creating, placing and loading may have repainted already; the list is emptied here so
        // that what it holds later comes from the failed load.
        host.invalidated.clear();
        EXPECT_FALSE(control->LoadImageFile(K(c.path))) << c.what;
        EXPECT_EQ(nullptr, control->GetImage()) << c.what;
        EXPECT_FALSE(host.invalidated.empty()) << c.what << ": the empty control is shown";
        KvWndPtr handle(control);
        host.DeleteControl(&handle);
    }
}

TEST_F(ImageStaticTest, ThePictureIsPaintedInsideTheFrameOnTheBackground)
{
    // 40 x 10 in a 62 x 42 control: inside the frame 60 x 40, the aspect
    // kept, it is 60 x 15 in the middle.
    const uint32_t picture = 0xFF2080C0u, background = 0x00FFC0;  // skin colour
    KvImageStatic* control = Make(KvRect(10, 20, 72, 62));
    bool gone = false;
    auto* tracked = new TrackedImage(Picture(40, 10, picture), &gone);
    control->SetImage(tracked, true);
    std::unique_ptr<CGDIBuffer> shot = Paint();
    EXPECT_EQ(int(KV_IMAGE_FIT_KEEP_ASPECT), tracked->drawFlags) << "the default flags";
    // Without a frame the picture is 62 wide and about 15 high, centred in 42 rows, so it starts
    // some 13 rows down. This pixel lies 5 rows down and has to show what was there before. Row
    // 21, probed next, runs through the picture from edge to edge.
    EXPECT_EQ(kMagenta, PixelAt(shot, 15, 25)) << "transparent: no background";
    EXPECT_EQ(picture, PixelAt(shot, 10, 20 + 21));
    EXPECT_EQ(picture, PixelAt(shot, 71, 20 + 21));

    control->framed = true;
    control->transparent = false;
    control->backgroundColor = background;
    shot = Paint();
    const uint32_t shadow = 0xFF808080, hilight = 0xFFFFFFFF;  // the test skin's 3-D colours
    // Inside the frame the area starts at (11, 21) and is 60 x 40. The picture's 15 rows leave 25,
    // so 12 go above it and 13 below: it covers rows 21 + 12 to 21 + 26. The probes sit on both
    // sides of each of these limits, where an error of one pixel would show.
    const struct Probe
    {
        const char* what;
        int x, y;
        uint32_t colour;
    } probes[] = {
        {"frame, top", 30, 20, shadow},
        {"frame, left", 10, 40, shadow},
        {"frame, right", 71, 40, hilight},
        {"frame, bottom", 30, 61, hilight},
        {"background above the picture", 30, 21, 0xFF000000u | PixelToSkin(background)},
        {"background below it", 30, 60, 0xFF000000u | PixelToSkin(background)},
        {"the picture's first row", 30, 21 + 12, picture},
        {"its last row", 30, 21 + 26, picture},
        {"its left column", 11, 40, picture},
        {"its right column", 70, 40, picture},
        {"above it", 30, 21 + 11, 0xFF000000u | PixelToSkin(background)},
        {"below it", 30, 21 + 27, 0xFF000000u | PixelToSkin(background)},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(p.colour, PixelAt(shot, p.x, p.y)) << p.what << ": " << std::hex << PixelAt(shot, p.x, p.y);

    // Never larger than the picture: its own size in the middle.
    control->suppressDrawFlagBit1 = false;
    shot = Paint();
    // Clearing suppressDrawFlagBit1 adds the flag against enlarging. The picture keeps its 40 x
    // 10, with (60 - 40) / 2 = 10 columns free on the left, so it covers columns 21 to 60, and 20
    // and 61 are background.
    EXPECT_EQ(int(KV_IMAGE_FIT_KEEP_ASPECT | KV_IMAGE_FIT_NO_ENLARGE), tracked->drawFlags);
    EXPECT_EQ(0xFF000000u | PixelToSkin(background), PixelAt(shot, 20, 40));
    EXPECT_EQ(picture, PixelAt(shot, 21, 40));
    EXPECT_EQ(picture, PixelAt(shot, 60, 40));
    EXPECT_EQ(0xFF000000u | PixelToSkin(background), PixelAt(shot, 61, 40));
    // Stretched without the aspect flag.
    control->suppressDrawFlagBit1 = true;
    control->drawFlagBit0 = false;
    shot = Paint();
    // With neither flag the picture fills the whole inside, so its colour must reach two opposite
    // corners, (11, 21) and (70, 60), which were background while the aspect was kept.
    EXPECT_EQ(picture, PixelAt(shot, 11, 21));
    EXPECT_EQ(picture, PixelAt(shot, 70, 60));
    // The tracked picture ends with its control, before the flag it sets.
    host.DeleteAllControls();
    EXPECT_TRUE(gone);
}

TEST_F(ImageStaticTest, ADoubleClickReachesTheParentInItsCoordinates)
{
    auto* parent = new Recorder();
    parent->Create(KvWndPtr(&host));
    host.AddControl(parent, true);
    parent->SetWindowPos(50, 60, 250, 260, 0, nullptr);
    auto* control = new KvImageStatic();
    // The recorder has to be the control's parent as well as hold it: the control passes the click
    // to the parent, and its position there, (10, 20), is what gets added to the point.
    control->Create(KvWndPtr(parent));
    parent->AddControl(control, true);
    control->SetWindowPos(10, 20, 60, 60, 0, nullptr);

    KvPoint at(3, 4);
    // Called directly, without the host's mouse handling, to test the conversion alone: (3, 4)
    // plus the control's (10, 20) gives (13, 24). The parent's own place in the host must not be
    // added.
    control->OnLButtonDblClk(&at);
    ASSERT_EQ(1u, parent->doubleClicks.size());
    EXPECT_EQ(KvPoint(13, 24), parent->doubleClicks[0]);

    // Through the host: a real double click at (3, 4) of the control.
    parent->doubleClicks.clear();
    const KvPoint inHost(50 + 10 + 3, 60 + 20 + 4);
    // Two presses and releases at one spot, from which the host itself has to make the double
    // click. The point is set anew before each call, as the handlers get a pointer and could
    // change it. Exactly one double click may arrive from the two presses.
    for (int i = 0; i < 2; ++i)
    {
        KvPoint p = inHost;
        host.OnLButtonDown(&p);
        p = inHost;
        host.OnLButtonUp(&p);
    }
    ASSERT_EQ(1u, parent->doubleClicks.size());
    EXPECT_EQ(KvPoint(13, 24), parent->doubleClicks[0]);
}

TEST_F(ImageStaticTest, TheMakersSetTheBackgroundThenThePicture)
{
    ASSERT_TRUE(MakePicture(Install() + "file.png", 11, 5));
    bool gone = false;
    auto* tracked = new TrackedImage(Picture(6, 3), &gone);
    // The colour the makers are expected to use when they are given -1 or no background at all.
    const uint32_t face = uint32_t(GetSkinColor(1));
    const struct Case
    {
        const char* what;
        // The controls are made while the array is filled, so all five are in the host together
        // before the first check, and each must have kept its own background and picture.
        KvTypedWndPtr<KvImageStatic> control;
        uint32_t background;
        KvSize picture;
        // Says whether a picture is owned now, not what was asked for: the second case passes true
        // with no picture and must still report false, as there is nothing to free.
        bool owned;
    } cases[] = {
        {"a picture handed over", host.AddImageStatic(tracked, true, 0x123456), 0x123456, KvSize(6, 3), true},
        {"no picture, the skin's colour", host.AddImageStatic(nullptr, true, -1), face, KvSize(0, 0), false},
        {"a file", host.AddImageStaticFromFile(K(Install() + "file.png")), face, KvSize(11, 5), true},
        {"a missing file", host.AddImageStaticFromFile(K(Install() + "none.png")), face, KvSize(0, 0), false},
        {"a skin picture", host.AddSkinImageStatic(L"Groupbox", L"CaptionArea"), face, KvSize(8, 8), false},
    };
    for (const Case& c : cases)
    {
        // Stops the test before an invalid handle is dereferenced by the checks that follow.
        ASSERT_TRUE(c.control.IsValid()) << c.what;
        EXPECT_STREQ("KvImageStatic", c.control->GetClassName()) << c.what;
        EXPECT_TRUE(host.HasControl(c.control)) << c.what;
        EXPECT_EQ(c.background, c.control->backgroundColor) << c.what;
        EXPECT_EQ(c.picture, c.control->GetImageSize()) << c.what;
        EXPECT_EQ(c.owned, c.control->OwnsImage()) << c.what;
        EXPECT_TRUE(c.control->transparent) << c.what;
    }
    // Has to come before the test returns: deleting the first control deletes the tracked picture,
    // which writes to the local variable gone. The handles in cases are not used after this.
    host.DeleteAllControls();
    EXPECT_TRUE(gone) << "the handed-over picture ends with its control";
}

}  // namespace
