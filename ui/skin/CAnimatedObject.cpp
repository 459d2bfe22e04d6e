/*
 * Moves, turns, scales and fades one visual object by running a list of small action objects
 * against its four values. RubberBandTo, ScaleTo, AlphaTo, SmoothMoveTo and FadeTo do not change a
 * value themselves: they aim an action already in the list or add one, and later Step calls carry
 * the change out. The list owns its actions, and its order matters because a blocking action shuts
 * out later ones. The mutex has to be recursive, since locked methods call each other: FadeTo
 * calls ReplaceAction, which calls InsertAction.
 */
#include "ui/skin/CAnimatedObject.h"

#include "ui/skin/CPositionActions.h"

#include <vector>

namespace {

// Positions closer than this count as the same.
const float kSamePosition = 0.0001f;

}  // namespace

CAnimatedObject::CAnimatedObject(KvMutex* mutex) : m_mutex(mutex)
{
    Reset();
}

CAnimatedObject::CAnimatedObject(const CAnimatedObject& other) : m_mutex(other.m_mutex)
{
    Assign(other);
}

CAnimatedObject& CAnimatedObject::operator=(const CAnimatedObject& other)
{
    // Assignment keeps this object's own mutex; only the copy constructor takes over the other's.
    if (this != &other)
        Assign(other);
    return *this;
}

CAnimatedObject::~CAnimatedObject()
{
    RemoveAllActions();
}

void CAnimatedObject::Reset()
{
    m_position = KvVector3();
    m_rotation = KvVector3();
    m_scale = 1.0f;
    m_alpha = 1.0f;
    RemoveAllActions();
}

void CAnimatedObject::CopyValues(const CAnimatedObject& other)
{
    m_position = other.m_position;
    m_rotation = other.m_rotation;
    m_scale = other.m_scale;
    m_alpha = other.m_alpha;
}

int CAnimatedObject::Assign(const CAnimatedObject& other)
{
    if (this == &other)
        return 1;
    CopyValues(other);
    KvMutexLock lock(m_mutex);
    m_actions.RemoveAll(true);
    // Clones are needed because each list deletes its own actions; a shared pointer would be
    // deleted twice.
    for (int i = 0; i < other.m_actions.GetCount(); ++i)
        m_actions.Add(other.m_actions.GetAt(i)->Clone());
    return 1;
}

IPositionAction* CAnimatedObject::FindAction(int type) const
{
    for (int i = 0; i < m_actions.GetCount(); ++i)
    {
        if (m_actions.GetAt(i)->GetType() == type)
            return m_actions.GetAt(i);
    }
    return nullptr;
}

CPositionActionVelocity* CAnimatedObject::GetVelocity(bool create)
{
    if (IPositionAction* found = FindAction(KV_ACTION_VELOCITY))
        return static_cast<CPositionActionVelocity*>(found);
    if (!create)
        return nullptr;
    CPositionActionVelocity* velocity = new CPositionActionVelocity();
    m_actions.Add(velocity);
    return velocity;
}

int CAnimatedObject::RemoveActionsUnlocked(int type)
{
    int removed = 0;
    // Walking down from the end keeps the indexes still to be visited valid when RemoveAt closes
    // the gap.
    for (int i = m_actions.GetCount() - 1; i >= 0; --i)
    {
        if (m_actions.GetAt(i)->GetType() == type)
        {
            m_actions.RemoveAt(i);
            ++removed;
        }
    }
    return removed;
}

int CAnimatedObject::RemoveActions(int type)
{
    KvMutexLock lock(m_mutex);
    return RemoveActionsUnlocked(type);
}

int CAnimatedObject::InsertAction(IPositionAction* action, int index)
{
    if (!action)
        return 0;
    KvMutexLock lock(m_mutex);
    const int count = m_actions.GetCount();
    // With three actions in the list, -5 inserts at 0 and 9 appends at 3.
    m_actions.InsertAt(index < 0 ? 0 : (index > count ? count : index), action);
    return 1;
}

int CAnimatedObject::ReplaceAction(IPositionAction* action, int index)
{
    if (!action)
        return 0;
    KvMutexLock lock(m_mutex);
    // The index applies to the list as it is after this removal. With three actions, one of them
    // of this type, index 3 is held to 2 by InsertAction and so still means the end.
    RemoveActionsUnlocked(action->GetType());
    return InsertAction(action, index);
}

int CAnimatedObject::RemoveAllActions()
{
    KvMutexLock lock(m_mutex);
    m_actions.RemoveAll(true);
    return 1;
}

int CAnimatedObject::Step(float elapsedMs)
{
    KvMutexLock lock(m_mutex);
    if (m_actions.IsEmpty())
        return 1;
    // The choice is made once, before the first pass, so an action that a pass adds to the list
    // does not run until the next step.
    std::vector<IPositionAction*> chosen;
    bool blocked = false;
    for (int i = 0; i < m_actions.GetCount(); ++i)
    {
        IPositionAction* action = m_actions.GetAt(i);
        // For a list of plain, blocking, plain and always, the first, second and fourth are
        // chosen: the blocking action itself still runs.
        if (action->GetKind() == IPositionAction::KindAlways)
        {
            chosen.push_back(action);
        }
        else if (!blocked)
        {
            chosen.push_back(action);
            if (action->GetKind() == IPositionAction::KindBlocking)
                blocked = true;
        }
    }
    // Each pass finishes for the whole selection before the next begins, so an action's second
    // pass can build on what the others did in their first.
    for (IPositionAction* action : chosen)
        action->Pass1(this, elapsedMs);
    for (IPositionAction* action : chosen)
        action->Pass2(this, elapsedMs);
    for (IPositionAction* action : chosen)
        action->Pass3(this, elapsedMs);
    // From the last chosen to the first, so the earlier ones keep their places.
    int index = m_actions.GetCount() - 1;
    for (auto it = chosen.rbegin(); it != chosen.rend(); ++it)
    {
        // Searching by pointer, not by a remembered index, allows for actions that a pass has
        // inserted in between.
        while (index >= 0 && m_actions.GetAt(index) != *it)
            --index;
        if (index < 0)
            break;
        if ((*it)->IsFinished())
            m_actions.RemoveAt(index);
        // RemoveAt shifts only the entries behind index, so the next candidate lies at or below
        // index - 1 whether or not this one went.
        --index;
    }
    return 1;
}

