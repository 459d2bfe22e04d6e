#include "downloader/KvDialogHeaderCtrl.h"

#include "system/KvSharedTools.h"
#include "ui/controls/KvImageStatic.h"
#include "ui/controls/KvStatic.h"
#include "ui/window/CGDIBuffer.h"
#include "system/IKvImage.h"
#include "ui/window/KvCompositeWnd.h"

#include <algorithm>

KvDialogHeaderCtrl::~KvDialogHeaderCtrl()
{
    image.Release();
    text.Release();
}

bool KvDialogHeaderCtrl::CreateHeader(const KvWndPtr& owner, const KvString& headerText, const KvString& headerImage)
{
    if (!headerImage.IsEmpty())
        image = headerImage[0] == L'/' ? AddImageStaticFromFile(headerImage) : AddImageStaticFromName(headerImage);
    text = AddStatic(headerText);
    if (text.IsValid())
    {
        text->SetColors(GetSkinColor(TextColourIndex), -1, -1);
        text->textFlags = TextFlags;
    }
    return Create(owner);
}

KvTypedWndPtr<KvDialogHeaderCtrl> AddDialogHeader(KvCompositeWnd* owner, const KvString& text, const KvString& image)
{
    if (!owner)
        return KvTypedWndPtr<KvDialogHeaderCtrl>();
    auto* header = new KvDialogHeaderCtrl();
    if (!header->CreateHeader(KvWndPtr(owner), text, image) || !owner->AddControl(header, true))
    {
        header->DestroyWindow();
        delete header;
        return KvTypedWndPtr<KvDialogHeaderCtrl>();
    }
    return KvTypedWndPtr<KvDialogHeaderCtrl>(header);
}

KvSize KvDialogHeaderCtrl::GetIdealSize(const KvSizeRequest* request)
{
    KvSize size(-1, Scale(MinContentHeight));
    KvSizeRequest textRequest;
    textRequest.width = request && request->width > 0 ? request->width : KV_TEXT_NO_LIMIT;
    if (image.IsValid() && textRequest.width != KV_TEXT_NO_LIMIT)
        textRequest.width -= Scale(ImageColumnWidth) + GetSpacing(1);
    if (text.IsValid())
        size.cy = std::max(size.cy, text->GetIdealSize(&textRequest).cy);
    size.cy += GetSpacing(2);
    return size;
}

void KvDialogHeaderCtrl::OnLayout(CLayoutHelper* layout)
{
    KvControlWnd::OnLayout(layout);
    layout->Deflate(GetSpacing(1));
    if (image.IsValid())
    {
        const KvRect r = layout->PlaceLeft(Scale(ImageColumnWidth), -1);
        SetChildRect(image, r.left, r.top, r.right, r.bottom, true);
    }
    if (text.IsValid())
        LayoutFill(text, layout);
}

bool KvDialogHeaderCtrl::OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor)
{
    if (buffer)
        buffer->FillSolidRect(GetClientRect(), uint32_t(GetSkinColor(BackgroundColourIndex)));
    return KvControlWnd::OnDraw(buffer, left, top, right, bottom, cursor);
}

void KvDialogHeaderCtrl::OnLButtonDblClk(KvPoint* point)
{
    KvWndPtr parent = GetParent();
    if (!parent.IsValid() || !point)
        return;
    KvPoint at = *point;
    ClientToParent(&at);
    parent->OnLButtonDblClk(&at);
}

bool KvDialogHeaderCtrl::LayoutInDialog(CLayoutHelper* layout, int height)
{
    KvWndPtr parent = GetParent();
    if (!layout || !parent.IsValid() || !parent->IsKindOf("KvControlsWnd"))
        return false;
    if (height == -1)
    {
        KvSizeRequest request;
        request.width = layout->GetWidth(1.0, true);
        height = GetIdealSize(&request).cy;
    }
    // Over the dialog's margins: up to its top edge and out to both sides.
    const int spacing = GetSpacing(1);
    layout->IndentTop(-spacing);
    layout->DeflateHorizontal(-spacing);
    const KvRect r = layout->PlaceTop(height, -1);
    static_cast<KvLayoutWnd*>(parent.Get())->SetChildRect(KvWndPtr(this), r.left, r.top, r.right, r.bottom, false);
    layout->DeflateHorizontal(spacing);
    return true;
}
