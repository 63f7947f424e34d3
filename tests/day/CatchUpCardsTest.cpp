/*
 * Exercises the catch-up flow from model level up to clicks on real widgets. A test sets canned
 * answers on a DayScreenWorld, builds a model or widget that talks to it, triggers an action,
 * waits for the in-flight state to end, then reads back the recorded requests and the callbacks
 * collected in Answers. Answers must outlive the cards, because its callbacks capture its address.
 * Haptics recordings are static, so tests that check them clear them first. Later tests put the
 * cards inside the sheet, and the sheet inside the day screen, to check that answers move the user
 * on and closing reloads the day.
 */
#include "DayScreenWorld.h"
#include "app/state/AppDayScreenHost.h"
#include "app/state/AppStore.h"
#include "day/CatchUpMealCardModel.h"
#include "day/CatchUpTrainingCardModel.h"
#include "day/views/CatchUpBannerView.h"
#include "day/views/CatchUpCardButton.h"
#include "day/views/CatchUpCheckupCard.h"
#include "day/views/CatchUpMealCard.h"
#include "day/views/CatchUpSheet.h"
#include "day/views/CatchUpTrainingCard.h"
#include "day/views/CheckupFormSheet.h"
#include "day/views/DayBodyView.h"
#include "day/views/DayScreensSetup.h"
#include "day/views/MealDeviationSheet.h"
#include "day/views/SlotUndoToast.h"
#include "health/TrainingTypeListModel.h"
#include "health/views/TrainingRow.h"
#include "health/views/TrainingTypeListSheet.h"
#include "platform/Haptics.h"
#include "support/Await.h"
#include "support/LayoutCheck.h"
#include "support/Snapshot.h"
#include "ui/ActivitySpinner.h"
#include "ui/Appearance.h"
#include "ui/ModalScaffold.h"
#include "ui/SheetOverlay.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <thread>

// The catch-up cards (meal, training, checkup) on the real client over the
// fake backend, the banner, and the sheet as a widget, with pictures of each
// in light and dark.

namespace {

// Goes through the same JsonReader parsing as a server answer, so the tests depend on the wire
// format and not on how the struct is laid out.
DaySlotInstance slotOf(const QJsonObject& json) {
    return DaySlotInstance::fromJson(JsonReader(json));
}

DayPlanEntry entryOf(const QJsonObject& json) {
    return DayPlanEntry::fromJson(JsonReader(json));
}

// Stands in for whoever owns a card and records what the card reports. The callbacks capture this,
// so an instance must stay in place and be declared before the card that uses it; a card may even
// report after it has been destroyed.
struct Answers {
    QStringList texts;
    // One undo per toast text, at the same index. A test runs undos[0]() itself to play the part
    // of the user pressing undo.
    QList<CatchUpCards::Undo> undos;
    // Counts the answers that end a slot without a toast, such as a skip or a saved deviation.
    // Confirming or logging goes to texts and undos instead.
    int settled = 0;
    QStringList added;

    // The slot is fixed to id "l", name "Lunch" and 12:30, which is why later checks look for
    // "Lunch logged" and for slotId "l". Only the entries vary between tests.
    CatchUpMealCardModel::Inputs meal(const QList<DayPlanEntry>& entries,
                                      const QString& date = "2025-03-05") {
        return {slotOf(DayJson::meal("l", "Lunch", "upcoming", QStringLiteral("12:30"))),
                entries,
                date,
                [this](const QString& text, CatchUpCards::Undo undo) {
                    texts.append(text);
                    undos.append(std::move(undo));
                },
                [this] { ++settled; },
                [this](const QString& text) { added.append(text); }};
    }
    // Uses slot id "t" so that a skip sent by the training card can be told from one sent by the
    // meal card. There is no add callback here, unlike in the meal inputs.
    CatchUpTrainingCardModel::Inputs training(std::optional<DayTrainingSuggestion> suggestion) {
        return {slotOf(DayJson::slot("t", "training", "Evening run")), std::move(suggestion),
                "2025-03-05",
                [this](const QString& text, CatchUpCards::Undo undo) {
                    texts.append(text);
                    undos.append(std::move(undo));
                },
                [this] { ++settled; }};
    }
};

// Sets just the id and the name. The two can disagree with the catalogue on purpose: id "r" is
// called "Running" here and "Run" there, which shows which source a token came from.
DayTrainingSuggestion suggestion(const QString& id, const QString& name) {
    DayTrainingSuggestion value;
    value.typeId = id;
    value.type = name;
    return value;
}

// The sheetValueKind key is left out altogether unless minutes are wanted, so a plain type also
// covers the case of a missing key.
QJsonObject type(const QString& id, const QString& name, bool minutes = false) {
    QJsonObject json{{"id", id}, {"name", name}};
    if (minutes)
        json.insert("sheetValueKind", "minutes");
    return json;
}

// Keeps the order in which the ids were sent, so comparisons with it check order as well as
// content. A body without "ids" gives an empty list.
QStringList idsOf(const FakeBackend::Request& request) {
    QStringList ids;
    for (const QJsonValue& id : DayScreenWorld::bodyOf(request)["ids"].toArray())
        ids.append(id.toString());
    return ids;
}

} // namespace

