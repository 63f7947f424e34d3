/*
 * Checks how a highlight flash follows the model's highlighted anchor, with and without motion. A
 * jump through scrollToOriginal sets the anchor, and advancing the scheduler by highlightMs ends
 * the highlight; waitUntil then lets the fade itself run. The flash keeps its own anchor until the
 * fade is over, so for a while it outlasts the model's.
 */
#include "chat/views/HighlightFlash.h"

#include "chat/ChatScreenWorld.h"
#include "ui/Appearance.h"

#include <QTest>

namespace {

class HighlightFlashTest : public ChatScreenWorld {};

TEST_F(HighlightFlashTest, TheFlashFadesInAndOutAndKeepsItsAnchorWhileFading) {
    auto model = makeModel();
    auto* flash = new HighlightFlash(model.get());
    EXPECT_EQ(HighlightFlash::of(model.get()), flash);
    int repaints = 0;
    QObject::connect(flash, &HighlightFlash::changed, [&] { ++repaints; });

    model->bubbles().scrollToOriginal(QStringLiteral("m1"), 3);
    // Message id and part index combine as "m1#part3"; without a part the anchor is the bare id,
    // as with "m3" below.
    EXPECT_EQ(flash->anchor(), QStringLiteral("m1#part3"));
    EXPECT_LT(flash->intensity(), 1);
    ASSERT_TRUE(waitUntil([&] { return flash->intensity() == 1; }));
    EXPECT_GT(repaints, 1);

    scheduler.advance(ChatBubbleActions::highlightMs);
    ASSERT_FALSE(model->bubbles().highlightedAnchor());
    // Fading out, the part it flashed stays the one drawn.
    EXPECT_EQ(flash->anchor(), QStringLiteral("m1#part3"));
    EXPECT_GT(flash->intensity(), 0);
    ASSERT_TRUE(waitUntil([&] { return flash->intensity() < 1; }));
    // The anchor is dropped only once the fade has finished, so intensity is 0 by then.
    ASSERT_TRUE(waitUntil([&] { return !flash->anchor(); }));
    EXPECT_EQ(flash->intensity(), 0);

    // A jump to another part while one fades starts the new one from nothing.
    model->bubbles().scrollToOriginal(QStringLiteral("m2"), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return flash->intensity() == 1; }));
    model->bubbles().scrollToOriginal(QStringLiteral("m3"), std::nullopt);
    EXPECT_EQ(flash->anchor(), QStringLiteral("m3"));
    EXPECT_LT(flash->intensity(), 1);
}

TEST_F(HighlightFlashTest, WithoutMotionTheFlashIsOnOrOff) {
    Appearance::current().setReduceMotion(true);
    auto model = makeModel();
    auto* flash = new HighlightFlash(model.get());
    model->bubbles().scrollToOriginal(QStringLiteral("m1"), std::nullopt);
    EXPECT_EQ(flash->intensity(), 1);
    scheduler.advance(ChatBubbleActions::highlightMs);
    EXPECT_FALSE(flash->anchor());
    EXPECT_EQ(flash->intensity(), 0);
    // Appearance::current() is shared beyond this test, so the setting is put back for the tests
    // that follow.
    Appearance::current().setReduceMotion(false);
}

} // namespace
