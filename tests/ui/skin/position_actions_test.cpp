// The animated object and its position actions, stepped by hand.
#include "core/KvEffectRandom.h"
#include "ui/skin/CAnimatedObject.h"
#include "ui/skin/CPositionActions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Records the passes it sees, in a shared log.
class Recorder : public IPositionAction
{
public:
    // The log is borrowed, not owned: it must outlive the recorder and its clones. The tests
    // declare it before the object for this reason, so it is destroyed after it.
    Recorder(std::string name, int kind, std::vector<std::string>* log, bool finished = false)
        : IPositionAction(100, kind), name(std::move(name)), log(log), finished(finished)
    {
    }
    int Pass1(CAnimatedObject*, float) override { return Note("1"); }
    int Pass2(CAnimatedObject*, float) override { return Note("2"); }
    int Pass3(CAnimatedObject*, float) override { return Note("3"); }
    // The answer is fixed at construction, so a recorder that is finished from the start shows
    // whether the passes still run before the removal.
    bool IsFinished() const override { return finished; }
    // A clone writes to the same log under the same name, so its entries cannot be told from the
    // source's.
    IPositionAction* Clone() const override { return new Recorder(name, GetKind(), log, finished); }

    int Note(const char* pass)
    {
        // Recorder "a" in pass 1 adds "a1", so the log holds both the pass order and the action
        // order.
        log->push_back(name + pass);
        return 1;
    }

    std::string name;
    std::vector<std::string>* log;
    bool finished;
};

// Every entry is followed by a space, the last one too, which is why the expected strings end in a
// space.
std::string Joined(const std::vector<std::string>& log)
{
    std::string all;
    for (const std::string& s : log)
        all += s + " ";
    return all;
}

}  // namespace

TEST(AnimatedObjectTest, EmptyListStepsAndResetGivesDefaults)
{
    CAnimatedObject object;
    // Stepping with no actions is a valid call and still returns 1.
    EXPECT_EQ(1, object.Step(16));
    EXPECT_EQ(0, object.GetActionCount());
    EXPECT_EQ(1.0f, object.GetScale());
    EXPECT_EQ(1.0f, object.GetAlpha());
    object.SetPosition(KvVector3(1, 2, 3));
    object.SetAlpha(0.25f);
    // The action is handed over with new and the test never deletes it. It is here so that Reset
    // has an action to drop as well as values to restore.
    object.InsertAction(new CPositionActionPulse(100, 0, 1), 0);
    object.Reset();
    EXPECT_EQ(KvVector3(), object.GetPosition());
    EXPECT_EQ(1.0f, object.GetAlpha());
    EXPECT_EQ(0, object.GetActionCount());
}

TEST(AnimatedObjectTest, PassesRunInOrderAndFinishedActionsGoFromTheEnd)
{
    std::vector<std::string> log;
    CAnimatedObject object;
    object.InsertAction(new Recorder("a", IPositionAction::KindNormal, &log, true), 0);
    object.InsertAction(new Recorder("b", IPositionAction::KindNormal, &log), 99);  // clamped to the end
    // The list is now c, a, b: -5 puts c in front of a, while 99 had put b behind it.
    object.InsertAction(new Recorder("c", IPositionAction::KindNormal, &log, true), -5);  // clamped to 0
    object.Step(10);
    // One pass covers the whole list before the next begins. The finished c and a still log their
    // pass 3, so removal comes after all three passes.
    EXPECT_EQ("c1 a1 b1 c2 a2 b2 c3 a3 b3 ", Joined(log));
    ASSERT_EQ(1, object.GetActionCount());
    // The downcast holds because this list has had nothing but recorders put into it.
    EXPECT_EQ("b", static_cast<Recorder*>(object.GetAction(0))->name);
}