// The header joins its parts with a middle dot and upper-cases the name. A slot without a time
// drops the last part together with its separator.
TEST(CatchUpCardsTest, TheHeaderAndTheMealRows) {
    EXPECT_EQ(CatchUpCards::header(slotOf(DayJson::meal("l", "Lunch", "upcoming", "12:30"))),
              "CATCH UP \u00b7 LUNCH \u00b7 12:30");
    EXPECT_EQ(CatchUpCards::header(slotOf(DayJson::meal("l", "Late lunch"))),
              "CATCH UP \u00b7 LATE LUNCH");
    const QList<CatchUpMealCardModel::Row> rows = CatchUpMealCardModel::rows(
        {entryOf(DayJson::entry("a", "lunch", 150, false, "Rice", 101)),
         entryOf(DayJson::entry("b", "lunch", std::nullopt, false, "Salad", 40)),
         entryOf(DayJson::entry("c", "lunch", 1e300, false, "Lead", 1e300))});
    // 150 at 101 per hundred is 151.5, which is rounded to 152.
    EXPECT_EQ(rows[0].kcal, 152);
    // An entry without an amount has nothing to multiply, so it has no figure at all and not a
    // zero.
    EXPECT_EQ(rows[1].kcal, std::nullopt);
    EXPECT_EQ(rows[2].kcal, std::nullopt); // too large to show: no figure
}

