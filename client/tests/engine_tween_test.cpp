/*
 * Checks the time-based animation helpers by stepping the shared FrameClock and reading the
 * animated value after each frame. Tweens and the text typer are routines: a RoutineRunner runs
 * their first step inside Start and the others on clock ticks. SmoothDamp is a plain function
 * called in a loop, with the velocity kept by the caller between calls. Intermediate values are
 * compared with a tolerance, while the end of a tween must match its target exactly.
 */
#include <QQuickItem>
#include <QStringList>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

#include "engine/FrameClock.h"
#include "engine/OpacityGroup.h"
#include "engine/SmoothDamp.h"
#include "engine/TextTyper.h"
#include "engine/Tween.h"

using namespace engine;

namespace {

void Step(float seconds)
{
    FrameClock::Instance()->StepForTest(seconds);
}

} // namespace

TEST(Tween, FloatStartsOnFirstStepAndEndsExactly)
{
    float value = 0.0f;
    auto get = [&] { return value; };
    auto set = [&](float v) { value = v; };

    RoutineRunner runner;
    Routine tween = Tween::Float(get, set, 1.0f, 0.3f);
    value = 0.4f; // the start is read when the tween first steps, not when it is made
    const int id = runner.Start(tween);
    EXPECT_FLOAT_EQ(value, 0.4f);
    // Half of 0.3 s has passed: 0.4 + (1 - 0.4) * 0.5 = 0.7.
    Step(0.15f);
    EXPECT_NEAR(value, 0.7f, 1e-5);
    // Steps whose sum misses the duration by rounding still end on exactly the target.
    for (int i = 0; i < 10 && runner.IsRunning(id); ++i)
        Step(0.1f / 3.0f);
    // About 0.15 s was left and each step is about 0.033 s, so the fifth step passes the end. The
    // limit of 10 only keeps a tween that doesn't finish from looping forever.
    EXPECT_FALSE(runner.IsRunning(id));
    EXPECT_EQ(value, 1.0f);

    value = 0.25f;
    // With no duration the target is set by the first step, inside Start.
    const int instant = runner.Start(Tween::Float(get, set, 0.6f, 0.0f));
    EXPECT_EQ(value, 0.6f);
    EXPECT_FALSE(runner.IsRunning(instant));

    // Eased tweens keep their ends.
    value = 0.0f;
    // OutBack runs past its target and comes back. Halfway it is already beyond 1.0, where a
    // linear tween would be, and the last step must still land on exactly 2.
    const int eased = runner.Start(Tween::Float(get, set, 2.0f, 0.2f, Ease::OutBack));
    Step(0.1f);
    EXPECT_GT(value, 1.0f);
    Step(0.1f);
    EXPECT_FALSE(runner.IsRunning(eased));
    EXPECT_EQ(value, 2.0f);
}

TEST(Tween, FadeInterruptedMidwayContinuesFromCurrentAlpha)
{
    QQuickItem item;
    OpacityGroup group(&item);
    group.SetAlpha(0.0f);
    RoutineRunner runner;
    runner.Start(Tween::Fade(group, 1.0f, 0.3f));
    Step(0.15f);
    EXPECT_NEAR(group.Alpha(), 0.5f, 1e-5);
    // Stopping leaves the alpha where it is, at 0.5. Without this the old fade would keep writing
    // to the same group as the new one.
    runner.StopAll();
    runner.Start(Tween::Fade(group, 0.0f, 0.3f));
    EXPECT_NEAR(group.Alpha(), 0.5f, 1e-5);
    // The second fade starts from 0.5, so half its time brings it to 0.25. A fade that assumed a
    // start of 1 would jump up to 1 first.
    Step(0.15f);
    EXPECT_NEAR(group.Alpha(), 0.25f, 1e-5);
    Step(0.15f);
    EXPECT_EQ(group.Alpha(), 0.0f);
}

TEST(Tween, RiseAndFadeTimeline)
{
    auto line = std::make_unique<QQuickItem>();
    line->setOpacity(0.0f);
    line->setY(0.0);
    bool done = false;
    RoutineRunner runner;
    // The 0.5 s applies to each half, so the whole run takes 1 s: up to y -50 while fading in,
    // then on to -100 while fading out. The callback runs in the step that ends the second half.
    runner.Start(Tween::RiseAndFade(line.get(), -50.0f, -100.0f, 0.5f, [&] { done = true; }));

    Step(0.25f);
    EXPECT_NEAR(line->opacity(), 0.5, 1e-5);
    EXPECT_NEAR(line->y(), -25.0, 1e-4);
    Step(0.25f);
    EXPECT_EQ(line->opacity(), 1.0);
    EXPECT_EQ(line->y(), -50.0);
    EXPECT_FALSE(done);
    Step(0.25f);
    EXPECT_NEAR(line->opacity(), 0.5, 1e-5);
    // Halfway through the second half: -50 + (-100 + 50) * 0.5 = -75.
    EXPECT_NEAR(line->y(), -75.0, 1e-4);
    Step(0.25f);
    EXPECT_EQ(line->opacity(), 0.0);
    EXPECT_EQ(line->y(), -100.0);
    EXPECT_TRUE(done);
    EXPECT_EQ(runner.Count(), 0);
}

