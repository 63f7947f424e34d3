/*
 * Drives the real window with synthetic clicks and keys, then checks both what is shown and the
 * models behind it. The two tests reach the same trend view by different roads, once in a sheet of
 * its own and once pushed inside the account sheet, and the presence of a close button tells the
 * two apart. Screens and data arrive while the event loop runs, so widgets are looked up again on
 * each pass of a wait, and the pointers found are checked before use. Both tests begin by opening
 * the app and signing in.
 */
#include "AppGuiFixture.h"
#include "day/DayKey.h"
#include "health/WeightHistoryListModel.h"
#include "health/WeightTrendModel.h"
#include "health/views/AppleHealthSyncSection.h"
#include "health/views/WeightHistoryListView.h"
#include "health/views/WeightMiniTrendCard.h"
#include "health/views/WeightTrendRow.h"
#include "health/views/WeightTrendView.h"

// The weight screens in the whole app against the stand-in backend: the
// trend card in the quick log opens the trend, whose history removes a
// weigh-in; the account sheet's trend row opens the same screen.

namespace {

class WeightGuiEndToEndTest : public AppGuiFixture {
protected:
    // Gives nullptr while the button or its label is missing, so it can be polled. Look it up
    // afresh instead of keeping the pointer across a change of weight.
    QLabel* headerWeight() {
        ChatHeader* header = visibleChild<ChatHeader>(window);
        // The header's button, read through the label on its face.
        QAbstractButton* button = visibleChild<QAbstractButton>(header, [](QAbstractButton* b) {
            // The description stays the same whatever weight the button shows, so it can serve as
            // the key.
            return b->accessibleDescription() == QStringLiteral("Opens weight logging.");
        });
        return button ? visibleChild<QLabel>(button) : nullptr;
    }

    // Gives nullptr when the header's weight or the sheet does not come in time; the caller must
    // check. Used twice below, before and after the first weight is saved.
    WeightQuickLogSheet* openQuickLog() {
        QLabel* weight = nullptr;
        expectSoon([&] { return (weight = headerWeight()) != nullptr; }, "the header's weight");
        if (!weight)
            return nullptr;
        // The click lands on the label itself, as a user's would, so it works only if the label
        // lets it through to the button beneath.
        QTest::mouseClick(weight, Qt::LeftButton, {}, weight->rect().center());
        WeightQuickLogSheet* sheet = nullptr;
        expectSoon([&] { return (sheet = visibleAnywhere<WeightQuickLogSheet>()) != nullptr; },
                   "the weight sheet");
        return sheet;
    }
};

} // namespace