// Confirming picks the entries that have an amount and are not yet verified. If there are none of
// those, it falls back to all entries with an amount. Entries without an amount are never sent in
// these cases.
TEST(CatchUpCardsTest, YesItWasSendsTheSizedUnverifiedEntriesOnce) {
    struct Case {
        const char* what;
        QJsonArray entries;
        // No value means that no request may go out, which is different from a request with an
        // empty list.
        std::optional<QStringList> sent;
        QStringList undone; // what the toast's undo marks unverified again
    };
    const Case cases[] = {
        {"unverified sized ones only",
         {DayJson::entry("a", "lunch", 100, false, "Rice", 130),
          DayJson::entry("b", "lunch", 50, true, "Egg", 150),
          DayJson::entry("c", "lunch", std::nullopt, false, "Salad", 40)},
         QStringList{"a"},
         QStringList{"a"}},
        {"all verified: all sized ones again, and the undo leaves them eaten",
         {DayJson::entry("a", "lunch", 100, true, "Rice", 130),
          DayJson::entry("b", "lunch", 50, true, "Egg", 150),
          DayJson::entry("c", "lunch", std::nullopt, false, "Salad", 40)},
         QStringList{"a", "b"},
         QStringList{}},
        {"nothing sized: no request",
         {DayJson::entry("c", "lunch", std::nullopt, false, "S", 4)},
         std::nullopt,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new world for each case starts the request log at zero, so the counts below belong to
        // this case alone.
        DayScreenWorld world;
        // The count in the answer stays 1 even for the case that sends two ids; the toast is
        // expected all the same, so it does not hang on that number.
        world.answer("/api/tools/verify-meal-entries", 200, {{"verifiedCount", 1}});
        world.answer("/api/tools/update-meal-entries", 200, {{"ok", true}});
        QList<DayPlanEntry> entries;
        for (const QJsonValue& entry : c.entries)
            entries.append(entryOf(entry.toObject()));
        Answers answers;
        CatchUpMealCardModel card(&world.api, answers.meal(entries));
        card.confirmAsPlanned();
        // The second call comes while the first is still in flight and must be ignored, or the
        // same entries would be sent twice.
        card.confirmAsPlanned(); // a double tap
        ASSERT_TRUE(waitUntil([&] { return !card.inFlight(); }));
        // Leaves time for a wrongly sent second request to arrive before the requests are counted.
        DayScreenWorld::settle();
        const auto sent = world.requestsTo("/api/tools/verify-meal-entries");
        // With nothing to send the card stays silent: no toast, but no error either.
        if (!c.sent) {
            EXPECT_TRUE(sent.empty());
            EXPECT_TRUE(answers.texts.isEmpty());
            EXPECT_FALSE(card.errorText());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(idsOf(sent[0]), *c.sent);
        // The body must not carry a chatRef when the confirm comes from a card.
        EXPECT_FALSE(DayScreenWorld::bodyOf(sent[0]).contains("chatRef"));
        ASSERT_EQ(answers.texts, QStringList({"Lunch logged"}));
        // The undo is asynchronous and has to finish before its requests are read.
        await(answers.undos[0]());
        const auto undo = world.requestsTo("/api/tools/update-meal-entries");
        QStringList undone;
        // Gathers the ids over all undo requests. The separate size check then makes sure that
        // they were sent as one batch and not one request per entry.
        for (const auto& request : undo) {
            for (const QJsonValue& edit : DayScreenWorld::bodyOf(request)["edits"].toArray())
                undone.append(edit["id"].toString());
        }
        EXPECT_EQ(undone, c.undone);
        // Zero is allowed as well as one, because in the all-verified case there is nothing to
        // mark unverified again.
        EXPECT_LE(undo.size(), 1u);
    }
}

// A failure can come as an HTTP error or as a 200 whose body holds an error. Both must end in the
// same message, and the server's own text ("x" or "down") is not shown.
TEST(CatchUpCardsTest, ARefusedOrFailedConfirmShowsTheFailureAndCallsNobody) {
    for (const auto& [status, body] : {std::pair{200, QJsonObject{{"error", "x"}}},
                                       std::pair{500, QJsonObject{{"error", "down"}}}}) {
        SCOPED_TRACE(status);
        DayScreenWorld world;
        world.answer("/api/tools/verify-meal-entries", status, body);
        Answers answers;
        CatchUpMealCardModel card(
            &world.api,
            answers.meal({entryOf(DayJson::entry("a", "lunch", 100, false, "Rice", 130))}));
        // The recording is shared by the whole process, so a tap left over from an earlier test
        // would spoil the check below.
        Haptics::clearRecorded();
        card.confirmAsPlanned();
        ASSERT_TRUE(waitUntil([&] { return !card.inFlight(); }));
        EXPECT_EQ(card.errorText(), "Could not save. Check your connection and try again.");
        EXPECT_TRUE(answers.texts.isEmpty());
        // The medium tap belongs to success, so it must not be felt when nothing was saved.
        EXPECT_FALSE(Haptics::recorded().contains("impact.medium"));
    }
}

// The two catch-up callers of skip-slot: only no error or "not_found" settles.
TEST(CatchUpCardsTest, SkipSettlesOnNoErrorOrNotFoundOnly) {
    struct Case {
        const char* what;
        int status;
        const char* body;
        // Also decides the other expectations: a case that settles gives one callback, a light tap
        // and no error, and a case that does not settle gives the reverse.
        bool settles;
    };
    // An empty error string counts as no error. "not_found" settles too, since a slot that is no
    // longer there has nothing left to skip, while any other error leaves the card open.
    const Case cases[] = {
        {"skipped", 200, R"({"skipped":true,"slotId":"l"})", true},
        {"empty error", 200, R"({"error":"","skipped":true})", true},
        {"not_found", 200, R"({"error":"not_found"})", true},
        {"another error", 200, R"({"error":"x"})", false},
        {"failed call", 500, R"({"error":"down"})", false},
    };
    for (const Case& c : cases) {
        // Both cards run through the same table, so a change to the rule in one of them alone
        // makes this test fail.
        for (bool meal : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (meal ? " (meal)" : " (training)"));
            DayScreenWorld world;
            world.backend.on("POST", "/api/tools/skip-slot",
                             FakeBackend::Response::json(c.status, c.body));
            world.backend.on("POST", "/api/tools/list-training-types",
                             FakeBackend::Response::json(200, R"({"types":[]})"));
            Answers answers;
            Haptics::clearRecorded();
            std::optional<QString> error;
            if (meal) {
                CatchUpMealCardModel card(&world.api, answers.meal({}));
                card.skipMeal();
                // The flag is set before skipMeal returns. Otherwise the wait below could pass at
                // once, before the request had even started.
                EXPECT_TRUE(card.inFlight());
                ASSERT_TRUE(waitUntil([&] { return !card.inFlight(); }));
                error = card.errorText();
            } else {
                CatchUpTrainingCardModel card(&world.api, &world.clock,
                                              answers.training(std::nullopt));
                card.skipTraining();
                ASSERT_TRUE(waitUntil([&] { return !card.inFlight(); }));
                error = card.errorText();
            }
            EXPECT_EQ(answers.settled, c.settles ? 1 : 0);
            EXPECT_EQ(error.has_value(), !c.settles);
            EXPECT_EQ(Haptics::recorded().contains("impact.light"), c.settles);
            const auto sent = world.requestsTo("/api/tools/skip-slot");
            ASSERT_EQ(sent.size(), 1u);
            // Compares the whole body, so an extra field fails as well as a wrong one.
            EXPECT_EQ(DayScreenWorld::bodyOf(sent[0]),
                      QJsonObject({{"slotId", meal ? "l" : "t"}, {"date", "2025-03-05"}}));
        }
    }
}

// The user may leave the card before the server answers. The pending request therefore must not
// depend on the card being alive, and its callbacks must still reach the owner.
TEST(CatchUpCardsTest, ACardGoneWhileItsRequestRunsStillReportsTheAnswer) {
    DayScreenWorld world;
    world.backend.on("POST", "/api/tools/verify-meal-entries", [](const FakeBackend::Request&) {
        // Holds the answer back long enough for the card to be destroyed first. With an immediate
        // answer the test could pass without covering the case.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        return FakeBackend::Response::json(200, R"({"verifiedCount":1})");
    });
    Answers answers;
    auto card = std::make_unique<CatchUpMealCardModel>(
        &world.api, answers.meal({entryOf(DayJson::entry("a", "lunch", 100, false, "R", 130))}));
    card->confirmAsPlanned();
    // Destroys the card while its request is still waiting; from here on only the callbacks in
    // Answers can show the outcome.
    card.reset();
    ASSERT_TRUE(waitUntil([&] { return !answers.texts.isEmpty(); }, 3000));
    EXPECT_EQ(answers.texts, QStringList({"Lunch logged"}));
}

TEST(CatchUpCardsTest, TheMealCardsOtherAnswersAndTheDeviationSheet) {
    DayScreenWorld world;
    world.answer("/api/tools/skip-slot", 200, {{"skipped", true}});
    Answers answers;
    {
        // With no entries there is nothing to confirm or change, so adding is the one choice of
        // the three that stays visible.
        CatchUpMealCard card(std::make_unique<CatchUpMealCardModel>(&world.api, answers.meal({})),
                             {});
        EXPECT_TRUE(card.confirmButton()->isHidden());
        EXPECT_TRUE(card.changedButton()->isHidden());
        EXPECT_FALSE(card.addButton()->isHidden());
        QTest::mouseClick(card.addButton(), Qt::LeftButton);
        EXPECT_EQ(answers.added, QStringList({"Lunch"})); // not upper-cased
        // Adding is passed on to the owner; the card itself sends nothing.
        EXPECT_EQ(world.backend.requestCount(), 0u);
    }
    // The sheet's signals: saving settles; skipping the whole meal skips.
    std::optional<MealDeviationRequest> asked;
    // QPointers turn null when their object is deleted. That makes it possible to wait for the
    // dialog to be gone without touching a dangling pointer.
    QPointer<QDialog> shown;
    QPointer<MealDeviationSheet> sheet;
    // Builds the model over the same fake backend, so whatever the sheet sends would land in the
    // same request log.
    const MealDeviationModelFactory models = [&world](MealDeviationModel::Inputs inputs) {
        return std::make_unique<MealDeviationModel>(std::move(inputs), &world.api);
    };
    CatchUpMealCard card(
        std::make_unique<CatchUpMealCardModel>(
            &world.api,
            answers.meal({entryOf(DayJson::entry("a", "lunch", 150, true, "Rice", 101))})),
        [&](const MealDeviationRequest& request, QWidget* parent) {
            // Keeps the request for the checks below. The sheet is a child of the dialog, so
            // deleting the dialog removes both.
            asked = request;
            shown = new QDialog(parent);
            sheet = new MealDeviationSheet(
                {request.slot, request.entries, request.date, request.showsSkipWholeMeal}, models,
                [] {}, shown);
            return MealDeviationSheet::Shown{shown.data(), sheet.data()};
        });
    QTest::mouseClick(card.changedButton(), Qt::LeftButton);
    ASSERT_TRUE(asked);
    ASSERT_TRUE(sheet);
    // The flag is up while the sheet is open and must come down on each way out, whether by saving
    // or by skipping.
    EXPECT_TRUE(card.model().showDeviation());
    EXPECT_EQ(asked->entries.size(), 1);
    EXPECT_TRUE(asked->showsSkipWholeMeal);
    emit sheet->ateSomethingElseRequested("Lunch");
    EXPECT_EQ(answers.added.last(), "Lunch");
    // The signal is emitted directly, without a real save, because only the card's reaction
    // matters here: it lowers the flag, settles once and gets rid of the dialog.
    emit sheet->saved();
    EXPECT_FALSE(card.model().showDeviation());
    EXPECT_EQ(answers.settled, 1);
    EXPECT_TRUE(waitUntil([&] { return !shown; }));

    // Opens a second sheet through the same factory, which overwrites shown and sheet with the new
    // objects.
    QTest::mouseClick(card.changedButton(), Qt::LeftButton);
    ASSERT_TRUE(sheet);
    emit sheet->skipWholeMealRequested();
    // The sheet's flag drops at once, while the skip is still running. The card then shows the
    // progress itself, with the skip button disabled.
    EXPECT_FALSE(card.model().showDeviation());
    EXPECT_TRUE(card.model().inFlight());
    EXPECT_FALSE(card.skipButton()->isEnabled());
    EXPECT_TRUE(card.confirmButton()->busy()); // the visible primary button spins
    ASSERT_TRUE(waitUntil([&] { return !card.model().inFlight(); }));
    EXPECT_EQ(answers.settled, 2);
    // Settled has reached two but there is one skip request, so the earlier save did not send a
    // skip of its own.
    EXPECT_EQ(world.requestsTo("/api/tools/skip-slot").size(), 1u);
}

// Without a deviation sheet handed in, "Changed" still opens a sheet of the
// window (a panel over its scrim, never a window of its own) that fits at
// 800x600 in either scheme; "Close" closes it and settles the card's flag.
TEST(CatchUpCardsTest, TheStandInDeviationSheetIsAPanelOfItsWindow) {
    DayScreenWorld world;
    Answers answers;
    QWidget window;
    window.resize(800, 600);
    // The overlay has to be installed on the window before the click, since the panel is looked
    // for among its sheets.
    SheetOverlay* overlay = SheetOverlay::install(&window);
    // Owned by the window through its parent, so it is not deleted here. Answers is declared
    // earlier and therefore outlives it.
    auto* card = new CatchUpMealCard(
        std::make_unique<CatchUpMealCardModel>(
            &world.api,
            answers.meal({entryOf(DayJson::entry("a", "lunch", 150, true, "Rice", 101))})),
        {}, &window);
    card->setGeometry(0, 0, 400, 420);
    window.show();
    QTest::mouseClick(card->changedButton(), Qt::LeftButton);
    ASSERT_EQ(overlay->sheets().size(), 1);
    SheetPanel* panel = overlay->top();
    EXPECT_EQ(card->deviationSheet(), panel);
    EXPECT_FALSE(panel->isWindow());
    EXPECT_TRUE(overlay->rect().contains(panel->geometry()));
    const QStringList faults = LayoutCheck::faultsInEitherScheme(panel);
    EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(QStringLiteral("\n  ")));
    // As tall as its choices: no empty lower half.
    EXPECT_EQ(panel->scrollArea()->verticalScrollBar()->maximum(), 0);
    // A maximum of zero on the scroll bar shows that nothing is cut off, and this bound shows that
    // there is no spare space. The extra pixel allows for rounding.
    EXPECT_LE(panel->height(), panel->view()->sizeHint().height() + 1);
    // Its choices hand the meal's name to the card's "add something", and
    // "Skipped the whole meal" skips it.
    QAbstractButton* close = nullptr;
    // The two adding choices are clicked as they are found, in whatever order they come. Close is
    // only remembered and pressed afterwards, so that the panel is still open for the other
    // buttons.
    for (QAbstractButton* button : panel->findChildren<QAbstractButton*>()) {
        if (button->text() == QStringLiteral("Close"))
            close = button;
        else if (button->text() == QStringLiteral("Add something to this meal") ||
                 button->text() == QStringLiteral("Ate something else instead"))
            button->click();
    }
    EXPECT_EQ(answers.added, QStringList({"Lunch", "Lunch"}));
    ASSERT_NE(close, nullptr);
    close->click();
    // The panel may leave the overlay a little after the click, hence the wait.
    EXPECT_TRUE(waitUntil([&] { return overlay->sheets().isEmpty(); }));
    EXPECT_FALSE(card->model().showDeviation());

    // An empty object has no error key, so it counts as a successful skip.
    world.answer("/api/tools/skip-slot", 200, {});
    QTest::mouseClick(card->changedButton(), Qt::LeftButton);
    ASSERT_EQ(overlay->sheets().size(), 1);
    QAbstractButton* skip = nullptr;
    for (QAbstractButton* button : overlay->top()->findChildren<QAbstractButton*>())
        if (button->text() == QStringLiteral("Skipped the whole meal"))
            skip = button;
    ASSERT_NE(skip, nullptr);
    skip->click();
    EXPECT_FALSE(card->model().showDeviation());
    EXPECT_TRUE(waitUntil([&] { return !card->model().inFlight(); }));
    EXPECT_EQ(world.requestsTo("/api/tools/skip-slot").size(), 1u);
}

