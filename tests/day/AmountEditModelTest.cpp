/*
 * Exercises the model behind the amount editor without a user interface. An Editor stands in for
 * the sheet's owner: it records what the model calls and lets a test choose how a save or removal
 * ends. Amounts are changed by steps or text, then save() or remove() is awaited and the error
 * text, busy state and number of dismissals are read. Time is a manual clock, so the delayed
 * closing is tested to the millisecond without real waiting.
 */
#include "day/AmountEditModel.h"

#include "day/DelayScheduler.h"
#include "net/APIError.h"
#include "platform/Haptics.h"
#include "support/Await.h"

#include <gtest/gtest.h>

// The amount editor's rules: steps and clamps, what the field keeps of an
// edit, when Save is possible, and what each save or removal outcome shows.

namespace {

// The callbacks capture this, so an Editor has to stay where it was built; a copied or moved one
// would leave the model calling into the old object.
struct Editor {
    ManualClock clock;
    ManualScheduler scheduler{clock};
    QList<qint64> saved;
    int dismissed = 0;
    int wrongFood = 0;
    int removals = 0;
    // The number returned tells the model how the save went: 1 closes the sheet, 0 means that the
    // entry is gone. A test may also let it throw.
    std::function<qint64()> saveResult = [] { return qint64(1); };
    std::function<void()> removeResult = [] {};
    // Declared last and so destroyed first, while the scheduler it points to is still alive.
    std::unique_ptr<AmountEditModel> model;

    explicit Editor(qint64 amount = 150, bool removable = true) {
        AmountEditModel::Actions actions;
        // The amount is recorded before the result is asked for, so a save that throws still shows
        // up in saved. The result is looked up on each call, which lets a test swap it after the
        // model is built.
        actions.onSave = [this](qint64 grams) -> QCoro::Task<qint64> {
            saved.append(grams);
            co_return saveResult();
        };
        actions.onWrongFood = [this] { ++wrongFood; };
        // Left unset, the action makes canRemove() false, and calling remove() does not dismiss.
        if (removable) {
            actions.onRemove = [this]() -> QCoro::Task<> {
                ++removals;
                removeResult();
                co_return;
            };
        }
        actions.dismiss = [this] { ++dismissed; };
        model = std::make_unique<AmountEditModel>(
            AmountEditContext{QStringLiteral("e1"), QStringLiteral("Oats"), amount,
                              QStringLiteral("breakfast"), false},
            std::move(actions), &scheduler);
    }
};

} // namespace

TEST(AmountEditModelTest, StepsFollowTheAmountAndStayWithinOneTo2000) {
    struct Case {
        qint64 from;
        qint64 plus;
        qint64 minus;
    };
    // The step depends on the amount it starts from: 5 below 100, 10 from 100 to 500, 25 above. So
    // 500 goes to 510 but 501 to 526. Results are then clamped: 1990 + 25 gives 2000, 3 - 5 gives
    // 1, and stepping down from 0 goes up to 1.
    const QList<Case> cases{{99, 104, 94},      {100, 110, 90}, {500, 510, 490}, {501, 526, 476},
                            {1990, 2000, 1965}, {6, 11, 1},     {3, 8, 1},       {1, 6, 1},
                            {2000, 2000, 1975}, {0, 5, 1}};
    for (const Case& c : cases) {
        // Each direction gets its own editor, because a step down after a step up would start from
        // the changed amount.
        Editor up(c.from);
        up.model->increment();
        EXPECT_EQ(up.model->amount(), c.plus) << c.from;
        Editor down(c.from);
        down.model->decrement();
        EXPECT_EQ(down.model->amount(), c.minus) << c.from;
    }
    Editor edge(1);
    EXPECT_FALSE(edge.model->canDecrement());
    Editor top(2000);
    EXPECT_FALSE(top.model->canIncrement());
}

TEST(AmountEditModelTest, TheFieldKeepsOnlyItsNumeralsCappedAt2000) {
    // Non-digits are dropped before the number is read, so "1,500" is 1500. A number above the
    // limit becomes 2000, but one too long for 64 bits gives 0 and not the cap.
    const QList<std::pair<QString, qint64>> cases{
        {"12a3", 123},
        {"2500", 2000},
        {"007", 7},
        {"1,500", 1500},
        {"0", 0},
        {"000", 0},
        {"abc", 0},
        {"", 0},
        {"99999999999999999999999", 0},
        {QStringLiteral("\u0663"), 0}, // an Arabic-Indic three: numeric, not an ASCII digit
    };
    for (const auto& [text, amount] : cases)
        EXPECT_EQ(AmountEditModel::amountFromText(text), amount) << text.toStdString();

    Editor editor(150);
    EXPECT_EQ(editor.model->amountText(), QStringLiteral("150"));
    EXPECT_FALSE(editor.model->canSave()); // unchanged
    editor.model->setAmountText(QStringLiteral("2500"));
    EXPECT_EQ(editor.model->amountText(), QStringLiteral("2000"));
    EXPECT_TRUE(editor.model->canSave());
    editor.model->setAmountText(QStringLiteral("150"));
    EXPECT_FALSE(editor.model->canSave()); // back to where it started
    // Text without digits makes the amount 0, which the field shows as empty. Neither saving nor
    // stepping down is possible from there, but stepping up leads to 5.
    editor.model->setAmountText(QStringLiteral("abc"));
    EXPECT_EQ(editor.model->amountText(), QString());
    EXPECT_FALSE(editor.model->canSave());
    EXPECT_FALSE(editor.model->canDecrement());
    EXPECT_EQ(editor.model->accessibilityValue(), QStringLiteral("0 grams"));
    editor.model->increment();
    EXPECT_EQ(editor.model->amount(), 5);
}

