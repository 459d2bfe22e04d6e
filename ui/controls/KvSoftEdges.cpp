#include "ui/controls/KvSoftEdges.h"

#include "system/IKvImage.h"
#include "system/KvSharedTools.h"
#include "ui/window/CLayoutHelper.h"

KvSoftEdges::CEdge::~CEdge()
{
    delete image;
}

void KvSoftEdges::Capture(CEdgeArray& edges, IKvImage* source, int left, int top, int right, int bottom,
                          int clipLeft, int clipTop, int clipRight, int clipBottom, bool topEdge, bool bottomEdge)
{
    edges.RemoveAll(true);
    if (!source || left >= right || top >= bottom)
        return;
    CLayoutHelper layout(left, top, right, bottom);
    const KvRect topBand = layout.PlaceTop(BandHeight, -1, CLayoutHelper::DefaultGap, false, true, true);
    const KvRect bottomBand = layout.PlaceBottom(BandHeight, -1, CLayoutHelper::DefaultGap, false, true, true);
    const KvRect clip(clipLeft, clipTop, clipRight, clipBottom);
    KvRect visible;
    if (topEdge && visible.Intersect(topBand, clip))
    {
        if (CEdge* edge = CaptureEdge(edges, source, topBand.left, topBand.top, topBand.right, topBand.bottom))
        {
            const KvRect all = edge->image->GetRect();
            edge->image->ApplyAlphaRamp(kOuterOpacity, kInnerOpacity, true, &all);
        }
    }
    if (bottomEdge && visible.Intersect(bottomBand, clip))
    {
        if (CEdge* edge =
                CaptureEdge(edges, source, bottomBand.left, bottomBand.top, bottomBand.right, bottomBand.bottom))
        {
            const KvRect all = edge->image->GetRect();
            edge->image->ApplyAlphaRamp(kInnerOpacity, kOuterOpacity, true, &all);
        }
    }
}

KvSoftEdges::CEdge* KvSoftEdges::CaptureEdge(CEdgeArray& edges, IKvImage* source, int left, int top, int right,
                                             int bottom)
{
    if (!source)
        return nullptr;
    IKvImage* image = CreateImage();
    if (!image || !image->Create(right - left, bottom - top, nullptr, 0, nullptr, true))
    {
        delete image;
        return nullptr;
    }
    CEdge* edge = new CEdge();
    edge->image = image;
    edge->rect = KvRect(left, top, right, bottom);
    const int mode = source->GetDrawMode();
    source->SetDrawMode(KV_IMAGE_DRAW_COPY);
    const KvRect band = edge->rect;
    source->CopyTo(image, 0, 0, &band);
    source->SetDrawMode(mode);
    edges.Add(edge);
    return edge;
}

void KvSoftEdges::Draw(const CEdgeArray& edges, IKvImage* target)
{
    if (!target)
        return;
    for (int i = 0; i < edges.GetCount(); ++i)
    {
        const CEdge* edge = edges.GetAt(i);
        if (!edge || !edge->image)
            continue;
        const KvRect whole = edge->image->GetRect();
        edge->image->CopyTo(target, edge->rect.left, edge->rect.top, &whole);
    }
}