// The text is taken strictly: an optional plus sign and ASCII digits, with no trimming. Anything
// else gives no value, which is not the same as the valid value 0.
TEST(CatchUpCardsTest, MinutesAreWholeNumbersAsTyped) {
    struct Case {
        const char* text;
        std::optional<qint64> minutes;
    };
    // The twenty-digit case is larger than the 19-digit maximum of qint64, so it must be refused
    // and neither wrapped nor clamped.
    const Case cases[] = {
        {"45", 45},
        {"+45", 45},
        {"0", 0},
        {"-5", {}},
        {" 45", {}},
        {"4 5", {}},
        {"45 ", {}},
        {"+", {}},
        {"1.5", {}},
        {"", {}},
        {"99999999999999999999", {}},
        {"\u0664\u0665", {}}, // digits of another script
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The table holds UTF-8 bytes, which matters for the last case; read as Latin-1 it would
        // be a different string.
        EXPECT_EQ(CatchUpTrainingCardModel::parseMinutes(QString::fromUtf8(c.text)), c.minutes);
    }
    const TrainingTypeItem run = TrainingTypeItem::fromJson(JsonReader(type("r", "Run", true)));
    const TrainingTypeItem yoga = TrainingTypeItem::fromJson(JsonReader(type("y", "Yoga")));
    // Yoga is given a text on purpose. It does not take minutes, so its "20" must be left out of
    // the session, while Run turns "30" into 30.
    const QHash<QString, QString> texts{{"r", "30"}, {"y", "20"}};
    EXPECT_EQ(CatchUpTrainingCardModel::sessionInput(run, texts).durationMins, 30);
    EXPECT_EQ(CatchUpTrainingCardModel::sessionInput(yoga, texts).durationMins, std::nullopt);
    // A type that takes minutes but has no text is still a valid session, just without a duration.
    EXPECT_EQ(CatchUpTrainingCardModel::sessionInput(run, {}).durationMins, std::nullopt);
    EXPECT_EQ(CatchUpTrainingCardModel::sessionInput(run, texts).toJson(),
              QJsonObject({{"type", "Run"}, {"durationMins", 30}}));
}

