// The position actions an animated object runs. Rates are per second: each
// action scales by dt = elapsed / 1000. The "vector" of an action with the
// rotation flag is the object's rotation, else its position. The fields are
// the action's parameters and run state, set by whoever makes it.
//
// Durations and periods below 1 ms count as 1 ms, so that a zero length
// neither divides by zero nor steps without end.
#pragma once

#include "ui/skin/IPositionAction.h"
#include "ui/skin/KvVector3.h"

// The number of each class; there is no 7 or 16.
enum KvPositionActionType
{
    KV_ACTION_VELOCITY = 0,
    KV_ACTION_BOUNDS = 1,
    KV_ACTION_DRAG = 2,
    KV_ACTION_ACCELERATE_TO_POINT = 3,
    KV_ACTION_MOVE_TO_POINT = 4,
    KV_ACTION_ROTATE_TO_POINT = 5,  // a move to point with the rotation flag
    KV_ACTION_POLE_MOVEMENT = 6,
    KV_ACTION_RUBBER_BAND = 8,
    KV_ACTION_RUBBER_BAND_ROTATION = 9,
    KV_ACTION_RUBBER_BAND_SCALE = 10,
    KV_ACTION_RUBBER_BAND_ALPHA = 11,
    KV_ACTION_SMOOTH_MOVE = 12,
    KV_ACTION_ZOOMER = 13,
    KV_ACTION_FADER = 14,
    KV_ACTION_PULSE = 15,
    KV_ACTION_ROTATOR = 17,
};

// Pass 2: the position (and rotation) moves by the velocity; a velocity
// longer than the max speed (when that is 0 or more) is cut to it first.
class CPositionActionVelocity : public IPositionAction
{
public:
    CPositionActionVelocity() : IPositionAction(KV_ACTION_VELOCITY, KindNormal) {}
    CPositionActionVelocity(const KvVector3& v, const KvVector3& w, float maxSpeed)
        : IPositionAction(KV_ACTION_VELOCITY, KindNormal), velocity(v), rotationVelocity(w), maxSpeed(maxSpeed)
    {
    }
    int Pass2(CAnimatedObject* object, float elapsedMs) override;
    IPositionAction* Clone() const override { return new CPositionActionVelocity(*this); }

    KvVector3 velocity;
    KvVector3 rotationVelocity;
    float maxSpeed = -1;  // -1: none
};

// Pass 3: the position is held inside [min, max]; a velocity action that
// exists (none is made) has the component pushing outwards turned back,
// times bounce.
class CPositionActionBounds : public IPositionAction
{
public:
    CPositionActionBounds(const KvVector3& min, const KvVector3& max, float bounce)
        : IPositionAction(KV_ACTION_BOUNDS, KindAlways), min(min), max(max), bounce(bounce)
    {
    }
    int Pass3(CAnimatedObject* object, float elapsedMs) override;
    IPositionAction* Clone() const override { return new CPositionActionBounds(*this); }

    KvVector3 min;
    KvVector3 max;
    float bounce = 0;
};

// Pass 3: slows the velocity (made when missing) by drag per second.
class CPositionActionDrag : public IPositionAction
{
public:
    CPositionActionDrag(float drag, float rotationDrag)
        : IPositionAction(KV_ACTION_DRAG, KindAlways), drag(drag), rotationDrag(rotationDrag)
    {
    }
    int Pass3(CAnimatedObject* object, float elapsedMs) override;
    IPositionAction* Clone() const override { return new CPositionActionDrag(*this); }

    float drag = 0;
    float rotationDrag = 0;
};

// Pass 2 accelerates the velocity towards the target; pass 3 lets the
// acceleration decay. Finished once the acceleration is (nearly) 0.
class CPositionActionAccelerateToPoint : public IPositionAction
{
public:
    CPositionActionAccelerateToPoint(const KvVector3& target, float acceleration, float decay, bool rotation,
                                     bool blocking)
        : IPositionAction(KV_ACTION_ACCELERATE_TO_POINT, blocking ? KindBlocking : KindNormal), target(target),
          acceleration(acceleration), decay(decay), rotation(rotation)
    {
    }
    int Pass2(CAnimatedObject* object, float elapsedMs) override;
    int Pass3(CAnimatedObject* object, float elapsedMs) override;
    bool IsFinished() const override;
    IPositionAction* Clone() const override { return new CPositionActionAccelerateToPoint(*this); }

