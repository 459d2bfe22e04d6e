// The band across the top of a dialog: an optional picture in a column at
// the left and a text beside it, on the dialog header's skin colour, with
// one spacing of margin all round. A dialog places it over its own margins
// with LayoutInDialog, so the band reaches the dialog's edges.
#pragma once

#include "ui/window/KvControlWnd.h"

class KvCompositeWnd;
class KvImageStatic;
class KvStatic;

class KvDialogHeaderCtrl : public KvControlWnd
{
public:
    KV_DECLARE_WND_CLASS(KvDialogHeaderCtrl, KvControlWnd)

    enum
    {
        ImageColumnWidth = 50,    // px before scaling
        MinContentHeight = 50,    // px before scaling, inside the margins
        BackgroundColourIndex = 83,
        TextColourIndex = 84,
        TextFlags = 4,            // centred vertically
    };

    KvDialogHeaderCtrl() = default;
    ~KvDialogHeaderCtrl() override;

    // Makes the picture (when image names one) and the text inside the
    // header, then creates the header in the owner. The picture is a file
    // for an absolute path, else a named picture ("image:" + name). The
    // owner's child table is filled by AddDialogHeader, not here.
    bool CreateHeader(const KvWndPtr& owner, const KvString& text, const KvString& image);
    // Places the header across the top of a KvControlsWnd dialog, over its
    // margins; height -1 is the ideal height for the remaining width. False
    // (and nothing placed) in any other parent.
    bool LayoutInDialog(CLayoutHelper* layout, int height);

    // Width -1 and the content height (at least MinContentHeight) plus the
    // top and bottom margins.
    KvSize GetIdealSize(const KvSizeRequest* request) override;
    void OnLayout(CLayoutHelper* layout) override;
    bool OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor) override;
    // Passed on to the parent, in the parent's coordinates.
    void OnLButtonDblClk(KvPoint* point) override;

    // Empty without a picture.
    KvTypedWndPtr<KvImageStatic> image;
    KvTypedWndPtr<KvStatic> text;
};

// Constructs a header, creates it in the owner with the text and picture and
// adds it to the owner's controls (owned by the owner). Empty when it could
// not be created.
KvTypedWndPtr<KvDialogHeaderCtrl> AddDialogHeader(KvCompositeWnd* owner, const KvString& text, const KvString& image);
