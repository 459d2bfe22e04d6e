// The image control: one picture, painted into the control, optionally on a
// background fill and inside a sunken one-pixel frame. The picture is an
// image object handed in (owned or lent), a picture file, a named picture
// ("image:" + name in the art folders, then the resource folders) or an
// image of the current skin. Its ideal size follows the picture: its own
// size, or for a proposed width the height that keeps its aspect. A double
// click is passed on to the parent, in the parent's coordinates.
//
// A picture that cannot be loaded leaves the control empty (the previous
// owned picture is freed too). An owned picture is freed when it is
// replaced, cleared or the control ends; a lent one is only dropped. The
// public members are set by the factory operations and dialogs right after
// creation; writing them does not repaint.
#pragma once

#include "core/KvArray.h"
#include "system/IKvImage.h"
#include "ui/window/KvControlWnd.h"

class KvCompositeWnd;
struct KvControlSpec;

class KvImageStatic : public KvControlWnd
{
public:
    KV_DECLARE_WND_CLASS(KvImageStatic, KvControlWnd)

    enum
    {
        FaceColourIndex = 1,    // skin colour table: the background's default
        HilightColourIndex = 2, // the frame's bottom and right edges
        ShadowColourIndex = 3,  // its top and left edges
    };

    // The background is skin colour 1.
    KvImageStatic();
    ~KvImageStatic() override;

    // The maker of the KV_CONTROL_IMAGE_STATIC kinds: created in the parent
    // with the background (the description's value, or skin colour 1 for the file,
    // name and skin kinds), then the picture given, the file, the "image:"
    // name or the skin section and element.
    static KvControlWnd* Make(KvCompositeWnd* parent, const KvControlSpec& spec);

    // Frees the previous owned picture (unless it is this one, which is
    // kept), holds the new one with the ownership given, notes whether it
    // has transparent pixels and repaints. True.
    bool SetImage(IKvImage* image, bool owned);
    // A picture of the skin instead: frees the owned picture and keeps the
    // names. True.
    bool SetSkinImage(const KvString& element, const KvString& item);
    // Frees the owned picture, forgets the skin names, repaints.
    void ClearImage();
    // The picture held, else the skin item's picture when both names are
    // set and the skin has the item (owned by the skin); null otherwise.
    IKvImage* GetImage();
    // The size of GetImage(); (0, 0) without a picture.
    KvSize GetImageSize();
    // Width over height of the picture held; 0 without one (a skin
    // picture does not count).
    double GetAspectRatio() const;
    // Loads the file (any type the image library reads, by its first bytes)
    // as an owned picture; on failure the control ends up empty and the
    // answer is false.
    bool LoadImageFile(const KvString& path);
    // "image:" + name through the art folders ("Custom Art", "Default Art"),
    // then the resource folders; a name that is empty, missing or would
    // leave its folder fails like a file that does not load.
    bool LoadImageByName(const KvString& name);
    // path + ".png", ".jpg", ".gif", ".bmp" in turn, until one loads; false
    // when none did.
    bool LoadImageFileAnyType(const KvString& pathWithoutExtension);

    const KvString& GetSkinElement() const { return m_skinElement; }
    const KvString& GetSkinItem() const { return m_skinItem; }
    bool OwnsImage() const { return m_image.Get() && m_image.IsOwned(); }

    // Background, frame, then the picture drawn into what is inside with the
    // flags of the two members below (KV_IMAGE_FIT_..., 1 by default).
    bool OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor) override;
    // Passed on to the parent with the point in its coordinates.
    void OnLButtonDblClk(KvPoint* point) override;
    // For a proposed width (above 0, not unbounded) and a picture held: that
    // width and the height of the picture's aspect inside the frame, rounded
    // half away from zero; else the picture's own size; 2 more each way when
    // framed.
    KvSize GetIdealSize(const KvSizeRequest* request) override;
    // The flags DrawInto gets.
    int GetDrawFlags() const;

    bool framed = false;                // a sunken one-pixel frame, the picture inside it
    bool suppressDrawFlagBit1 = true;   // when false, pictures are never drawn larger than they are
    bool drawFlagBit0 = true;           // pictures keep their aspect, centred
    bool transparent = true;            // when false, the background is filled first
    uint32_t backgroundColor = 0;       // skin colour 0x00BBGGRR; skin colour 1 by default

private:
    KvOwnedPtr<IKvImage> m_image;       // owned or lent, as given
    KvString m_skinElement;
    KvString m_skinItem;
};
