// The report control with pointer gestures: a rubber band (the lasso)
// dragged with the right button selects the items it touches (Shift adds
// them to the selection), is drawn with the skin's "List" "Lasso" and
// scrolls the view while the pointer is near or beyond an edge; a left
// drag from a pressed item hands the selected items to BeginDragItems.
// Find-as-you-type tests the column being edited. UI thread.
#pragma once

#include "core/KvArray.h"
#include "ui/report/KvInPlaceEditReportCtrl.h"

class IKvImage;

class KvReportCtrlEx : public KvInPlaceEditReportCtrl
{
public:
    KV_DECLARE_WND_CLASS(KvReportCtrlEx, KvInPlaceEditReportCtrl)

    enum
    {
        LassoTimer = 3000,
        LassoIntervalMs = 40,
        LassoScrollMargin = 36,  // px: the view scrolls while the pointer is this near an edge
        LassoDrawSlack = 16,     // px the drawn band may reach beyond the painted area
    };

    KvReportCtrlEx() = default;
    ~KvReportCtrlEx() override;

    // --- added by the gesture layer (the order is the class's contract) ----------------
    // 1. The item's text in the current column starts with the text.
    bool MatchesSearchText(const wchar_t* text, KvReportCtrlItem* item) override;
    // 2. An item drag starts [nothing; 0].
    virtual int BeginDragItems(const KvReportItemArray& items, const KvPoint& point);
    // 3. Only with lassoEnabled and while the left button is up.
    virtual bool CanStartLasso(const KvPoint& point);
    // 4. The cell under the pointer becomes the clicked cell. 1.
    virtual int RefreshClickedCell();

    // 0 without a lasso; else ends it (no click follows) and answers 1.
    int EndLasso();
    // The lasso's end follows the point (window coordinates); the
    // selection becomes (with Shift: gains) the items it touches.
    void UpdateLasso(const KvPoint& point);
    // Scrolls while the point is within the margin of an edge or beyond.
    void AutoScrollToPoint(const KvPoint& point);
    // A drag whose hook rebuilt the rows goes on from the item (the press
    // in the column): it becomes the dragged item, the focus and the press,
    // so the next move reaches the hook again. Nothing for null.
    void ContinueDrag(KvReportCtrlItem* item, int column);

    // The picture of the dragged items at their places, of the control's
    // size, into the holder (which owns it; its old image goes). Nothing
    // without items still in the tree or a buffer. 1.
    int GetDragImage(KvOwnedPtr<IKvImage>* holder);

    intptr_t OnTimer(unsigned id) override;
    void OnMouseMove(KvPoint* point) override;
    intptr_t OnLButtonUp(KvPoint* point) override;
    intptr_t OnRButtonDown(KvPoint* point) override;
    intptr_t OnRButtonUp(KvPoint* point) override;
    bool IsTrackingMouse() override { return lassoActive; }
    // The lasso, clipped to the painted area grown by 16 px.
    bool DrawAfterItems(CGDIBuffer* context, const KvRect& itemArea, const KvRect& clip) override;

    // The lasso rectangle in content coordinates, normalised.
    KvRect GetLassoRect() const;
    bool IsLassoActive() const { return lassoActive; }
    // The window rectangle the lasso was last drawn at (empty when not).
    const KvRect& GetLastLassoDrawRect() const { return lastLassoDraw; }

    KvReportItemArray dragItems;  // not owned
    int lassoStartX = 0;
    int lassoStartY = 0;
    int lassoEndX = 0;
    int lassoEndY = 0;
    bool lassoEnabled = false;
    bool lassoActive = false;
    bool lassoAddMode = false;

private:
    KvRect lastLassoDraw;
};