// The suggestion is selected before the catalogue arrives. Afterwards the catalogue's version
// replaces it ("Running" becomes "Run" and takes minutes), or it is dropped if its id is missing
// there. If the catalogue fails to load, the suggestion stays usable under its own name.
TEST(CatchUpCardsTest, TheSuggestedTypeAndTheCatalogue) {
    struct Case {
        const char* what;
        int status;
        QJsonObject catalogue;
        QStringList tokens;
        bool minutes;
    };
    const Case cases[] = {
        {"in the catalogue", 200,
         QJsonObject{{"types", QJsonArray{type("y", "Yoga"), type("r", "Run", true)}}},
         QStringList{"Run"}, true},
        {"not in the catalogue", 200, QJsonObject{{"types", QJsonArray{type("y", "Yoga")}}},
         QStringList{}, false},
        {"catalogue failed", 500, QJsonObject{{"error", "down"}}, QStringList{"Running"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DayScreenWorld world;
        world.answer("/api/tools/list-training-types", c.status, c.catalogue);
        world.answer("/api/tools/log-training", 200, {{"sessions", QJsonArray{}}});
        Answers answers;
        CatchUpTrainingCardModel card(&world.api, &world.clock,
                                      answers.training(suggestion("r", "Running")));
        card.loadTypes();
        EXPECT_EQ(card.selectedIds(), QSet<QString>({"r"})); // chosen in advance
        // The wait ends when the backend has the request, which is earlier than the card having
        // handled the answer. The settling that follows gives it time before the tokens are read.
        ASSERT_TRUE(waitUntil(
            [&] { return world.requestsTo("/api/tools/list-training-types").size() == 1; }));
        DayScreenWorld::settle(100);
        QStringList names;
        bool minutes = false;
        for (const TrainingTypeItem& chosen : card.selectedTypes()) {
            names.append(chosen.name);
            minutes = minutes || CatchUpTrainingCardModel::takesMinutes(chosen);
        }
        EXPECT_EQ(names, c.tokens);
        EXPECT_EQ(minutes, c.minutes);
        // Submitting follows the types that could be resolved, so a suggestion missing from the
        // catalogue leaves nothing to submit.
        EXPECT_EQ(card.canSubmit(), !c.tokens.isEmpty());
        if (c.tokens.isEmpty())
            continue;
        // Set in the failed-catalogue case as well, where the text must not find its way into the
        // request.
        card.setDurationText("r", "25");
        card.submitLog();
        card.submitLog(); // a double tap
        ASSERT_TRUE(waitUntil([&] { return !card.inFlight(); }));
        const auto logs = world.requestsTo("/api/tools/log-training");
        ASSERT_EQ(logs.size(), 1u);
        const QJsonObject session =
            DayScreenWorld::bodyOf(logs[0])["sessions"].toArray()[0].toObject();
        // The session is sent under the name shown on the token: "Run" from the catalogue, or
        // "Running" when only the suggestion is known.
        EXPECT_EQ(session["type"], c.tokens[0]);
        EXPECT_EQ(session.contains("durationMins"), c.minutes); // the provisional type has none
        EXPECT_EQ(DayScreenWorld::bodyOf(logs[0])["localDate"], "2025-03-05");
        // Logged with no session ids: still answered, and the undo sends nothing.
        ASSERT_EQ(answers.texts, QStringList({"Training logged"}));
        await(answers.undos[0]());
        EXPECT_TRUE(world.requestsTo("/api/tools/delete-training").empty());
    }
}

TEST(CatchUpCardsTest, ChoicesKeepTheirMinutesAndTheUndoDeletesTheLoggedSessions) {
    DayScreenWorld world;
    world.answer("/api/tools/list-training-types", 200,
                 {{"types", QJsonArray{type("y", "Yoga"), type("r", "Run", true)}}});
    // The middle session has no id. The undo must pass over it and still delete s1 and s2 in a
    // single request.
    world.answer("/api/tools/log-training", 200,
                 {{"sessions", QJsonArray{QJsonObject{{"id", "s1"}}, QJsonObject{{"type", "x"}},
                                          QJsonObject{{"id", "s2"}}}}});
    world.answer("/api/tools/delete-training", 200, {{"ok", true}});
    Answers answers;
    CatchUpTrainingCardModel card(&world.api, &world.clock, answers.training(std::nullopt));
    card.loadTypes();
    ASSERT_TRUE(waitUntil([&] { return card.allTypes().size() == 2; }));
    EXPECT_FALSE(card.canSubmit());
    // Minutes are kept by type id apart from the selection, so taking Run off and choosing it
    // again brings back "40" without retyping.
    card.toggleSelected("r");
    card.setDurationText("r", "40");
    card.removeSelected("r");
    card.toggleSelected("r");
    EXPECT_EQ(card.durationTexts().value("r"), "40");
    // An added type is selected straight away; Climb is never toggled here and still turns up
    // among the chosen types.
    card.acceptAddedType(TrainingTypeItem::fromJson(JsonReader(type("n", "Climb"))));
    card.toggleSelected("y");
    QStringList order;
    for (const TrainingTypeItem& chosen : card.selectedTypes())
        order.append(chosen.name);
    // The order of choosing was Run, Climb, Yoga. The added type comes last because it was
    // appended after the two loaded ones.
    EXPECT_EQ(order, QStringList({"Yoga", "Run", "Climb"})); // catalogue order
    card.submitLog();
    ASSERT_TRUE(waitUntil([&] { return !card.inFlight(); }));
    ASSERT_EQ(answers.undos.size(), 1);
    await(answers.undos[0]());
    const auto deletes = world.requestsTo("/api/tools/delete-training");
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(idsOf(deletes[0]), QStringList({"s1", "s2"}));
}

// Only exactly one slot takes the singular, so zero reads "0 slots waiting". The accessible name
// repeats the visible text.
TEST(CatchUpCardsTest, TheBannerCountsAndTakesATapAnywhere) {
    EXPECT_EQ(CatchUpBannerView::text(1), "1 slot waiting");
    EXPECT_EQ(CatchUpBannerView::text(2), "2 slots waiting");
    EXPECT_EQ(CatchUpBannerView::text(0), "0 slots waiting");
    int taps = 0;
    CatchUpBannerView banner({1});
    QObject::connect(&banner, &CatchUpBannerView::tapped, [&] { ++taps; });
    banner.resize(400, 44);
    EXPECT_EQ(banner.accessibleName(), "1 slot waiting");
    EXPECT_EQ(banner.accessibleDescription(), "Opens catch up to settle the day");
    QTest::mouseClick(&banner, Qt::LeftButton, {}, QPoint(200, 22)); // the empty middle
    EXPECT_EQ(taps, 1);
    renderBoth("CatchUpBannerView", {400, 44}, [] { return new CatchUpBannerView({3}); });
}

// The slots are shown in the order of catchUpSlots: checkup, breakfast, lunch. Each answer moves
// the sheet on and raises the count in the caption, and the end view appears when all three are
// answered.
TEST(CatchUpCardsTest, TheSheetWalksItsCardsToTheEnd) {
    DayScreenWorld world;
    QJsonObject day = DayJson::day(
        world.today(), {},
        {DayJson::entry("b1", QStringLiteral("breakfast"), 80, false, "Oatmeal", 370),
         DayJson::entry("b2", QStringLiteral("breakfast"), std::nullopt, false, "Berries", 50),
         DayJson::entry("l1", QStringLiteral("lunch"), 200, false, "Rice bowl", 160)});
    day.insert("catchUpSlots",
               QJsonArray{DayJson::slot("c", "checkup", "Evening check-in", "upcoming",
                                        std::nullopt, QStringLiteral("21:30")),
                          DayJson::meal("b", "Breakfast", "upcoming", QStringLiteral("08:00")),
                          DayJson::meal("l", "Lunch", "upcoming", QStringLiteral("12:30"))});
    world.show(day);
    world.answer("/api/tools/skip-slot", 200, {{"skipped", true}});
    world.answer("/api/tools/verify-meal-entries", 200, {{"verifiedCount", 1}});
    int dismissed = 0;
    CatchUpSheet sheet(std::make_unique<CatchUpSheetModel>(
                           CatchUpSheetModel::Services{&world.dayState, &world.api,
                                                       &world.scheduler, &world.clock},
                           world.today(), nullptr, [&] { ++dismissed; }),
                       {});
    sheet.resize(420, 700);
    sheet.show();
    EXPECT_EQ(sheet.captionText(), "0 of 3 answered");
    ASSERT_TRUE(qobject_cast<CatchUpCheckupCard*>(sheet.shownContent()));
    // The batch button depends on the open meals in the whole sheet, not on the card being shown,
    // so two waiting meals keep it visible during the checkup.
    EXPECT_FALSE(sheet.batchButton()->isHidden());

    // The checkup form opens by itself; going back leaves it for good.
    ASSERT_TRUE(waitUntil([&] { return sheet.checkupPage() != nullptr; }, 2000));
    // The form is pushed as a page onto the sheet's own stack and is not a separate window. Index
    // 0 is the page with the cards, to which the stack must return.
    QStackedWidget* stack = sheet.scaffold()->navigationStack();
    EXPECT_EQ(stack->currentWidget(), sheet.checkupPage());
    auto* form = sheet.checkupPage()->findChild<CheckupFormSheet*>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->fields().slotName, "Evening check-in");
    QTest::mouseClick(form->skipButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sheet.model().answered().contains("c"); }));
    EXPECT_TRUE(waitUntil([&] { return sheet.checkupPage() == nullptr; }));
    EXPECT_EQ(stack->currentIndex(), 0);

    auto* meal = qobject_cast<CatchUpMealCard*>(sheet.shownContent());
    ASSERT_NE(meal, nullptr);
    EXPECT_EQ(meal->model().inputs().slot.slotId, "b");
    EXPECT_FALSE(sheet.batchButton()->isHidden()); // two open meals
    // Breakfast has one entry with an amount and one without, so confirming has something to send.
    // The answer brings up the toast and leaves lunch as the only open meal.
    QTest::mouseClick(meal->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sheet.model().answered().contains("b"); }));
    EXPECT_FALSE(sheet.toastView()->isHidden());
    EXPECT_EQ(sheet.captionText(), "2 of 3 answered");
    EXPECT_TRUE(sheet.batchButton()->isHidden()); // one open meal: no batch
    // The next card may follow a moment after the answer is recorded, so the test waits for the
    // lunch card instead of reading it at once.
    EXPECT_TRUE(waitUntil([&] {
        auto* lunch = qobject_cast<CatchUpMealCard*>(sheet.shownContent());
        return lunch && lunch->model().inputs().slot.slotId == "l";
    }));
    // Going back from lunch reaches breakfast, which is already answered and so is shown as a
    // summary and not as a card.
    QTest::mouseClick(sheet.backButton(), Qt::LeftButton);
    EXPECT_EQ(sheet.shownContent()->objectName(), "CatchUpAnsweredView");

    // Answers the last slot directly in the model while the sheet is looking back. The end view
    // must take over even from there.
    sheet.model().markAnswered("l");
    EXPECT_EQ(sheet.shownContent()->objectName(), "CatchUpEndView");
    // Accepts either way of being gone: the button hidden itself, or hidden along with a parent.
    EXPECT_TRUE(sheet.backButton()->isHidden() || !sheet.backButton()->isVisibleTo(&sheet));
    auto* done = sheet.shownContent()->findChild<CatchUpCardButton*>("CatchUpDone");
    ASSERT_NE(done, nullptr);
    QTest::mouseClick(done, Qt::LeftButton);
    // Done does not close anything by itself here; it calls the callback given to the model, once.
    EXPECT_EQ(dismissed, 1);
}

