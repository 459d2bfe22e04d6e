/*
 * Moves an opacity in a straight line: SetTarget stores the goal and speed, and Advance spends
 * elapsed time on them. Goals and jumps pass through Held, and each public method takes the lock
 * once.
 */
#include "ui/window/KvFadeValue.h"

#include <cmath>

namespace {

float Held(float value)
{
    // The negated test also turns NaN into 0, which a plain comparison with 0 would let through.
    if (!(value > 0))
        return 0;
    return value > 255 ? 255 : value;
}

}  // namespace

void KvFadeValue::SetTarget(float target, float rate, float step)
{
    KvMutexLock lock(m_lock);
    m_target = Held(target);
    m_speed = rate * step;
    if (!(m_speed > 0))
    {
        m_value = m_target;
        m_running = false;
        return;
    }
    m_running = m_value != m_target;
}

void KvFadeValue::Advance(double elapsedMs)
{
    KvMutexLock lock(m_lock);
    if (!m_running)
        return;
    if (!(elapsedMs > 0))
        return;
    const double move = double(m_speed) * elapsedMs;
    const double distance = double(m_target) - double(m_value);
    // Landing exactly on the target prevents overshoot. From 100 to 110 at speed 0.5, 16 ms gives
    // 108; the next 16 ms could move 8 but only 2 remain, so it ends at 110.
    if (std::fabs(distance) <= move)
    {
        m_value = m_target;
        m_running = false;
        return;
    }
    m_value = float(double(m_value) + (distance > 0 ? move : -move));
}

void KvFadeValue::SetValue(float value)
{
    KvMutexLock lock(m_lock);
    m_value = Held(value);
    m_target = m_value;
    m_running = false;
}

float KvFadeValue::GetValue() const
{
    KvMutexLock lock(m_lock);
    return m_value;
}

float KvFadeValue::GetTarget() const
{
    KvMutexLock lock(m_lock);
    return m_target;
}

bool KvFadeValue::IsRunning() const
{
    KvMutexLock lock(m_lock);
    return m_running;
}

int KvFadeValue::GetRounded() const
{
    KvMutexLock lock(m_lock);
    return int(std::lround(m_value));
}