TEST(Tween, ItemTweensEndQuietlyWhenTheItemIsGone)
{
    auto item = std::make_unique<QQuickItem>();
    RoutineRunner runner;
    const int id = runner.Start(Tween::Parallel({Tween::Opacity(item.get(), 0.0f, 1.0f), Tween::X(item.get(), 10, 1)}));
    Step(0.1f);
    // The item goes away between two steps. Both child tweens have to notice this on the next step
    // and finish, which also ends the Parallel around them, long before its 1 s is up.
    item.reset();
    Step(0.1f);
    EXPECT_FALSE(runner.IsRunning(id));
}

TEST(TextTyper, PrefixKeepsTagsEntitiesAndPairsWhole)
{
    // Holds four visible characters: two letters inside the tag, the entity, which counts as one,
    // and the last letter.
    const QString rich = QStringLiteral("<b>文字</b>&amp;市");
    struct Case
    {
        int count;
        bool richText;
        QString expected;
    };
    // A prefix may leave a tag open, as with count 1. A count beyond the end gives the whole text,
    // and with rich text off the markup is cut like ordinary characters.
    const Case cases[] = {
        {0, true, ""},
        {1, true, "<b>文"},
        {2, true, "<b>文字</b>"}, // the closing tag comes with its last letter
        {3, true, "<b>文字</b>&amp;"},
        {4, true, "<b>文字</b>&amp;市"},
        {9, true, "<b>文字</b>&amp;市"},
        {2, false, "<b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextTyper::Prefix(rich, c.count, c.richText), c.expected) << c.count << " " << c.richText;

    EXPECT_EQ(TextTyper::VisibleLength(rich, true), 4);
    EXPECT_EQ(TextTyper::VisibleLength(rich, false), rich.size());
    // A lone '<' or '&' in prose is an ordinary character.
    EXPECT_EQ(TextTyper::VisibleLength(QStringLiteral("a < b & c"), true), 9);
    // An emoji (a surrogate pair) is one character and never split.
    const QString emoji = QStringLiteral("a\U0001F600b");
    EXPECT_EQ(TextTyper::VisibleLength(emoji, true), 3);
    // Three visible characters take four QString units here, so a prefix of two needs three units:
    // the "a" and both halves of the pair.
    EXPECT_EQ(TextTyper::Prefix(emoji, 2, true), emoji.left(3));
}

TEST(TextTyper, TypesProgressivelyAndEndsWithTheFullText)
{
    // Records each call of the setter, so its size also shows how often the text was set.
    QStringList shown;
    const QString text = QStringLiteral("请点击<b>总览</b>");
    RoutineRunner runner;
    // Five visible characters are spread over 1 s; the tags add nothing to the count. The first
    // step, inside Start, already sets the empty prefix.
    const int id = runner.Start(TextTyper::Type([&](const QString& t) { shown << t; }, text, 1.0f));
    ASSERT_EQ(shown, QStringList{""});
    Step(0.3f); // ceil(5 * 0.3) = 2
    EXPECT_EQ(shown.last(), QStringLiteral("请点"));
    Step(0.1f); // ceil(5 * 0.4) = 2: unchanged, not set again
    EXPECT_EQ(shown.size(), 2);
    Step(0.3f); // ceil(5 * 0.7) = 4
    EXPECT_EQ(shown.last(), QStringLiteral("请点击<b>总"));
    Step(0.3f);
    EXPECT_FALSE(runner.IsRunning(id));
    EXPECT_EQ(shown.last(), text);

    QString instant;
    runner.Start(TextTyper::Type([&](const QString& t) { instant = t; }, text, 0.0f));
    EXPECT_EQ(instant, text);
}

TEST(SmoothDamp, SettlesOnTheTargetWithoutOvershoot)
{
    struct Case
    {
        float from;
        float to;
    };
    // One falling case, one rising case, and one already on its target, for which the loop body
    // doesn't run.
    for (const Case c : {Case{2000.0f, 150.0f}, Case{150.0f, 3000.0f}, Case{-5.0f, -5.0f}}) {
        float value = c.from;
        float velocity = 0.0f;
        int frames = 0;
        // 600 frames at 1/60 s allow at most 10 s to settle.
        for (; frames < 600 && value != c.to; ++frames) {
            const float next = SmoothDamp(value, c.to, velocity, 0.3f, 1.0f / 60.0f);
            // Monotonic towards the target, never past it.
            if (c.to < c.from)
                ASSERT_TRUE(next <= value && next >= c.to) << next;
            else
                ASSERT_TRUE(next >= value && next <= c.to) << next;
            value = next;
        }
        // Allows 1% of the distance: for 2000 -> 150 that is about 18.5.
        EXPECT_NEAR(value, c.to, 0.01f * std::abs(c.from - c.to) + 1e-3f) << c.from << " -> " << c.to;
    }
    // Most of the way there after one smooth time.
    float value = 1000.0f;
    float velocity = 0.0f;
    // 18 frames of 1/60 s make 0.3 s, exactly the smooth time. The velocity must be carried from
    // call to call, because it is part of the motion's state.
    for (int i = 0; i < 18; ++i)
        value = SmoothDamp(value, 0.0f, velocity, 0.3f, 1.0f / 60.0f);
    EXPECT_LT(value, 500.0f);
    EXPECT_GT(value, 100.0f);
    float still = 0.0f;
    // A frame with no elapsed time must return the current value unchanged.
    EXPECT_EQ(SmoothDamp(42.0f, 0.0f, still, 0.3f, 0.0f), 42.0f);
}