TEST(CatchUpCardsTest, PicturesOfTheSheetAndItsCards) {
    DayScreenWorld world;
    world.answer("/api/tools/list-training-types", 200,
                 {{"types", QJsonArray{type("r", "Run", true), type("y", "Yoga")}}});
    QJsonObject day = DayJson::day(
        world.today(), {},
        {DayJson::entry("b1", QStringLiteral("breakfast"), 80, false, "Oatmeal", 370),
         DayJson::entry("b2", QStringLiteral("breakfast"), std::nullopt, false, "Berries", 50),
         DayJson::entry("b3", QStringLiteral("breakfast"), 150, true, "Greek yogurt", 97)});
    day.insert("catchUpSlots",
               QJsonArray{DayJson::meal("b", "Breakfast", "upcoming", QStringLiteral("08:00")),
                          DayJson::meal("l", "Lunch", "upcoming", QStringLiteral("12:30"))});
    world.show(day);
    renderBoth("CatchUpSheet", {420, 700}, [&]() -> QWidget* {
        auto* sheet =
            new CatchUpSheet(std::make_unique<CatchUpSheetModel>(
                                 CatchUpSheetModel::Services{&world.dayState, &world.api,
                                                             &world.scheduler, &world.clock},
                                 world.today(), nullptr, nullptr),
                             {});
        sheet->model().seed();
        // The toast is raised by hand with an empty undo, so that the picture includes it without
        // a request being made.
        sheet->model().showToast("Breakfast logged", {});
        return sheet;
    });
    Answers answers;
    renderBoth(
        "CatchUpTrainingCard", {420, 360},
        [&]() -> QWidget* {
            return new CatchUpTrainingCard(std::make_unique<CatchUpTrainingCardModel>(
                &world.api, &world.clock, answers.training(suggestion("r", "Running"))));
        },
        [](QWidget* card) {
            // The suggested token is there before the catalogue arrives, so the token count alone
            // would be met too early. Requiring both types as well makes the picture show the
            // loaded state.
            waitUntil(
                [card] {
                    return static_cast<CatchUpTrainingCard*>(card)->tokenNames().size() == 1 &&
                           static_cast<CatchUpTrainingCard*>(card)->model().allTypes().size() == 2;
                },
                2000);
            QTest::qWait(20);
        });
    renderBoth("CatchUpSheetSettled", {420, 600}, [&]() -> QWidget* {
        auto* sheet =
            new CatchUpSheet(std::make_unique<CatchUpSheetModel>(
                                 CatchUpSheetModel::Services{&world.dayState, &world.api,
                                                             &world.scheduler, &world.clock},
                                 world.today(), nullptr, nullptr),
                             {});
        sheet->model().seed();
        // Answering both slots brings the sheet to its end view, which is the state this picture
        // is for.
        sheet->model().markAnswered("b");
        sheet->model().markAnswered("l");
        return sheet;
    });
    renderBoth("CatchUpCheckupCard", {420, 160}, [] {
        return new CatchUpCheckupCard(
            {slotOf(DayJson::slot("c", "checkup", "Evening check-in", "upcoming", std::nullopt,
                                  QStringLiteral("21:30")))});
    });
    renderBoth("CatchUpMealCardFailed", {420, 360}, [&]() -> QWidget* {
        auto* card = new CatchUpMealCard(
            std::make_unique<CatchUpMealCardModel>(
                &world.api,
                answers.meal({entryOf(DayJson::entry("a", "lunch", 150, false, "Rice", 101))})),
            {});
        // A 200 with an error makes the skip fail. Waiting for the flight to end puts the error
        // message in the picture and not a spinning button.
        world.answer("/api/tools/skip-slot", 200, {{"error", "x"}});
        card->model().skipMeal();
        waitUntil([card] { return !card->model().inFlight(); }, 2000);
        return card;
    });
}

