// The animated opacity of a transparent popup: a value from 0 to 255 that
// moves towards a target at rate x step opacity units per millisecond, in
// a straight line, and stops there. A new target replaces the running move
// from the current value. Guarded by its own lock, so any thread may read
// it while the UI thread advances it.
#pragma once

#include "core/KvThread.h"

class KvFadeValue
{
public:
    explicit KvFadeValue(float value = 0) : m_value(value) {}

    KvFadeValue(const KvFadeValue&) = delete;
    KvFadeValue& operator=(const KvFadeValue&) = delete;

    // Starts a move to the target (held to 0..255). Rate and step below or
    // at 0 give an instant move. At the target nothing runs.
    void SetTarget(float target, float rate, float step);
    // Moves the value by elapsedMs (negative counts as 0); the move ends at
    // the target.
    void Advance(double elapsedMs);
    // Jumps to the value and stops any move.
    void SetValue(float value);

    float GetValue() const;
    float GetTarget() const;
    // A move runs.
    bool IsRunning() const;
    // The value rounded half away from zero.
    int GetRounded() const;

private:
    mutable KvMutex m_lock;
    float m_value;
    float m_target = 0;
    float m_speed = 0;  // opacity units per millisecond
    bool m_running = false;
};