int CAnimatedObject::RubberBandTo(const KvVector3& target, float speed, float snapDistance, bool finish,
                                  bool rotation)
{
    KvMutexLock lock(m_mutex);
    const int type = rotation ? KV_ACTION_RUBBER_BAND_ROTATION : KV_ACTION_RUBBER_BAND;
    const KvVector3& current = rotation ? m_rotation : m_position;
    if (target.IsNear(current, kSamePosition))
    {
        // A band still in the list may be heading for an older target and would pull the value
        // away again.
        RemoveActionsUnlocked(type);
        return 1;
    }
    if (IPositionAction* found = FindAction(type))
    {
        // The type number is the only check behind this cast, so whatever reports one of the two
        // rubber band types must be a CPositionActionRubberBand.
        CPositionActionRubberBand* band = static_cast<CPositionActionRubberBand*>(found);
        band->anchor = nullptr;
        band->target = target;
        band->speed = speed;
        return 1;
    }
    m_actions.Add(new CPositionActionRubberBand(target, speed, snapDistance, finish, rotation));
    return 1;
}

int CAnimatedObject::ValueBandTo(int type, float current, float target, float speed)
{
    KvMutexLock lock(m_mutex);
    // The comparison is exact, unlike the one for positions: a scale of 1.00001 aimed at 1 still
    // gets a band.
    if (target == current)
    {
        RemoveActionsUnlocked(type);
        return 1;
    }
    // The alpha's band is a scale band on another value.
    if (IPositionAction* found = FindAction(type))
    {
        CPositionActionRubberBandScale* band = static_cast<CPositionActionRubberBandScale*>(found);
        band->target = target;
        band->speed = speed;
        return 1;
    }
    // Every type but the alpha's ends up with a scale band, so a further kind of value would need
    // its own branch here.
    if (type == KV_ACTION_RUBBER_BAND_ALPHA)
        m_actions.Add(new CPositionActionRubberBandAlpha(target, speed));
    else
        m_actions.Add(new CPositionActionRubberBandScale(target, speed));
    return 1;
}

int CAnimatedObject::ScaleTo(float target, float speed)
{
    return ValueBandTo(KV_ACTION_RUBBER_BAND_SCALE, m_scale, target, speed);
}

int CAnimatedObject::AlphaTo(float target, float speed)
{
    return ValueBandTo(KV_ACTION_RUBBER_BAND_ALPHA, m_alpha, target, speed);
}

int CAnimatedObject::SmoothMoveTo(const KvVector3& target)
{
    KvMutexLock lock(m_mutex);
    if (target.IsNear(m_position, kSamePosition))
    {
        RemoveActionsUnlocked(KV_ACTION_SMOOTH_MOVE);
        return 1;
    }
    if (IPositionAction* found = FindAction(KV_ACTION_SMOOTH_MOVE))
    {
        // The move starts again from the present position with the full 500 ms. Redirected at 50
        // on its way from 0 to 100, the object goes on from 50 and does not jump back to 0.
        static_cast<CPositionActionSmoothMove*>(found)->Restart(m_position, target, float(SmoothMoveMs));
        return 1;
    }
    m_actions.Add(new CPositionActionSmoothMove(m_position, target, float(SmoothMoveMs)));
    return 1;
}

int CAnimatedObject::FadeTo(float target, float durationMs)
{
    if (target == m_alpha)
    {
        RemoveActions(KV_ACTION_FADER);
        return 1;
    }
    KvMutexLock lock(m_mutex);
    IPositionAction* found = FindAction(KV_ACTION_FADER);
    // Keeping the running fade lets a caller repeat the same request: a 200 ms fade asked for
    // again after 150 ms is not started afresh. The new duration is ignored in that case.
    if (found && static_cast<CPositionActionFader*>(found)->to == target)
        return 1;
    // The new fade starts at the present alpha, and the old fader is removed first so that the two
    // do not work against each other.
    return ReplaceAction(new CPositionActionFader(m_alpha, target, durationMs, true, true), m_actions.GetCount());
}

bool CAnimatedObject::GetZoomDirection()
{
    KvMutexLock lock(m_mutex);
    IPositionAction* found = FindAction(KV_ACTION_ZOOMER);
    // False means either no zoomer or a zoomer whose flag is false; FindAction tells the two
    // apart.
    return found && static_cast<CPositionActionZoomer*>(found)->direction;
}

void CAnimatedObject::SetZoomDirection(bool direction)
{
    KvMutexLock lock(m_mutex);
    if (IPositionAction* found = FindAction(KV_ACTION_ZOOMER))
        static_cast<CPositionActionZoomer*>(found)->direction = direction;
}
