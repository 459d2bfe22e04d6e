// The progress bar: a windowless control that shows how far a job has come.
// The skin item "ProgressBar::Back" fills the whole control and
// "ProgressBar::Front" is laid over the filled part, from the left; the
// filled width is the position's share of the range, rounded half away from
// zero. It has no text, takes no input and fires nothing. Without a skin, or
// for an item the skin lacks, that part is not painted at all.
//
// SetPos stores what it is given (the program's callers keep it inside the
// range); painting holds a position outside the range to its ends.
#pragma once

#include "ui/window/KvControlWnd.h"

class KvCompositeWnd;
struct KvControlSpec;

class KvProgressCtrl : public KvControlWnd
{
public:
    // Range 0 to 100, position 0.
    KvProgressCtrl();
    ~KvProgressCtrl() override;

    // The maker of KV_CONTROL_PROGRESS: created in the parent, then the
    // range (minimum, maximum) and the position.
    static KvControlWnd* Make(KvCompositeWnd* parent, const KvControlSpec& spec);

    // Stores both ends and holds the position to them, first down to the
    // maximum, then up to the minimum (so with minimum > maximum it becomes
    // the minimum); always repaints.
    void SetRange(int minimum, int maximum);
    // Stores the position unchecked; repaints only when it changed.
    void SetPos(int position);
    int GetPos() const { return m_position; }
    int GetMin() const { return m_minimum; }
    int GetMax() const { return m_maximum; }
    // (position - minimum) / (maximum - minimum); 0 for an empty range.
    double GetFraction() const;
    // The whole bar (the rectangle given) and its filled part: the same
    // left, top and bottom, right at left + width x fraction (held to
    // 0 .. 1) rounded half away from zero.
    void GetBarRects(int left, int top, int right, int bottom, KvRect* back, KvRect* front) const;

    bool OnDraw(CGDIBuffer* buffer, int left, int top, int right, int bottom, KvPoint* cursor) override;
    // No width of its own (-1); the default control height.
    KvSize GetIdealSize(const KvSizeRequest* request) override;

private:
    int m_minimum = 0;
    int m_maximum = 100;
    int m_position = 0;
    // Fixed by the constructor.
    const KvString m_frontElement{L"ProgressBar"};
    const KvString m_frontItem{L"Front"};
    const KvString m_backElement{L"ProgressBar"};
    const KvString m_backItem{L"Back"};
};