TEST(AnimatedObjectTest, BlockingActionHoldsLaterNormalOnesButNotKindOne)
{
    std::vector<std::string> log;
    CAnimatedObject object;
    // Index 9 is past the end of these short lists, so the clamping makes each insert an append
    // and the list reads n, B, m, C, k.
    object.InsertAction(new Recorder("n", IPositionAction::KindNormal, &log), 9);
    object.InsertAction(new Recorder("B", IPositionAction::KindBlocking, &log), 9);
    object.InsertAction(new Recorder("m", IPositionAction::KindNormal, &log), 9);
    object.InsertAction(new Recorder("C", IPositionAction::KindBlocking, &log), 9);
    object.InsertAction(new Recorder("k", IPositionAction::KindAlways, &log), 9);
    object.Step(10);
    // B stops the normal m and also the second blocking action C, while k runs regardless. The
    // hold starts afresh in each pass: n, in front of B, runs in all three.
    EXPECT_EQ("n1 B1 k1 n2 B2 k2 n3 B3 k3 ", Joined(log));

    // Real actions: a blocking move holds the velocity back, the bounds still clamp.
    CAnimatedObject moving;
    moving.SetPosition(KvVector3(50, 0, 0));
    // The last two flags are rotation and blocking: this one moves the position, from 50 to 20 in
    // 1000 ms, and holds back later normal actions.
    moving.InsertAction(new CPositionActionMoveToPoint(KvVector3(20, 0, 0), 1000, false, true), 9);
    moving.InsertAction(new CPositionActionVelocity(KvVector3(1000, 0, 0), KvVector3(), -1), 9);
    // The bounds stand behind the blocking move and still take effect, so the clamp applies even
    // while a move has the object to itself.
    moving.InsertAction(new CPositionActionBounds(KvVector3(0, 0, 0), KvVector3(40, 10, 10), 0), 9);
    moving.Step(100);
    // The move covers a tenth of 30 (to 47), the bounds clamp it to 40; no velocity ran.
    EXPECT_FLOAT_EQ(40.0f, moving.GetPosition().x);
}

TEST(PositionActionsTest, VelocityIsCutToItsMaxSpeed)
{
    CAnimatedObject object;
    // The speed is 50 (30, 40, 0), five times the maximum of 10, so it is cut to (6, 8, 0) with
    // its direction kept.
    CPositionActionVelocity* v = new CPositionActionVelocity(KvVector3(30, 40, 0), KvVector3(0, 0, 2), 10);
    object.InsertAction(v, 0);
    object.Step(500);
    // The cut is stored in the action itself and made before the movement: half a second at (6, 8,
    // 0) gives (3, 4), where the uncut speed would give (15, 20).
    EXPECT_NEAR(10.0f, v->velocity.Length(), 1e-4);
    EXPECT_NEAR(3.0f, object.GetPosition().x, 1e-4);
    EXPECT_NEAR(4.0f, object.GetPosition().y, 1e-4);
    EXPECT_NEAR(1.0f, object.GetRotation().z, 1e-4);

    // No max speed (-1): as given.
    CAnimatedObject free;
    free.InsertAction(new CPositionActionVelocity(KvVector3(300, 0, 0), KvVector3(), -1), 0);
    free.Step(1000);
    EXPECT_FLOAT_EQ(300.0f, free.GetPosition().x);
}