// Dinner is an ordinary slot of the day and is not in catchUpSlots, so the banner must count two
// and not three.
TEST(CatchUpCardsTest, TheDayScreensBannerOpensTheSheet) {
    DayScreenWorld world;
    QJsonObject day = DayJson::day(world.today(), {DayJson::meal("d", "Dinner")});
    day.insert("catchUpSlots",
               QJsonArray{DayJson::meal("b", "Breakfast"), DayJson::meal("l", "Lunch")});
    world.show(day);
    AppStore app(world.today());
    std::unique_ptr<DayBodyView> body(makeDayBodyView(
        new AppDayScreenHost(&app, nullptr), &world.dayState, nullptr, false,
        DayScreens({&world.api, &world.clock, &world.defaults, &world.scheduler, {}, {}, {}})));
    body->resize(480, 800);
    body->show();
    // Brings the widgets up to date at once; the banner is checked right after it without a wait.
    body->applyNow();
    ASSERT_TRUE(body->catchUpBanner()->isVisible());
    EXPECT_EQ(body->catchUpBanner()->accessibleName(), "2 slots waiting");
    QTest::mouseClick(body->catchUpBanner(), Qt::LeftButton);
    auto* sheet = body->findChild<CatchUpSheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(waitUntil([&] { return sheet->captionText() == "0 of 2 answered"; }, 2000));
    auto* meal = qobject_cast<CatchUpMealCard*>(sheet->shownContent());
    ASSERT_NE(meal, nullptr);
    EXPECT_EQ(meal->model().inputs().slot.slotId, "b");
    // The sheet's close button closes it, and the day is loaded again.
    const std::size_t loads = world.requestsTo("/api/chat/day-state").size();
    // The sheet is deleted some time after it is dismissed, so a guarded pointer is watched in
    // place of the raw one.
    QPointer<CatchUpSheet> guard(sheet);
    sheet->model().dismiss();
    EXPECT_TRUE(waitUntil([&] { return !guard; }, 2000));
    EXPECT_FALSE(body->model().catchUpOpen());
    // Compared with the number of loads taken just before closing, because the screen may already
    // have loaded the day earlier.
    EXPECT_TRUE(
        waitUntil([&] { return world.requestsTo("/api/chat/day-state").size() > loads; }, 2000));
}

