/*
 * Checks the collapsible panel that shows what a turn did: its header with spinner or icon, and
 * its body opening and closing. The tests feed it fields made of items, a streaming flag and an
 * optional duration, then replace these with setFields() as a running turn would. The expanded
 * flag changes at once on toggle(), while the body's visibility follows the animation, so the two
 * are checked separately.
 */
#include "chat/views/TurnActivityAccordion.h"

#include "support/Await.h"
#include "ui/ActivitySpinner.h"
#include "ui/Appearance.h"

#include <QTest>

namespace {

// One reasoning item and one interim text, with no tools, which is why the finished header reads
// "Thought for" and not "Worked for".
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
    // Visibility alone would pass for a spinner that stands still, so the phase has to move on as
    // well.
    const int phase = accordion.spinner()->phase();
    ASSERT_TRUE(waitUntil([&] { return accordion.spinner()->phase() != phase; }));

    // The turn ends: streaming is off and the duration is known. 4.2 seconds are shown as 4s.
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
    // Just after the toggle the height limit is still below the full height, which shows that the
    // body grows instead of appearing whole.
    EXPECT_LT(accordion.body()->maximumHeight(), accordion.body()->sizeHint().height());
    ASSERT_TRUE(waitUntil([&] { return !accordion.isAnimating(); }));
    // The limit is lifted once the body is open. A limit left at the final animated height would
    // cut off content that arrives later.
    EXPECT_EQ(accordion.body()->maximumHeight(), QWIDGETSIZE_MAX);

    // Closing keeps the body on screen until it has shrunk away.
    accordion.toggle();
    EXPECT_FALSE(accordion.isExpanded());
    EXPECT_TRUE(accordion.body()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return accordion.body()->isHidden(); }));

    // A tap while it opens turns it round from where it is.
    accordion.toggle();
    // 60 ms falls inside the 0.2 s opening, so the next toggle meets a half-open body.
    QTest::qWait(60);
    accordion.toggle();
    ASSERT_TRUE(waitUntil([&] { return accordion.body()->isHidden(); }));
    EXPECT_FALSE(accordion.isExpanded());
}

TEST(TurnActivityAccordionTest, WithoutMotionThePanelOpensAndClosesAtOnce) {
    // The setting belongs to a shared object that outlives this accordion, so it is put back at
    // the end for the tests that follow.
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

// Two parts of one id (a step that numbers its texts from 0 again, a call id
// used twice) each keep one view: updates of the open panel neither pile up
// views nor mix up their texts.
TEST(TurnActivityAccordionTest, PartsSharingAnIdKeepOneViewEachAcrossUpdates) {
    Appearance::current().setReduceMotion(true);
    // Builds four items with two pairs of equal ids: "0" for the first and last texts, "c1" for
    // both tools. An id alone therefore cannot tell which view belongs to which item.
    const auto shared = [](const QString& first, const QString& second) {
        return QList<TurnActivityItem>{
            TurnActivityItem{TurnActivityItem::InterimText{u"0"_qs, first}},
            TurnActivityItem{TurnActivityItem::Tool{u"c1"_qs, u"getMealPlan"_qs, {}}},
            TurnActivityItem{TurnActivityItem::Tool{u"c1"_qs, u"logWeight"_qs, {}}},
            TurnActivityItem{TurnActivityItem::InterimText{u"0"_qs, second}}};
    };
    TurnActivityAccordion accordion({shared(u"Looking."_qs, u"Done"_qs), true, std::nullopt});
    accordion.show();
    accordion.toggle();
    const auto views = [&] {
        // Direct children only, since widgets nested inside a view would otherwise raise the
        // count.
        return accordion.body()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    };
    const auto texts = [&] {
        QStringList out;
        for (QWidget* view : views())
            out.append(view->property("text").toString());
        return out;
    };
    ASSERT_EQ(views().size(), 4);
    // Only the last text changes, from "Done, 0." to "Done, 4.". Views that were added instead of
    // reused would make the count exceed four.
    for (int i = 0; i < 5; ++i)
        accordion.setFields({shared(u"Looking."_qs, u"Done, %1."_qs.arg(i)), true, std::nullopt});
    EXPECT_EQ(views().size(), 4);
    EXPECT_EQ(texts(),
              (QStringList{u"Looking."_qs, u"getMealPlan"_qs, u"logWeight"_qs, u"Done, 4."_qs}));
    Appearance::current().setReduceMotion(false);
}