TEST(PositionActionsTest, BoundsClampAndBounceTheExistingVelocity)
{
    struct Case
    {
        const char* what;
        KvVector3 start;
        KvVector3 speed;
        bool withVelocity;
        KvVector3 position;
        KvVector3 speedAfter;
    };
    // Traced over 100 ms with a bounce of 0.5. First case: 8 + 40 x 0.1 = 12 is clamped to 10, and
    // the speed 40 becomes -20. Second: y is 5 - 8 = -3, clamped to 0, and -80 becomes 40. An axis
    // that stays inside keeps its speed.
    const Case cases[] = {
        {"above max bounces back at half speed", {8, 0, 0}, {40, 0, 0}, true, {10, 0, 0}, {-20, 0, 0}},
        {"below min bounces forward", {1, 5, 0}, {0, -80, 0}, true, {1, 0, 0}, {0, 40, 0}},
        {"inside: nothing", {5, 5, 5}, {1, 1, 1}, true, {5.1f, 5.1f, 5.1f}, {1, 1, 1}},
        {"no velocity action: clamp only", {50, -3, 12}, {}, false, {10, 0, 10}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CAnimatedObject object;
        object.SetPosition(c.start);
        if (c.withVelocity)
            object.InsertAction(new CPositionActionVelocity(c.speed, KvVector3(), -1), 0);
        // Appended behind the velocity, if there is one. The expected positions are those after
        // the movement has been clamped.
        object.InsertAction(new CPositionActionBounds(KvVector3(0, 0, 0), KvVector3(10, 10, 10), 0.5f), 9);
        object.Step(100);
        EXPECT_TRUE(object.GetPosition().IsNear(c.position, 1e-4f));
        // With false, GetVelocity looks without creating, so a null here shows that the bounds did
        // not add a velocity of their own.
        CPositionActionVelocity* v = object.GetVelocity(false);
        EXPECT_EQ(c.withVelocity, v != nullptr);
        if (v)
        {
            EXPECT_TRUE(v->velocity.IsNear(c.speedAfter, 1e-4f));
        }
    }
}

TEST(PositionActionsTest, DragCreatesAVelocityAndSlowsIt)
{
    CAnimatedObject object;
    object.InsertAction(new CPositionActionDrag(0.5f, 1.0f), 0);
    // Inserting the drag adds nothing else yet; the velocity it needs appears during the first
    // Step.
    EXPECT_EQ(nullptr, object.GetVelocity(false));
    object.Step(100);
    CPositionActionVelocity* v = object.GetVelocity(false);
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(2, object.GetActionCount());
    // The velocity is set by hand after the first step, because before it there was no action to
    // set it on.
    v->velocity = KvVector3(100, 0, 0);
    v->rotationVelocity = KvVector3(0, 10, 0);
    object.Step(100);  // the velocity runs first (pass 2), then the drag (pass 3)
    // The drag takes factor x dt of the speed: 100 - 100 x 0.5 x 0.1 = 95, and for the rotation 10
    // - 10 x 1 x 0.1 = 9. The position below moved by the full 100 x 0.1 = 10, since the drag came
    // after the movement.
    EXPECT_NEAR(95.0f, v->velocity.x, 1e-3);
    EXPECT_NEAR(9.0f, v->rotationVelocity.y, 1e-3);
    EXPECT_NEAR(10.0f, object.GetPosition().x, 1e-3);
}

TEST(PositionActionsTest, AccelerateToPointPushesTheVelocityAndDecays)
{
    CAnimatedObject object;
    CPositionActionAccelerateToPoint* a =
        new CPositionActionAccelerateToPoint(KvVector3(0, 10, 0), 20, 5, false, false);
    object.InsertAction(a, 0);
    object.Step(100);
    // As with the drag, the velocity was not inserted by the test but made by the action while
    // stepping.
    CPositionActionVelocity* v = object.GetVelocity(false);
    ASSERT_NE(nullptr, v);
    // The push is 20 x 0.1 = 2 along the unit direction to the point; the distance of 10 does not
    // scale it. It uses the acceleration from before the decay, which then drops by 20 x 5 x 0.1
    // to 10.
    EXPECT_TRUE(v->velocity.IsNear(KvVector3(0, 2, 0), 1e-4f));
    EXPECT_NEAR(10.0f, a->acceleration, 1e-4);
    // It decays until it is finished and removed.
    for (int i = 0; i < 400 && object.FindAction(KV_ACTION_ACCELERATE_TO_POINT); ++i)
        object.Step(100);
    // The first step halved the acceleration, and at that rate it is negligible long before 400
    // steps. The limit in the loop keeps a decay that never finishes from hanging the test.
    EXPECT_EQ(nullptr, object.FindAction(KV_ACTION_ACCELERATE_TO_POINT));
}

TEST(PositionActionsTest, MoveToPointArrivesInItsTimeAndEnds)
{
    CAnimatedObject object;
    object.InsertAction(new CPositionActionMoveToPoint(KvVector3(100, 0, 0), 400, false, false), 0);
    // The third argument true turns the goal into a rotation and gives the action a type of its
    // own, so both moves can run side by side on one object.
    object.InsertAction(new CPositionActionMoveToPoint(KvVector3(0, 0, 90), 200, true, false), 0);
    object.Step(100);
    EXPECT_NEAR(25.0f, object.GetPosition().x, 1e-3);
    EXPECT_NEAR(45.0f, object.GetRotation().z, 1e-3);
    object.Step(100);
    object.Step(100);
    // After 300 ms the rotation has had one step beyond its 200 ms and still stands at 90, while
    // the position move, at 75, goes on.
    EXPECT_NEAR(90.0f, object.GetRotation().z, 1e-3);
    EXPECT_EQ(nullptr, object.FindAction(KV_ACTION_ROTATE_TO_POINT));
    // 100 ms are left and 150 are given; the move ends on the goal, not at 112.5.
    object.Step(150);  // longer than the rest: snaps
    EXPECT_FLOAT_EQ(100.0f, object.GetPosition().x);
    EXPECT_EQ(0, object.GetActionCount());
}

TEST(PositionActionsTest, PoleMovementAndRubberBands)
{
    CAnimatedObject object;
    // The poles are at 10 and -10 and the speed is 20 units a second, so 250 ms cover 5 units
    // towards pole 0. The next 1000 ms would cover 20, but the movement stops at the pole.
    CPositionActionPoleMovement* pole = new CPositionActionPoleMovement(KvVector3(10, 0, 0), KvVector3(-10, 0, 0), 20);
    object.InsertAction(pole, 0);
    object.Step(250);
    EXPECT_NEAR(5.0f, object.GetPosition().x, 1e-4);
    object.Step(1000);
    EXPECT_FLOAT_EQ(10.0f, object.GetPosition().x);
    // The other pole becomes the goal without a new action: 500 ms cover 10 units, from 10 back to
    // 0.
    pole->poleIndex = 1;
    object.Step(500);
    EXPECT_NEAR(0.0f, object.GetPosition().x, 1e-4);

    // A rubber band covers speed x dt of the way; with the finish flag it ends at the snap.
    CAnimatedObject band;
    // Speed 5 over 100 ms covers half of what is left, so the gap goes 50, 25, 12.5 and so on.
    // After seven steps it is about 0.78, inside the snap distance of 1, and well within the
    // loop's 20 steps.
    band.RubberBandTo(KvVector3(100, 0, 0), 5, 1, true, false);
    band.Step(100);
    EXPECT_NEAR(50.0f, band.GetPosition().x, 1e-3);
    for (int i = 0; i < 20 && band.GetActionCount(); ++i)
        band.Step(100);
    EXPECT_FLOAT_EQ(100.0f, band.GetPosition().x);
    EXPECT_EQ(0, band.GetActionCount());

    // An anchor's position plus the offset is the goal.
    CAnimatedObject anchor;
    anchor.SetPosition(KvVector3(0, 30, 0));
    // Speed 100 x 0.1 is 10, but the share is capped at 1, so one step lands exactly on 30 + 5 =
    // 35 instead of overshooting. The anchor is held as a plain pointer and must be alive whenever
    // a step reads it.
    CPositionActionRubberBand* follow = new CPositionActionRubberBand(KvVector3(0, 5, 0), 100, 0, false, false);
    follow->anchor = &anchor;
    band.InsertAction(follow, 0);
    band.Step(100);
    EXPECT_TRUE(band.GetPosition().IsNear(KvVector3(0, 35, 0), 1e-4f));

    // Aiming again keeps the one action; the target reached removes it.
    CAnimatedObject aim;
    aim.RubberBandTo(KvVector3(0, 0, 9), 1, 0.5f, false, true);
    // The last argument true aims the rotation. This second call differs in every value, so the
    // checks below show which ones an existing band takes over: the target and the speed.
    aim.RubberBandTo(KvVector3(0, 0, 4), 2, 7, true, true);
    ASSERT_EQ(1, aim.GetActionCount());
    CPositionActionRubberBand* r = static_cast<CPositionActionRubberBand*>(aim.GetAction(0));
    EXPECT_EQ(KV_ACTION_RUBBER_BAND_ROTATION, r->GetType());
    EXPECT_EQ(4.0f, r->target.z);
    EXPECT_EQ(2.0f, r->speed);
    EXPECT_EQ(0.5f, r->snapDistance);  // the snap distance and flags stay
    EXPECT_FALSE(r->finish);
    // The object was never stepped, so its rotation is still zero, and a target 0.00005 away
    // counts as reached.
    aim.RubberBandTo(KvVector3(0, 0, 0.00005f), 1, 0, false, true);
    EXPECT_EQ(0, aim.GetActionCount());
}

TEST(PositionActionsTest, ScaleAndAlphaRubberBands)
{
    CAnimatedObject object;
    object.ScaleTo(3, 5);
    object.AlphaTo(0, 10);
    object.Step(100);
    // From 1 towards 3 the scale covers 5 x 0.1, half of the way, and gets to 2.
    EXPECT_NEAR(2.0f, object.GetScale(), 1e-4);
    EXPECT_NEAR(0.0f, object.GetAlpha(), 1e-4);  // min(1, speed x dt) = 1: all the way
    object.Step(10);                             // within 0.001: done
    EXPECT_EQ(nullptr, object.FindAction(KV_ACTION_RUBBER_BAND_ALPHA));
    // The target is read back instead of written as a number, because the 10 ms step above moved
    // the scale on past 2.
    object.ScaleTo(object.GetScale(), 5);  // exactly the current value: the action goes
    EXPECT_EQ(0, object.GetActionCount());
}

TEST(PositionActionsTest, SmoothMoveCurvesWithAndWithoutTheFlag)
{
    struct Case
    {
        // The share of the duration that has passed; 2.0 stands for a move stepped beyond its end,
        // where the curve stays at 1.
        float t;
        bool curve;
        float expected;
    };
    // The plain curve starts much faster: 0.37 at 1/7, against 0.05 at 1/9 with the flag. Its
    // first stretch is linear: 0.1 is 0.7 of the way to 1/7, and 0.7 x 0.37 = 0.259.
    const Case cases[] = {
        {0.0f, true, 0.0f},      {0.5f, true, 0.77f},    {1.0f / 9, true, 0.05f}, {0.25f, true, 0.2f},
        {1.0f, true, 1.0f},      {0.0f, false, 0.0f},    {0.5f, false, 0.89f},    {1.0f / 7, false, 0.37f},
        {0.1f, false, 0.259f},   {0.99f, false, 0.9993f}, {2.0f, false, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.t) + (c.curve ? " curve" : " plain"));
        EXPECT_NEAR(c.expected, CPositionActionSmoothMove::Curve(c.t, c.curve), 1e-4);
    }

    CAnimatedObject object;
    // Without a duration the move takes 500 ms, which makes the 250 ms step its half.
    object.SmoothMoveTo(KvVector3(100, 0, 0));
    object.Step(250);  // t = 0.5 on the easing-in curve
    EXPECT_NEAR(77.0f, object.GetPosition().x, 1e-3);
    object.Step(250);
    EXPECT_FLOAT_EQ(100.0f, object.GetPosition().x);
    EXPECT_EQ(0, object.GetActionCount());
}