TEST(CatchUpCardsTest, TheAddTileOpensTheTypeListAndAChoiceBecomesAToken) {
    DayScreenWorld world;
    world.answer("/api/tools/list-training-types", 200,
                 {{"types", QJsonArray{type("y", "Yoga"), type("r", "Run", true)}}});
    Answers answers;
    // The second argument makes the model for the type list. It runs on the same world, so the
    // list and the card are answered by the same catalogue.
    CatchUpTrainingCard card(std::make_unique<CatchUpTrainingCardModel>(
                                 &world.api, &world.clock, answers.training(std::nullopt)),
                             [&world](const std::optional<QString>& category, QObject* parent) {
                                 return new TrainingTypeListModel(&world.api, &world.clock,
                                                                  category, parent);
                             });
    card.resize(420, 360);
    card.show();
    ASSERT_TRUE(waitUntil([&] { return card.model().allTypes().size() == 2; }));
    EXPECT_FALSE(card.doneButton()->isEnabled()); // nothing chosen yet
    Haptics::clearRecorded();
    QTest::mouseClick(card.addTile(), Qt::LeftButton);
    // Compares the whole recording, so a second tap or one of another strength would also fail.
    EXPECT_EQ(Haptics::recorded(), QStringList({"impact.light"}));
    ASSERT_NE(card.typeList(), nullptr);
    auto* list = card.typeList()->findChild<TrainingTypeListSheet*>();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->row("y"), nullptr);
    ASSERT_NE(list->row("r"), nullptr);
    // The choice reaches the card at once, while the list is still open; there is no separate step
    // to confirm it.
    list->row("r")->click(); // Run
    EXPECT_EQ(card.tokenNames().size(), 1);
    EXPECT_TRUE(card.doneButton()->isEnabled());
    card.typeList()->close();
    // Closing has to clear both the card's pointer to the list and the model's flag, or the tile
    // could not open the list again.
    EXPECT_TRUE(waitUntil([&] { return card.typeList() == nullptr; }));
    EXPECT_FALSE(card.model().showTypeList());

    // A type added from the list is listed and ticked there, and becomes a token.
    world.answer("/api/tools/add-training-type", 200, {{"type", type("w", "Walk")}});
    QTest::mouseClick(card.addTile(), Qt::LeftButton);
    ASSERT_NE(card.typeList(), nullptr);
    // Looked up again because the tile opened a new list; the earlier pointer belongs to the one
    // that was closed.
    list = card.typeList()->findChild<TrainingTypeListSheet*>();
    ASSERT_NE(list->addField(), nullptr);
    list->addField()->setText(QStringLiteral("Walk"));
    list->addButton()->click();
    // The row appears only after the server has answered with the new type, whose id "w" comes
    // from that answer and not from the typed name.
    EXPECT_TRUE(waitUntil([&] { return list->row("w") != nullptr; }));
    EXPECT_EQ(list->row("w")->accessibleDescription(), QStringLiteral("Selected"));
    // Run, chosen in the first list, is still selected; adding Walk joins it and does not replace
    // it.
    EXPECT_EQ(card.tokenNames().size(), 2);
}
