// Soft edges of a scrolled list: the rows fade into the background at the
// top and bottom of the visible area while more content lies beyond that
// edge. The painting code captures a 4-pixel band of the background at each
// such edge before it draws the rows, turns each band into a ramp of
// opacity (1.0 at the outer edge to 0.2 at the inner one) and paints the
// bands back over the rows afterwards:
//
//   KvSoftEdges::CEdgeArray edges;                // a local of the paint
//   ... draw the background ...
//   KvSoftEdges::Capture(edges, image, area, clip, scrolledDown, moreBelow);
//   ... draw the rows ...
//   KvSoftEdges::Draw(edges, image);
#pragma once

#include "core/KvArray.h"
#include "core/KvRect.h"

class IKvImage;

class KvSoftEdges
{
public:
    enum
    {
        BandHeight = 4,  // px
    };
    static constexpr double kOuterOpacity = 1.0;
    static constexpr double kInnerOpacity = 0.2;

    // One captured band and where it came from (and goes back to).
    class CEdge
    {
    public:
        CEdge() = default;
        ~CEdge();
        CEdge(const CEdge&) = delete;
        CEdge& operator=(const CEdge&) = delete;

        IKvImage* image = nullptr;  // owned
        KvRect rect;                // in the drawing buffer's image
    };
    // Deletes its edges (and their images) when cleared or destroyed.
    typedef KvOwnedPtrArray<CEdge, false> CEdgeArray;

    // Replaces the array's content by the bands to draw: the top band when
    // topEdge is set and it meets the clip, the bottom band likewise; none
    // for a null source or an empty area.
    static void Capture(CEdgeArray& edges, IKvImage* source, int left, int top, int right, int bottom, int clipLeft,
                        int clipTop, int clipRight, int clipBottom, bool topEdge, bool bottomEdge);
    static void Capture(CEdgeArray& edges, IKvImage* source, const KvRect& area, const KvRect& clip, bool topEdge,
                        bool bottomEdge)
    {
        Capture(edges, source, area.left, area.top, area.right, area.bottom, clip.left, clip.top, clip.right,
                clip.bottom, topEdge, bottomEdge);
    }
    // Copies one band of the source into a new edge appended to the array;
    // null (nothing kept) when its image cannot be made.
    static CEdge* CaptureEdge(CEdgeArray& edges, IKvImage* source, int left, int top, int right, int bottom);
    // Paints every edge back over the target, in array order.
    static void Draw(const CEdgeArray& edges, IKvImage* target);
};