TEST_F(WeightGuiEndToEndTest, TheTrendCardOpensTheTrendWhoseHistoryRemovesAWeighIn) {
    openApp();
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("weights@example.com")));
    // Stops on failures that were recorded without being fatal, which the macro above lets pass.
    ASSERT_FALSE(HasFailure());

    WeightQuickLogSheet* sheet = openQuickLog();
    ASSERT_NE(sheet, nullptr);
    // Whatever the field already holds is selected, so the typed weight replaces it instead of
    // being added to it.
    sheet->field()->selectAll();
    // Typed with a decimal comma; the header must then show it with a point, "82.4 kg".
    QTest::keyClicks(sheet->field(), QStringLiteral("82,4"));
    click(sheet->saveButton());
    expectSoon(
        [&] {
            QLabel* label = headerWeight();
            return label && label->text() == QStringLiteral("82.4 kg");
        },
        "the header to show the logged weight");

    // The card in the log opens the trend in a sheet of its own.
    sheet = openQuickLog();
    ASSERT_NE(sheet, nullptr);
    WeightMiniTrendCard* card = nullptr;
    expectSoon(
        [&] {
            // Being visible is not enough: the card must also have its trend before it is clicked.
            card = visibleChild<WeightMiniTrendCard>(sheet);
            return card && card->showsTrend();
        },
        "the filled trend card");
    ASSERT_NE(card, nullptr);
    QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
    WeightTrendView* trend = nullptr;
    expectSoon([&] { return (trend = visibleAnywhere<WeightTrendView>()) != nullptr; },
               "the weight trend");
    ASSERT_NE(trend, nullptr);
    // In a sheet of its own the trend has a close button, which the last step needs.
    ASSERT_NE(trend->closeButton(), nullptr);
    WeightHistoryListModel* list = trend->model()->list();
    WeightHistoryListView* history = trend->history();

    // Today's day, opened: today's weigh-in of 82.4 kg, long-pressed and removed.
    const QString today = DayKey::fromInstant(services->clock().now());
    const int day = list->rowOf(QStringLiteral("day-") + today);
    ASSERT_GE(day, 0);
    // The click unfolds the day; its weigh-ins are then waited for, as they need not be there at
    // once.
    QTest::mouseClick(history->rows(), Qt::LeftButton, {}, history->rowRect(day).center());
    QString logged;
    expectSoon(
        [&] {
            for (const auto& item : list->items()) {
                // The kind is tested first, so the sample is read only for entry rows. The weight
                // is compared with a tolerance, being a double, and the id must be present because
                // the removal is followed through it.
                if (item.kind == WeightHistoryListModel::Kind::entry &&
                    item.day.toString(Qt::ISODate) == today &&
                    std::abs(item.sample->weightKg - 82.4) < 1e-9 && item.sample->id) {
                    logged = *item.sample->id;
                    return true;
                }
            }
            return false;
        },
        "today's weigh-in in the history");
    ASSERT_FALSE(logged.isEmpty());
    history->centreOnRow(list->rowOf(logged));
    // Lets the scrolling settle. The row's place is measured only afterwards, or the press could
    // land on another row.
    QTest::qWait(50);
    const QPoint at = history->rowRect(list->rowOf(logged)).center();
    // The button is held down while the wait runs the event loop, which gives the long press time
    // to be recognised. Releasing earlier would make it a plain click.
    QTest::mousePress(history->rows(), Qt::LeftButton, {}, at);
    expectSoon([&] { return list->selectionMode(); }, "selection mode after a long press");
    QTest::mouseRelease(history->rows(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(history->selectionBar()->isVisible());
    click(history->removeButton());
    EXPECT_EQ(list->rowOf(logged), -1); // gone at once
    expectSoon([&] { return !list->busy(); }, "the removal and its reloads");
    EXPECT_EQ(list->rowOf(logged), -1); // and still gone after the reload
    EXPECT_FALSE(list->errorText().has_value());
    // The model's entries for the day are checked as well as its rows, so the weigh-in is not
    // merely hidden.
    for (const auto& sample : list->entries(QDate::fromString(today, Qt::ISODate)))
        EXPECT_NE(sample.id, logged);

    click(qobject_cast<QAbstractButton*>(trend->closeButton()));
    expectSoon([&] { return visibleAnywhere<WeightTrendView>() == nullptr; }, "the trend to close");
}

TEST_F(WeightGuiEndToEndTest, TheAccountSheetsTrendRowPushesTheTrendAndNoHealthSection) {
    openApp();
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("row@example.com")));
    ASSERT_FALSE(HasFailure());

    ASSERT_NO_FATAL_FAILURE(openAccountSheet());

    AccountSheet* sheet = nullptr;
    expectSoon([&] { return (sheet = visibleAnywhere<AccountSheet>()) != nullptr; },
               "the account sheet");
    ASSERT_NE(sheet, nullptr);
    // Health does not exist here, so the sheet has no place for its sync.
    EXPECT_EQ(sheet->findChild<AppleHealthSyncSection*>(), nullptr);
    WeightTrendRow* row = nullptr;
    expectSoon(
        [&] {
            // The row can be there before it is enabled, and a click on a disabled button does
            // nothing.
            row = visibleChild<WeightTrendRow>(sheet);
            return row && row->isEnabled();
        },
        "the trend row with the day's weigh-ins");
    ASSERT_NE(row, nullptr);
    click(row);
    WeightTrendView* trend = nullptr;
    // The cast gives nullptr both when nothing is pushed and when some other screen is, so the
    // wait ends only on the trend.
    expectSoon([&] { return (trend = qobject_cast<WeightTrendView*>(sheet->pushedScreen())); },
               "the pushed trend");
    ASSERT_NE(trend, nullptr);
    EXPECT_EQ(trend->closeButton(), nullptr); // the sheet's back leads out
    EXPECT_EQ(trend->model()->range(), WeightRange::month);
    sheet->popScreen();
    // Checked without a wait: the screen must be off the stack as soon as `popScreen` returns.
    EXPECT_EQ(sheet->pushedScreen(), nullptr);
}
