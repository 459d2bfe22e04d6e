// What lies behind a window's content, as one small value, and its painter.
// Dialogs, edit and report controls and transparent windows describe their
// background with a KvWndBackground and paint it with DrawWindowBackground
// before anything else: nothing, a colour, an image, a skin item, the
// standard dialog background, or whatever the parent window shows there.
#pragma once

#include "core/KvRect.h"
#include "core/KvString.h"

#include <cstdint>

class CGDIBuffer;
class IKvImage;
class IKvSkinningItem;
class KvWnd;

class KvWndBackground
{
public:
    enum Kind
    {
        KindNone = 0,
        KindColor = 1,       // colour
        KindImage = 2,       // image, stretched over the rectangle
        KindSkinItem = 3,    // name::subName in state
        KindDialog = 4,      // the skin's dialog background
        KindParent = 5,      // what the parent window shows there
    };
    KvWndBackground() = default;
    // Deletes an owned image.
    ~KvWndBackground();
    KvWndBackground(const KvWndBackground&) = delete;
    KvWndBackground& operator=(const KvWndBackground&) = delete;

    // Back to nothing: kind 0, colour 0, names empty, state 0, an owned image deleted.
    void Reset();
    // Each setter resets first.
    void SetColor(uint32_t colour);
    // Deleted with the value (or the next setter) when owned.
    void SetImage(IKvImage* image, bool owned);
    void SetSkinItem(const KvString& name, const KvString& subName, int state);
    void SetDialogBackground();
    void SetParentBackground();

    int GetKind() const { return m_kind; }
    uint32_t GetColor() const { return m_colour; }
    const KvString& GetName() const { return m_name; }
    const KvString& GetSubName() const { return m_subName; }
    int GetState() const { return m_state; }
    IKvImage* GetImage() const { return m_image; }
    bool IsImageOwned() const { return m_imageOwned; }

private:
    int m_kind = KindNone;
    uint32_t m_colour = 0;  // skin colour
    KvString m_name;
    KvString m_subName;
    int m_state = 0;
    IKvImage* m_image = nullptr;
    bool m_imageOwned = true;
};

// Paints the window's background into the buffer over rect (coordinates of
// the buffer, relative to its origin), cut to the clip (null or empty: no
// cut) where the kind fills: colours fill the cut area, images, skin items
// and the dialog background cover rect. Below full opacity the background
// is painted into a temporary buffer and laid over at that opacity. False
// when nothing suitable could be painted (no image, no skin item, a parent
// background of a window that is no system window).
bool DrawWindowBackground(const KvWndBackground& background, KvWnd* window, CGDIBuffer* buffer, const KvRect& rect,
                          int opacity, const KvRect* clip);
// The buffer-level dialog background: the skin's "Frame" "DialogBack" over
// rect, or a fill with skin colour 4 without it. Always true.
bool PaintDialogBackgroundInto(CGDIBuffer* buffer, const KvRect& rect);
// The skin's "Frame" "DialogBack" when the skin manager exists and the item
// loads; null otherwise.
IKvSkinningItem* GetDialogBackItem();