    KvVector3 target;
    float acceleration = 0;
    float decay = 0;
    bool rotation = false;
};

// Pass 2 covers the distance to the target in the remaining time.
class CPositionActionMoveToPoint : public IPositionAction
{
public:
    CPositionActionMoveToPoint(const KvVector3& target, float remainingMs, bool rotation, bool blocking)
        : IPositionAction(rotation ? KV_ACTION_ROTATE_TO_POINT : KV_ACTION_MOVE_TO_POINT,
                          blocking ? KindBlocking : KindNormal),
          target(target), remainingMs(remainingMs), rotation(rotation)
    {
    }
    int Pass2(CAnimatedObject* object, float elapsedMs) override;
    bool IsFinished() const override { return remainingMs < 0.1f; }
    IPositionAction* Clone() const override { return new CPositionActionMoveToPoint(*this); }

    KvVector3 target;
    float remainingMs = 0;
    bool rotation = false;
};

// Pass 2 moves the position towards pole A (index 0 or less) or pole B at
// a steady speed.
class CPositionActionPoleMovement : public IPositionAction
{
public:
    CPositionActionPoleMovement(const KvVector3& a, const KvVector3& b, float speed)
        : IPositionAction(KV_ACTION_POLE_MOVEMENT, KindNormal), poleA(a), poleB(b), speed(speed)
    {
    }
    int Pass2(CAnimatedObject* object, float elapsedMs) override;
    IPositionAction* Clone() const override;

    KvVector3 poleA;
    KvVector3 poleB;
    float speed = 0;
    int poleIndex = 0;
};

// Pass 2 pulls the vector a share of the way towards the goal (the anchor's
// position plus the offset, or the target), snapping within the snap
// distance; with the finish flag it is finished once it snapped.
class CPositionActionRubberBand : public IPositionAction
{
public:
    CPositionActionRubberBand(const KvVector3& target, float speed, float snapDistance, bool finish, bool rotation)
        : IPositionAction(rotation ? KV_ACTION_RUBBER_BAND_ROTATION : KV_ACTION_RUBBER_BAND, KindNormal),
          target(target), speed(speed), snapDistance(snapDistance), finish(finish), rotation(rotation)
    {
    }
    int Pass2(CAnimatedObject* object, float elapsedMs) override;
    bool IsFinished() const override { return reached; }
    IPositionAction* Clone() const override;

    const CAnimatedObject* anchor = nullptr;  // not owned; null: the target is absolute
    KvVector3 target;                         // the offset from the anchor when there is one
    float speed = 0;
    float snapDistance = 0;
    bool finish = false;
    bool rotation = false;
    bool reached = false;
};

// Pass 2 pulls the scale (or, as CPositionActionRubberBandAlpha, the alpha)
// towards the target; finished within 0.001 of it.
class CPositionActionRubberBandScale : public IPositionAction
{
public:
    CPositionActionRubberBandScale(float target, float speed)
        : CPositionActionRubberBandScale(KV_ACTION_RUBBER_BAND_SCALE, target, speed)
    {
    }
    int Pass2(CAnimatedObject* object, float elapsedMs) override;
    bool IsFinished() const override { return done; }
    IPositionAction* Clone() const override;

    float target = 0;
    float speed = 0;
    bool done = false;

protected:
    CPositionActionRubberBandScale(int type, float target, float speed)
        : IPositionAction(type, KindNormal), target(target), speed(speed)
    {
    }
    // The value the action pulls.
    virtual float& Value(CAnimatedObject* object);
};

