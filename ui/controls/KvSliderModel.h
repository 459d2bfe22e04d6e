// The arithmetic of a slider, apart from its window: the committed value
// and the tracking value of a drag, the mapping between values, fractions
// and pixels (linear, or along a power curve for direct users), the track
// and handle rectangles, the handle's hit test on the alpha of its skin
// image, and the skin item names.
//
// Every store limits the value to minimum .. maximum; changing the range
// does not limit the stored values again. After SetRange the range is
// either minimum < maximum or 0 .. 0.
#pragma once

#include "core/KvRect.h"
#include "core/KvString.h"

class IKvImage;
class IKvSkinning;
class IKvSkinningItem;

class KvSliderModel
{
public:
    // skin: not owned; null treats every item as missing.
    explicit KvSliderModel(IKvSkinning* skin);
    ~KvSliderModel();

    KvSliderModel(const KvSliderModel&) = delete;
    KvSliderModel& operator=(const KvSliderModel&) = delete;

    void SetOrientation(bool vertical, bool reversed)
    {
        m_vertical = vertical;
        m_reversed = reversed;
    }
    bool IsVertical() const { return m_vertical; }
    bool IsReversed() const { return m_reversed; }

    // Stores the six names and reads the dead spaces ("LeftDeadSpace",
    // "RightDeadSpace" of background element::item); they take effect at
    // the next SetRects.
    void SetSkinNames(const KvString& backgroundElement, const KvString& backgroundItem, const KvString& frontElement,
                      const KvString& frontItem, const KvString& handleElement, const KvString& handleItem);
    // The control rectangle, and the track: it less the dead spaces at its
    // left and right ends (in both orientations).
    void SetRects(int left, int top, int right, int bottom);
    const KvRect& GetControlRect() const { return m_controlRect; }
    const KvRect& GetTrackRect() const { return m_trackRect; }
    int GetLeftDeadSpace() const { return m_leftDeadSpace; }
    int GetRightDeadSpace() const { return m_rightDeadSpace; }

    // False when both equal the stored ones; an empty or inverted range
    // becomes 0 .. 0.
    bool SetRange(double minimum, double maximum);
    double GetMin() const { return m_minimum; }
    double GetMax() const { return m_maximum; }
    // maximum - minimum; 0 when that is not positive.
    double GetRange() const;
    // Negative markers mean none; they are shares of the range as given
    // (the minimum is not taken off) and cut the horizontal extent.
    void SetMarkers(double start, double end);
    // (v - minimum) / range held to 0 .. 1; 0 without a range.
    double Normalise(double v) const;

    // Stores v (with power p: minimum + range x n(v)^(1/p)) held to the
    // range, into the tracking value when tracking is set, else the value.
    bool SetValue(double v, bool tracking, double power);
    // The tracking value when tracking is asked for and a drag is on, else
    // the value; with power p: minimum + range x n(v)^p.
    double GetValue(bool tracking, double power) const;
    double GetFraction(bool tracking) const;
    void SetValueFraction(double fraction, bool tracking);
    void AddToValue(double delta, bool tracking);
    // With reset also the drag offset to 0 and the tracking value to the value.
    void SetTracking(bool dragging, bool reset);
    // Copies the tracking value into the value with commit; ends the drag.
    void EndTracking(bool commit);
    bool IsDragging() const { return m_dragging; }

    // Pointer dragging: a press on the handle keeps its grip point, one
    // elsewhere puts the handle's centre at the pointer.
    void BeginDrag(const KvPoint& point);
    bool Track(const KvPoint& point, bool tracking);
    void EndDrag(const KvPoint& point);
    int GetDragOffset() const { return m_dragOffset; }

    // The overrides where set (both non-zero: as they are), the handle
    // item's scaled size for the zero parts.
    KvSize GetHandleSize();
    // 0 means that part comes from the handle item.
    void SetHandleSizeOverride(int width, int height)
    {
        m_handleWidth = width;
        m_handleHeight = height;
    }
    // When false, the handle is never taller than the track.
    void SetHandleHeightUnlimited(bool unlimited) { m_handleHeightUnlimited = unlimited; }
    // Background, front (to the handle's centre) and handle, in the
    // control's coordinates.
    void GetRects(KvRect* background, KvRect* front, KvRect* handle);
    // The three items moved by (left, top), each laid over at the alpha
    // (255 opaque as the pictures are); the handle only with a state of 0
    // or more.
    void Draw(IKvImage* image, int left, int top, int right, int bottom, int alpha);

    // The point lies in the rectangle and on a pixel of the handle image
    // (state -1: the stored state) whose alpha is 51 or more.
    bool HitTestHandle(const KvRect& rect, const KvPoint& point, int state);
    void UpdateHandleState(bool disabled, bool enabled, const KvPoint& point, bool focused);
    void SetHandleState(int state) { m_handleState = state; }
    int GetHandleState() const { return m_handleState; }

    // The background item's scaled height; -1 without one.
    int GetIdealThickness();
    // The background item's image has transparency; false without one.
    bool GetBackgroundFlag();

    IKvSkinningItem* GetBackgroundItem();
    IKvSkinningItem* GetFrontItem();
    IKvSkinningItem* GetHandleItem();

private:
    IKvSkinningItem* Item(const KvString& element, const KvString& item);
    // The handle item when it has an image.
    IKvSkinningItem* ValidHandle();
    // The coordinate along the slider.
    int Along(const KvPoint& point) const { return m_vertical ? point.y : point.x; }

    IKvSkinning* m_skin = nullptr;  // not owned
    bool m_vertical = false;
    bool m_reversed = false;
    double m_minimum = 0.0;
    double m_maximum = 100.0;
    double m_startMarker = -1.0;
    double m_endMarker = -1.0;
    double m_value = 0.0;
    int m_leftDeadSpace = 0;
    int m_rightDeadSpace = 0;
    double m_trackingValue = 0.0;
    bool m_dragging = false;
    int m_dragOffset = 0;
    KvRect m_trackRect;
    KvRect m_controlRect;
    KvString m_backgroundElement;
    KvString m_backgroundItem;
    KvString m_frontElement;
    KvString m_frontItem;
    KvString m_handleElement;
    KvString m_handleItem;
    int m_handleState = 0;
    int m_handleWidth = 0;
    int m_handleHeight = 0;
    bool m_handleHeightUnlimited = true;
};

// A value between the values at the start and end of a slider to the pixel
// between the pixels there, and back: MapToRange in the matching direction
// (the input held to its range, single precision, the output's start for an
// empty input range).
double SliderValueToPixel(double value, double valueAtStart, double valueAtEnd, double pixelAtStart,
                          double pixelAtEnd);
double SliderPixelToValue(double pixel, double valueAtStart, double valueAtEnd, double pixelAtStart,
                          double pixelAtEnd);