TEST(PositionActionsTest, SmoothMoveRestartsWithoutEasingInMidFlight)
{
    struct Case
    {
        const char* what;
        float before;  // ms run before the new goal
        bool curve;
    };
    // At 25 and 475 of 500 ms the new move eases in again. At 250 ms the object is in full motion,
    // and the new move takes the plain curve, which has no slow start.
    const Case cases[] = {
        {"just started", 25, true},
        {"mid flight", 250, false},
        {"nearly there", 475, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CAnimatedObject object;
        object.SmoothMoveTo(KvVector3(100, 0, 0));
        object.Step(c.before);
        // Copied before the new goal is set, since the new move has to start from exactly this
        // point.
        const KvVector3 at = object.GetPosition();
        object.SmoothMoveTo(KvVector3(0, 100, 0));
        ASSERT_EQ(1, object.GetActionCount());
        CPositionActionSmoothMove* move = static_cast<CPositionActionSmoothMove*>(object.GetAction(0));
        EXPECT_EQ(c.curve, move->curve);
        EXPECT_EQ(at, move->from);
        EXPECT_EQ(0.0f, move->elapsedMs);
        // The same goal again changes nothing.
        object.Step(100);
        // A goal within 0.00005 of the present one counts as the same. A restart would set the
        // elapsed time back to 0, so the 100 ms checked next show that the move was left alone.
        object.SmoothMoveTo(KvVector3(0, 100, 0.00005f));
        EXPECT_EQ(100.0f, move->elapsedMs);
    }
}

TEST(PositionActionsTest, ZeroLengthDurationsCountAsOneMillisecond)
{
    // Smooth move of 0 ms: done in the first step.
    CAnimatedObject move;
    move.InsertAction(new CPositionActionSmoothMove(KvVector3(), KvVector3(5, 5, 5), 0), 0);
    // 0.5 of 1 ms is t = 0.5, so each axis is at 5 x 0.77 = 3.85. The next step brings the time to
    // 1.5 ms, past the end, and the move lands on its goal.
    move.Step(0.5f);  // half of the 1 ms: 0.77 of the way on the curve
    EXPECT_TRUE(move.GetPosition().IsNear(KvVector3(3.85f, 3.85f, 3.85f), 1e-3f));
    move.Step(1);
    EXPECT_EQ(KvVector3(5, 5, 5), move.GetPosition());
    EXPECT_EQ(0, move.GetActionCount());

    // Fader and zoomer of 0 ms end at once, with finite values.
    CAnimatedObject fade;
    fade.SetAlpha(1);
    fade.FadeTo(0, 0);
    fade.InsertAction(new CPositionActionZoomer(1, 2, 0, true, true), 9);
    fade.Step(16);
    EXPECT_EQ(0.0f, fade.GetAlpha());
    // Dividing by a duration of 0 would give infinity or NaN, and NaN would spread into every
    // later scale.
    EXPECT_TRUE(std::isfinite(fade.GetScale()));
    EXPECT_FLOAT_EQ(2.0f, fade.GetScale());
    EXPECT_EQ(0, fade.GetActionCount());

    // A pulse with a period of 0 gives a finite alpha in its range.
    CAnimatedObject pulse;
    pulse.InsertAction(new CPositionActionPulse(0, 0.2f, 0.8f), 0);
    // The step of 0 ms comes first because 0 / 0 would be NaN; the others fall inside, on and far
    // beyond the 1 ms period.
    for (float ms : {0.0f, 0.3f, 1.0f, 16.0f})
    {
        pulse.Step(ms);
        EXPECT_TRUE(std::isfinite(pulse.GetAlpha()));
        EXPECT_GE(pulse.GetAlpha(), 0.2f - 1e-6f);
        EXPECT_LE(pulse.GetAlpha(), 0.8f + 1e-6f);
    }
}

TEST(PositionActionsTest, FaderRules)
{
    // Linear from 1 to 0 over 200 ms, snapping at the end.
    CAnimatedObject object;
    object.FadeTo(0, 200);
    object.Step(50);
    EXPECT_NEAR(0.75f, object.GetAlpha(), 1e-5);
    object.FadeTo(0, 999);  // already aimed there: kept as it is
    ASSERT_EQ(1, object.GetActionCount());
    EXPECT_EQ(200.0f, static_cast<CPositionActionFader*>(object.GetAction(0))->durationMs);
    // The new fade starts at the 0.75 reached so far and not at 1, so the alpha does not jump.
    object.FadeTo(1, 100);  // another target replaces it, from the current alpha
    ASSERT_EQ(1, object.GetActionCount());
    EXPECT_NEAR(0.75f, static_cast<CPositionActionFader*>(object.GetAction(0))->from, 1e-5);
    // Inserted directly, past the replacing that FadeTo does, so that two faders are present for
    // the next call to remove.
    object.InsertAction(new CPositionActionFader(0, 1, 100, true, true), 9);
    object.FadeTo(object.GetAlpha(), 100);  // the current alpha: every fader goes
    EXPECT_EQ(0, object.GetActionCount());

    // Without the finish flag it holds the end value and never ends.
    CAnimatedObject endless;
    endless.SetAlpha(0);
    // The arguments are from, to, duration, direction and finish. The loop runs 1000 ms, ten times
    // the duration, so the alpha must stay at 1 and not run past it.
    endless.InsertAction(new CPositionActionFader(0, 1, 100, true, false), 0);
    for (int i = 0; i < 20; ++i)
        endless.Step(50);
    EXPECT_EQ(1.0f, endless.GetAlpha());
    EXPECT_EQ(1, endless.GetActionCount());

    // Backwards (direction clear) towards `from`.
    CAnimatedObject back;
    back.SetAlpha(1);
    // With the direction clear the fade runs from 1 down to 0.5: after 50 of 100 ms it is at 1 -
    // 0.5 x 0.5 = 0.75, and after 110 ms it holds `from` and is removed.
    back.InsertAction(new CPositionActionFader(0.5f, 1, 100, false, true), 0);
    back.Step(50);
    EXPECT_NEAR(0.75f, back.GetAlpha(), 1e-5);
    back.Step(60);
    EXPECT_EQ(0.5f, back.GetAlpha());
    EXPECT_EQ(0, back.GetActionCount());
}

TEST(PositionActionsTest, ZoomerAndPulse)
{
    CAnimatedObject object;
    object.SetScale(1);
    object.InsertAction(new CPositionActionZoomer(1, 2, 100, true, true), 0);
    EXPECT_TRUE(object.GetZoomDirection());
    object.SetZoomDirection(false);
    EXPECT_FALSE(object.GetZoomDirection());
    // Set forward again before stepping; the 1.5 below is halfway from 1 up to 2.
    object.SetZoomDirection(true);
    object.Step(50);
    EXPECT_NEAR(1.5f, object.GetScale(), 1e-5);
    CAnimatedObject none;
    // The direction lives in the zoomer, so without one the call has no effect and the getter
    // answers false.
    none.SetZoomDirection(true);
    EXPECT_FALSE(none.GetZoomDirection());

    CAnimatedObject pulse;
    CPositionActionPulse* p = new CPositionActionPulse(100, 0.2f, 1.0f);
    pulse.InsertAction(p, 0);
    // The pulse starts at the high value and falls by tri x (high - low): 1 - 0.5 x 0.8 = 0.6,
    // then 1 - 0.8 = 0.2. At 175 ms the phase wraps to 75 of 100.
    pulse.Step(25);  // f = 0.25: tri 0.5
    EXPECT_NEAR(0.6f, pulse.GetAlpha(), 1e-5);
    pulse.Step(25);  // f = 0.5: tri 1
    EXPECT_NEAR(0.2f, pulse.GetAlpha(), 1e-5);
    pulse.Step(125);  // f = 0.75 again: tri 0.5
    EXPECT_NEAR(0.6f, pulse.GetAlpha(), 1e-5);
    // A stopped pulse leaves the alpha where it is. Running on for 25 ms would complete the period
    // and bring it back to 1.
    p->stopped = true;
    pulse.Step(25);
    EXPECT_NEAR(0.6f, pulse.GetAlpha(), 1e-5);
}

TEST(PositionActionsTest, RotatorDrawsZThenYThenXInFourToEight)
{
    std::srand(12345);
    // Three separate statements fix the order of the draws. Drawing them as arguments of one call
    // would leave the order to the compiler.
    const float z = RandomFloat(4, 8);
    const float y = RandomFloat(4, 8);
    const float x = RandomFloat(4, 8);
    // The same seed again makes the rotator draw the same three numbers as above.
    std::srand(12345);
    CAnimatedObject object;
    object.InsertAction(new CPositionActionRotator(), 0);
    // A step of 0 ms creates the velocity but leaves no time for it to run down, so the comparison
    // below can be exact.
    object.Step(0);
    CPositionActionVelocity* v = object.GetVelocity(false);
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(KvVector3(x, y, z), v->rotationVelocity);
    for (float w : {x, y, z})
    {
        EXPECT_GE(w, 4.0f);
        EXPECT_LT(w, 8.0f);
    }
    // It runs down, but never below 0.05.
    for (int i = 0; i < 100; ++i)
        object.Step(500);
    // After 50 seconds the speed rests on its floor of 0.05, so the object keeps turning slowly
    // instead of stopping.
    EXPECT_FLOAT_EQ(0.05f, v->rotationVelocity.x);
    EXPECT_FLOAT_EQ(0.05f, v->rotationVelocity.z);
}

TEST(PositionActionsTest, RandomFloatFollowsTheFifteenBitFormula)
{
    for (unsigned seed : {1u, 7u, 99u})
    {
        std::srand(seed);
        const int r = std::rand() % 32768;
        std::srand(seed);
        // The low bound plus r/32768 of the span. As r is at most 32767, the result stays below
        // the high bound: for 4 to 8 at most about 7.9999.
        EXPECT_FLOAT_EQ(float(r) * 4.0f / 32768.0f + 4.0f, RandomFloat(4, 8));
    }
    // Equal bounds make the span 0, so the result is the bound itself whatever was drawn.
    EXPECT_FLOAT_EQ(-2.0f, RandomFloat(-2, -2));
}

TEST(AnimatedObjectTest, ClonesKeepParametersAndResetRunState)
{
    KvMutex mutex;
    // The mutex is passed by pointer and declared first, so it is still there when the source is
    // destroyed.
    CAnimatedObject source(&mutex);
    source.SetPosition(KvVector3(1, 2, 3));
    source.SetScale(2);
    CPositionActionPulse* pulse = new CPositionActionPulse(300, 0.1f, 0.9f);
    source.InsertAction(pulse, 9);
    CPositionActionRotator* rotator = new CPositionActionRotator();
    source.InsertAction(rotator, 9);
    CPositionActionRubberBand* band = new CPositionActionRubberBand(KvVector3(9, 9, 9), 3, 0.5f, true, false);
    source.InsertAction(band, 9);
    CPositionActionPoleMovement* pole = new CPositionActionPoleMovement(KvVector3(), KvVector3(1, 1, 1), 2);
    source.InsertAction(pole, 9);
    CPositionActionSmoothMove* move = new CPositionActionSmoothMove(KvVector3(), KvVector3(5, 0, 0), 400);
    source.InsertAction(move, 9);
    CPositionActionMoveToPoint* blocking = new CPositionActionMoveToPoint(KvVector3(), 50, true, true);
    source.InsertAction(blocking, 0);
    // 40 ms is less than the blocking move's 50, so that move is still in the list when it is
    // cloned.
    source.Step(40);
    // These values are set by hand to differ from those of a new action; otherwise a copied state
    // and a reset one would look the same in the checks below.
    pulse->clockMs = 120;
    band->reached = true;
    pole->poleIndex = 1;
    move->curve = false;

    CAnimatedObject copy(source);
    EXPECT_EQ(source.GetPosition(), copy.GetPosition());
    EXPECT_EQ(2.0f, copy.GetScale());
    ASSERT_EQ(source.GetActionCount(), copy.GetActionCount());
    for (int i = 0; i < copy.GetActionCount(); ++i)
    {
        // Different pointers at the same index show a deep copy that keeps the order, so stepping
        // one object does not advance the actions of the other.
        EXPECT_NE(source.GetAction(i), copy.GetAction(i));
        EXPECT_EQ(source.GetAction(i)->GetType(), copy.GetAction(i)->GetType());
        EXPECT_EQ(source.GetAction(i)->GetKind(), copy.GetAction(i)->GetKind());
    }
    EXPECT_EQ(IPositionAction::KindBlocking, copy.GetAction(0)->GetKind());
    auto* p = static_cast<CPositionActionPulse*>(copy.FindAction(KV_ACTION_PULSE));
    EXPECT_EQ(300.0f, p->periodMs);
    EXPECT_EQ(0.9f, p->high);
    EXPECT_EQ(0.0, p->clockMs);
    EXPECT_TRUE(static_cast<CPositionActionRotator*>(copy.FindAction(KV_ACTION_ROTATOR))->firstStep);
    auto* b = static_cast<CPositionActionRubberBand*>(copy.FindAction(KV_ACTION_RUBBER_BAND));
    EXPECT_FALSE(b->reached);
    EXPECT_EQ(0.5f, b->snapDistance);
    EXPECT_EQ(0, static_cast<CPositionActionPoleMovement*>(copy.FindAction(KV_ACTION_POLE_MOVEMENT))->poleIndex);
    auto* m = static_cast<CPositionActionSmoothMove*>(copy.FindAction(KV_ACTION_SMOOTH_MOVE));
    EXPECT_EQ(move->elapsedMs, m->elapsedMs);  // a smooth move keeps its time and curve flag
    EXPECT_FALSE(m->curve);

    // Assigning replaces the own actions with clones.
    CAnimatedObject other;
    // The drag is there to be lost: the source has none, so finding one afterwards would mean that
    // Assign added to the list instead of replacing it.
    other.InsertAction(new CPositionActionDrag(1, 1), 0);
    EXPECT_EQ(1, other.Assign(source));
    EXPECT_EQ(source.GetActionCount(), other.GetActionCount());
    EXPECT_EQ(nullptr, other.FindAction(KV_ACTION_DRAG));
    // RemoveActions returns how many it removed, here one of each type, and 0 when none of that
    // type is left.
    EXPECT_EQ(2, other.RemoveActions(KV_ACTION_PULSE) + other.RemoveActions(KV_ACTION_ROTATOR));
    EXPECT_EQ(0, other.RemoveActions(KV_ACTION_PULSE));
}