class CPositionActionRubberBandAlpha : public CPositionActionRubberBandScale
{
public:
    CPositionActionRubberBandAlpha(float target, float speed)
        : CPositionActionRubberBandScale(KV_ACTION_RUBBER_BAND_ALPHA, target, speed)
    {
    }
    IPositionAction* Clone() const override;

protected:
    float& Value(CAnimatedObject* object) override;
};

// Pass 2 eases the position from `from` to `to` over the duration along a
// fixed curve (with the curve flag it also eases in).
class CPositionActionSmoothMove : public IPositionAction
{
public:
    CPositionActionSmoothMove(const KvVector3& from, const KvVector3& to, float durationMs)
        : IPositionAction(KV_ACTION_SMOOTH_MOVE, KindNormal), from(from), to(to), durationMs(durationMs)
    {
    }
    int Pass2(CAnimatedObject* object, float elapsedMs) override;
    bool IsFinished() const override { return done; }
    IPositionAction* Clone() const override;

    // The share of the way at progress t (0 to 1) on the curve in use.
    static float Curve(float t, bool easeIn);
    // A new goal from the current position; nothing when the goal is the
    // present one. A move redirected between 10 % and 90 % of its way goes
    // on without easing in again.
    void Restart(const KvVector3& position, const KvVector3& goal, float newDurationMs);

    KvVector3 from;
    KvVector3 to;
    float durationMs = 0;
    bool curve = true;
    float elapsedMs = 0;
    bool done = false;
};

// Pass 2 moves the alpha from `from` to `to` at a steady rate over the
// duration (backwards without the direction flag); with the finish flag it
// snaps to the end value and is finished there.
class CPositionActionFader : public IPositionAction
{
public:
    CPositionActionFader(float from, float to, float durationMs, bool direction, bool finish)
        : CPositionActionFader(KV_ACTION_FADER, from, to, durationMs, direction, finish)
    {
    }
    int Pass2(CAnimatedObject* object, float elapsedMs) override;
    bool IsFinished() const override { return done; }
    IPositionAction* Clone() const override;

    float from = 0;
    float to = 0;
    float durationMs = 0;
    bool direction = true;
    bool finish = true;
    bool done = false;

protected:
    CPositionActionFader(int type, float from, float to, float durationMs, bool direction, bool finish)
        : IPositionAction(type, KindNormal), from(from), to(to), durationMs(durationMs), direction(direction),
          finish(finish)
    {
    }
    virtual float& Value(CAnimatedObject* object);
    // At the end value: snap to it (the fader) or not (the zoomer).
    virtual bool SnapsAtEnd() const { return true; }
};

// The fader's motion on the scale; at the end it is only marked finished.
class CPositionActionZoomer : public CPositionActionFader
{
public:
    CPositionActionZoomer(float from, float to, float durationMs, bool direction, bool finish)
        : CPositionActionFader(KV_ACTION_ZOOMER, from, to, durationMs, direction, finish)
    {
    }
    IPositionAction* Clone() const override;

protected:
    float& Value(CAnimatedObject* object) override;
    bool SnapsAtEnd() const override { return false; }
};

// Pass 2 swings the alpha between high and low in a triangle of the period
// (unless stopped); never finished.
class CPositionActionPulse : public IPositionAction
{
public:
    CPositionActionPulse(float periodMs, float low, float high)
        : IPositionAction(KV_ACTION_PULSE, KindNormal), periodMs(periodMs), low(low), high(high)
    {
    }
    int Pass2(CAnimatedObject* object, float elapsedMs) override;
    IPositionAction* Clone() const override;

    float periodMs = 0;
    bool stopped = false;
    float low = 0;
    float high = 1;
    double clockMs = 0;
};

// Pass 2 spins the object: the first step draws a rotation velocity of 4 to
// 8 per axis, and every step lets it run down, never below 0.05.
class CPositionActionRotator : public IPositionAction
{
public:
    CPositionActionRotator() : IPositionAction(KV_ACTION_ROTATOR, KindNormal) {}
    int Pass2(CAnimatedObject* object, float elapsedMs) override;
    IPositionAction* Clone() const override { return new CPositionActionRotator(); }

    bool firstStep = true;
};
