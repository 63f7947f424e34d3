#include "chat/views/TurnActivityAccordion.h"

#include "support/Await.h"
#include "ui/ActivitySpinner.h"
#include "ui/Appearance.h"

#include <QTest>

namespace {

QList<TurnActivityItem> items() {
    return {TurnActivityItem{TurnActivityItem::Reasoning{u"r"_qs, u"Thinking it over."_qs, false}},
            TurnActivityItem{TurnActivityItem::InterimText{u"i"_qs, u"Logging your oats."_qs}}};
}

TEST(TurnActivityAccordionTest, ASpinnerTurnsInTheIconsPlaceWhileTheTurnStreams) {
    TurnActivityAccordion accordion({items(), true, std::nullopt});
    accordion.resize(320, 80);
    accordion.show();
    auto* icon = accordion.header()->findChild<QWidget*>(u"icon"_qs);
    ASSERT_TRUE(icon);
    EXPECT_TRUE(accordion.spinner()->isVisible());
    EXPECT_FALSE(icon->isVisible());
    const int phase = accordion.spinner()->phase();
    ASSERT_TRUE(waitUntil([&] { return accordion.spinner()->phase() != phase; }));

    accordion.setFields({items(), false, 4.2});
    EXPECT_FALSE(accordion.spinner()->isVisible());
    EXPECT_TRUE(icon->isVisible());
    EXPECT_EQ(accordion.header()->accessibleName(), u"Thought for 4s"_qs);
}

TEST(TurnActivityAccordionTest, TheBodyGrowsInAndShrinksAwayOverAFifthOfASecond) {
    TurnActivityAccordion accordion({items(), false, 2.0});
    accordion.resize(320, 300);
    accordion.show();
    accordion.toggle();
    EXPECT_TRUE(accordion.isExpanded());
    EXPECT_TRUE(accordion.isAnimating());
    EXPECT_TRUE(accordion.body()->isVisible());
    EXPECT_LT(accordion.body()->maximumHeight(), accordion.body()->sizeHint().height());
    ASSERT_TRUE(waitUntil([&] { return !accordion.isAnimating(); }));
    EXPECT_EQ(accordion.body()->maximumHeight(), QWIDGETSIZE_MAX);

    // Closing keeps the body on screen until it has shrunk away.
    accordion.toggle();
    EXPECT_FALSE(accordion.isExpanded());
    EXPECT_TRUE(accordion.body()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return accordion.body()->isHidden(); }));

    // A tap while it opens turns it round from where it is.
    accordion.toggle();
    QTest::qWait(60);
    accordion.toggle();
    ASSERT_TRUE(waitUntil([&] { return accordion.body()->isHidden(); }));
    EXPECT_FALSE(accordion.isExpanded());
}

TEST(TurnActivityAccordionTest, WithoutMotionThePanelOpensAndClosesAtOnce) {
    Appearance::current().setReduceMotion(true);
    TurnActivityAccordion accordion({items(), false, 2.0});
    accordion.show();
    accordion.toggle();
    EXPECT_FALSE(accordion.isAnimating());
    EXPECT_TRUE(accordion.body()->isVisible());
    accordion.toggle();
    EXPECT_TRUE(accordion.body()->isHidden());
    Appearance::current().setReduceMotion(false);
}

} // namespace
