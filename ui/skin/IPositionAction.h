// One change an animated object undergoes a little on every step: a
// velocity, a bound, a fade. Each step runs three passes over the chosen
// actions (a pass returns 1), then drops those that say they are finished.
#pragma once

class CAnimatedObject;

class IPositionAction
{
public:
    // How the step chooses an action.
    enum Kind
    {
        KindNormal = 0,    // runs unless a blocking action came before it
        KindAlways = 1,    // always runs
        KindBlocking = 2,  // runs unless blocked, and holds later normal and blocking actions back
    };

    IPositionAction(int type, int kind) : m_type(type), m_kind(kind) {}
    virtual ~IPositionAction() {}

    // elapsedMs: the time since the object's last step.
    virtual int Pass1(CAnimatedObject* /*object*/, float /*elapsedMs*/) { return 1; }
    virtual int Pass2(CAnimatedObject* /*object*/, float /*elapsedMs*/) { return 1; }
    virtual int Pass3(CAnimatedObject* /*object*/, float /*elapsedMs*/) { return 1; }
    virtual bool IsFinished() const { return false; }
    // A new action with the same parameters and its run state reset (owned
    // by the caller).
    virtual IPositionAction* Clone() const = 0;

    // The class's number (see CPositionActions.h).
    int GetType() const { return m_type; }
    int GetKind() const { return m_kind; }

protected:
    IPositionAction(const IPositionAction&) = default;
    IPositionAction& operator=(const IPositionAction&) = default;

private:
    int m_type;
    int m_kind;
};
