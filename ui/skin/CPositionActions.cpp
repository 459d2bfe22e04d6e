#include "ui/skin/CPositionActions.h"

#include "core/KvEffectRandom.h"
#include "ui/skin/CAnimatedObject.h"

#include <algorithm>
#include <cmath>

namespace {

// Closer than this is at the point.
const float kNear = 0.0001f;

float Seconds(float elapsedMs)
{
    return elapsedMs / 1000.0f;
}

// A zero or negative length would divide by zero or never end.
float AtLeastOneMs(float ms)
{
    return ms < 1.0f ? 1.0f : ms;
}

KvVector3& VectorOf(CAnimatedObject* object, bool rotation)
{
    return rotation ? object->Rotation() : object->Position();
}

// Moves the vector towards the goal by at most step; true when it arrived.
bool MoveTowards(KvVector3& vector, const KvVector3& goal, float step)
{
    const KvVector3 d = goal - vector;
    const float distance = d.Length();
    if (distance < kNear)
        return true;
    if (step >= distance)
    {
        vector = goal;
        return true;
    }
    vector += d * (step / distance);
    return false;
}

}  // namespace

// ---- motion ----

int CPositionActionVelocity::Pass2(CAnimatedObject* object, float elapsedMs)
{
    const float dt = Seconds(elapsedMs);
    if (maxSpeed >= 0 && velocity.Length() > maxSpeed)
        velocity = velocity.Normalised() * maxSpeed;
    object->Position() += velocity * dt;
    object->Rotation() += rotationVelocity * dt;
    return 1;
}

int CPositionActionBounds::Pass3(CAnimatedObject* object, float /*elapsedMs*/)
{
    KvVector3& p = object->Position();
    CPositionActionVelocity* velocity = object->GetVelocity(false);
    float* position[3] = {&p.x, &p.y, &p.z};
    const float lows[3] = {min.x, min.y, min.z};
    const float highs[3] = {max.x, max.y, max.z};
    float* speed[3] = {nullptr, nullptr, nullptr};
    if (velocity)
    {
        speed[0] = &velocity->velocity.x;
        speed[1] = &velocity->velocity.y;
        speed[2] = &velocity->velocity.z;
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        if (*position[axis] > highs[axis])
        {
            *position[axis] = highs[axis];
            if (speed[axis] && *speed[axis] > 0)
                *speed[axis] = -(bounce * *speed[axis]);
        }
        if (*position[axis] < lows[axis])
        {
            *position[axis] = lows[axis];
            if (speed[axis] && *speed[axis] < 0)
                *speed[axis] = -(bounce * *speed[axis]);
        }
    }
    return 1;
}

int CPositionActionDrag::Pass3(CAnimatedObject* object, float elapsedMs)
{
    const float dt = Seconds(elapsedMs);
    CPositionActionVelocity* v = object->GetVelocity(true);
    v->velocity = v->velocity - v->velocity * (drag * dt);
    v->rotationVelocity = v->rotationVelocity - v->rotationVelocity * (rotationDrag * dt);
    return 1;
}

int CPositionActionAccelerateToPoint::Pass2(CAnimatedObject* object, float elapsedMs)
{
    const KvVector3 d = target - VectorOf(object, rotation);
    KvVector3 a = d;
    if (!d.IsZero() && d.Length() > kNear)
        a = d.Normalised() * (acceleration * Seconds(elapsedMs));
    CPositionActionVelocity* v = object->GetVelocity(true);
    if (rotation)
        v->rotationVelocity += a;
    else
        v->velocity += a;
    return 1;
}

int CPositionActionAccelerateToPoint::Pass3(CAnimatedObject* /*object*/, float elapsedMs)
{
    acceleration -= acceleration * decay * Seconds(elapsedMs);
    return 1;
}

bool CPositionActionAccelerateToPoint::IsFinished() const
{
    return std::fabs(acceleration) <= kNear;
}

int CPositionActionMoveToPoint::Pass2(CAnimatedObject* object, float elapsedMs)
{
    if (remainingMs < 0.1f)
        return 1;
    KvVector3& vector = VectorOf(object, rotation);
    const KvVector3 d = target - vector;
    const KvVector3 step = d * (elapsedMs / remainingMs);
    if (step.Length() >= d.Length())
        vector = target;
    else
        vector += step;
    remainingMs -= elapsedMs;
    return 1;
}

int CPositionActionPoleMovement::Pass2(CAnimatedObject* object, float elapsedMs)
{
    MoveTowards(object->Position(), poleIndex <= 0 ? poleA : poleB, speed * Seconds(elapsedMs));
    return 1;
}

IPositionAction* CPositionActionPoleMovement::Clone() const
{
    CPositionActionPoleMovement* copy = new CPositionActionPoleMovement(*this);
    copy->poleIndex = 0;
    return copy;
}

// ---- rubber bands ----

int CPositionActionRubberBand::Pass2(CAnimatedObject* object, float elapsedMs)
{
    KvVector3& vector = VectorOf(object, rotation);
    const KvVector3 goal = anchor ? (rotation ? anchor->GetRotation() : anchor->GetPosition()) + target : target;
    const float t = std::min(1.0f, speed * Seconds(elapsedMs));
    const float distance = (goal - vector).Length();
    if ((snapDistance > 0 && distance <= snapDistance) || distance == 0)
    {
        vector = goal;
        if (finish)
            reached = true;
    }
    else
    {
        vector += (goal - vector) * t;
    }
    return 1;
}