TEST(AmountEditModelTest, EachSaveOutcomeShowsItsMessageOrCloses) {
    struct Case {
        const char* what;
        std::function<qint64()> result;
        std::optional<QString> error;
        bool gone;
        int dismissedAtOnce;
    };
    // A refusal by the server and a failed connection both arrive as exceptions but have different
    // messages, while an entry that is gone is a normal return of 0.
    const QList<Case> cases{
        {"saved", [] { return qint64(1); }, std::nullopt, false, 1},
        {"gone", [] { return qint64(0); }, QStringLiteral("That entry is no longer on this day."),
         true, 0},
        {"refused", []() -> qint64 { throw APIError::server(400, QStringLiteral("bad amount")); },
         QStringLiteral("Enter an amount between 1 and 2000 g."), false, 0},
        {"transport", []() -> qint64 { throw APIError::transport(QStringLiteral("offline")); },
         QStringLiteral("Could not save. Check your connection and try again."), false, 0},
    };
    for (const Case& c : cases) {
        // The recorded haptics are shared by all cases, so a tap left from an earlier one would
        // spoil the check below.
        Haptics::clearRecorded();
        Editor editor(150);
        editor.saveResult = c.result;
        // 150 lies in the range with steps of 10, so the amount sent is 160. The change is also
        // what makes saving possible.
        editor.model->increment();
        await(editor.model->save());
        EXPECT_EQ(editor.saved, QList<qint64>{160}) << c.what;
        EXPECT_EQ(editor.model->errorText(), c.error) << c.what;
        EXPECT_EQ(editor.model->goneNotice(), c.gone) << c.what;
        EXPECT_EQ(editor.dismissed, c.dismissedAtOnce) << c.what;
        EXPECT_EQ(Haptics::recorded().contains(QStringLiteral("impact.light")),
                  c.dismissedAtOnce == 1)
            << c.what;
        if (c.gone) {
            // The spinner stays for 1.5 s, then the sheet closes.
            EXPECT_TRUE(editor.model->busy());
            // One millisecond short of the delay nothing may have closed yet; the next one brings
            // the total to 1500 and closes the sheet.
            editor.scheduler.advance(1499);
            EXPECT_EQ(editor.dismissed, 0);
            editor.scheduler.advance(1);
            EXPECT_EQ(editor.dismissed, 1);
            EXPECT_FALSE(editor.model->busy());
        } else if (c.error) {
            // The amount and the sheet stay; Save works again.
            EXPECT_FALSE(editor.model->busy()) << c.what;
            EXPECT_EQ(editor.model->amount(), 160) << c.what;
            EXPECT_TRUE(editor.model->canSave()) << c.what;
        }
    }
}

TEST(AmountEditModelTest, RemovalRunsOnlyAfterConfirmationAndReportsItsFailure) {
    Editor editor(150);
    editor.model->askRemove();
    EXPECT_TRUE(editor.model->showRemoveConfirm());
    editor.model->cancelRemove();
    EXPECT_FALSE(editor.model->showRemoveConfirm());
    EXPECT_EQ(editor.removals, 0);

    // A 400 is reported as a problem with this entry, a 500 with the same message as a lost
    // connection. Neither closes the sheet.
    editor.removeResult = [] { throw APIError::server(400, std::nullopt); };
    // The earlier prompt was cancelled, yet remove() runs the action, so asking first is up to the
    // caller.
    await(editor.model->remove());
    EXPECT_EQ(editor.model->errorText(), QStringLiteral("Could not remove this entry."));
    EXPECT_EQ(editor.dismissed, 0);
    editor.removeResult = [] { throw APIError::server(500, std::nullopt); };
    await(editor.model->remove());
    EXPECT_EQ(editor.model->errorText(),
              QStringLiteral("Could not save. Check your connection and try again."));

    Haptics::clearRecorded();
    // A success after two failures also has to clear the message that the last one left behind.
    editor.removeResult = [] {};
    await(editor.model->remove());
    EXPECT_EQ(editor.dismissed, 1);
    EXPECT_FALSE(editor.model->errorText().has_value());
    EXPECT_TRUE(Haptics::recorded().contains(QStringLiteral("impact.medium")));
    // Two failures and one success: the count goes up before the result can throw.
    EXPECT_EQ(editor.removals, 3);

    editor.model->wrongFood();
    EXPECT_EQ(editor.wrongFood, 1);
    // Built without a remove action. Calling remove() anyway has to end quietly, with the sheet
    // still open.
    Editor plain(150, false);
    EXPECT_FALSE(plain.model->canRemove());
    await(plain.model->remove());
    EXPECT_EQ(plain.dismissed, 0);
}
