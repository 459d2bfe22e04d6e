// The animated state of a visual thing (position, rotation, scale, alpha)
// and the actions that change it a little on every step. The owner steps it
// from its timer with the milliseconds elapsed since the last step.
//
// With a mutex, the operations that change the action list and the whole
// step hold it (it is recursive, so actions may call back into the object
// while the step runs); without one nothing is locked and the object
// belongs to one thread.
#pragma once

#include "core/KvArray.h"
#include "core/KvThread.h"
#include "ui/skin/IPositionAction.h"
#include "ui/skin/KvVector3.h"

class CPositionActionVelocity;

class CAnimatedObject
{
public:
    // Zero position and rotation, scale and alpha 1, no actions; the mutex
    // (not owned, may be null) guards the actions.
    explicit CAnimatedObject(KvMutex* mutex = nullptr);
    // The values and clones of the other's actions; the mutex is shared.
    CAnimatedObject(const CAnimatedObject& other);
    CAnimatedObject& operator=(const CAnimatedObject& other);
    ~CAnimatedObject();

    // Position and rotation 0, scale and alpha 1, every action removed.
    void Reset();
    // Copies the values; the own actions are deleted and replaced by clones
    // of the other's, in order. Returns 1.
    int Assign(const CAnimatedObject& other);

    void SetPosition(const KvVector3& position) { m_position = position; }
    void SetRotation(const KvVector3& rotation) { m_rotation = rotation; }
    void SetScale(float scale) { m_scale = scale; }
    void SetAlpha(float alpha) { m_alpha = alpha; }
    const KvVector3& GetPosition() const { return m_position; }
    const KvVector3& GetRotation() const { return m_rotation; }
    float GetScale() const { return m_scale; }
    float GetAlpha() const { return m_alpha; }
    // For the actions: the values they change in place.
    KvVector3& Position() { return m_position; }
    KvVector3& Rotation() { return m_rotation; }
    float& Scale() { return m_scale; }
    float& Alpha() { return m_alpha; }

    // --- actions --------------------------------------------------------------
    int GetActionCount() const { return m_actions.GetCount(); }
    IPositionAction* GetAction(int index) const
    {
        return index >= 0 && index < m_actions.GetCount() ? m_actions.GetAt(index) : nullptr;
    }
    // The first action of the type; null when none.
    IPositionAction* FindAction(int type) const;
    // The first velocity action; with create a new one (no velocity, no max
    // speed) is appended when there is none, else null.
    CPositionActionVelocity* GetVelocity(bool create);
    // Deletes every action of the type, from the last to the first; the
    // number removed.
    int RemoveActions(int type);
    // Takes the action (null is refused with 0), at the index held to
    // 0..count; returns 1.
    int InsertAction(IPositionAction* action, int index);
    // Removes the actions of the action's type, then inserts it.
    int ReplaceAction(IPositionAction* action, int index);
    int RemoveAllActions();
    // One step of elapsedMs: choose (a kind-1 action always; others until a
    // blocking one is taken), run passes 1, 2 and 3 over the chosen ones in
    // order, then delete the finished ones from the last to the first.
    // An empty list does nothing. Returns 1.
    int Step(float elapsedMs);

    // --- setting operations (new actions go at the end) -------------------------
    // Pulls the position (the rotation with the flag) towards the target: no
    // action is needed at the target (actions of the type go); else the first
    // rubber band of the type is aimed anew (no anchor; its snap distance and
    // flags stay) or a new one is appended.
    int RubberBandTo(const KvVector3& target, float speed, float snapDistance, bool finish, bool rotation);
    // The same for the scale and the alpha (exactly at the target: the actions go).
    int ScaleTo(float target, float speed);
    int AlphaTo(float target, float speed);
    // Eases the position to the target over 500 ms, redirecting a running
    // smooth move.
    int SmoothMoveTo(const KvVector3& target);
    // Fades the alpha to the target over the duration; a fade already aimed
    // there is kept; at the target every fader goes.
    int FadeTo(float target, float durationMs);
    // The direction flag of the first zoomer (false / nothing without one).
    bool GetZoomDirection();
    void SetZoomDirection(bool direction);

    enum
    {
        SmoothMoveMs = 500,
    };

private:
    void CopyValues(const CAnimatedObject& other);
    // ScaleTo and AlphaTo: the band of the type pulls the value.
    int ValueBandTo(int type, float current, float target, float speed);
    // RemoveActions without taking the lock.
    int RemoveActionsUnlocked(int type);

    KvMutex* m_mutex;  // not owned; shared by copies
    KvVector3 m_position;
    KvVector3 m_rotation;
    float m_scale = 1.0f;
    float m_alpha = 1.0f;
    KvOwnedPtrArray<IPositionAction> m_actions;
};