IPositionAction* CPositionActionRubberBand::Clone() const
{
    CPositionActionRubberBand* copy = new CPositionActionRubberBand(*this);
    copy->reached = false;
    return copy;
}

float& CPositionActionRubberBandScale::Value(CAnimatedObject* object)
{
    return object->Scale();
}

int CPositionActionRubberBandScale::Pass2(CAnimatedObject* object, float elapsedMs)
{
    float& value = Value(object);
    if (std::fabs(value - target) <= 0.001f)
    {
        value = target;
        done = true;
    }
    else
    {
        value += (target - value) * std::min(1.0f, speed * Seconds(elapsedMs));
    }
    return 1;
}

IPositionAction* CPositionActionRubberBandScale::Clone() const
{
    return new CPositionActionRubberBandScale(target, speed);
}

float& CPositionActionRubberBandAlpha::Value(CAnimatedObject* object)
{
    return object->Alpha();
}

IPositionAction* CPositionActionRubberBandAlpha::Clone() const
{
    return new CPositionActionRubberBandAlpha(target, speed);
}

// ---- timed moves ----

float CPositionActionSmoothMove::Curve(float t, bool easeIn)
{
    static const float kEaseIn[] = {0, 0.05f, 0.15f, 0.35f, 0.69f, 0.85f, 0.93f, 0.97f, 0.99f, 1};
    static const float kEaseOut[] = {0, 0.37f, 0.69f, 0.85f, 0.93f, 0.97f, 0.99f, 1};
    const float* table = easeIn ? kEaseIn : kEaseOut;
    const int n = easeIn ? int(sizeof(kEaseIn) / sizeof(float)) : int(sizeof(kEaseOut) / sizeof(float));
    if (!(t > 0))
        return 0;
    if (t >= 1)
        return 1;
    const float u = float(n - 1) * t;
    const int i = int(u);
    float r = table[i];
    const float blend = u - float(i);
    if (blend > 0 && i < n - 1)
        r = r + (table[i + 1] - r) * blend;
    return std::min(1.0f, std::max(0.0f, r));
}

int CPositionActionSmoothMove::Pass2(CAnimatedObject* object, float stepMs)
{
    elapsedMs += stepMs;
    const float t = elapsedMs / AtLeastOneMs(durationMs);
    KvVector3& position = object->Position();
    if (t >= 1)
    {
        position = to;
        done = true;
        return 1;
    }
    position = from + (to - from) * Curve(t, curve);
    return 1;
}

void CPositionActionSmoothMove::Restart(const KvVector3& position, const KvVector3& goal, float newDurationMs)
{
    if (goal.IsNear(to, kNear))
        return;
    const float progress = elapsedMs / AtLeastOneMs(durationMs);
    from = position;
    to = goal;
    durationMs = newDurationMs;
    elapsedMs = 0;
    done = false;
    curve = progress < 0.1f || progress > 0.9f;
}

IPositionAction* CPositionActionSmoothMove::Clone() const
{
    CPositionActionSmoothMove* copy = new CPositionActionSmoothMove(*this);
    copy->done = false;
    return copy;
}

float& CPositionActionFader::Value(CAnimatedObject* object)
{
    return object->Alpha();
}

int CPositionActionFader::Pass2(CAnimatedObject* object, float elapsedMs)
{
    float& value = Value(object);
    const float s = (to - from) / AtLeastOneMs(durationMs) * elapsedMs;
    if (std::fabs(s) <= 0.00001f)
        return 1;
    float c = direction ? value + s : value - s;
    if (s >= 0)
        c = std::min(to, std::max(from, c));
    else
        c = std::min(from, std::max(to, c));
    value = c;
    const float end = direction ? to : from;
    if (finish && std::fabs(c - end) <= 0.001f)
    {
        if (SnapsAtEnd())
            value = end;
        done = true;
    }
    return 1;
}

IPositionAction* CPositionActionFader::Clone() const
{
    return new CPositionActionFader(from, to, durationMs, direction, finish);
}

float& CPositionActionZoomer::Value(CAnimatedObject* object)
{
    return object->Scale();
}

IPositionAction* CPositionActionZoomer::Clone() const
{
    return new CPositionActionZoomer(from, to, durationMs, direction, finish);
}

int CPositionActionPulse::Pass2(CAnimatedObject* object, float elapsedMs)
{
    const double period = AtLeastOneMs(periodMs);
    // Kept within one period: the same phase, without losing precision.
    clockMs = std::fmod(clockMs + double(elapsedMs), period);
    const double f = clockMs / period;
    const double tri = f < 0.5 ? 2 * f : 1 - 2 * (f - 0.5);
    if (!stopped)
        object->Alpha() = float(high - (high - low) * tri);
    return 1;
}

IPositionAction* CPositionActionPulse::Clone() const
{
    CPositionActionPulse* copy = new CPositionActionPulse(*this);
    copy->clockMs = 0;
    return copy;
}

int CPositionActionRotator::Pass2(CAnimatedObject* object, float elapsedMs)
{
    CPositionActionVelocity* v = object->GetVelocity(true);
    KvVector3& w = v->rotationVelocity;
    if (firstStep)
    {
        firstStep = false;
        w.z = RandomFloat(4, 8);
        w.y = RandomFloat(4, 8);
        w.x = RandomFloat(4, 8);
    }
    const float dt = Seconds(elapsedMs);
    w.x = std::max(0.05f, w.x - w.x * dt);
    w.y = std::max(0.05f, w.y - w.y * dt);
    w.z = std::max(0.05f, w.z - w.z * dt);
    return 1;
}
